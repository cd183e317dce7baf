#include "services/ApplyGrpcStatus.h"

#include "common.pb.h"

namespace Zelvorin {

namespace {

// A status carries a code and a text only, so these texts are how a report tells the two apart.
QString notAnsweringText()
{
    return QStringLiteral("The controller is not answering");
}

QString linkLostText()
{
    return QStringLiteral("The connection to the controller was lost");
}

} // namespace

void applyGrpcStatus(grpc::Status status, Core::Status& result)
{
    if (status.ok())
        return;
    const QString message = QString::fromStdString(status.error_message());
    switch (status.error_code()) {
    case grpc::StatusCode::PERMISSION_DENIED:
        result = Core::Status(ErrorPermissionDenied, QStringLiteral("Permission Denied!"));
        return;
    case grpc::StatusCode::DEADLINE_EXCEEDED:
        result = Core::Status(ErrorGrpc, notAnsweringText());
        return;
    case grpc::StatusCode::UNAVAILABLE:
        // gRPC's own text ("recvmsg:Connection reset by peer") says how, not what.
        result = Core::Status(ErrorGrpc, message.isEmpty() ? linkLostText()
                                                           : QStringLiteral("%1 (%2)").arg(linkLostText(), message));
        return;
    default:
        result = Core::Status(ErrorGrpc, message);
        return;
    }
}

bool ranOut(const Core::Status& status)
{
    return status.code() == ErrorGrpc && status.message() == notAnsweringText();
}

bool linkLost(const Core::Status& status)
{
    return status.code() == ErrorGrpc && status.message().startsWith(linkLostText());
}

} // namespace Zelvorin
