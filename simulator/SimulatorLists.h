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
#include <optional>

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

// A list of the controller's items, each a message `Item`: the item with a key, and whether
// another item already has a candidate's name.
template <class Item>
class ListOf
{
public:
    using Text = const std::string& (Item::*)() const;
    using Items = std::vector<std::shared_ptr<Message>>;

    ListOf(Items& items, Text key, Text name = nullptr)
        : items(&items)
        , key(key)
        , name(name)
    {
    }

    Items::iterator find(const std::string& wanted) const
    {
        return std::find_if(items->begin(), items->end(),
                            [&](const std::shared_ptr<Message>& item) { return (as<Item>(item).*key)() == wanted; });
    }
    bool nameTaken(const Item& candidate) const
    {
        return std::any_of(items->begin(), items->end(), [&](const std::shared_ptr<Message>& item) {
            const Item& other = as<Item>(item);
            return (other.*name)() == (candidate.*name)() && (other.*key)() != (candidate.*key)();
        });
    }

private:
    Items* items;
    Text key;
    Text name;
};

inline HandledCall stream(const std::vector<std::shared_ptr<Message>>& items)
{
    HandledCall call;
    for (const auto& item : items)
        call.messages.push_back(item);
    return call;
}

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
