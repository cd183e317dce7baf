/*
 * Adds the token to a call's metadata, asking the function again each time so that a changed token
 * is picked up.
 */
#include "TokenCredentials.h"

namespace Zelvorin::Testing {

TokenCredentials::TokenCredentials(std::function<std::string()> token)
    : token(std::move(token))
{
}

grpc::Status TokenCredentials::GetMetadata(grpc::string_ref, grpc::string_ref methodName, const grpc::AuthContext&,
                                           std::multimap<grpc::string, grpc::string>* metadata)
{
    // Without a function the entry is still added, with an empty value.
    if (std::string(methodName.data(), methodName.size()) != "Login")
        metadata->emplace("accesstoken", token ? token() : std::string());
    return grpc::Status::OK;
}

} // namespace Zelvorin::Testing
