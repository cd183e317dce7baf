#pragma once

// What the simulator's lists share: the schema's types, the replies a list answers with, and
// the helpers of their routes.
#include "Simulator.h"

#include "SimulatorSupport.h"

#include "nav/Navigation.h"

#include "auth.pb.h"
#include "designate.pb.h"
#include "feed.pb.h"
#include "log.pb.h"
#include "motion.pb.h"
#include "receiver.pb.h"
#include "scope.pb.h"
#include "scoperecorder.pb.h"
#include "search.pb.h"
#include "slave.pb.h"
#include "status.pb.h"
#include "system.pb.h"
#include "track.pb.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace Zelvorin::Testing {

using google::protobuf::Message;
using namespace SimulatorSupport;

namespace Nd = Norvex::Designate;
namespace Nf = Norvex::Feed;
namespace Nr = Norvex::Receiver;
namespace Ns = Norvex::Slave;
namespace Na = Norvex::Auth;
namespace Nt = Norvex::Time;
namespace Nse = Norvex::Search;
namespace Nl = Norvex::Log;
namespace Nsc = Norvex::Scope;
namespace Nsr = Norvex::ScopeRecorder;
namespace Nlo = Norvex::Location;
namespace Nsy = Norvex::System;

namespace SimulatorLists {

inline constexpr const char* NotFound = "No item with this identifier.";
// The one slave provider, by the identifier clients know it by.
inline constexpr const char* EthernetProvider = "{57DDF70D-291B-4112-9D52-2CEB1E3C3EF4}";

template <class Request, class F>
auto typed(F handler)
{
    return [handler](const Message& request, const std::string& user) {
        return std::optional<HandledCall>(handler(static_cast<const Request&>(request), user));
    };
}

template <class T>
T& as(const std::shared_ptr<Message>& item)
{
    return static_cast<T&>(*item);
}

// What a route refuses with: a status code and its text.
struct Refusal
{
    int code;
    std::string text;
};
using Verdict = std::optional<Refusal>;

// How a list holds an item: as itself, as a shared message, as a file (`item`, a shared message,
// beside its contents) or as the value of a map.
template <class Item>
Item& itemOf(Item& entry)
{
    return entry;
}
template <class Item>
Item& itemOf(std::shared_ptr<Message>& entry)
{
    return as<Item>(entry);
}
template <class Item, class Key, class Value>
Item& itemOf(std::pair<const Key, Value>& entry)
{
    return itemOf<Item>(entry.second);
}
template <class Item, class File>
auto itemOf(File& entry) -> decltype(as<Item>(entry.item))
{
    return as<Item>(entry.item);
}

// The message an entry holds, as a stream sends it.
inline std::shared_ptr<const Message> heldMessage(const std::shared_ptr<Message>& entry)
{
    return entry;
}
template <class File>
auto heldMessage(const File& entry) -> decltype(std::shared_ptr<const Message>(entry.item))
{
    return entry.item;
}
template <class Key, class Value>
std::shared_ptr<const Message> heldMessage(const std::pair<const Key, Value>& entry)
{
    return heldMessage(entry.second);
}

// The event of a change that carries the item in `field`, and of a given type where the event has one.
template <class Event, class Item>
Event itemEvent(Item* (Event::*field)(), const Item& item)
{
    Event event;
    *(event.*field)() = item;
    return event;
}
template <class Event, class Item>
Event itemEvent(typename Event::Type type, Item* (Event::*field)(), const Item& item)
{
    Event event = itemEvent(field, item);
    event.set_type(type);
    return event;
}

// Answers that carry the item a route found or added: whole in the reply's `field`, or by its id.
template <class Reply, class Item>
auto replyWith(Item* (Reply::*field)())
{
    return [field](const Item& item) {
        auto reply = std::make_shared<Reply>();
        *(reply.get()->*field)() = item;
        return one(reply);
    };
}
template <class Reply>
auto replyWithId()
{
    return [](const auto& item) {
        auto reply = std::make_shared<Reply>();
        reply->set_id(item.id());
        return one(reply);
    };
}

// A list of the controller's items, each an `Item` found by its key: the routes that add, change,
// remove, activate and answer items share these, so every list refuses and announces alike; what
// is a list's own (its checks, its event, its reply) comes in as functions. An unknown key is
// refused with ErrorNotFound and the list's `notFound` text; a refusal changes nothing and
// announces nothing.
template <class Item, class Entries = std::vector<std::shared_ptr<Message>>, class Key = std::string>
class ListOf
{
public:
    using Entry = typename Entries::value_type;
    using KeyOf = std::function<Key(const Item&)>;
    using Name = const std::string& (Item::*)() const;

    ListOf(Entries& entries, KeyOf key, const char* notFound = NotFound, Name name = nullptr)
        : entries(&entries)
        , key(std::move(key))
        , notFound(notFound)
        , name(name)
    {
    }

    typename Entries::iterator find(const Key& wanted) const
    {
        return std::find_if(entries->begin(), entries->end(),
                            [&](Entry& entry) { return key(itemOf<Item>(entry)) == wanted; });
    }
    // The item with the key; null when there is none.
    Item* item(const Key& wanted) const
    {
        const auto found = find(wanted);
        return found == entries->end() ? nullptr : &itemOf<Item>(*found);
    }
    // Whether another item already has the candidate's name.
    bool nameTaken(const Item& candidate) const
    {
        return std::any_of(entries->begin(), entries->end(), [&](Entry& entry) {
            const Item& other = itemOf<Item>(entry);
            return (other.*name)() == (candidate.*name)() && key(other) != key(candidate);
        });
    }

    // The items as the list holds them, or as `each` makes a reply of one (a null reply leaves it out).
    HandledCall stream() const
    {
        HandledCall call;
        for (Entry& entry : *entries)
            call.messages.push_back(heldMessage(entry));
        return call;
    }
    template <class Each>
    HandledCall stream(Each each) const
    {
        HandledCall call;
        for (Entry& entry : *entries) {
            if (auto reply = each(itemOf<Item>(entry)))
                call.messages.push_back(std::move(reply));
        }
        return call;
    }

    // What `answer` makes of the item with the key (and of the entry holding it, where it takes
    // both); an unknown key is refused in a `Reply`.
    template <class Reply, class Answer>
    HandledCall answer(const Key& wanted, Answer answer) const
    {
        const auto found = find(wanted);
        if (found == entries->end())
            return failed<Reply>(ErrorNotFound, notFound);
        if constexpr (std::is_invocable_v<Answer&, Item&, Entry&>)
            return answer(itemOf<Item>(*found), *found);
        else
            return answer(itemOf<Item>(*found));
    }

    // The item `make` makes, unless it refuses (in a `Reply`), added at the end and announced;
    // answered with what `answer` makes of it, or a plain success.
    template <class Reply, class Make, class Announce, class Answer>
    HandledCall add(Make make, Announce announce, Answer answer) const
    {
        Item candidate;
        if (const Verdict why = make(candidate))
            return failed<Reply>(why->code, why->text);
        entries->push_back(entryOf(std::move(candidate)));
        Item& added = itemOf<Item>(entries->back());
        announce(added);
        return answer(added);
    }
    template <class Reply, class Make, class Announce>
    HandledCall add(Make make, Announce announce) const
    {
        return add<Reply>(make, announce, [](const Item&) { return done(); });
    }

    // The item with the key changed by `change`, unless it refuses, and announced.
    template <class Change, class Announce>
    HandledCall change(const Key& wanted, Change change, Announce announce) const
    {
        Item* const found = item(wanted);
        if (!found)
            return failed<StatusReply>(ErrorNotFound, notFound);
        if (const Verdict why = change(*found))
            return failed<StatusReply>(why->code, why->text);
        announce(*found);
        return done();
    }

    // The item with the key removed, unless `check` refuses, and announced as it was.
    template <class Announce, class Check>
    HandledCall remove(const Key& wanted, Announce announce, Check check) const
    {
        const auto found = find(wanted);
        if (found == entries->end())
            return failed<StatusReply>(ErrorNotFound, notFound);
        if (const Verdict why = check(itemOf<Item>(*found)))
            return failed<StatusReply>(why->code, why->text);
        Entry removed = std::move(*found);
        entries->erase(found);
        announce(itemOf<Item>(removed));
        return done();
    }
    template <class Announce>
    HandledCall remove(const Key& wanted, Announce announce) const
    {
        return remove(wanted, announce, [](const Item&) { return Verdict(); });
    }

    // The item with the key made the active one (`active` holds its key) and announced.
    template <class Announce>
    HandledCall activate(const Key& wanted, Key& active, Announce announce) const
    {
        return change(
            wanted,
            [&](const Item&) {
                active = wanted;
                return Verdict();
            },
            announce);
    }
    // A `Reply` with the active item in `field`; without one when no item has the key.
    template <class Reply>
    HandledCall active(const Key& wanted, Item* (Reply::*field)()) const
    {
        auto reply = std::make_shared<Reply>();
        if (const Item* found = item(wanted))
            *(reply.get()->*field)() = *found;
        return one(reply);
    }

private:
    static Entry entryOf(Item&& item)
    {
        if constexpr (std::is_same_v<Entry, Item>) {
            return std::move(item);
        } else if constexpr (std::is_same_v<Entry, std::shared_ptr<Message>>) {
            return std::make_shared<Item>(std::move(item));
        } else {
            // A file, whose contents come later.
            Entry entry{};
            entry.item = std::make_shared<Item>(std::move(item));
            return entry;
        }
    }

    Entries* entries;
    KeyOf key;
    const char* notFound;
    Name name;
};

// The file's bytes as download replies of 16 KiB, numbered from 1.
template <class Reply>
inline HandledCall chunks(const std::string& id, const std::string& name, const std::string& contents,
                          std::chrono::milliseconds interval)
{
    constexpr std::size_t Chunk = 16 * 1024;
    HandledCall call;
    call.interval = interval;
    const std::int64_t total = std::max<std::int64_t>(1, std::int64_t((contents.size() + Chunk - 1) / Chunk));
    for (std::int64_t number = 1; number <= total; ++number) {
        auto reply = std::make_shared<Reply>();
        reply->set_id(id);
        reply->set_name(name);
        reply->set_number(number);
        reply->set_total(total);
        const std::size_t from = std::size_t(number - 1) * Chunk;
        if (from < contents.size())
            reply->set_data(contents.substr(from, Chunk));
        call.messages.push_back(reply);
    }
    return call;
}

inline std::string timeText(std::int64_t seconds, const char* format)
{
    const std::time_t when = seconds;
    std::tm parts{};
    gmtime_r(&when, &parts);
    char text[64];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

// A log as the controller writes it: a header and one line of axes and tracking per sample.
inline std::string logContents(const std::string& name, std::int64_t started, int kib, int rate)
{
    std::string text = "# Norvex status log \"" + name + "\"\n# started " + timeText(started, "%Y-%m-%d %H:%M:%S UTC")
                       + ", " + std::to_string(rate) + " Hz\n"
                       + "time,opmode_az,opmode_el,pos_cmd_az,pos_cmd_el,pos_act_az,pos_act_el,vel_act_az,vel_act_el,"
                         "track_channel,rssi,error_az,error_el\n";
    const std::size_t size = std::size_t(kib) * 1024;
    char line[256];
    for (int sample = 0; text.size() < size; ++sample) {
        const double t = sample / double(rate);
        const double az = 75.0 + 45.0 * std::sin(2 * Pi * t / 60.0);
        const double el = 35.0 + 20.0 * std::sin(2 * Pi * t / 90.0);
        std::snprintf(line, sizeof line, "%s.%03d,5,5,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,1,%.2f,%.4f,%.4f\n",
                      timeText(started + std::int64_t(t), "%H:%M:%S").c_str(), int(std::fmod(t, 1.0) * 1000), az + 0.01,
                      el + 0.01, az, el, 45.0 * 2 * Pi / 60.0 * std::cos(2 * Pi * t / 60.0),
                      20.0 * 2 * Pi / 90.0 * std::cos(2 * Pi * t / 90.0), -62.0 + 2.0 * std::sin(t / 7.0),
                      0.02 * std::sin(t * 1.3), 0.015 * std::cos(t * 0.9));
        text += line;
    }
    text.resize(size);
    return text;
}

} // namespace SimulatorLists

using namespace SimulatorLists;

} // namespace Zelvorin::Testing
