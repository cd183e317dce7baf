/*
 * Gives the schema tests their way into the protocol's descriptors. schemaFiles() is the root:
 * schemaFile() searches it by name, and allMessages() and allEnums() flatten one file's tree into
 * lists. allEnums() builds on allMessages(), so enums nested in messages are found at any depth.
 * The descriptors belong to protobuf and live as long as the program, so callers keep plain
 * pointers and never delete them.
 */
#pragma once

#include "auth.pb.h"
#include "common.pb.h"
#include "dehydrator.pb.h"
#include "designate.pb.h"
#include "feed.pb.h"
#include "location.pb.h"
#include "log.pb.h"
#include "motion.pb.h"
#include "receiver.pb.h"
#include "scope.pb.h"
#include "scoperecorder.pb.h"
#include "search.pb.h"
#include "slave.pb.h"
#include "status.pb.h"
#include "system.pb.h"
#include "time.pb.h"
#include "track.pb.h"

#include <google/protobuf/descriptor.h>

#include <vector>

// Every schema file of the protocol, each reached through one of its generated
// classes so that the static library's object for it is linked in and its
// descriptor registered.
inline std::vector<const google::protobuf::FileDescriptor*> schemaFiles()
{
    // A new schema file needs a line here and its include above; the vector is built afresh on
    // each call.
    return {
        Zelvorin::StatusReply::descriptor()->file(),
        Zelvorin::Norvex::Auth::AccessToken::descriptor()->file(),
        Zelvorin::Norvex::Status::Status::descriptor()->file(),
        Zelvorin::Norvex::System::Event::descriptor()->file(),
        Zelvorin::Norvex::Time::Event::descriptor()->file(),
        Zelvorin::Norvex::Log::Event::descriptor()->file(),
        Zelvorin::Norvex::Scope::Event::descriptor()->file(),
        Zelvorin::Norvex::ScopeRecorder::Event::descriptor()->file(),
        Zelvorin::Norvex::Dehydrator::Event::descriptor()->file(),
        Zelvorin::Norvex::Designate::Event::descriptor()->file(),
        Zelvorin::Norvex::Search::Event::descriptor()->file(),
        Zelvorin::Norvex::Slave::Event::descriptor()->file(),
        Zelvorin::Norvex::Location::Event::descriptor()->file(),
        Zelvorin::Norvex::Track::Event::descriptor()->file(),
        Zelvorin::Norvex::Motion::Event::descriptor()->file(),
        Zelvorin::Norvex::Receiver::Event::descriptor()->file(),
        Zelvorin::Norvex::Feed::Event::descriptor()->file(),
    };
}

inline const google::protobuf::FileDescriptor* schemaFile(const std::string& name)
{
    // The match is exact and includes the extension: "auth.proto" is found, "auth" gives null.
    for (const auto* file : schemaFiles()) {
        if (file->name() == name)
            return file;
    }
    return nullptr;
}

// All messages of a file, nested ones included, in declaration order.
inline void collectMessages(const google::protobuf::Descriptor* message,
                            std::vector<const google::protobuf::Descriptor*>& out)
{
    // The parent goes in before its nested types, so a message A holding B, followed by C, yields
    // A, B, C. The expected lists in the tests rely on this order.
    out.push_back(message);
    for (int i = 0; i < message->nested_type_count(); ++i)
        collectMessages(message->nested_type(i), out);
}

inline std::vector<const google::protobuf::Descriptor*> allMessages(const google::protobuf::FileDescriptor* file)
{
    std::vector<const google::protobuf::Descriptor*> out;
    for (int i = 0; i < file->message_type_count(); ++i)
        collectMessages(file->message_type(i), out);
    return out;
}

inline std::vector<const google::protobuf::EnumDescriptor*> allEnums(const google::protobuf::FileDescriptor* file)
{
    std::vector<const google::protobuf::EnumDescriptor*> out;
    // Enums at file level come first, then those inside messages, so the result is not in plain
    // declaration order.
    for (int i = 0; i < file->enum_type_count(); ++i)
        out.push_back(file->enum_type(i));
    for (const auto* message : allMessages(file)) {
        for (int i = 0; i < message->enum_type_count(); ++i)
            out.push_back(message->enum_type(i));
    }
    return out;
}
