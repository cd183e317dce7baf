#pragma once

#include "Zelvorin/Core/Status.h"

#include <grpcpp/support/status.h>

namespace Zelvorin {

// Lays a call's transport outcome over the server's answer in `result`: PERMISSION_DENIED
// becomes code 9, one that got no answer or never went the code of its outcome (CallOutcome),
// any other failure code 8 with gRPC's text; OK leaves the answer standing. `read`: the call
// reads and changes nothing; `sent`: it went out before anything ended it.
void applyGrpcStatus(grpc::Status status, Core::Status& result, bool read = false, bool sent = true);

} // namespace Zelvorin
