/*
 * Hands each incoming call to a new CallReactor, built on the shared owner and that call's
 * context.
 */
#include "GenericService.h"

#include "CallReactor.h"

namespace Zelvorin::Testing {

GenericService::GenericService(ControllerDouble& owner)
    : owner(owner)
{
}

grpc::ServerGenericBidiReactor* GenericService::CreateReactor(grpc::GenericCallbackServerContext* context)
{
    return new CallReactor(owner, context);
}

} // namespace Zelvorin::Testing
