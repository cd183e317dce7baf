#pragma once

// Setter and getter pairs of a service driven by one table of values.

#include "ClientServiceFixture.h"

#include <QVariant>
#include <QTest>

#include <functional>

namespace Zelvorin::Testing {

// A setter and getter pair of a service, with values carried as QVariant so that one table
// of rows can drive every pair.
template <class Service>
struct Accessor
{
    std::string setMethod;
    std::string getMethod;
    std::function<Core::Status(Service&, const QVariant&)> set;
    std::function<Core::Status(Service&, QVariant&)> get;
};

template <class Service, class Value, class Setter, class Getter>
Accessor<Service> accessor(std::string setMethod, std::string getMethod, Setter setter, Getter getter)
{
    return {std::move(setMethod), std::move(getMethod),
            [setter](Service& service, const QVariant& value) { return (service.*setter)(value.value<Value>()); },
            [getter](Service& service, QVariant& value) {
                Value out = value.value<Value>();
                const Core::Status status = (service.*getter)(out);
                value = QVariant::fromValue(out);
                return status;
            }};
}

// The value goes to the controller and comes back.
template <class Service>
void checkRoundTrip(ServiceUnderTest<Service>& subject, const Accessor<Service>& pair, const QVariant& value,
                    const QVariant& before)
{
    QCOMPARE(pair.set(*subject, value).code(), 0);
    QVariant read = before;
    QCOMPARE(pair.get(*subject, read).code(), 0);
    QCOMPARE(read, value);
}

// The controller's refusal of a set, with `code` and `description`, is the caller's result.
template <class Service>
void checkSetRefused(ServiceUnderTest<Service>& subject, const Accessor<Service>& pair, const QVariant& value, int code,
                     const QString& description)
{
    CallScript refused;
    refused.statusCode = code;
    refused.description = description.toStdString();
    subject.controller->script(subject.path(pair.setMethod), refused);
    const Core::Status result = pair.set(*subject, value);
    QCOMPARE(result.code(), code);
    QCOMPARE(result.message(), description);
}

// A get that fails with `error` gives `code` and `message` and leaves the value as it was.
template <class Service>
void checkGetFailed(ServiceUnderTest<Service>& subject, const Accessor<Service>& pair, const QVariant& before,
                    const grpc::Status& error, int code, const QString& message)
{
    CallScript failed;
    failed.error = error;
    subject.controller->script(subject.path(pair.getMethod), failed);
    QVariant read = before;
    const Core::Status result = pair.get(*subject, read);
    QCOMPARE(transportCode(result), code);
    QCOMPARE(result.message(), message);
    QCOMPARE(read, before);
}

} // namespace Zelvorin::Testing
