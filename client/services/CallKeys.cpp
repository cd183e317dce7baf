/*
 * Derives text keys for what a call changes and what it reads, using only protobuf descriptors and
 * the request's field values. CallKeys::of finds the service's methods by request and reply type,
 * and keysOf turns each into keys: the axis table decides first, then the Set or Get prefix of the
 * name. Calls are compared by equal key bytes, so a setter and its getter have to build the same
 * string for the overlap to be seen. Nothing is kept between calls.
 */
#include "services/CallKeys.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Zelvorin {

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::MethodDescriptor;
using google::protobuf::Reflection;

// The calls that change the mode or the motion of an axis, and those that read it: the axis is
// the request's `axis`, both where it has none (servo power is the positioner's as a whole).
struct AxisCall
{
    const char* service;
    const char* method;
    bool changes;
};

// All rows lead to the same "axis/N" keys, so a mode change and a move of one axis overlap
// although their names differ. SetOpMode would otherwise get a setting key of its own by its
// prefix, and MovePosition no key at all.
constexpr AxisCall AxisCalls[] = {
    {"Motion", "SetOpMode", true},     {"Motion", "MovePosition", true}, {"Motion", "MoveVelocity", true},
    {"Motion", "SetAutoAcquire", true}, {"Motion", "EnableServoPower", true},
    {"Motion", "GetOpMode", false},    {"Motion", "GetAutoAcquire", false}, {"Motion", "GetServoMode", false},
};

const AxisCall* axisCall(const std::string& service, const std::string& method)
{
    for (const AxisCall& call : AxisCalls)
        if (service == call.service && method == call.method)
            return &call;
    return nullptr;
}

// "Zelvorin.Norvex.Motion.GrpcService" is the motion service.
std::string areaOf(const google::protobuf::ServiceDescriptor& service)
{
    // The package here is "Zelvorin.Norvex.Motion", so the text after its last dot is "Motion",
    // the form the axis table uses. A package without a dot is taken whole.
    const std::string& package = service.file()->package();
    const auto dot = package.rfind('.');
    return dot == std::string::npos ? package : package.substr(dot + 1);
}

QByteArray valueText(const Message& message, const FieldDescriptor& field)
{
    // A repeated field gives its element count, because reflection's singular getters below may
    // not be used on one.
    const Reflection& reflection = *message.GetReflection();
    if (field.is_repeated())
        return QByteArray::number(reflection.FieldSize(message, &field));
    switch (field.cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: return QByteArray::number(reflection.GetInt32(message, &field));
    case FieldDescriptor::CPPTYPE_INT64: return QByteArray::number(qint64(reflection.GetInt64(message, &field)));
    case FieldDescriptor::CPPTYPE_UINT32: return QByteArray::number(reflection.GetUInt32(message, &field));
    case FieldDescriptor::CPPTYPE_UINT64: return QByteArray::number(quint64(reflection.GetUInt64(message, &field)));
    case FieldDescriptor::CPPTYPE_ENUM: return QByteArray::number(reflection.GetEnumValue(message, &field));
    case FieldDescriptor::CPPTYPE_BOOL: return reflection.GetBool(message, &field) ? "1" : "0";
    case FieldDescriptor::CPPTYPE_STRING: return QByteArray::fromStdString(reflection.GetString(message, &field));
    // A nested message is written as hex of its serialized bytes, so it cannot bring a '&' or '='
    // of its own into the key.
    case FieldDescriptor::CPPTYPE_MESSAGE:
        return QByteArray::fromStdString(reflection.GetMessage(message, &field).SerializeAsString()).toHex();
    // 17 significant digits for a double and 9 for a float are enough to tell any two finite
    // values apart, so different values do not fall on one key.
    case FieldDescriptor::CPPTYPE_DOUBLE: return QByteArray::number(reflection.GetDouble(message, &field), 'g', 17);
    case FieldDescriptor::CPPTYPE_FLOAT: return QByteArray::number(reflection.GetFloat(message, &field), 'g', 9);
    }
    return {};
}

// The fields of `request` that pick its setting: those `getter` is asked with; without a getter,
// every field but the value it sets, the last.
std::vector<const FieldDescriptor*> picksOf(const Message& request, const MethodDescriptor* getter)
{
    const Descriptor& fields = *request.GetDescriptor();
    std::vector<const FieldDescriptor*> picks;
    // Fields are matched by name, so their numbers and positions may differ between the two
    // requests, and one the request lacks is skipped. The order is the getter's, which keeps the
    // setter's key and the getter's key alike.
    if (getter) {
        const Descriptor& asked = *getter->input_type();
        for (int index = 0; index < asked.field_count(); ++index)
            if (const FieldDescriptor* field = fields.FindFieldByName(asked.field(index)->name()))
                picks.push_back(field);
    } else {
        // With fields axis, index, value this picks axis and index. A request of one field or none
        // picks nothing.
        for (int index = 0; index + 1 < fields.field_count(); ++index)
            picks.push_back(fields.field(index));
    }
    return picks;
}

// "Motion.Offset?axis=0": the setting, with the values `request` gives the fields that pick it.
QByteArray settingKey(const std::string& area, const std::string& setting, const Message& request,
                      const MethodDescriptor* getter)
{
    // With picks axis 0 and index 2, "Motion.Offset" grows to "Motion.Offset?axis=0&index=2".
    // Without picks no '?' is added.
    QByteArray key = QByteArray::fromStdString(area + '.' + setting);
    char between = '?';
    for (const FieldDescriptor* field : picksOf(request, getter)) {
        key.append(between).append(QByteArray::fromStdString(field->name())).append('=').append(valueText(request, *field));
        between = '&';
    }
    return key;
}

// The mode or motion of `axis` (0 azimuth, 1 elevation, 2 both: each of them).
QList<QByteArray> axisKeys(int axis)
{
    // Axis 2 gives both "axis/0" and "axis/1", so it overlaps a call on either axis. A value
    // outside 0 to 2 gives an empty list.
    QList<QByteArray> keys;
    for (int one : {0, 1})
        if (axis == one || axis == 2)
            keys << "axis/" + QByteArray::number(one);
    return keys;
}

// The unary calls of `service` that take `request` and answer `reply`.
std::vector<const MethodDescriptor*> callsOf(const char* service, const Descriptor* request, const Descriptor* reply)
{
    std::vector<const MethodDescriptor*> calls;
    // A service name the pool does not know gives null, which ends the loop below before its first
    // step and returns an empty list.
    const google::protobuf::ServiceDescriptor* found =
        google::protobuf::DescriptorPool::generated_pool()->FindServiceByName(service);
    for (int index = 0; found && index < found->method_count(); ++index) {
        const MethodDescriptor* candidate = found->method(index);
        // Comparing pointers is enough, as a pool holds one descriptor for each type. Streaming
        // methods are left out even where the types fit.
        if (candidate->input_type() == request && candidate->output_type() == reply
            && !candidate->server_streaming() && !candidate->client_streaming())
            calls.push_back(candidate);
    }
    return calls;
}

CallKeys keysOf(const MethodDescriptor& method, const Message& request)
{
    const google::protobuf::ServiceDescriptor& service = *method.service();
    const std::string area = areaOf(service);
    const std::string& name = method.name();
    // The table goes before the prefixes, so "SetOpMode" gets axis keys and no setting key.
    if (const AxisCall* call = axisCall(area, name)) {
        const FieldDescriptor* field = request.GetDescriptor()->FindFieldByName("axis");
        // A request without an enum field `axis` counts as both axes, so the call overlaps those
        // of either one.
        const int axis = field && field->cpp_type() == FieldDescriptor::CPPTYPE_ENUM
                             ? request.GetReflection()->GetEnumValue(request, field)
                             : 2;
        CallKeys keys;
        (call->changes ? keys.changed : keys.read) = axisKeys(axis);
        return keys;
    }
    CallKeys keys;
    // "SetOffset" gives the setting "Offset" and looks for "GetOffset"; where that is missing,
    // null makes picksOf fall back to all fields but the last. A getter passes itself, so all its
    // fields are picks. A name with neither prefix leaves both lists empty.
    if (name.rfind("Set", 0) == 0) {
        const std::string setting = name.substr(3);
        keys.changed << settingKey(area, setting, request, service.FindMethodByName("Get" + setting));
    } else if (name.rfind("Get", 0) == 0) {
        keys.read << settingKey(area, name.substr(3), request, &method);
    }
    return keys;
}

} // namespace

// Without a matching method the result is empty: it neither changes nor reads anything.
CallKeys CallKeys::of(const char* service, const Message& request, const Descriptor* reply, const char* method)
{
    CallKeys keys;
    // Where several calls take and answer the same types, the call is any of them unless named.
    for (const MethodDescriptor* call : callsOf(service, request.GetDescriptor(), reply))
        if (!method || call->name() == method)
            keys += keysOf(*call, request);
    return keys;
}

bool CallKeys::isRead(const char* service, const Descriptor* request, const Descriptor* reply)
{
    const std::vector<const MethodDescriptor*> calls = callsOf(service, request, reply);
    // all_of is true for an empty list, so the emptiness test keeps an unknown call from passing
    // as a read. One method of these types without the prefix makes the answer false.
    return !calls.empty() && std::all_of(calls.cbegin(), calls.cend(), [](const MethodDescriptor* call) {
        return call->name().rfind("Get", 0) == 0;
    });
}

namespace {

// An empty list on either side gives false, so a call without keys overlaps nothing.
bool anyIn(const QList<QByteArray>& some, const QList<QByteArray>& others)
{
    return std::any_of(some.cbegin(), some.cend(), [&others](const QByteArray& key) { return others.contains(key); });
}

// Keeps the order and adds no duplicates: "axis/0" joined with "axis/0", "axis/1" becomes
// "axis/0", "axis/1".
void addNew(QList<QByteArray>& to, const QList<QByteArray>& from)
{
    for (const QByteArray& key : from)
        if (!to.contains(key))
            to << key;
}

} // namespace

bool CallKeys::changesWhat(const CallKeys& other) const
{
    return anyIn(changed, other.changed);
}

// Works one way only: what this call reads is not held against what `other` changes.
bool CallKeys::changesWhatIsRead(const CallKeys& other) const
{
    return anyIn(changed, other.read);
}

CallKeys& CallKeys::operator+=(const CallKeys& other)
{
    addNew(changed, other.changed);
    addNew(read, other.read);
    return *this;
}

} // namespace Zelvorin
