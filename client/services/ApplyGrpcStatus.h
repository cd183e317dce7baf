#pragma once

#include "Zelvorin/Core/Status.h"

#include <grpcpp/support/status.h>

namespace Zelvorin {

// Lays a call's transport outcome over the server's answer in `result`: PERMISSION_DENIED
// becomes code 9, any other failure code 8; OK leaves the answer standing. Code 8 keeps gRPC's
// message, but where gRPC's words would not tell the operator what happened: a call that ran out
// its time says "The controller is not answering", and one the link ended says "The connection
// to the controller was lost", gRPC's text after it.
void applyGrpcStatus(grpc::Status status, Core::Status& result);

// What a call returns that was sent and got no answer in time (its deadline, or the controller
// was found not answering while it was out): the controller may have carried it out.
bool ranOut(const Core::Status& status);
// What a call returns that the link ended (or that could not reach the controller).
bool linkLost(const Core::Status& status);

} // namespace Zelvorin
