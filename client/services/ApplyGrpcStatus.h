#pragma once

#include "Zelvorin/Core/Status.h"

#include <grpcpp/support/status.h>

namespace Zelvorin {

// Lays a call's transport outcome over the server's answer in `result`: PERMISSION_DENIED
// becomes code 9, any other failure code 8 with gRPC's message; OK leaves the answer standing.
void applyGrpcStatus(grpc::Status status, Core::Status& result);

} // namespace Zelvorin
