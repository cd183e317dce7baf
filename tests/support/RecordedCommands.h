#pragma once

// The commands a controller double received, as short lines a test compares with a table:
// "SetOpMode axis: El mode: AOM_Search". Reads, streams and the keep-alive are left out, so
// what remains is what the client asked the controller to do.

#include "ControllerDouble.h"

#include <QString>
#include <QStringList>

#include <string>

namespace Zelvorin::Testing {

// Calls of the service (its path, "/Zelvorin.Norvex.Motion.GrpcService/") whose method does not
// start with "Get" or "Is".
inline QStringList recordedCommands(const ControllerDouble& controller, const std::string& service)
{
    QStringList lines;
    for (const RecordedCall& call : controller.calls()) {
        if (call.method.rfind(service, 0) != 0)
            continue;
        const std::string method = call.method.substr(service.size());
        if (method.rfind("Get", 0) == 0 || method.rfind("Is", 0) == 0)
            continue;
        for (const auto& request : call.requests) {
            const std::string fields = request ? request->ShortDebugString() : std::string("?");
            lines << QString::fromStdString(fields.empty() ? method : method + " " + fields);
        }
    }
    return lines;
}

} // namespace Zelvorin::Testing
