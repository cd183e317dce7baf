/*
 * Rewrites `result` in place with what CallOutcome makes of both statuses.
 */
#include "services/ApplyGrpcStatus.h"

#include "services/CallOutcome.h"

namespace Zelvorin {

void applyGrpcStatus(grpc::Status status, Core::Status& result, bool read, bool sent)
{
    result = CallOutcome::result(status, result, read, sent);
}

} // namespace Zelvorin
