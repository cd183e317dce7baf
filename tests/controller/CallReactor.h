#pragma once

#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/support/byte_buffer.h>

#include <google/protobuf/descriptor.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Zelvorin::Testing {

class ControllerDouble;
struct RecordedCall;

// The transport of one call to the double, of any kind: it reads what the client sends,
// hands it to the double, and writes what the double queues, one message at a time.
class CallReactor : public grpc::ServerGenericBidiReactor
{
public:
    CallReactor(ControllerDouble& owner, grpc::GenericCallbackServerContext* context);

    // Called by the double under its lock; they never call back into it.
    void send(std::string message);
    // Ends the call once the queued messages are written.
    void end(const grpc::Status& status);
    // Reads the next message of an upload.
    void readNext();

private:
    void OnReadDone(bool ok) override;
    void OnWriteDone(bool ok) override;
    void OnCancel() override;
    void OnDone() override;

    void writeNextLocked();
    void finishLocked(const grpc::Status& status);

    ControllerDouble& owner;
    const google::protobuf::MethodDescriptor* method = nullptr;
    std::uint64_t id = 0;
    std::shared_ptr<RecordedCall> record;
    grpc::ByteBuffer incoming;
    grpc::ByteBuffer outgoingBuffer;

    std::mutex mutex;
    std::deque<std::string> outgoing;
    std::optional<grpc::Status> endStatus;
    bool writing = false;
    bool finished = false;
};

} // namespace Zelvorin::Testing
