#pragma once

#include "connection/AsyncClientThread.h"

#include "ControllerDouble.h"

#include "Zelvorin/Core/Status.h"

#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Zelvorin::Testing {

// A controller double on loopback, a token of its operator and a running completion-queue
// thread: what the client-service tests talk to.
struct DoubleSession
{
    // Starts afresh, in a new directory, for every test.
    bool start()
    {
        directory = std::make_unique<QTemporaryDir>();
        ControllerDouble::Options options;
        options.directory = directory->path().toStdString();
        options.accounts = {{"operator", "secret", 2}};
        controller = std::make_unique<ControllerDouble>(options);
        thread = std::make_unique<Grpc::AsyncClientThread>();
        thread->start();
        return controller->start();
    }

    void stop()
    {
        thread.reset();
        controller.reset();
        directory.reset();
    }

    std::shared_ptr<grpc::Channel> channel()
    {
        const std::string token = controller->issueToken("operator");
        return controller->createChannel([token] { return token; });
    }

    // The request of the last call of `path`, or null.
    template <class Request>
    std::shared_ptr<const Request> lastRequest(const std::string& path) const
    {
        const std::vector<RecordedCall> calls = controller->calls(path);
        if (calls.empty() || calls.back().requests.empty())
            return nullptr;
        return std::dynamic_pointer_cast<const Request>(calls.back().requests.back());
    }

    int callCount(const std::string& path = {}) const { return int(controller->calls(path).size()); }

    std::unique_ptr<QTemporaryDir> directory;
    std::unique_ptr<ControllerDouble> controller;
    std::unique_ptr<Grpc::AsyncClientThread> thread;
};

// Signals that arrive on the completion-queue thread, noted as lines of text in arrival order.
class SignalLog
{
public:
    void note(const QString& line)
    {
        QMutexLocker lock(&mutex);
        lines.append(line);
    }

    int size() const
    {
        QMutexLocker lock(&mutex);
        return int(lines.size());
    }

    QStringList all() const
    {
        QMutexLocker lock(&mutex);
        return lines;
    }

    static QString flag(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

private:
    mutable QMutex mutex;
    QStringList lines;
};

// A setter and getter pair of a service, with values carried as QVariant so that one table
// of rows can drive every pair.
template <class Service>
struct Accessor
{
    std::string setPath;
    std::string getPath;
    std::function<Core::Status(Service&, const QVariant&)> set;
    std::function<Core::Status(Service&, QVariant&)> get;
};

template <class Service, class Value, class Setter, class Getter>
Accessor<Service> accessor(std::string setPath, std::string getPath, Setter setter, Getter getter)
{
    return {std::move(setPath), std::move(getPath),
            [setter](Service& service, const QVariant& value) { return (service.*setter)(value.value<Value>()); },
            [getter](Service& service, QVariant& value) {
                Value out = value.value<Value>();
                const Core::Status status = (service.*getter)(out);
                value = QVariant::fromValue(out);
                return status;
            }};
}

} // namespace Zelvorin::Testing
