/*
 * Keeps the last values set through a service's Set calls and gives them back to the matching Get,
 * using only descriptors and reflection, so no message type is named here. The pairing comes from
 * method names, and copyFieldsByName carries the data each way between messages that share field
 * names. store and answer meet through keyOf, which cuts either request down to the Get request's
 * fields and uses the resulting bytes as the map key. changeEvent reads what store put in the map,
 * so store has to run first for the event to carry the new value.
 */
#include "ValueStore.h"

#include <google/protobuf/dynamic_message.h>

namespace Zelvorin::Testing {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::MethodDescriptor;
using google::protobuf::Reflection;

namespace {

// Guards the copy functions, which pick the accessor from the source's type alone. Reflection
// aborts the program when an accessor does not fit its field, so a pair that differs in type or in
// being repeated must be turned away here.
bool sameKind(const FieldDescriptor* a, const FieldDescriptor* b)
{
    if (a->cpp_type() != b->cpp_type() || a->is_repeated() != b->is_repeated())
        return false;
    // Message types are compared by descriptor pointer, so two alike types of different names do
    // not match.
    if (a->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE)
        return a->message_type() == b->message_type();
    return true;
}

void copySingle(const Message& from, const FieldDescriptor* source, Message* to, const FieldDescriptor* target)
{
    const Reflection* in = from.GetReflection();
    const Reflection* out = to->GetReflection();
    // clang-format off
    switch (source->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: out->SetInt32(to, target, in->GetInt32(from, source)); break;
    case FieldDescriptor::CPPTYPE_INT64: out->SetInt64(to, target, in->GetInt64(from, source)); break;
    case FieldDescriptor::CPPTYPE_UINT32: out->SetUInt32(to, target, in->GetUInt32(from, source)); break;
    case FieldDescriptor::CPPTYPE_UINT64: out->SetUInt64(to, target, in->GetUInt64(from, source)); break;
    case FieldDescriptor::CPPTYPE_DOUBLE: out->SetDouble(to, target, in->GetDouble(from, source)); break;
    case FieldDescriptor::CPPTYPE_FLOAT: out->SetFloat(to, target, in->GetFloat(from, source)); break;
    case FieldDescriptor::CPPTYPE_BOOL: out->SetBool(to, target, in->GetBool(from, source)); break;
    // The enum goes over as its number, so source and target may use different enum types.
    case FieldDescriptor::CPPTYPE_ENUM: out->SetEnumValue(to, target, in->GetEnumValue(from, source)); break;
    case FieldDescriptor::CPPTYPE_STRING: out->SetString(to, target, in->GetString(from, source)); break;
    case FieldDescriptor::CPPTYPE_MESSAGE: out->MutableMessage(to, target)->CopyFrom(in->GetMessage(from, source)); break;
    }
    // clang-format on
}

void copyRepeated(const Message& from, const FieldDescriptor* source, Message* to, const FieldDescriptor* target)
{
    const Reflection* in = from.GetReflection();
    const Reflection* out = to->GetReflection();
    // The target list is replaced, not extended: an empty source list leaves it empty, and setting
    // a list twice does not double it.
    out->ClearField(to, target);
    for (int i = 0; i < in->FieldSize(from, source); ++i) {
        // clang-format off
        switch (source->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32: out->AddInt32(to, target, in->GetRepeatedInt32(from, source, i)); break;
        case FieldDescriptor::CPPTYPE_INT64: out->AddInt64(to, target, in->GetRepeatedInt64(from, source, i)); break;
        case FieldDescriptor::CPPTYPE_UINT32: out->AddUInt32(to, target, in->GetRepeatedUInt32(from, source, i)); break;
        case FieldDescriptor::CPPTYPE_UINT64: out->AddUInt64(to, target, in->GetRepeatedUInt64(from, source, i)); break;
        case FieldDescriptor::CPPTYPE_DOUBLE: out->AddDouble(to, target, in->GetRepeatedDouble(from, source, i)); break;
        case FieldDescriptor::CPPTYPE_FLOAT: out->AddFloat(to, target, in->GetRepeatedFloat(from, source, i)); break;
        case FieldDescriptor::CPPTYPE_BOOL: out->AddBool(to, target, in->GetRepeatedBool(from, source, i)); break;
        case FieldDescriptor::CPPTYPE_ENUM: out->AddEnumValue(to, target, in->GetRepeatedEnumValue(from, source, i)); break;
        case FieldDescriptor::CPPTYPE_STRING: out->AddString(to, target, in->GetRepeatedString(from, source, i)); break;
        case FieldDescriptor::CPPTYPE_MESSAGE: out->AddMessage(to, target)->CopyFrom(in->GetRepeatedMessage(from, source, i)); break;
        }
        // clang-format on
    }
}

// Gives what follows the prefix, or an empty string when the name does not start with it. The cut
// of 3 is the length of "Set", which both callers pass: SetUdpPort gives UdpPort.
std::string suffixOf(const MethodDescriptor* method, const char* prefix)
{
    const std::string& name = method->name();
    return name.rfind(prefix, 0) == 0 ? name.substr(3) : std::string();
}

} // namespace

// Makes an empty message of a type known only by its descriptor. Types compiled into the program
// come from the generated factory, which lets callers cast the result to its generated class;
// others are built dynamically.
std::unique_ptr<Message> ValueStore::newMessage(const Descriptor* type)
{
    // Static because the factory owns the prototypes it makes and must outlive every message
    // created from them.
    static google::protobuf::DynamicMessageFactory dynamicFactory;
    const Message* prototype = google::protobuf::MessageFactory::generated_factory()->GetPrototype(type);
    if (!prototype)
        prototype = dynamicFactory.GetPrototype(type);
    return std::unique_ptr<Message>(prototype->New());
}

void ValueStore::copyFieldsByName(const Message& from, Message* to)
{
    const Descriptor* target = to->GetDescriptor();
    for (int i = 0; i < target->field_count(); ++i) {
        const FieldDescriptor* out = target->field(i);
        const FieldDescriptor* in = from.GetDescriptor()->FindFieldByName(out->name());
        if (!in || !sameKind(in, out))
            continue;
        // A field that tracks presence is copied only when set, so a later Set that leaves it out
        // keeps the stored value. One without presence is copied even at its default, so setting 0
        // replaces a stored 5.
        if (in->is_repeated())
            copyRepeated(from, in, to, out);
        else if (!in->has_presence() || from.GetReflection()->HasField(from, in))
            copySingle(from, in, to, out);
    }
}

const MethodDescriptor* ValueStore::getterOf(const MethodDescriptor* setter)
{
    const std::string suffix = suffixOf(setter, "Set");
    // Streaming methods have no single request to store, so they count as having no partner, as
    // does a Get that streams.
    if (suffix.empty() || setter->client_streaming() || setter->server_streaming())
        return nullptr;
    const MethodDescriptor* getter = setter->service()->FindMethodByName("Get" + suffix);
    return getter && !getter->client_streaming() && !getter->server_streaming() ? getter : nullptr;
}

// A Set request with a channel and a value, and a Get request with that channel only, both shrink
// to the Get's input type and so give equal bytes. A Get without parameters has one key, its name
// and the zero byte.
std::string ValueStore::keyOf(const MethodDescriptor* getter, const Message& source) const
{
    std::unique_ptr<Message> key = newMessage(getter->input_type());
    copyFieldsByName(source, key.get());
    std::string bytes;
    // The partial form serializes even when required fields are unset.
    key->SerializePartialToString(&bytes);
    return getter->full_name() + '\0' + bytes;
}

bool ValueStore::store(const MethodDescriptor* setter, const Message& request)
{
    const MethodDescriptor* getter = getterOf(setter);
    if (!getter)
        return false;
    // The map makes a null slot for a new key, filled below; a known key keeps its message and is
    // updated in place.
    std::unique_ptr<Message>& slot = values[keyOf(getter, request)];
    if (!slot)
        slot = newMessage(request.GetDescriptor());
    copyFieldsByName(request, slot.get());
    return true;
}

bool ValueStore::answer(const MethodDescriptor* getter, const Message& request, Message* reply) const
{
    const auto found = values.find(keyOf(getter, request));
    if (found == values.end())
        return false;
    // The request goes in first so the reply repeats its key fields, such as the channel; stored
    // values are copied second and win where both have a field.
    copyFieldsByName(request, reply);
    copyFieldsByName(*found->second, reply);
    return true;
}

std::unique_ptr<Message> ValueStore::changeEvent(const MethodDescriptor* setter, const Message& request) const
{
    const MethodDescriptor* getter = getterOf(setter);
    const MethodDescriptor* events = setter->service()->FindMethodByName("GetEvents");
    if (!getter || !events)
        return nullptr;
    std::unique_ptr<Message> event = newMessage(events->output_type());
    const Descriptor* eventType = event->GetDescriptor();
    const FieldDescriptor* payload = nullptr;
    // The payload is the first field whose type is the Get's reply. Scalar fields have a null
    // message type and cannot match.
    for (int i = 0; i < eventType->field_count() && !payload; ++i) {
        if (eventType->field(i)->message_type() == getter->output_type())
            payload = eventType->field(i);
    }
    if (!payload)
        return nullptr;
    std::unique_ptr<Message> getRequest = newMessage(getter->input_type());
    copyFieldsByName(request, getRequest.get());
    // The result is not checked: with nothing stored for the key, the event still goes out with
    // its payload present but empty.
    answer(getter, *getRequest, event->GetReflection()->MutableMessage(event.get(), payload));
    const FieldDescriptor* type = eventType->FindFieldByName("type");
    if (type && type->enum_type()) {
        // SetIpAddress looks for the enum value IpAddressChanged; without such a value the type
        // stays at its default.
        const auto* value = type->enum_type()->FindValueByName(suffixOf(setter, "Set") + "Changed");
        if (value)
            event->GetReflection()->SetEnumValue(event.get(), type, value->number());
    }
    return event;
}

void ValueStore::clear()
{
    values.clear();
}

} // namespace Zelvorin::Testing
