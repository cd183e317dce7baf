#pragma once

#include <QByteArray>
#include <QList>

namespace google::protobuf {
class Descriptor;
class Message;
} // namespace google::protobuf

namespace Zelvorin {

// What one call to the controller changes and what it reads, known from the call itself: the
// mode or motion of an axis (modes, moves, velocities, auto-acquire, servo power), or a setting
// (a service's `Set…` with the keys its `Get…` is asked for). A read changes nothing. Written once
// for every call, so no caller can leave it out.
class CallKeys
{
public:
    CallKeys() = default;

    // The call of `service` (its full name) that takes `request` and answers `reply`; `method`
    // names it where two calls of the service take and answer the same types.
    static CallKeys of(const char* service, const google::protobuf::Message& request,
                       const google::protobuf::Descriptor* reply, const char* method = nullptr);

    // Whether the call of `service` that takes `request` and answers `reply` reads only: every
    // call of the service with those types is a `Get…`.
    static bool isRead(const char* service, const google::protobuf::Descriptor* request,
                       const google::protobuf::Descriptor* reply);

    bool changesAnything() const { return !changed.isEmpty(); }
    bool readsAnything() const { return !read.isEmpty(); }
    // This call changes anything `other` changes.
    bool changesWhat(const CallKeys& other) const;
    // This call changes anything `other` reads.
    bool changesWhatIsRead(const CallKeys& other) const;

    CallKeys& operator+=(const CallKeys& other);

    QList<QByteArray> changed;
    QList<QByteArray> read;
};

} // namespace Zelvorin
