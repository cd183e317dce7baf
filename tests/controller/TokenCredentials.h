#pragma once

#include <grpcpp/security/credentials.h>

#include <functional>
#include <string>

namespace Zelvorin::Testing {

// Call credentials that put a token as "accesstoken" on every call but Login.
class TokenCredentials : public grpc::MetadataCredentialsPlugin
{
public:
    explicit TokenCredentials(std::function<std::string()> token);

    grpc::Status GetMetadata(grpc::string_ref serviceUrl, grpc::string_ref methodName,
                             const grpc::AuthContext& channelAuthContext,
                             std::multimap<grpc::string, grpc::string>* metadata) override;

private:
    std::function<std::string()> token;
};

} // namespace Zelvorin::Testing
