#include "services/ApplyGrpcStatus.h"

#include "common.pb.h"

namespace Zelvorin {

void applyGrpcStatus(grpc::Status status, Core::Status& result)
{
    if (status.ok())
        return;
    if (status.error_code() == grpc::StatusCode::PERMISSION_DENIED)
        result = Core::Status(ErrorPermissionDenied, QStringLiteral("Permission Denied!"));
    else
        result = Core::Status(ErrorGrpc, QString::fromStdString(status.error_message()));
}

} // namespace Zelvorin
