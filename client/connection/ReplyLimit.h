#pragma once

#include <grpcpp/support/client_interceptor.h>

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace Zelvorin::Grpc {

// gRPC ends a call whose reply is larger than the channel takes with a bare "Received message
// larger than max (N vs. M)"; the caller shows it without saying which call it was. Every call
// of the channel goes through this, which names the call in that failure.
class ReplyLimitInterceptorFactory : public grpc::experimental::ClientInterceptorFactoryInterface
{
public:
    grpc::experimental::Interceptor* CreateClientInterceptor(grpc::experimental::ClientRpcInfo* info) override;
};

// The interceptors every channel of the client is made with.
std::vector<std::unique_ptr<grpc::experimental::ClientInterceptorFactoryInterface>> channelInterceptors();

// The failure's text for the method ("/Zelvorin.Norvex.System.GrpcService/GetSystemName") and
// gRPC's own message; an empty text when the message is not that of a reply over the limit.
QString replyLimitMessage(const std::string& method, const std::string& grpcMessage);

} // namespace Zelvorin::Grpc
