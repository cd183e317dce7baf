#pragma once

#include "ControllerDouble.h"

#include "common.pb.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// What the simulator's parts share: method paths, replies with a status, the clock.
namespace Zelvorin::Testing::SimulatorSupport {

inline constexpr double Pi = 3.14159265358979323846;

using HandledCall = ControllerDouble::HandledCall;

// "/Zelvorin.Norvex.<service>.GrpcService/<method>"
inline std::string path(const char* service, const char* method)
{
    return std::string("/Zelvorin.Norvex.") + service + ".GrpcService/" + method;
}

// "Designate" of "/Zelvorin.Norvex.Designate.GrpcService/Create".
inline std::string serviceOf(const std::string& method)
{
    const std::string prefix = "/Zelvorin.Norvex.";
    const auto end = method.find(".GrpcService/");
    return method.rfind(prefix, 0) == 0 && end != std::string::npos ? method.substr(prefix.size(), end - prefix.size())
                                                                    : std::string();
}

inline const google::protobuf::MethodDescriptor* methodOf(const std::string& method)
{
    const auto slash = method.rfind('/');
    if (slash == std::string::npos || method.empty())
        return nullptr;
    return google::protobuf::DescriptorPool::generated_pool()->FindMethodByName(method.substr(1, slash - 1) + "."
                                                                                + method.substr(slash + 1));
}

std::unique_ptr<google::protobuf::Message> newMessage(const google::protobuf::Descriptor* type);

// A reply of the method's type whose StatusReply carries the code and text.
HandledCall refusal(const std::string& method, int code, const std::string& text);

inline HandledCall one(std::shared_ptr<const google::protobuf::Message> reply)
{
    HandledCall call;
    call.messages.push_back(std::move(reply));
    return call;
}

inline void setStatus(StatusReply& status, int code, const std::string& text)
{
    status.set_code(static_cast<StatusCode>(code));
    status.set_description(text);
}

template <class Reply>
void setStatus(Reply& reply, int code, const std::string& text)
{
    setStatus(*reply.mutable_status(), code, text);
}

template <class Reply>
HandledCall failed(int code, const std::string& text)
{
    auto reply = std::make_shared<Reply>();
    setStatus(*reply, code, text);
    return one(reply);
}

inline HandledCall done()
{
    return one(std::make_shared<StatusReply>());
}

inline std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The settings a fresh controller holds: (setter path, text-format request); %c stands for a
// tracking channel's index and %n for its number, and such rows repeat for every channel.
const std::vector<std::pair<std::string, std::string>>& defaultSettings();

} // namespace Zelvorin::Testing::SimulatorSupport
