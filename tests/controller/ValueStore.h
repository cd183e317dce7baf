#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <map>
#include <memory>
#include <string>

namespace Zelvorin::Testing {

// The generic memory behind every Set.../Get... pair of the schema: a Set call stores its
// request, the Get call of the same name answers it field by field (fields of equal name),
// and the service's event stream gets the matching change event. Values are kept per key:
// the fields of the Get request (a channel, an axis, a band).
class ValueStore
{
public:
    // The Get method that pairs with a Set method, or null.
    static const google::protobuf::MethodDescriptor* getterOf(const google::protobuf::MethodDescriptor* setter);

    // Stores a Set request; false when the method has no Get partner.
    bool store(const google::protobuf::MethodDescriptor* setter, const google::protobuf::Message& request);
    // Fills a Get reply from the stored values; false when nothing is stored for its key.
    bool answer(const google::protobuf::MethodDescriptor* getter, const google::protobuf::Message& request,
                google::protobuf::Message* reply) const;
    // The event that tells the service's GetEvents stream about a Set; null when none fits.
    std::unique_ptr<google::protobuf::Message> changeEvent(const google::protobuf::MethodDescriptor* setter,
                                                           const google::protobuf::Message& request) const;
    void clear();

    // Copies every field of `from` that `to` has under the same name and of the same kind.
    static void copyFieldsByName(const google::protobuf::Message& from, google::protobuf::Message* to);
    static std::unique_ptr<google::protobuf::Message> newMessage(const google::protobuf::Descriptor* type);

private:
    std::string keyOf(const google::protobuf::MethodDescriptor* getter, const google::protobuf::Message& source) const;

    std::map<std::string, std::unique_ptr<google::protobuf::Message>> values;
};

} // namespace Zelvorin::Testing
