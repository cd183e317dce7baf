#pragma once

// Sees the messages a client's channel receives on one method, on the completion-queue thread as
// its streams read them, and can hold that thread at one of them: a test then knows the messages
// before it were handed to the client's code (the next read goes out only once one was handled),
// and that nothing after it is, while it looks at what the client made of them.
#include <grpcpp/support/client_interceptor.h>
#include <grpcpp/support/interceptor.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Zelvorin::Testing {

// Made shared (std::make_shared): the channel's interceptors keep it as long as they need it.
class ReceiveGate : public std::enable_shared_from_this<ReceiveGate>
{
public:
    explicit ReceiveGate(std::string method)
        : method(std::move(method))
    {
    }

    // Hold the thread at the `count`-th message received from here on (0: never).
    void holdAt(int count)
    {
        std::lock_guard lock(mutex);
        holding = received + count;
        released = count == 0;
    }

    // Until the held message has arrived, at most `timeout`.
    bool waitUntilHeld(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [this] { return held; });
    }

    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }

    int count() const
    {
        std::lock_guard lock(mutex);
        return received;
    }

    // For ControllerDouble::createChannel.
    std::vector<std::unique_ptr<grpc::experimental::ClientInterceptorFactoryInterface>> interceptors()
    {
        std::vector<std::unique_ptr<grpc::experimental::ClientInterceptorFactoryInterface>> list;
        list.push_back(std::make_unique<Factory>(shared_from_this()));
        return list;
    }

private:
    class Watch : public grpc::experimental::Interceptor
    {
    public:
        explicit Watch(std::shared_ptr<ReceiveGate> gate)
            : gate(std::move(gate))
        {
        }

        void Intercept(grpc::experimental::InterceptorBatchMethods* methods) override
        {
            if (methods->QueryInterceptionHookPoint(grpc::experimental::InterceptionHookPoints::POST_RECV_MESSAGE)
                && methods->GetRecvMessage())
                gate->arrived();
            methods->Proceed();
        }

    private:
        const std::shared_ptr<ReceiveGate> gate;
    };

    class Factory : public grpc::experimental::ClientInterceptorFactoryInterface
    {
    public:
        explicit Factory(std::shared_ptr<ReceiveGate> gate)
            : gate(std::move(gate))
        {
        }

        grpc::experimental::Interceptor* CreateClientInterceptor(grpc::experimental::ClientRpcInfo* info) override
        {
            return info->method() == gate->method ? new Watch(gate) : nullptr;
        }

    private:
        const std::shared_ptr<ReceiveGate> gate;
    };

    void arrived()
    {
        std::unique_lock lock(mutex);
        ++received;
        if (received != holding)
            return;
        held = true;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
        held = false;
    }

    const std::string method;
    mutable std::mutex mutex;
    std::condition_variable changed;
    int received = 0;
    int holding = 0;
    bool held = false;
    bool released = true;
};

} // namespace Zelvorin::Testing
