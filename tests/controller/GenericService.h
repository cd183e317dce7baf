#pragma once

#include <grpcpp/generic/async_generic_service.h>

namespace Zelvorin::Testing {

class ControllerDouble;

// Takes every call that reaches the double's server, whatever its service and method.
class GenericService : public grpc::CallbackGenericService
{
public:
    explicit GenericService(ControllerDouble& owner);

private:
    grpc::ServerGenericBidiReactor* CreateReactor(grpc::GenericCallbackServerContext* context) override;

    ControllerDouble& owner;
};

} // namespace Zelvorin::Testing
