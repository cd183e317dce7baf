/*
 * Carries the messages of one gRPC call between the library and a ControllerDouble. The
 * constructor looks up the method and registers the call; after that, successful reads are handed
 * to the double and what it queues is written one message at a time. The double takes its own lock
 * before the reactor's, so the callbacks here enter it without holding mutex. A final status waits
 * for the queue to drain, and OnDone ends the object's life.
 */
#include "CallReactor.h"

#include "ControllerDouble.h"

#include <vector>

namespace Zelvorin::Testing {

namespace {

// "/Zelvorin.Norvex.Auth.GrpcService/Login" -> the method's descriptor, or null.
const google::protobuf::MethodDescriptor* findMethod(const std::string& path)
{
    // For "/a.B/Login" the last slash is at 4, giving service "a.B" and method "Login"; "/Login"
    // has it at 0 and yields null.
    const size_t slash = path.rfind('/');
    if (path.size() < 2 || path.front() != '/' || slash == 0 || slash == std::string::npos)
        return nullptr;
    const std::string service = path.substr(1, slash - 1);
    const std::string method = path.substr(slash + 1);
    const auto* descriptor = google::protobuf::DescriptorPool::generated_pool()->FindServiceByName(service);
    return descriptor ? descriptor->FindMethodByName(method) : nullptr;
}

std::string toBytes(const grpc::ByteBuffer& buffer)
{
    std::vector<grpc::Slice> slices;
    std::string bytes;
    if (!buffer.Dump(&slices).ok())
        return bytes;
    for (const grpc::Slice& slice : slices)
        bytes.append(reinterpret_cast<const char*>(slice.begin()), slice.size());
    return bytes;
}

} // namespace

CallReactor::CallReactor(ControllerDouble& owner, grpc::GenericCallbackServerContext* context)
    : owner(owner)
    , method(findMethod(context->method()))
{
    id = owner.admit(this, context, method, record);
}

void CallReactor::OnReadDone(bool ok)
{
    if (ok)
        owner.received(id, method, toBytes(incoming), *record);
    else
        owner.clientDone(id);
}

void CallReactor::readNext()
{
    {
        // A call held through a stall may have been cut meanwhile.
        std::lock_guard lock(mutex);
        if (finished)
            return;
    }
    StartRead(&incoming);
}

void CallReactor::send(std::string message)
{
    std::lock_guard lock(mutex);
    if (finished || endStatus)
        return;
    outgoing.push_back(std::move(message));
    if (!writing)
        writeNextLocked();
}

void CallReactor::end(const grpc::Status& status)
{
    std::lock_guard lock(mutex);
    if (finished || endStatus)
        return;
    // gRPC allows one write in flight and nothing after Finish, so OnWriteDone picks up the parked
    // status. With no write running the queue is empty, because send starts writing at once.
    if (writing)
        endStatus = status;
    else
        finishLocked(status);
}

void CallReactor::writeNextLocked()
{
    grpc::Slice slice(outgoing.front());
    outgoing.pop_front();
    outgoingBuffer = grpc::ByteBuffer(&slice, 1);
    writing = true;
    StartWrite(&outgoingBuffer);
}

void CallReactor::OnWriteDone(bool ok)
{
    std::lock_guard lock(mutex);
    writing = false;
    if (!ok) {
        finishLocked(grpc::Status(grpc::StatusCode::CANCELLED, "write failed"));
        return;
    }
    if (!outgoing.empty())
        writeNextLocked();
    else if (endStatus)
        finishLocked(*endStatus);
}

void CallReactor::finishLocked(const grpc::Status& status)
{
    if (finished)
        return;
    finished = true;
    outgoing.clear();
    Finish(status);
}

void CallReactor::OnCancel()
{
    owner.cancelled(id);
    std::lock_guard lock(mutex);
    finishLocked(grpc::Status::CANCELLED);
}

void CallReactor::OnDone()
{
    // The double has to forget this pointer before the object goes, or a later push could reach
    // it.
    owner.release(id);
    delete this;
}

} // namespace Zelvorin::Testing
