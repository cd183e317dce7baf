// The simulator's lasting state: what add/update/remove change, the lists that answer it, and
// the events each change sends.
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

namespace {

// Shared by the lookups of designates, frequency bands, receivers and slave sources, so these
// refuse an unknown identifier with the same words.
constexpr const char* NotFound = "No item with this identifier.";
// The one slave provider, by the identifier clients know it by.
constexpr const char* EthernetProvider = "{57DDF70D-291B-4112-9D52-2CEB1E3C3EF4}";

// Adapts a handler written for one generated request type to the Route signature. The downcast is
// not checked at run time, so the Request named at a route must be the type its method is called
// with. The returned optional is always filled: a route made this way answers the call itself, be
// it with a refusal.
template <class Request, class F>
auto typed(F handler)
{
    return [handler](const Message& request, const std::string& user) {
        return std::optional<HandledCall>(handler(static_cast<const Request&>(request), user));
    };
}

// Gives the typed view of an item in one of the collections, which hold their items as plain
// messages. The cast is unchecked, so the caller must name the type that the collection stores.
// The result refers to the stored object, and writing through it changes the item in place.
template <class T>
T& as(const std::shared_ptr<Message>& item)
{
    return static_cast<T&>(*item);
}

// The call shares the stored items instead of copying them. An empty collection gives a call
// without messages, which is a valid empty answer and not a failure.
HandledCall stream(const std::vector<std::shared_ptr<Message>>& items)
{
    HandledCall call;
    for (const auto& item : items)
        call.messages.push_back(item);
    return call;
}

// The file's bytes as download replies of 16 KiB, numbered from 1.
template <class Reply>
HandledCall chunks(const std::string& id, const std::string& name, const std::string& contents,
                   std::chrono::milliseconds interval)
{
    constexpr std::size_t Chunk = 16 * 1024;
    HandledCall call;
    call.interval = interval;
    // Divides rounding up, with a floor of one so that an empty file still gets a reply. 16384
    // bytes make 1 chunk, 16385 make 2, 256 KiB make 16, and 0 bytes make (0 + 16383) / 16384 = 0,
    // raised to 1.
    const std::int64_t total = std::max<std::int64_t>(1, std::int64_t((contents.size() + Chunk - 1) / Chunk));
    for (std::int64_t number = 1; number <= total; ++number) {
        auto reply = std::make_shared<Reply>();
        reply->set_id(id);
        reply->set_name(name);
        reply->set_number(number);
        reply->set_total(total);
        // Numbers start at 1 but offsets at 0: chunk 1 begins at byte 0, chunk 3 at byte 32768.
        const std::size_t from = std::size_t(number - 1) * Chunk;
        // False just for the empty file, whose single reply goes out without data. The last chunk
        // needs no length of its own, since substr stops at the end: of 40000 bytes, chunk 3 takes
        // the remaining 7232.
        if (from < contents.size())
            reply->set_data(contents.substr(from, Chunk));
        call.messages.push_back(reply);
    }
    return call;
}

// Formats seconds since 1970 as UTC, independent of the machine's time zone. gmtime_r fills the
// local struct rather than a buffer shared between threads. The result must fit in 63 characters,
// since strftime leaves the buffer unspecified when it does not; the formats used in these routes
// stay well below that.
std::string timeText(std::int64_t seconds, const char* format)
{
    const std::time_t when = seconds;
    std::tm parts{};
    gmtime_r(&when, &parts);
    char text[64];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

// A log as the controller writes it: a header and one line of axes and tracking per sample.
std::string logContents(const std::string& name, std::int64_t started, int kib, int rate)
{
    std::string text = "# Norvex status log \"" + name + "\"\n# started " + timeText(started, "%Y-%m-%d %H:%M:%S UTC")
                       + ", " + std::to_string(rate) + " Hz\n"
                       + "time,opmode_az,opmode_el,pos_cmd_az,pos_cmd_el,pos_act_az,pos_act_el,vel_act_az,vel_act_el,"
                         "track_channel,rssi,error_az,error_el\n";
    // The size in bytes decides how many samples are written, not a duration. With 0 KiB the loop
    // does not run and the resize at the end removes even the header.
    const std::size_t size = std::size_t(kib) * 1024;
    char line[256];
    for (int sample = 0; text.size() < size; ++sample) {
        // Seconds since the log's start. At 10 Hz, sample 25 is at 2.5 s, which the line below
        // prints as the start time plus two seconds with .500 as its fraction.
        const double t = sample / double(rate);
        // Azimuth swings between 30 and 120 degrees once a minute, and elevation between 15 and 55
        // degrees every 90 seconds.
        const double az = 75.0 + 45.0 * std::sin(2 * Pi * t / 60.0);
        const double el = 35.0 + 20.0 * std::sin(2 * Pi * t / 90.0);
        // The velocities are the derivatives of the two sweeps above, so they match the positions:
        // they peak at 45 * 2π / 60, about 4.71, and 20 * 2π / 90, about 1.40 degrees per second.
        // Change an amplitude or a period above and the same number has to change here. The
        // commanded angles sit a constant 0.01 degrees above the actual ones.
        std::snprintf(line, sizeof line, "%s.%03d,5,5,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,1,%.2f,%.4f,%.4f\n",
                      timeText(started + std::int64_t(t), "%H:%M:%S").c_str(), int(std::fmod(t, 1.0) * 1000), az + 0.01,
                      el + 0.01, az, el, 45.0 * 2 * Pi / 60.0 * std::cos(2 * Pi * t / 60.0),
                      20.0 * 2 * Pi / 90.0 * std::cos(2 * Pi * t / 90.0), -62.0 + 2.0 * std::sin(t / 7.0),
                      0.02 * std::sin(t * 1.3), 0.015 * std::cos(t * 0.9));
        text += line;
    }
    // The loop overshoots by up to one line; cutting back gives the exact size asked for, so the
    // last line of a file can be incomplete.
    text.resize(size);
    return text;
}

} // namespace

// ---- Accounts ----------------------------------------------------------------------------

void Simulator::addAccountRoutes()
{
    // Turns a stored user into the message that lists and events carry. The password is not among
    // the fields copied.
    const auto account = [](const User& user) {
        auto item = std::make_shared<Na::UserAccount>();
        item->set_username(user.username);
        item->set_firstname(user.firstname);
        item->set_lastname(user.lastname);
        item->set_role(static_cast<Na::UserRole>(user.role));
        item->set_lastlogin(user.lastlogin);
        item->set_lastpwchange(user.lastpwchange);
        return item;
    };
    // Finds an account by its exact name, or returns users.end(). Names are unique because
    // CreateUser refuses a taken one. The iterator does not outlive a push_back or an erase, so
    // each route looks its user up afresh.
    const auto find = [this](const std::string& name) {
        return std::find_if(users.begin(), users.end(), [&](const User& user) { return user.username == name; });
    };
    // Sends the event for a change: kind 0 is created, 1 is updated, and other values are deleted.
    // It describes the user passed in, so call it once the fields have their new values.
    const auto changed = [this, account](const User& user, int kind) {
        Na::Event event;
        auto item = account(user);
        if (kind == 0)
            *event.mutable_accountcreated() = *item;
        else if (kind == 1)
            *event.mutable_accountupdated() = *item;
        else
            *event.mutable_accountdeleted() = *item;
        // The local variable hides the member function of the same name, hence the explicit this;
        // the other routes that name their message event do the same.
        this->event("Auth", event);
        // Runs when the users vector already holds the change, as the callers edit it before they
        // call here.
        syncAccounts();
    };
    route(path("Auth", "GetUserAccounts"), typed<Na::GetUserAccountsRequest>([this, account](const auto&, const auto&) {
              HandledCall call;
              // One message per account, in the order in which the accounts were added.
              for (const User& user : users)
                  call.messages.push_back(account(user));
              return call;
          }));
    route(path("Auth", "IsUserInControl"), typed<Na::UserInControlRequest>([](const auto&, const auto&) {
              auto reply = std::make_shared<Na::UserInControlReply>();
              reply->set_incontrol(true);
              return one(reply);
          }));
    route(path("Auth", "CreateUser"),
          typed<Na::CreateUserRequest>([this, find, changed](const auto& request, const auto&) {
              if (request.username().empty())
                  return failed<StatusReply>(ErrorInvalidArg, "A user name is needed.");
              // The name is the key of the later lookups, so a duplicate would leave the second
              // account out of reach.
              if (find(request.username()) != users.end())
                  return failed<StatusReply>(ErrorAlreadyExists, "A user with this name already exists.");
              if (request.role() < Na::USER_ROLE_VIEW || request.role() > Na::USER_ROLE_ADMIN)
                  return failed<StatusReply>(ErrorInvalidArg, "Not a role a user can have.");
              // A new account's password is its name until it is reset or changed.
              users.push_back({request.username(), request.firstname(), request.lastname(), int(request.role()),
                               request.username(), 0, nowSeconds()});
              // The reference from back() is good here because nothing is added between the push
              // and the event.
              changed(users.back(), 0);
              return done();
          }));
    route(path("Auth", "UpdateUserName"),
          typed<Na::UpdateUserNameRequest>([find, changed, this](const auto& request, const auto&) {
              const auto user = find(request.username());
              if (user == users.end())
                  return failed<StatusReply>(ErrorNotFound, "No such user.");
              // Both names are replaced by what the request holds; a name left empty in it becomes
              // empty in the account.
              user->firstname = request.firstname();
              user->lastname = request.lastname();
              changed(*user, 1);
              return done();
          }));
    route(path("Auth", "UpdateUserRole"),
          typed<Na::UpdateUserRoleRequest>([find, changed, this](const auto& request, const auto& caller) {
              const auto user = find(request.username());
              if (user == users.end())
                  return failed<StatusReply>(ErrorNotFound, "No such user.");
              if (request.role() < Na::USER_ROLE_VIEW || request.role() > Na::USER_ROLE_ADMIN)
                  return failed<StatusReply>(ErrorInvalidArg, "Not a role a user can have.");
              // The range check has passed, so this matches a change of the own account to a role
              // other than admin. An admin changing another account's role gets through with any
              // valid role.
              if (user->username == caller && request.role() < Na::USER_ROLE_ADMIN)
                  return failed<StatusReply>(ErrorNotAllowed, "You cannot lower your own role.");
              user->role = int(request.role());
              changed(*user, 1);
              return done();
          }));
    route(path("Auth", "DeleteUser"),
          typed<Na::DeleteUserRequest>([find, changed, this](const auto& request, const auto& caller) {
              const auto user = find(request.username());
              if (user == users.end())
                  return failed<StatusReply>(ErrorNotFound, "No such user.");
              if (user->username == caller)
                  return failed<StatusReply>(ErrorNotAllowed, "You cannot delete your own account.");
              // The event has to describe the deleted account, but the erase invalidates the
              // iterator, so the user is copied first.
              const User removed = *user;
              users.erase(user);
              changed(removed, 2);
              return done();
          }));
    route(path("Auth", "ChangePassword"),
          typed<Na::ChangePasswordRequest>([find, changed, this](const auto& request, const auto&) {
              const auto user = find(request.username());
              if (user == users.end())
                  return failed<StatusReply>(ErrorNotFound, "No such user.");
              // The current password is judged first, so a caller who does not know it learns
              // nothing about the other two fields.
              if (user->password != request.currentpassword())
                  return failed<StatusReply>(ErrorPermissionDenied, "The current password is wrong.");
              // Equal but empty passwords pass this comparison and are stopped by the next one.
              if (request.newpassword() != request.confirmpassword())
                  return failed<StatusReply>(ErrorInvalidArg, "The new password and its confirmation differ.");
              if (request.newpassword().empty())
                  return failed<StatusReply>(ErrorInvalidArg, "The new password is empty.");
              // All checks are behind, so the password and its date change together or not at all.
              user->password = request.newpassword();
              user->lastpwchange = nowSeconds();
              changed(*user, 1);
              return done();
          }));
    route(path("Auth", "ResetPassword"),
          typed<Na::ResetPasswordRequest>([find, changed, this](const auto& request, const auto&) {
              const auto user = find(request.username());
              if (user == users.end())
                  return failed<StatusReply>(ErrorNotFound, "No such user.");
              // The same two rules as for a change. The current password is not asked for, so the
              // request's user name alone selects the account.
              if (request.newpassword() != request.confirmpassword())
                  return failed<StatusReply>(ErrorInvalidArg, "The new password and its confirmation differ.");
              if (request.newpassword().empty())
                  return failed<StatusReply>(ErrorInvalidArg, "The new password is empty.");
              user->password = request.newpassword();
              user->lastpwchange = nowSeconds();
              // The event tells clients the new date of the password change; the password itself
              // is not in it.
              changed(*user, 1);
              return done();
          }));
}

// ---- Designates ----------------------------------------------------------------------------

bool Simulator::aim(Message& message) const
{
    auto& designate = static_cast<Nd::Designate&>(message);
    // The site is the position that was set, not currentLocation(), whose values wander with the
    // simulated time. Look angles therefore stay put until SetLocation moves the site.
    const nav_gps_s site{manualLatitude, manualLongitude, manualAltitude};
    // Filled by the two positioned cases below and read after the switch; the other cases return
    // before that.
    nav_rae_s direction{};
    switch (designate.coords_case()) {
    case Nd::Designate::kHcs:
        // A protobuf double can carry NaN or infinity. Refusing them here, before look is written,
        // leaves the message as it was whenever the method returns false.
        if (!std::isfinite(designate.hcs().az()) || !std::isfinite(designate.hcs().el()))
            return false;
        *designate.mutable_look() = designate.hcs();
        // Angles need no conversion and do not depend on the site. Returning here also keeps the
        // code after the switch from overwriting look with the empty direction.
        return true;
    case Nd::Designate::kGps: {
        const auto& at = designate.gps();
        if (!std::isfinite(at.lat()) || !std::isfinite(at.lon()) || !std::isfinite(at.alt()))
            return false;
        // Converts the target's geodetic position to range, azimuth and elevation as seen from the
        // site; the first argument is the target and the second the viewpoint.
        direction = nav_gps_to_rae({at.lat(), at.lon(), at.alt()}, site);
        break;
    }
    case Nd::Designate::kEcef: {
        const auto& at = designate.ecef();
        if (!std::isfinite(at.x()) || !std::isfinite(at.y()) || !std::isfinite(at.z()))
            return false;
        direction = nav_ecef_to_rae({at.x(), at.y(), at.z()}, site);
        break;
    }
    default:
        // No target: the look angles are what was stored.
        return true;
    }
    // Reached by GPS and ECEF targets, whose range is computed too. An HCS target keeps whatever
    // range came with its angles.
    designate.mutable_look()->set_az(direction.azimuth);
    designate.mutable_look()->set_el(direction.elevation);
    designate.mutable_look()->set_range(direction.range); // metres
    return true;
}

// A moved site sees every positioned target from elsewhere.
void Simulator::followSite()
{
    for (const auto& item : designates) {
        // A reference to the stored item, so aim() updates the collection itself.
        auto& designate = as<Nd::Designate>(item);
        // Copied by value, because aim() is about to overwrite the original that it is compared
        // with.
        const CoordHcs before = designate.look();
        // The result can be ignored: Create and Update let no target with a non-finite position
        // in, and a false would leave look unchanged and so send nothing.
        aim(designate);
        // Compares the serialized bytes of the old and the new angles. A target given as HCS
        // angles comes out the same after a move, so clients get events for just the designates
        // whose look really changed.
        if (before.SerializeAsString() == designate.look().SerializeAsString())
            continue;
        Nd::Event event;
        *event.mutable_look() = designate;
        this->event("Designate", event);
    }
}

// Fills the list with two designates and registers the calls on it. Create and Update work on a
// copy of the request: name check, then aim(), then the store, then the event, so a refusal at any
// step leaves the list untouched and announces nothing.
void Simulator::addDesignateRoutes()
{
    // Both starting designates are given as angles, so look is simply a copy of hcs, which is what
    // aim() would give for them.
    const auto designate = [](const char* guid, const char* name, const char* description, double az, double el) {
        auto item = std::make_shared<Nd::Designate>();
        item->set_guid(guid);
        item->set_name(name);
        item->set_desc(description);
        item->mutable_hcs()->set_az(az);
        item->mutable_hcs()->set_el(el);
        *item->mutable_look() = item->hcs();
        return item;
    };
    designates = {designate("dsg-1", "Boresight tower", "Collimation tower, 1.2 km north-east", 42.5, 1.8),
                  designate("dsg-2", "Maintenance", "Park for maintenance", 180.0, 10.0)};
    // Looks a designate up by guid and returns designates.end() for an unknown one.
    const auto find = [this](const std::string& guid) {
        return std::find_if(designates.begin(), designates.end(),
                            [&](const auto& item) { return as<Nd::Designate>(item).guid() == guid; });
    };
    // A designate does not clash with itself, which lets an update keep its name. Two different
    // guids with the same name do clash; the comparison is exact, including case.
    const auto nameTaken = [this](const Nd::Designate& candidate) {
        return std::any_of(designates.begin(), designates.end(), [&](const auto& item) {
            const auto& other = as<Nd::Designate>(item);
            return other.name() == candidate.name() && other.guid() != candidate.guid();
        });
    };
    constexpr const char* NotANumber = "The target's position is not a finite number.";
    route(path("Designate", "GetDesignates"),
          typed<Nd::GetDesignatesRequest>([this](const auto&, const auto&) { return stream(designates); }));
    // The look angles a client sends along are those it read; where the antenna looks follows the target.
    route(path("Designate", "Create"), typed<Nd::Designate>([this, nameTaken](const auto& request, const auto&) {
              if (request.name().empty())
                  return failed<Nd::CreateReply>(ErrorInvalidArg, "A designate needs a name.");
              Nd::Designate candidate = request;
              // A guid sent by the client is replaced. It has to happen before the name check,
              // which skips items with the candidate's guid and so must not see one that is
              // already in the list.
              candidate.set_guid(newId("dsg"));
              if (nameTaken(candidate))
                  return failed<Nd::CreateReply>(ErrorAlreadyExists, "A designate with this name already exists.");
              // Writes the look angles into the candidate as well, so the list, the event and the
              // reply below carry the same computed values.
              if (!aim(candidate))
                  return failed<Nd::CreateReply>(ErrorInvalidArg, NotANumber);
              // The list gets its own copy, separate from the one that the event and the reply are
              // made from.
              designates.push_back(std::make_shared<Nd::Designate>(candidate));
              Nd::Event event;
              *event.mutable_created() = candidate;
              this->event("Designate", event);
              auto reply = std::make_shared<Nd::CreateReply>();
              *reply->mutable_designate() = candidate;
              return one(reply);
          }));
    route(path("Designate", "Update"), typed<Nd::Designate>([this, find, nameTaken](const auto& request, const auto&) {
              const auto item = find(request.guid());
              if (item == designates.end())
                  return failed<StatusReply>(ErrorNotFound, NotFound);
              if (nameTaken(request))
                  return failed<StatusReply>(ErrorAlreadyExists, "A designate with this name already exists.");
              // Aimed as a copy: if the target is refused, the stored designate still has its
              // former position and angles.
              Nd::Designate updated = request;
              if (!aim(updated))
                  return failed<StatusReply>(ErrorInvalidArg, NotANumber);
              // The whole message is replaced, not merged, so a field the client leaves out is
              // lost. Assigning into the existing object keeps the designate's place in the list.
              as<Nd::Designate>(*item) = updated;
              Nd::Event event;
              *event.mutable_updated() = updated;
              this->event("Designate", event);
              return done();
          }));
    route(path("Designate", "Remove"), typed<Nd::Designate>([this, find](const auto& request, const auto&) {
              const auto item = find(request.guid());
              if (item == designates.end())
                  return failed<StatusReply>(ErrorNotFound, NotFound);
              // The event is filled before the erase, after which the iterator no longer refers to
              // the designate.
              Nd::Event event;
              *event.mutable_removed() = as<Nd::Designate>(*item);
              designates.erase(item);
              this->event("Designate", event);
              return done();
          }));
    // The sun from the site and the real time: a low-precision almanac, good to a few tenths
    // of a degree.
    route(path("Designate", "GetSunPosition"), typed<Nd::GetSunPositionRequest>([this](const auto&, const auto&) {
              // Days since noon UTC on 1 January 2000, the epoch of the almanac. Unix time reached
              // that date after 10957.5 days: 946728000 / 86400 - 10957.5 = 0. The clock offset is
              // added, so setting the simulator's clock moves the sun as well.
              const double days = (nowSeconds() + clockOffset) / 86400.0 - 10957.5;
              // Mean longitude of the sun, turned to radians. Wrapping to one turn first keeps the
              // argument small; for dates before the epoch fmod gives a negative angle, which the
              // sines take just as well.
              const double mean = std::fmod(280.460 + 0.9856474 * days, 360.0) * Pi / 180;
              const double anomaly = std::fmod(357.528 + 0.9856003 * days, 360.0) * Pi / 180;
              // The true ecliptic longitude: the correction for the elliptic orbit is in degrees,
              // at most about 1.9, and is converted before it is added to the mean in radians.
              const double ecliptic = mean + (1.915 * std::sin(anomaly) + 0.020 * std::sin(2 * anomaly)) * Pi / 180;
              const double obliquity = (23.439 - 0.0000004 * days) * Pi / 180;
              // The two-argument form picks the right quadrant; a plain arctangent of the ratio
              // would confuse directions half a turn apart.
              const double ra = std::atan2(std::cos(obliquity) * std::sin(ecliptic), std::cos(ecliptic));
              const double declination = std::asin(std::sin(obliquity) * std::sin(ecliptic));
              // Sidereal angle at the site in degrees. It gains a little more than a full turn a
              // day, and the longitude counts positive to the east. Longitude and latitude here
              // are those of the options.
              const double sidereal = std::fmod(280.46061837 + 360.98564736629 * days + settings.longitude, 360.0);
              // The hour angle is zero when the sun crosses the meridian and grows as it moves
              // west.
              const double hour = sidereal * Pi / 180 - ra;
              const double lat = settings.latitude * Pi / 180;
              // Negative at night: an elevation below the horizon is returned as it is and not
              // refused.
              const double el = std::asin(std::sin(lat) * std::sin(declination)
                                          + std::cos(lat) * std::cos(declination) * std::cos(hour));
              // Azimuth clockwise from north. Both arguments are the usual ones divided by the
              // cosine of the declination, which is positive for the sun, so the quadrant is kept.
              // With the sun due south the first argument is zero and the second negative, giving
              // 180 degrees with either sign.
              double az =
                  std::atan2(-std::sin(hour), std::tan(declination) * std::cos(lat) - std::sin(lat) * std::cos(hour));
              // Maps the range of atan2 to 0 up to 360 degrees: -90 becomes 270, and both -180 and
              // 180 become 180.
              az = std::fmod(az * 180 / Pi + 360.0, 360.0);
              auto reply = std::make_shared<CoordHcs>();
              reply->set_az(az);
              reply->set_el(el * 180 / Pi);
              return one(reply);
          }));
}

// ---- Frequency bands -------------------------------------------------------------------------

void Simulator::addFeedRoutes()
{
    // The bands that exist at the start. The two L-band rows share the edge 1535, which the
    // overlap rule below allows.
    const struct
    {
        const char* name;
        double min, max, beamwidth, gainAz, gainEl, alignment, shear;
    } table[] = {{"L-Band Lower", 1435, 1535, 3.2, 0.95, 0.97, -1.5, 0},
                 {"L-Band Upper", 1535, 1850, 2.9, 0.98, 1.01, -1.25, 0},
                 {"S-Band", 2200, 2400, 2.1, 1.12, 1.08, 0.75, -0.2},
                 {"C-Band", 4400, 5250, 1.1, 1.35, 1.4, 2.5, 0.1}};
    // Writes to the list directly, without the refusal check of the routes, so new rows have to
    // keep the rules themselves: minimum below maximum and no overlap within the feed.
    for (const auto& row : table) {
        auto band = std::make_shared<Nf::GetFrequencyBandsReply>();
        band->set_id(newId("band"));
        band->set_feed(F_Feed1);
        band->set_name(row.name);
        band->set_min(row.min);
        band->set_max(row.max);
        band->set_beamwidth(row.beamwidth);
        band->set_detectorgainaz(row.gainAz);
        band->set_detectorgainel(row.gainEl);
        band->set_alignmentangle(row.alignment);
        band->set_shearangle(row.shear);
        bands.push_back(band);
    }
    // Two bands of a feed overlap when their ranges share more than an edge.
    const auto overlaps = [this](const Nf::GetFrequencyBandsReply& candidate) {
        return std::any_of(bands.begin(), bands.end(), [&](const auto& item) {
            const auto& other = as<Nf::GetFrequencyBandsReply>(item);
            // The strict comparisons make touching ranges legal: 1435 to 1535 and 1535 to 1850 do
            // not overlap, while 1500 to 1600 overlaps both. The band's own id is skipped so that
            // an update can change its range; a band being added has no id yet and is compared
            // with the whole feed.
            return other.id() != candidate.id() && other.feed() == candidate.feed() && candidate.min() < other.max()
                   && other.min() < candidate.max();
        });
    };
    // An add and an update carry the same fields.
    const auto bandFrom = [](const auto& request) {
        // The id stays unset: an add assigns a new one after the checks, an update puts the
        // existing one back before them.
        Nf::GetFrequencyBandsReply band;
        band.set_feed(request.feed());
        band.set_name(request.name());
        band.set_min(request.min());
        band.set_max(request.max());
        band.set_detectorgainaz(request.detgainaz());
        band.set_detectorgainel(request.detgainel());
        band.set_alignmentangle(request.alignmentangle());
        band.set_shearangle(request.shearangle());
        band.set_channel(request.channel());
        band.set_beamwidth(request.beamwidth());
        return band;
    };
    // Decides for add and update whether a band may be stored: nullopt means yes, otherwise the
    // pair holds the error code and its text. It changes nothing itself.
    const auto refusal =
        [overlaps](const Nf::GetFrequencyBandsReply& band) -> std::optional<std::pair<int, std::string>> {
        // Written as a negation so that NaN is refused too, since a comparison with NaN is false.
        // The overlap test afterwards relies on the minimum being below the maximum.
        if (!(band.min() < band.max()))
            return std::make_pair(int(ErrorInvalidArg), std::string("The band's minimum is not below its maximum."));
        if (overlaps(band))
            return std::make_pair(int(ErrorAlreadyExists), std::string("The frequency range overlaps another band."));
        return std::nullopt;
    };
    // Sends a copy of the band, so it can be called with a band that has already left the list.
    const auto announce = [this](const Nf::GetFrequencyBandsReply& band, Nf::Event::Type type) {
        Nf::Event event;
        event.set_type(type);
        *event.mutable_freqband() = band;
        this->event("Feed", event);
    };
    route(path("Feed", "GetFeedCount"), typed<Nf::GetFeedCountRequest>([](const auto&, const auto&) {
              auto reply = std::make_shared<Nf::GetFeedCountReply>();
              // One feed, and the starting bands are all assigned to it.
              reply->set_count(1);
              return one(reply);
          }));
    route(path("Feed", "GetFrequencyBands"),
          typed<Nf::GetFrequencyBandsRequest>([this](const auto& request, const auto&) {
              HandledCall call;
              for (const auto& item : bands) {
                  // F_FeedAll in the request selects every band; another value selects the bands
                  // of just that feed, and a feed without bands gives an empty answer.
                  if (request.feed() == F_FeedAll || as<Nf::GetFrequencyBandsReply>(item).feed() == request.feed())
                      call.messages.push_back(item);
              }
              return call;
          }));
    route(path("Feed", "AddFrequencyBand"),
          typed<Nf::AddFrequencyBandRequest>([this, bandFrom, refusal, announce](const auto& request, const auto&) {
              Nf::GetFrequencyBandsReply band = bandFrom(request);
              if (const auto why = refusal(band))
                  return failed<Nf::AddFrequencyBandReply>(why->first, why->second);
              // The id is created once the band is accepted, and then goes into the stored band,
              // the event and the reply.
              band.set_id(newId("band"));
              bands.push_back(std::make_shared<Nf::GetFrequencyBandsReply>(band));
              announce(band, Nf::Event::FrequencyBandAdded);
              auto reply = std::make_shared<Nf::AddFrequencyBandReply>();
              reply->set_id(band.id());
              return one(reply);
          }));
    route(path("Feed", "UpdateFrequencyBand"),
          typed<Nf::UpdateFrequencyBandRequest>([this, bandFrom, refusal, announce](const auto& request, const auto&) {
              const auto item = std::find_if(bands.begin(), bands.end(), [&](const auto& band) {
                  return as<Nf::GetFrequencyBandsReply>(band).id() == request.id();
              });
              if (item == bands.end())
                  return failed<StatusReply>(ErrorNotFound, NotFound);
              Nf::GetFrequencyBandsReply band = bandFrom(request);
              // Must come before refusal(): without its id the band would be found to overlap its
              // own stored range, and an update that keeps the range would be turned down.
              band.set_id(request.id());
              if (const auto why = refusal(band))
                  return failed<StatusReply>(why->first, why->second);
              // Replaces all fields in the existing object. What the request leaves out falls back
              // to its default rather than keeping the stored value.
              as<Nf::GetFrequencyBandsReply>(*item) = band;
              announce(band, Nf::Event::FrequencyBandUpdated);
              return done();
          }));
    route(path("Feed", "DeleteFrequencyBand"),
          typed<Nf::DeleteFrequencyBandRequest>([this, announce](const auto& request, const auto&) {
              const auto item = std::find_if(bands.begin(), bands.end(), [&](const auto& band) {
                  return as<Nf::GetFrequencyBandsReply>(band).id() == request.id();
              });
              if (item == bands.end())
                  return failed<StatusReply>(ErrorNotFound, NotFound);
              // Copied because the deletion is announced after the erase, when the iterator is no
              // longer valid.
              const Nf::GetFrequencyBandsReply removed = as<Nf::GetFrequencyBandsReply>(*item);
              bands.erase(item);
              announce(removed, Nf::Event::FrequencyBandDeleted);
              return done();
          }));
}

// ---- Receivers and the channel map ---------------------------------------------------------------

void Simulator::addReceiverRoutes()
{
    // The receivers come first because the channel map below takes their ids by index.
    for (const auto& [name, ip] :
         {std::pair{"Telemetry Rx A", "192.168.10.31"}, std::pair{"Telemetry Rx B", "192.168.10.32"}}) {
        auto receiver = std::make_shared<Nr::GetReceiversReply>();
        receiver->set_id(newId("rx"));
        receiver->set_name(name);
        receiver->set_ip(ip);
        receivers.push_back(receiver);
    }
    for (int channel = 0; channel < settings.channels; ++channel) {
        auto mapping = std::make_shared<Nr::GetChannelMappingReply>();
        mapping->set_channel(channel);
        // Two channels per receiver: the channel halved gives the receiver and its parity the
        // output. Channel 0 goes to the first receiver's output 1, and channel 3, with 3 / 2 = 1,
        // to the second receiver's output 2. Channels from 4 on start unmapped.
        if (channel < 4) {
            mapping->set_receiverid(as<Nr::GetReceiversReply>(receivers[std::size_t(channel / 2)]).id());
            mapping->set_receiverchannel(channel % 2 == 0 ? Nr::Channel1 : Nr::Channel2);
        } else {
            mapping->set_receiverchannel(Nr::None);
        }
        // Each tracking channel gets an entry, mapped or not, and no route removes one. The calls
        // below can therefore take a missing entry to mean that the channel does not exist.
        mappings[channel] = mapping;
    }
    const auto find = [this](const std::string& id) {
        return std::find_if(receivers.begin(), receivers.end(),
                            [&](const auto& item) { return as<Nr::GetReceiversReply>(item).id() == id; });
    };
    // Either a shared name or a shared address makes a clash. The receiver with the given id is
    // left out of the search; an empty id leaves out none, which is what an add needs.
    const auto taken = [this](const std::string& id, const std::string& name, const std::string& ip) {
        return std::any_of(receivers.begin(), receivers.end(), [&](const auto& item) {
            const auto& other = as<Nr::GetReceiversReply>(item);
            return other.id() != id && (other.name() == name || other.ip() == ip);
        });
    };
    const auto announce = [this](const Nr::GetReceiversReply& receiver, Nr::Event::Type type) {
        Nr::Event event;
        event.set_type(type);
        *event.mutable_receiver() = receiver;
        this->event("Receiver", event);
    };
    route(path("Receiver", "GetReceivers"),
          typed<Nr::GetReceiversRequest>([this](const auto&, const auto&) { return stream(receivers); }));
    // A fixed list that does not follow the configured receivers. Its third entry is not among
    // those set up at the start.
    route(path("Receiver", "GetDetectedReceivers"),
          typed<Nr::GetDetectedReceiversRequest>([](const auto&, const auto&) {
              HandledCall call;
              for (const auto& [ip, model] :
                   {std::pair{"192.168.10.31", "RT-2400"}, std::pair{"192.168.10.32", "RT-2400"},
                    std::pair{"192.168.10.33", "RT-1800"}}) {
                  auto item = std::make_shared<Nr::GetDetectedReceiversReply>();
                  item->set_ip(ip);
                  item->set_model(model);
                  call.messages.push_back(item);
              }
              return call;
          }));
    route(path("Receiver", "AddReceiver"),
          typed<Nr::AddReceiverRequest>([this, taken, announce](const auto& request, const auto&) {
              // Both fields are compared by taken(), so an empty one is refused first instead of
              // being stored as a value that others could clash with.
              if (request.name().empty() || request.ip().empty())
                  return failed<Nr::AddReceiverReply>(ErrorInvalidArg, "A receiver needs a name and an address.");
              if (taken("", request.name(), request.ip()))
                  return failed<Nr::AddReceiverReply>(ErrorAlreadyExists,
                                                      "A receiver with this name or address already exists.");
              auto receiver = std::make_shared<Nr::GetReceiversReply>();
              receiver->set_id(newId("rx"));
              receiver->set_name(request.name());
              receiver->set_ip(request.ip());
              receivers.push_back(receiver);
              announce(*receiver, Nr::Event::ReceiverAdded);
              auto reply = std::make_shared<Nr::AddReceiverReply>();
              reply->set_id(receiver->id());
              return one(reply);
          }));
    route(path("Receiver", "UpdateReceiver"),
          typed<Nr::UpdateReceiverRequest>([find, taken, announce, this](const auto& request, const auto&) {
              const auto item = find(request.id());
              if (item == receivers.end())
                  return failed<StatusReply>(ErrorNotFound, NotFound);
              if (taken(request.id(), request.name(), request.ip()))
                  return failed<StatusReply>(ErrorAlreadyExists,
                                             "A receiver with this name or address already exists.");
              // Changed in place under the same id. The channel map refers to receivers by id, so
              // it stays right when a receiver gets a new name or address.
              auto& receiver = as<Nr::GetReceiversReply>(*item);
              receiver.set_name(request.name());
              receiver.set_ip(request.ip());
              announce(receiver, Nr::Event::ReceiverUpdated);
              return done();
          }));
    route(path("Receiver", "RemoveReceiver"),
          typed<Nr::RemoveReceiverRequest>([find, announce, this](const auto& request, const auto&) {
              const auto item = find(request.id());
              if (item == receivers.end())
                  return failed<StatusReply>(ErrorNotFound, NotFound);
              // The copy serves the event and then the loop, which needs the id after the receiver
              // has left the list.
              const Nr::GetReceiversReply removed = as<Nr::GetReceiversReply>(*item);
              receivers.erase(item);
              announce(removed, Nr::Event::ReceiverRemoved);
              // Channels fed by it are no longer mapped.
              for (auto& [channel, mapping] : mappings) {
                  auto& map = as<Nr::GetChannelMappingReply>(mapping);
                  // Unmapped channels hold an empty id and are passed over as well.
                  if (map.receiverid() != removed.id())
                      continue;
                  // Brings the channel to the same state as one that was never mapped: no receiver
                  // and output None. Each freed channel is announced on its own, after the removal
                  // of the receiver.
                  map.clear_receiverid();
                  map.set_receiverchannel(Nr::None);
                  Nr::Event event;
                  event.set_type(Nr::Event::ChannelMappingChanged);
                  *event.mutable_channelmapping() = map;
                  this->event("Receiver", event);
              }
              return done();
          }));
    route(path("Receiver", "GetAllChannelMappings"),
          typed<Nr::GetAllChannelMappingsRequest>([this](const auto&, const auto&) {
              HandledCall call;
              // The map is ordered by channel number, so clients get the channels in ascending
              // order.
              for (const auto& [channel, mapping] : mappings)
                  call.messages.push_back(mapping);
              return call;
          }));
    route(path("Receiver", "GetChannelMapping"),
          typed<Nr::GetChannelMappingRequest>([this](const auto& request, const auto&) {
              const auto found = mappings.find(request.channel());
              if (found == mappings.end())
                  return failed<Nr::GetChannelMappingReply>(ErrorNotFound, "No such tracking channel.");
              return one(found->second);
          }));
    route(path("Receiver", "SetChannelMapping"),
          typed<Nr::SetChannelMappingRequest>([this, find](const auto& request, const auto&) {
              const auto found = mappings.find(request.channel());
              if (found == mappings.end())
                  return failed<StatusReply>(ErrorNotFound, "No such tracking channel.");
              // An empty receiver id is a request to unmap the channel and needs no lookup; a
              // filled one has to exist.
              if (!request.receiverid().empty() && find(request.receiverid()) == receivers.end())
                  return failed<StatusReply>(ErrorNotFound, "No receiver with this identifier.");
              auto& map = as<Nr::GetChannelMappingReply>(found->second);
              map.set_receiverid(request.receiverid());
              // Without a receiver the output is forced to None, whatever the request says, so an
              // output is not kept for a channel that has nothing to feed it.
              map.set_receiverchannel(request.receiverid().empty() ? Nr::None : request.receiverchannel());
              Nr::Event event;
              event.set_type(Nr::Event::ChannelMappingChanged);
              *event.mutable_channelmapping() = map;
              this->event("Receiver", event);
              return done();
          }));
    route(path("Receiver", "GetConnected"), typed<Nr::GetConnectedRequest>([this](const auto& request, const auto&) {
              auto reply = std::make_shared<Nr::GetConnectedReply>();
              reply->set_channel(request.channel());
              const auto found = mappings.find(request.channel());
              // Connected means mapped to a receiver; no link is looked at. An unknown channel is
              // answered with false and not with an error.
              reply->set_connected(found != mappings.end()
                                   && !as<Nr::GetChannelMappingReply>(found->second).receiverid().empty());
              return one(reply);
          }));
    route(path("Receiver", "GetSupportedIfFilterBandwidths"),
          typed<Nr::GetSupportedIfFilterBandwidthsRequest>([](const auto& request, const auto&) {
              // The channel is echoed but not checked, and the list of bandwidths is the same for
              // whichever one is asked.
              auto reply = std::make_shared<Nr::GetSupportedIfFilterBandwidthsReply>();
              reply->set_channel(request.channel());
              // In Hz, as a telemetry receiver's IF filters go: 500 kHz to 20 MHz.
              for (const double bandwidth : {500e3, 1e6, 2e6, 6e6, 10e6, 20e6})
                  reply->add_bandwidths(bandwidth);
              return one(reply);
          }));
}

// Makes up the live status of one receiver from its stored entry and the time passed in. The same
// receiver and time give the same values, as no state is kept. The item must be a
// GetReceiversReply, since the cast is unchecked; the caller owns the result.
std::unique_ptr<Message> Simulator::receiverStatus(const Message& item, double time) const
{
    const auto& receiver = static_cast<const Nr::GetReceiversReply&>(item);
    auto status = std::make_unique<Nr::Status>();
    status->set_id(receiver.id());
    status->set_name(receiver.name());
    status->set_address(receiver.ip());
    status->set_model("RT-2400");
    // Derived from the id, so it differs between receivers and stays the same when one is renamed.
    status->set_serial("SN-" + receiver.id());
    status->set_location("Equipment rack 2");
    for (int output = 0; output < 2; ++output) {
        auto* channel = status->add_channel();
        channel->set_frequency(2250.5);
        // The output number shifts the phase by one radian, so the two outputs do not move in
        // step. Signal strength runs between -65 and -59, and the quality on the next line between
        // 0.7 and 0.9.
        channel->set_rssi(-62.0 + 3.0 * std::sin(time / 5.0 + output));
        channel->set_dqm(0.8 + 0.1 * std::sin(time / 3.0 + output));
        channel->set_modulation(Nr::M_PcmFmSingleSymbol);
        channel->set_bitrate(5e6);
        channel->set_agcscale(20.0);
    }
    return status;
}

// ---- Slave sources ------------------------------------------------------------------------------

void Simulator::addSlaveRoutes()
{
    // One source exists at the start and is the active one. It is not marked as running;
    // StartSource does that.
    auto source = std::make_shared<Ns::Source>();
    source->set_id(newId("src"));
    source->set_providerid(EthernetProvider);
    source->set_name("Range radar");
    source->set_desc("Pointing data from the range radar");
    source->mutable_ethernet()->set_srcip("192.168.10.70");
    source->mutable_ethernet()->set_srcipmask("255.255.255.255");
    source->mutable_ethernet()->set_dstport(7000);
    source->mutable_ethernet()->set_timeout(2000);
    sources.push_back(source);
    // The active source is remembered by id and not by pointer, so it has to be cleared when that
    // source is deleted.
    activeSource = source->id();
    const auto find = [this](const std::string& id) {
        return std::find_if(sources.begin(), sources.end(),
                            [&](const auto& item) { return as<Ns::Source>(item).id() == id; });
    };
    const auto nameTaken = [this](const Ns::Source& candidate) {
        // The candidate's own id is passed over, so an update can keep the source's name.
        return std::any_of(sources.begin(), sources.end(), [&](const auto& item) {
            return as<Ns::Source>(item).name() == candidate.name() && as<Ns::Source>(item).id() != candidate.id();
        });
    };
    constexpr const char* NoProvider = "No provider with this identifier.";
    // Takes the source by reference and copies it into the event, which lets the deletion pass its
    // saved copy.
    const auto announce = [this](const Ns::Source& source, Ns::Event::Type type) {
        Ns::Event event;
        event.set_type(type);
        *event.mutable_source() = source;
        this->event("Slave", event);
    };
    route(path("Slave", "GetProviders"), typed<Ns::GetProvidersRequest>([](const auto&, const auto&) {
              auto reply = std::make_shared<Ns::GetProvidersReply>();
              reply->mutable_provider()->set_id(EthernetProvider);
              reply->mutable_provider()->set_name("Standard Ethernet");
              reply->mutable_provider()->set_desc("Pointing data over UDP");
              reply->mutable_provider()->set_type(Ns::PT_Ethernet);
              return one(reply);
          }));
    // Unlike the designates, each source is wrapped in a reply of its own, so the answer holds
    // copies and not the stored items.
    route(path("Slave", "GetSources"), typed<Ns::GetSourcesRequest>([this](const auto&, const auto&) {
              HandledCall call;
              for (const auto& item : sources) {
                  auto reply = std::make_shared<Ns::GetSourcesReply>();
                  *reply->mutable_source() = as<Ns::Source>(item);
                  call.messages.push_back(reply);
              }
              return call;
          }));
    route(path("Slave", "GetActiveSource"), typed<Ns::GetActiveSourceRequest>([this, find](const auto&, const auto&) {
              auto reply = std::make_shared<Ns::GetActiveSourceReply>();
              const auto item = find(activeSource);
              // With no active source the reply goes out with its source field unset; this is not
              // treated as an error.
              if (item != sources.end())
                  *reply->mutable_source() = as<Ns::Source>(*item);
              return one(reply);
          }));
    route(path("Slave", "SetActiveSource"),
          typed<Ns::SetActiveSourceRequest>([this, find, announce](const auto& request, const auto&) {
              const auto item = find(request.id());
              if (item == sources.end())
                  return failed<StatusReply>(ErrorNotFound, NotFound);
              // Choosing a source changes neither its running state nor that of the source chosen
              // before.
              activeSource = request.id();
              announce(as<Ns::Source>(*item), Ns::Event::ActiveSourceChanged);
              return done();
          }));
    route(path("Slave", "CreateSource"),
          typed<Ns::CreateSourceRequest>([this, nameTaken, announce](const auto& request, const auto&) {
              Ns::Source candidate = request.source();
              // Identifier and running state are the simulator's to decide: what the client sent
              // for them is overwritten, and a new source begins stopped.
              candidate.set_id(newId("src"));
              candidate.set_running(false);
              // Filled in before the provider check further down, so a request without a provider
              // gets the Ethernet one and passes.
              if (candidate.providerid().empty())
                  candidate.set_providerid(EthernetProvider);
              if (candidate.name().empty())
                  return failed<Ns::CreateSourceReply>(ErrorInvalidArg, "A source needs a name.");
              if (candidate.providerid() != EthernetProvider)
                  return failed<Ns::CreateSourceReply>(ErrorNotFound, NoProvider);
              if (nameTaken(candidate))
                  return failed<Ns::CreateSourceReply>(ErrorAlreadyExists, "A source with this name already exists.");
              sources.push_back(std::make_shared<Ns::Source>(candidate));
              announce(candidate, Ns::Event::SourceCreated);
              auto reply = std::make_shared<Ns::CreateSourceReply>();
              *reply->mutable_source() = candidate;
              return one(reply);
          }));
    route(path("Slave", "UpdateSource"),
          typed<Ns::UpdateSourceRequest>([this, find, nameTaken, announce](const auto& request, const auto&) {
              const auto item = find(request.source().id());
              if (item == sources.end())
                  return failed<StatusReply>(ErrorNotFound, NotFound);
              if (nameTaken(request.source()))
                  return failed<StatusReply>(ErrorAlreadyExists, "A source with this name already exists.");
              // An empty provider is accepted here and replaced by the Ethernet one after the
              // assignment. All refusals come before the stored source is touched.
              if (!request.source().providerid().empty() && request.source().providerid() != EthernetProvider)
                  return failed<StatusReply>(ErrorNotFound, NoProvider);
              auto& source = as<Ns::Source>(*item);
              // The assignment below overwrites the whole source, including its running state, so
              // that state is saved and put back. StartSource and StopSource remain the calls that
              // change it for an existing source.
              const bool running = source.running();
              source = request.source();
              source.set_running(running);
              if (source.providerid().empty())
                  source.set_providerid(EthernetProvider);
              // Announced from the stored source, so the event shows the restored running state
              // and the filled-in provider rather than the raw request.
              announce(source, Ns::Event::SourceUpdated);
              return done();
          }));
    route(path("Slave", "DeleteSource"),
          typed<Ns::DeleteSourceRequest>([this, find, announce](const auto& request, const auto&) {
              const auto item = find(request.id());
              if (item == sources.end())
                  return failed<StatusReply>(ErrorNotFound, NotFound);
              const Ns::Source removed = as<Ns::Source>(*item);
              sources.erase(item);
              // Leaves no active source instead of an id that finds nothing; GetActiveSource then
              // answers without one.
              if (activeSource == removed.id())
                  activeSource.clear();
              announce(removed, Ns::Event::SourceDeleted);
              return done();
          }));
    // Registers two routes that differ in one flag, which each captures by value. Their request
    // types differ too, so typed() cannot serve both and the cast is chosen from the flag.
    for (const bool start : {true, false}) {
        route(path("Slave", start ? "StartSource" : "StopSource"),
              [this, find, announce, start](const Message& message, const std::string&) -> std::optional<HandledCall> {
                  const std::string& id = start ? static_cast<const Ns::StartSourceRequest&>(message).id()
                                                : static_cast<const Ns::StopSourceRequest&>(message).id();
                  const auto item = find(id);
                  if (item == sources.end())
                      return failed<StatusReply>(ErrorNotFound, NotFound);
                  // There is no check of the present state: starting a running source succeeds and
                  // is announced again.
                  as<Ns::Source>(*item).set_running(start);
                  announce(as<Ns::Source>(*item), start ? Ns::Event::SourceStarted : Ns::Event::SourceStopped);
                  return done();
              });
    }
}

// ---- Time --------------------------------------------------------------------------------------

void Simulator::addTimeRoutes()
{
    // The order matters to timeStatus(), which presents the last server in the list as the one the
    // clock follows.
    ntpServers = {"0.pool.ntp.org", "1.pool.ntp.org", "192.168.10.1"};
    route(path("Time", "GetNtpServers"), typed<Nt::GetNtpServersRequest>([this](const auto&, const auto&) {
              auto reply = std::make_shared<Nt::GetNtpServersReply>();
              for (const std::string& server : ntpServers)
                  reply->add_server(server);
              return one(reply);
          }));
    route(path("Time", "AddNtpServer"), typed<Nt::AddNtpServerRequest>([this](const auto& request, const auto&) {
              // Refuses an empty name and one with a blank, tab or line break in it. Whether the
              // name can be resolved is not tried.
              if (request.server().empty() || request.server().find_first_of(" \t\n") != std::string::npos)
                  return failed<StatusReply>(ErrorInvalidArg, "Not a server name or address.");
              // An exact comparison of the text, so two names for the same server can both be
              // listed.
              if (std::find(ntpServers.begin(), ntpServers.end(), request.server()) != ntpServers.end())
                  return failed<StatusReply>(ErrorAlreadyExists, "This NTP server is already listed.");
              ntpServers.push_back(request.server());
              return done();
          }));
    route(path("Time", "DeleteNtpServer"), typed<Nt::DeleteNtpServerRequest>([this](const auto& request, const auto&) {
              const auto found = std::find(ntpServers.begin(), ntpServers.end(), request.server());
              if (found == ntpServers.end())
                  return failed<StatusReply>(ErrorNotFound, "This NTP server is not listed.");
              ntpServers.erase(found);
              return done();
          }));
    route(path("Time", "GetDateAndTime"), typed<Nt::GetDateAndTimeRequest>([this](const auto&, const auto&) {
              auto reply = std::make_shared<Nt::GetDateAndTimeReply>();
              // The simulator's clock is the real time plus the offset; it is computed at each
              // call and no second clock is kept.
              reply->set_timestamp(nowSeconds() + clockOffset);
              return one(reply);
          }));
    route(path("Time", "SetDateAndTime"), typed<Nt::SetDateAndTimeRequest>([this](const auto& request, const auto&) {
              if (request.timestamp() <= 0)
                  return failed<StatusReply>(ErrorInvalidArg, "Not a date and time.");
              // Storing the difference instead of the time lets the clock run on. Set one hour
              // ahead, the offset is 3600, and ten seconds later the answer is still one hour
              // ahead of the real time. The machine's own clock is left alone.
              clockOffset = request.timestamp() - nowSeconds();
              return done();
          }));
    route(path("Time", "GetTimeStatus"), typed<Nt::GetTimeStatusRequest>([this](const auto&, const auto&) {
              return one(std::make_shared<Nt::GetTimeStatusReply>(timeStatus()));
          }));
}

// What the clock daemon says about its sources, as it prints it.
Nt::GetTimeStatusReply Simulator::timeStatus() const
{
    // Swings within 12 microseconds either way, with a period of 40 * 2π, about 251 simulated
    // seconds.
    const double drift = 0.000012 * std::sin(simulatedTime / 40.0);
    char tracking[1024];
    // The system time is printed as a size and a word: the sign of the drift goes into slow or
    // fast, and the absolute value into the number. The format's arguments must stay in step with
    // its four kinds of values: server, time, drift with its word, and last offset. snprintf cuts
    // the text at the buffer's end rather than overrun it.
    std::snprintf(tracking, sizeof tracking,
                  "Reference ID    : C0A80A01 (%s)\n"
                  "Stratum         : 3\n"
                  "Ref time (UTC)  : %s\n"
                  "System time     : %.9f seconds %s of NTP time\n"
                  "Last offset     : %+.9f seconds\n"
                  "RMS offset      : 0.000021345 seconds\n"
                  "Frequency       : 4.217 ppm slow\n"
                  "Residual freq   : +0.001 ppm\n"
                  "Skew            : 0.034 ppm\n"
                  "Root delay      : 0.012345678 seconds\n"
                  "Root dispersion : 0.000456789 seconds\n"
                  "Update interval : 64.2 seconds\n"
                  "Leap status     : Normal\n",
                  ntpServers.empty() ? "none" : ntpServers.back().c_str(),
                  timeText(nowSeconds() - 17, "%a %b %d %H:%M:%S %Y").c_str(), std::abs(drift),
                  drift < 0 ? "slow" : "fast", drift / 2);
    std::string sources = "MS Name/IP address         Stratum Poll Reach LastRx Last sample\n"
                          "===============================================================================\n";
    std::string stats = "Name/IP Address            NP  NR  Span  Frequency  Freq Skew  Offset  Std Dev\n"
                        "==============================================================================\n";
    // The row number spreads the made-up values, so each server gets figures of its own that stay
    // recognisable from call to call.
    int index = 0;
    for (const std::string& server : ntpServers) {
        char line[256];
        // Microseconds, 12 either way around 5 per row: the first row runs from -12 to 12, the
        // third from -2 to 22. Both tables print this same value, so they agree with each other.
        const double offset = 12.0 * std::sin(simulatedTime / 30.0 + index) + 5.0 * index;
        // The star marks the selected source and the plus a usable other one, as chronyc prints
        // them. The star goes to the last server, the one named as the reference in the tracking
        // text. The stratum alternates between 2 and 3 by row.
        std::snprintf(line, sizeof line, "^%c %-27s %d   6   377    %2d   %+6.0fus[%+6.0fus] +/-   %2dms\n",
                      index + 1 == int(ntpServers.size()) ? '*' : '+', server.c_str(), 2 + index % 2, 17 + index * 9,
                      offset, offset - 3.0, 14 + index * 3);
        sources += line;
        std::snprintf(line, sizeof line, "%-26s %3d %3d  %4dm   %+8.3f   %8.3f  %+6.0fus  %5.0fus\n", server.c_str(),
                      12 - index, 7, 17 + index, 0.012 * (index + 1), 0.103 + 0.02 * index, offset, 28.0 + 4 * index);
        stats += line;
        ++index;
    }
    Nt::GetTimeStatusReply reply;
    reply.set_sources(sources);
    reply.set_sourcestats(stats);
    reply.set_tracking(tracking);
    return reply;
}

// ---- Searches ------------------------------------------------------------------------------------

void Simulator::addSearchRoutes()
{
    // The search patterns are a fixed set: the routes below read them, pick one and adjust it, but
    // none adds or removes a pattern. They differ in name alone and start with the same version,
    // radius, velocity and steps.
    const struct
    {
        const char* uid;
        const char* name;
        const char* description;
    } patterns[] = {{"spiral", "Spiral", "Outward spiral around the centre"},
                    {"raster", "Raster", "Rows across the search area"},
                    {"box", "Expanding box", "Squares of growing size"}};
    for (const auto& pattern : patterns) {
        auto search = std::make_shared<Nse::Search>();
        search->set_uid(pattern.uid);
        search->set_name(pattern.name);
        search->set_desc(pattern.description);
        search->mutable_version()->set_imajor(1);
        search->mutable_version()->set_iminor(2);
        search->mutable_version()->set_candidate(VC_Release);
        search->mutable_radius()->set_az(5.0);
        search->mutable_radius()->set_el(3.0);
        search->mutable_velocity()->set_az(2.0);
        search->mutable_velocity()->set_el(1.0);
        search->mutable_steps()->set_az(5);
        search->mutable_steps()->set_el(3);
        // The starting steps of 5 and 3 are in this list. Both axes get the same values, which
        // SetSearchSteps relies on.
        for (const int steps : {1, 3, 5, 7, 9}) {
            search->mutable_allowablesteps()->add_az(steps);
            search->mutable_allowablesteps()->add_el(steps);
        }
        searches.push_back(search);
    }
    // Has to be a uid from the table above, or GetActiveSearch would answer without a search until
    // another one is chosen.
    activeSearch = "spiral";
    const auto find = [this](const std::string& uid) {
        return std::find_if(searches.begin(), searches.end(),
                            [&](const auto& item) { return as<Nse::Search>(item).uid() == uid; });
    };
    // Sends the whole search whatever was changed; the type tells clients which part to look at.
    const auto announce = [this](const Nse::Search& search, Nse::Event::Type type) {
        Nse::Event event;
        event.set_type(type);
        *event.mutable_search() = search;
        this->event("Search", event);
    };
    route(path("Search", "GetAllSearches"),
          typed<Nse::GetAllSearchesRequest>([this](const auto&, const auto&) { return stream(searches); }));
    route(path("Search", "GetSearch"), typed<Nse::GetSearchRequest>([this, find](const auto& request, const auto&) {
              const auto item = find(request.uid());
              if (item == searches.end())
                  return failed<Nse::SearchReply>(ErrorNotFound, "No search with this identifier.");
              auto reply = std::make_shared<Nse::SearchReply>();
              *reply->mutable_search() = as<Nse::Search>(*item);
              return one(reply);
          }));
    route(path("Search", "GetActiveSearch"), typed<Nse::GetActiveSearchRequest>([this, find](const auto&, const auto&) {
              auto reply = std::make_shared<Nse::SearchReply>();
              const auto item = find(activeSearch);
              // Answers with the present settings of the active search, because it is looked up by
              // uid at each call and not remembered as a copy.
              if (item != searches.end())
                  *reply->mutable_search() = as<Nse::Search>(*item);
              return one(reply);
          }));
    route(path("Search", "SetActiveSearch"),
          typed<Nse::SetActiveSearchRequest>([this, find, announce](const auto& request, const auto&) {
              const auto item = find(request.uid());
              if (item == searches.end())
                  return failed<StatusReply>(ErrorNotFound, "No search with this identifier.");
              activeSearch = request.uid();
              announce(as<Nse::Search>(*item), Nse::Event::ActiveSearchChanged);
              return done();
          }));
    // Sets one axis or both. AllAxes satisfies both tests; a single axis leaves the other value as
    // it was. Radius, velocity and steps are all held as CoordHcs, so this serves the three
    // setters, and a number of steps travels as a double.
    const auto axisValue = [](CoordHcs& coordinate, Zelvorin::Axis axis, double value) {
        if (axis == Az || axis == AllAxes)
            coordinate.set_az(value);
        if (axis == El || axis == AllAxes)
            coordinate.set_el(value);
    };
    route(path("Search", "SetSearchRadius"),
          typed<Nse::SetSearchRadiusRequest>([find, announce, axisValue, this](const auto& request, const auto&) {
              const auto item = find(request.uid());
              if (item == searches.end())
                  return failed<StatusReply>(ErrorNotFound, "No search with this identifier.");
              // Zero is allowed and 90 is not. The condition is negated as a whole so that NaN,
              // which fails both comparisons, is refused.
              if (!(request.radius() >= 0.0 && request.radius() < 90.0))
                  return failed<StatusReply>(ErrorNotInLimits, "The radius is outside 0 to 90 degrees.");
              axisValue(*as<Nse::Search>(*item).mutable_radius(), request.axis(), request.radius());
              announce(as<Nse::Search>(*item), Nse::Event::SearchRadiusChanged);
              return done();
          }));
    route(path("Search", "SetSearchVelocity"),
          typed<Nse::SetSearchVelocityRequest>([find, announce, axisValue, this](const auto& request, const auto&) {
              const auto item = find(request.uid());
              if (item == searches.end())
                  return failed<StatusReply>(ErrorNotFound, "No search with this identifier.");
              // The other way round from the radius: zero is refused, since a search has to move,
              // and the upper bound of 100 is allowed.
              if (!(request.velocity() > 0.0 && request.velocity() <= 100.0))
                  return failed<StatusReply>(ErrorNotInLimits, "The velocity is outside 0 to 100 degrees per second.");
              axisValue(*as<Nse::Search>(*item).mutable_velocity(), request.axis(), request.velocity());
              announce(as<Nse::Search>(*item), Nse::Event::SearchVelocityChanged);
              return done();
          }));
    route(path("Search", "SetSearchSteps"),
          typed<Nse::SetSearchStepsRequest>([find, announce, axisValue, this](const auto& request, const auto&) {
              const auto item = find(request.uid());
              if (item == searches.end())
                  return failed<StatusReply>(ErrorNotFound, "No search with this identifier.");
              // The azimuth list is used for whichever axis is requested, which works because both
              // lists were filled with the same numbers. With different lists per axis this would
              // have to choose one.
              const auto& allowed = as<Nse::Search>(*item).allowablesteps().az();
              if (std::find(allowed.begin(), allowed.end(), request.steps()) == allowed.end())
                  return failed<StatusReply>(ErrorNotInLimits, "The search does not allow this number of steps.");
              axisValue(*as<Nse::Search>(*item).mutable_steps(), request.axis(), request.steps());
              // Sent after the change from the stored search, so the event carries the new steps
              // together with the untouched settings.
              announce(as<Nse::Search>(*item), Nse::Event::SearchStepsChanged);
              return done();
          }));
}

// ---- Log files ------------------------------------------------------------------------------

std::shared_ptr<Message> Simulator::logItem(const std::string& name, const std::string& description, std::int64_t when)
{
    // Makes the entry of a log without its contents. The size is left unset, because it is known
    // once the contents exist; addLogFile and the end of a running log fill it in.
    auto item = std::make_shared<Nl::GetFilesReply>();
    item->set_id(newId("log"));
    item->set_name(name);
    item->set_description(description);
    // The caller passes seconds, while the message holds milliseconds; code that reads the field
    // back has to divide by 1000.
    item->set_datetime(when * 1000); // milliseconds
    return item;
}

void Simulator::addLogFile(const std::string& name, const std::string& description, std::int64_t when)
{
    // Adds a finished file: entry first, then contents of the configured size at 10 Hz, then the
    // size into the entry.
    auto item = logItem(name, description, when);
    std::string contents = logContents(name, when, settings.logSizeKiB, 10);
    // Must be read before the move below, which leaves the string without its contents.
    as<Nl::GetFilesReply>(item).set_size(std::int64_t(contents.size()));
    logFiles.push_back({item, std::move(contents)});
}

void Simulator::addLogRoutes()
{
    // The sample files are dated back from the start of the simulator: three days ago plus an
    // hour, two days ago plus two hours, and one day ago.
    const std::int64_t now = nowSeconds();
    addLogFile("pass-0417", "Morning pass, TM1 and TM2", now - 3 * 86400 + 3600);
    addLogFile("pass-0418", "Afternoon pass", now - 2 * 86400 + 7200);
    addLogFile("boresight", "Boresight check after maintenance", now - 86400);
    // Gives each data item a switch. On are the items up to and including DI_VEL_ACT_EL in the
    // enum's order, and the tracking channel; the rest start off.
    for (int item = Nl::DI_OP_MODE_AZ; item < Nl::NumOfDataItems; ++item)
        dataItems[item] = item <= Nl::DI_VEL_ACT_EL || item == Nl::DI_TRACK_CHANNEL;
    // Searches the finished files. A log that still runs is held in recording and is not found
    // here.
    const auto find = [this](const std::string& id) {
        return std::find_if(logFiles.begin(), logFiles.end(),
                            [&](const File& file) { return as<Nl::GetFilesReply>(file.item).id() == id; });
    };
    route(path("Log", "GetSupportedRates"), typed<Nl::GetSupportedRatesRequest>([](const auto&, const auto&) {
              auto reply = std::make_shared<Nl::GetSupportedRatesReply>();
              for (const int rate : {1, 2, 5, 10, 20, 50, 100})
                  reply->add_rate(rate);
              return one(reply);
          }));
    route(path("Log", "GetDataItems"), typed<Nl::GetDataItemsRequest>([this](const auto&, const auto&) {
              auto reply = std::make_shared<Nl::GetDataItemsReply>();
              for (const auto& [id, enable] : dataItems) {
                  auto* item = reply->add_items();
                  item->set_id(static_cast<Nl::DataItem>(id));
                  item->set_enable(enable);
              }
              return one(reply);
          }));
    route(path("Log", "SetDataItems"), typed<Nl::SetDataItemsRequest>([this](const auto& request, const auto&) {
              // The whole request is checked before a switch is touched, so one bad id among good
              // ones changes nothing.
              for (const auto& item : request.items()) {
                  if (item.id() < 0 || item.id() >= Nl::NumOfDataItems)
                      return failed<StatusReply>(ErrorInvalidArg, "Not a data item.");
              }
              Nl::Event event;
              event.set_type(Nl::Event::DataItemsChanged);
              // Items that the request does not name keep their switch, and of two entries for the
              // same item the later one counts.
              for (const auto& item : request.items())
                  dataItems[item.id()] = item.enable();
              // The event carries the complete set of switches and not just the changed ones, so a
              // client can take it over as it is.
              for (const auto& [id, enable] : dataItems) {
                  auto* out = event.mutable_dataitems()->add_items();
                  out->set_id(static_cast<Nl::DataItem>(id));
                  out->set_enable(enable);
              }
              this->event("Log", event);
              return done();
          }));
    // Logging is on while a log runs; its start and its end come with its file, the switch with its state.
    const auto switched = [this](bool on) {
        Nl::Event event;
        event.set_type(Nl::Event::EnableChanged);
        event.mutable_enable()->set_enable(on);
        this->event("Log", event);
    };
    // The caller must have made sure that no log runs, since this overwrites recording. A non-null
    // recording is the simulator's sign that a log runs; there is no separate flag. Clients hear
    // of the file first and of the switch second.
    const auto startLog = [this, switched](const std::string& name, const std::string& description) {
        recording = logItem(name, description, nowSeconds());
        Nl::Event event;
        event.set_type(Nl::Event::LogStarted);
        *event.mutable_file() = as<Nl::GetFilesReply>(recording);
        this->event("Log", event);
        switched(true);
    };
    // Needs a running log, because it dereferences recording at once; both callers check that
    // first.
    const auto stopLog = [this, switched] {
        // Moving the pointer out leaves recording null, which ends the log for GetEnable and lets
        // the next one start.
        const auto item = std::move(recording);
        auto& file = as<Nl::GetFilesReply>(item);
        // The contents are made up now, at the configured size, however long the log ran. The
        // start time goes back from milliseconds to seconds: 1700000000000 / 1000 = 1700000000.
        std::string contents = logContents(file.name(), file.datetime() / 1000, settings.logSizeKiB, 10);
        // file refers to the object that item owns, so the entry stored on the next line has the
        // size too, and so does the event.
        file.set_size(std::int64_t(contents.size()));
        logFiles.push_back({item, std::move(contents)});
        Nl::Event event;
        event.set_type(Nl::Event::LogStopped);
        *event.mutable_file() = file;
        this->event("Log", event);
        switched(false);
    };
    route(path("Log", "Start"), typed<Nl::StartRequest>([this, startLog](const auto& request, const auto&) {
              // One log at a time: a second start is refused and the running log goes on
              // undisturbed.
              if (recording)
                  return failed<StatusReply>(ErrorAlreadyOpen, "A log is already running.");
              if (request.name().empty())
                  return failed<StatusReply>(ErrorInvalidArg, "A log needs a name.");
              startLog(request.name(), request.description());
              return done();
          }));
    route(path("Log", "Stop"), typed<Nl::StopRequest>([this, stopLog](const auto&, const auto&) {
              if (!recording)
                  return failed<StatusReply>(ErrorNotAllowed, "No log is running.");
              stopLog();
              return done();
          }));
    route(path("Log", "GetEnable"), typed<Nl::GetEnableRequest>([this](const auto&, const auto&) {
              auto reply = std::make_shared<Nl::GetEnableReply>();
              // Reports whether a log runs, however it was started, by Start or by the switch.
              reply->set_enable(recording != nullptr);
              return one(reply);
          }));
    // The switch itself: on starts a log named after its start, off ends the one that runs.
    route(path("Log", "SetEnable"),
          typed<Nl::SetEnableRequest>([this, startLog, stopLog](const auto& request, const auto&) {
              // Setting the switch to the state it already has does nothing and still succeeds: no
              // second log is started, and no event is sent.
              if (request.enable() && !recording)
                  startLog(timeText(nowSeconds(), "log-%Y%m%d-%H%M%S"), "");
              else if (!request.enable() && recording)
                  stopLog();
              return done();
          }));
    route(path("Log", "GetFiles"), typed<Nl::GetFilesRequest>([this](const auto&, const auto&) {
              HandledCall call;
              // Sends the entries without their contents. A running log joins the list when it is
              // stopped.
              for (const File& file : logFiles)
                  call.messages.push_back(file.item);
              return call;
          }));
    route(path("Log", "DownloadFile"), typed<Nl::DownloadFileRequest>([this, find](const auto& request, const auto&) {
              const auto file = find(request.id());
              if (file == logFiles.end())
                  return failed<Nl::DownloadFileReply>(ErrorNotFound, "No log file with this identifier.");
              // The stored name has no extension; it is added for the download. The id is echoed
              // in each chunk so that a client can match the chunks to its request.
              return chunks<Nl::DownloadFileReply>(request.id(), as<Nl::GetFilesReply>(file->item).name() + ".csv",
                                                   file->contents, settings.chunkDelay);
          }));
    route(path("Log", "DeleteLogFile"), typed<Nl::DeleteLogFileRequest>([this, find](const auto& request, const auto&) {
              const auto file = find(request.id());
              if (file == logFiles.end())
                  return failed<StatusReply>(ErrorNotFound, "No log file with this identifier.");
              // The entry goes into the event while the iterator is still good; the erase below
              // ends that.
              Nl::Event event;
              event.set_type(Nl::Event::FileDeleted);
              *event.mutable_file() = as<Nl::GetFilesReply>(file->item);
              logFiles.erase(file);
              this->event("Log", event);
              return done();
          }));
}

// ---- Scope and scope recorder ---------------------------------------------------------------

namespace {

// The scope and the recorder answer their channel calls alike; only the generated types differ.
template <class Request, class Reply, class ActiveRequest, class ActiveReply, class SetRequest, class RunningRequest,
          class RunningReply, class EventType>
struct ChannelCalls
{
    using GetChannelsRequest = Request;
    using GetChannelsReply = Reply;
    using GetActiveChannelRequest = ActiveRequest;
    using GetActiveChannelReply = ActiveReply;
    using SetActiveChannelRequest = SetRequest;
    using IsRunningRequest = RunningRequest;
    using IsRunningReply = RunningReply;
    using Event = EventType;
};
using ScopeCalls = ChannelCalls<Nsc::GetChannelsRequest, Nsc::GetChannelsReply, Nsc::GetActiveChannelRequest,
                                Nsc::GetActiveChannelReply, Nsc::SetActiveChannelRequest, Nsc::IsRunningRequest,
                                Nsc::IsRunningReply, Nsc::Event>;
using RecorderCalls = ChannelCalls<Nsr::GetChannelsRequest, Nsr::GetChannelsReply, Nsr::GetActiveChannelRequest,
                                   Nsr::GetActiveChannelReply, Nsr::SetActiveChannelRequest, Nsr::IsRunningRequest,
                                   Nsr::IsRunningReply, Nsr::Event>;

// Ids count from 0 but names from 1: id 0 is called "TM1 detector".
std::string detectorName(int id)
{
    return "TM" + std::to_string(id + 1) + " detector";
}

} // namespace

// Registers the four channel calls for one service; Calls supplies its generated types. The routes
// keep references to channel and running, and the bare service pointer, so all three must live as
// long as the routes. The callers pass members of the simulator and string literals; a local
// variable would be gone by the time a call comes in.
template <class Calls>
void Simulator::addChannelRoutes(const char* service, int& channel, const bool& running)
{
    route(path(service, "GetChannels"), typed<typename Calls::GetChannelsRequest>([this](const auto&, const auto&) {
              HandledCall call;
              // The channels are made up from their number at each call, as there is no stored
              // list of them.
              for (int id = 0; id < settings.channels; ++id) {
                  auto item = std::make_shared<typename Calls::GetChannelsReply>();
                  item->set_id(id);
                  item->set_name(detectorName(id));
                  call.messages.push_back(item);
              }
              return call;
          }));
    route(path(service, "GetActiveChannel"),
          typed<typename Calls::GetActiveChannelRequest>([&channel](const auto&, const auto&) {
              auto reply = std::make_shared<typename Calls::GetActiveChannelReply>();
              reply->set_id(channel);
              reply->set_name(detectorName(channel));
              return one(reply);
          }));
    route(path(service, "SetActiveChannel"),
          typed<typename Calls::SetActiveChannelRequest>([this, service, &channel](const auto& request, const auto&) {
              // Valid ids run from 0 to one below the number of channels. The reference is written
              // after the check, so a refused call keeps the former channel.
              if (request.id() < 0 || request.id() >= settings.channels)
                  return failed<StatusReply>(ErrorNotFound, "No such scope channel.");
              channel = request.id();
              typename Calls::Event event;
              event.set_type(Calls::Event::ChannelChanged);
              event.mutable_activechannel()->set_id(channel);
              event.mutable_activechannel()->set_name(detectorName(channel));
              // Sent on the service that was asked: the scope and the recorder each have their own
              // active channel, and changing one does not touch the other.
              this->event(service, event);
              return done();
          }));
    route(path(service, "IsRunning"), typed<typename Calls::IsRunningRequest>([&running](const auto&, const auto&) {
              auto reply = std::make_shared<typename Calls::IsRunningReply>();
              // Reads the flag through the reference at the time of the call, not its value when
              // the route was registered.
              reply->set_running(running);
              return one(reply);
          }));
}

void Simulator::addScopeRoutes()
{
    // Ties these calls to the scope's own channel and running flag; the recorder further down gets
    // a separate pair.
    addChannelRoutes<ScopeCalls>("Scope", scopeChannel, scopeRunning);
    // Start and stop need nothing from the request, so one handler with a captured flag serves
    // both and no cast is needed. Starting a running scope is accepted and announced again.
    for (const bool start : {true, false}) {
        route(path("Scope", start ? "StartSampling" : "StopSampling"),
              [this, start](const Message&, const std::string&) -> std::optional<HandledCall> {
                  scopeRunning = start;
                  Nsc::Event event;
                  event.set_type(start ? Nsc::Event::Started : Nsc::Event::Stopped);
                  this->event("Scope", event);
                  return done();
              });
    }
    route(path("Scope", "GetData"), typed<Nsc::GetDataRequest>([](const auto&, const auto&) {
              HandledCall call;
              // The call is answered without a message and left open, so the stream does not end
              // with this answer.
              call.keepOpen = true;
              return call;
          }));

    // The recorder: the same channels; a trigger records a snapshot for the post-trigger time.
    addChannelRoutes<RecorderCalls>("ScopeRecorder", recorderChannel, recorderRunning);
    route(path("ScopeRecorder", "IsTriggerReady"), typed<Nsr::IsTriggerReadyRequest>([this](const auto&, const auto&) {
              auto reply = std::make_shared<Nsr::IsTriggerReadyReply>();
              // A trigger needs a running recorder and no snapshot in progress. recordingSnapshot
              // holds the id of the one being recorded and is empty otherwise.
              reply->set_ready(recorderRunning && recordingSnapshot.empty());
              return one(reply);
          }));
    // Works the state out when it is called, so it has to come after the flag or the id has
    // changed. It is sent even if readiness stays the same.
    const auto triggerReady = [this] {
        Nsr::Event event;
        event.set_type(Nsr::Event::TriggerReadyChanged);
        event.mutable_trigger()->set_ready(recorderRunning && recordingSnapshot.empty());
        this->event("ScopeRecorder", event);
    };
    route(path("ScopeRecorder", "Start"), typed<Nsr::StartRequest>([this, triggerReady](const auto&, const auto&) {
              recorderRunning = true;
              Nsr::Event event;
              event.set_type(Nsr::Event::Started);
              this->event("ScopeRecorder", event);
              triggerReady();
              return done();
          }));
    route(path("ScopeRecorder", "Stop"), typed<Nsr::StopRequest>([this, triggerReady](const auto&, const auto&) {
              // Stopping does not cancel a snapshot in progress: recordingSnapshot stays set, and
              // finishSnapshot() completes it when it is due.
              recorderRunning = false;
              Nsr::Event event;
              event.set_type(Nsr::Event::Stopped);
              this->event("ScopeRecorder", event);
              triggerReady();
              return done();
          }));
    route(path("ScopeRecorder", "Trigger"), typed<Nsr::TriggerRequest>([this, triggerReady](const auto&, const auto&) {
              // These two refusals are the two halves of the readiness test, kept apart so that
              // the client learns which one applies.
              if (!recorderRunning)
                  return failed<StatusReply>(ErrorNotAllowed, "The scope recorder is not running.");
              if (!recordingSnapshot.empty())
                  return failed<StatusReply>(ErrorNotAllowed, "A snapshot is still being recorded.");
              auto item = std::make_shared<Nsr::GetSnapshotsReply>();
              item->set_id(newId("snap"));
              item->set_name(timeText(nowSeconds(), "snapshot-%Y%m%d-%H%M%S"));
              item->set_description("TM" + std::to_string(recorderChannel + 1) + " detector, triggered by hand");
              item->set_datetime(nowSeconds() * 1000); // milliseconds
              // The snapshot is listed from now on, still without contents. This status is what
              // keeps DownloadSnapshot from sending it early.
              item->set_status(Nsr::GetSnapshotsReply::SS_Recording);
              snapshots.push_back({item, {}});
              recordingSnapshot = item->id();
              // Measured on the steady clock, so a change of the system time neither shortens nor
              // extends the two seconds.
              snapshotDue = std::chrono::steady_clock::now() + std::chrono::seconds(2);
              Nsr::Event triggered;
              triggered.set_type(Nsr::Event::Triggered);
              this->event("ScopeRecorder", triggered);
              Nsr::Event created;
              created.set_type(Nsr::Event::SnapshotCreated);
              *created.mutable_snapshot() = *item;
              this->event("ScopeRecorder", created);
              // Comes last of the three events and reports not ready, because recordingSnapshot
              // was set above.
              triggerReady();
              return done();
          }));
    const auto findSnapshot = [this](const std::string& id) {
        return std::find_if(snapshots.begin(), snapshots.end(),
                            [&](const File& file) { return as<Nsr::GetSnapshotsReply>(file.item).id() == id; });
    };
    route(path("ScopeRecorder", "GetSnapshots"), typed<Nsr::GetSnapshotsRequest>([this](const auto&, const auto&) {
              HandledCall call;
              for (const File& file : snapshots)
                  call.messages.push_back(file.item);
              return call;
          }));
    route(path("ScopeRecorder", "DownloadSnapshot"),
          typed<Nsr::DownloadSnapshotRequest>([this, findSnapshot](const auto& request, const auto&) {
              const auto file = findSnapshot(request.id());
              if (file == snapshots.end())
                  return failed<Nsr::DownloadSnapshotReply>(ErrorNotFound, "No snapshot with this identifier.");
              // The contents stay empty until finishSnapshot() fills them and sets the finished
              // status, so an unfinished snapshot is refused rather than sent as an empty file.
              if (as<Nsr::GetSnapshotsReply>(file->item).status() != Nsr::GetSnapshotsReply::SS_Finished)
                  return failed<Nsr::DownloadSnapshotReply>(ErrorNotAllowed, "The snapshot is still being recorded.");
              return chunks<Nsr::DownloadSnapshotReply>(request.id(),
                                                        as<Nsr::GetSnapshotsReply>(file->item).name() + ".csv",
                                                        file->contents, settings.chunkDelay);
          }));
    route(path("ScopeRecorder", "DeleteSnapshot"),
          typed<Nsr::DeleteSnapshotRequest>([this, findSnapshot, triggerReady](const auto& request, const auto&) {
              const auto file = findSnapshot(request.id());
              if (file == snapshots.end())
                  return failed<StatusReply>(ErrorNotFound, "No snapshot with this identifier.");
              Nsr::Event event;
              event.set_type(Nsr::Event::SnapshotDeleted);
              *event.mutable_snapshot() = as<Nsr::GetSnapshotsReply>(file->item);
              // Deleting the snapshot in progress abandons the recording: finishSnapshot() then
              // has nothing to complete, and the trigger becomes free if the recorder runs.
              if (recordingSnapshot == request.id())
                  recordingSnapshot.clear();
              snapshots.erase(file);
              this->event("ScopeRecorder", event);
              triggerReady();
              return done();
          }));
}

// A snapshot being recorded ends after its post-trigger time with the samples around the trigger.
void Simulator::finishSnapshot()
{
    // Returns at once while nothing is being recorded or the time is not up, so it can be called
    // again and again until the snapshot is due.
    if (recordingSnapshot.empty() || std::chrono::steady_clock::now() < snapshotDue)
        return;
    const auto file = std::find_if(snapshots.begin(), snapshots.end(), [&](const File& item) {
        return as<Nsr::GetSnapshotsReply>(item.item).id() == recordingSnapshot;
    });
    // Cleared before the result of the search is looked at, so the recorder does not stay blocked
    // even if the snapshot is no longer in the list.
    recordingSnapshot.clear();
    if (file == snapshots.end())
        return;
    std::string contents = "time_s,strobe1_v,strobe2_v,am_v,agc_v,dqm_v\n";
    constexpr double Rate = 2000.0;
    // The tone depends on the channel, which makes the recordings tell apart: 20 Hz for channel 0,
    // 40 Hz for channel 2.
    const double tone = 20.0 + 10.0 * recorderChannel;
    char line[160];
    // Time zero is the trigger. At 2000 samples a second the 10000 lines run from -2.0 s to 2.9995
    // s.
    for (int sample = -4000; sample < 6000; ++sample) {
        const double t = sample / Rate;
        // The two strobes are a sine and a cosine of the tone, a quarter period apart, and the AM
        // signal swings at twice the tone. The AGC moves slowly, once in two seconds, and the last
        // column is constant for a channel: 3.6 for channel 0 and 2.8 for channel 2.
        std::snprintf(line, sizeof line, "%.4f,%.4f,%.4f,%.4f,%.4f,%.4f\n", t, 1.2 * std::sin(2 * Pi * tone * t),
                      1.2 * std::cos(2 * Pi * tone * t), 2.5 + 0.8 * std::sin(4 * Pi * tone * t),
                      -2.0 + 0.3 * std::sin(Pi * t), 3.6 - 0.4 * recorderChannel);
        contents += line;
    }
    auto& item = as<Nsr::GetSnapshotsReply>(file->item);
    item.set_status(Nsr::GetSnapshotsReply::SS_Finished);
    // Taken before the move on the next line, which empties the string.
    item.set_size(std::int64_t(contents.size()));
    file->contents = std::move(contents);
    // Announced once status, size and contents are in place, so a client that downloads in answer
    // to this event finds the whole snapshot.
    Nsr::Event finished;
    finished.set_type(Nsr::Event::SnapshotFinished);
    *finished.mutable_snapshot() = item;
    event("ScopeRecorder", finished);
    Nsr::Event ready;
    ready.set_type(Nsr::Event::TriggerReadyChanged);
    // recordingSnapshot is empty by now, so readiness comes down to whether the recorder still
    // runs; it may have been stopped in the meantime.
    ready.mutable_trigger()->set_ready(recorderRunning);
    event("ScopeRecorder", ready);
}

// ---- Location, dehydrator, system ------------------------------------------------------------------

void Simulator::addLocationRoutes()
{
    // These three are the site from here on: currentLocation() wanders around them and aim() looks
    // from them. They start from the options, except for the altitude, which the options do not
    // have.
    manualLatitude = settings.latitude;
    manualLongitude = settings.longitude;
    manualAltitude = 420.0;
    route(path("Location", "GetLocation"), typed<Nlo::GetLocationRequest>([this](const auto&, const auto&) {
              auto reply = std::make_shared<Nlo::GetLocationReply>();
              *reply->mutable_location() = currentLocation();
              return one(reply);
          }));
    route(path("Location", "GetAttitude"), typed<Nlo::GetAttitudeRequest>([this](const auto&, const auto&) {
              auto reply = std::make_shared<Nlo::GetAttitudeReply>();
              *reply->mutable_attitude() = currentAttitude();
              return one(reply);
          }));
    route(path("Location", "SetLocation"), typed<Nlo::SetLocationRequest>([this](const auto& request, const auto&) {
              const auto& at = request.location();
              // The poles and the 180th meridian are allowed. Negating the condition also refuses
              // NaN, for which both comparisons are false.
              if (!(std::abs(at.lat()) <= 90.0 && std::abs(at.lon()) <= 180.0))
                  return failed<StatusReply>(ErrorNotInLimits, "The position is outside the globe.");
              // The new site must be stored before the event and followSite() below, since both
              // work from these members and not from the request.
              manualLatitude = at.lat();
              manualLongitude = at.lon();
              manualAltitude = at.alt();
              // Carries what GetLocation would answer, with the wander and rounding of the device,
              // so it can differ slightly from the position that was sent.
              Nlo::Event event;
              *event.mutable_location() = currentLocation();
              this->event("Location", event);
              // Comes after the location event, so clients learn of the new site before the look
              // angles that result from it.
              followSite();
              return done();
          }));
    route(path("Location", "GetSupportedDevices"), typed<Nlo::GetSupportedDevicesRequest>([](const auto&, const auto&) {
              HandledCall call;
              for (const auto& [id, name] :
                   {std::pair{"gnss", "GNSS Compass"}, std::pair{"ins", "Inertial Navigation Unit"}}) {
                  auto item = std::make_shared<Nlo::GetSupportedDevicesReply>();
                  item->set_id(id);
                  item->set_name(name);
                  call.messages.push_back(item);
              }
              return call;
          }));
    // Answers position and attitude for whichever device is asked about; the request is not looked
    // at.
    route(path("Location", "GetDeviceFeatures"), typed<Nlo::GetDeviceFeaturesRequest>([](const auto&, const auto&) {
              auto reply = std::make_shared<Nlo::GetDeviceFeaturesReply>();
              reply->add_features(Nlo::DF_Location);
              reply->add_features(Nlo::DF_Attitude);
              return one(reply);
          }));
    route(path("Dehydrator", "GetCurrentStatus"),
          typed<Norvex::Dehydrator::StatusRequest>([this](const auto&, const auto&) {
              // A single answer; GetStatus below is the streaming counterpart built from the same
              // snapshot of values.
              return one(std::make_shared<Norvex::Dehydrator::Status>(dehydratorStatus()));
          }));
    route(path("Dehydrator", "GetStatus"), typed<Norvex::Dehydrator::StatusRequest>([this](const auto&, const auto&) {
              HandledCall call;
              call.messages.push_back(std::make_shared<Norvex::Dehydrator::Status>(dehydratorStatus()));
              // The present status goes out at once, so a new client does not begin with nothing,
              // and the stream then stays open.
              call.keepOpen = true;
              return call;
          }));
}

// A GNSS compass at the site: a position that wanders by centimetres and a heading by hundredths.
Nlo::Location Simulator::currentLocation() const
{
    // All movement comes from the simulated time, so two calls at the same simulated time and site
    // give the same location.
    const double t = simulatedTime;
    Nlo::Location location;
    location.set_deviceconnected(true);
    location.set_posvalid(true);
    location.set_posaccvalid(true);
    location.set_headingvalid(true);
    location.set_headingaccvalid(true);
    // At the receiver's resolution (a micro-degree, a millimetre), as its sentences give them.
    const auto resolution = [](double value, int decimals) {
        // Rounds by printing with the wanted number of decimals and reading the text back, which
        // gives the double nearest to the decimal value: 47.3769004 with 6 decimals becomes
        // 47.3769.
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        return std::strtod(text, nullptr);
    };
    // The amplitude is three micro-degrees, about a third of a metre along a meridian. After
    // rounding, the latitude moves in single micro-degree steps. Longitude uses a different
    // period, so the position does not run back and forth along one line.
    location.mutable_pos()->set_lat(resolution(manualLatitude + 3e-6 * std::sin(t / 13.0), 6));
    location.mutable_pos()->set_lon(resolution(manualLongitude + 3e-6 * std::cos(t / 17.0), 6));
    // Five centimetres either way, given to the millimetre.
    location.mutable_pos()->set_alt(resolution(manualAltitude + 0.05 * std::sin(t / 11.0), 3));
    location.mutable_posacc()->set_lat(0.02);
    location.mutable_posacc()->set_lon(0.02);
    location.mutable_posacc()->set_alt(0.05);
    // The same expression as the yaw in currentAttitude(). Keep the two alike, or the heading and
    // the attitude of the same device would disagree.
    location.set_heading(37.5 + 0.02 * std::sin(t / 7.0));
    location.set_headingacc(0.1);
    return location;
}

Nlo::Attitude Simulator::currentAttitude() const
{
    const double t = simulatedTime;
    Nlo::Attitude attitude;
    attitude.set_deviceconnected(true);
    attitude.set_valid(true);
    // Three small movements with different periods around a fixed mounting: yaw near 37.5 degrees,
    // pitch near 0.12 and roll near -0.08.
    const double yaw = 37.5 + 0.02 * std::sin(t / 7.0);
    const double pitch = 0.12 + 0.01 * std::sin(t / 5.0);
    const double roll = -0.08 + 0.01 * std::cos(t / 6.0);
    attitude.mutable_euler()->set_yaw(yaw);
    attitude.mutable_euler()->set_pitch(pitch);
    attitude.mutable_euler()->set_roll(roll);
    // A quaternion uses half angles, hence 360 and not 180: degrees * π / 360 is half the angle in
    // radians, so 37.5 degrees gives about 0.327.
    const double cy = std::cos(yaw * Pi / 360), sy = std::sin(yaw * Pi / 360);
    const double cp = std::cos(pitch * Pi / 360), sp = std::sin(pitch * Pi / 360);
    const double cr = std::cos(roll * Pi / 360), sr = std::sin(roll * Pi / 360);
    // The quaternion for yaw, then pitch, then roll, made from the same angles as the Euler fields
    // so that both describe one attitude. It has unit length without normalising. With pitch and
    // roll at zero it reduces to w = cos(yaw / 2) and z = sin(yaw / 2).
    attitude.mutable_q()->set_w(cr * cp * cy + sr * sp * sy);
    attitude.mutable_q()->set_x(sr * cp * cy - cr * sp * sy);
    attitude.mutable_q()->set_y(cr * sp * cy + sr * cp * sy);
    attitude.mutable_q()->set_z(cr * cp * sy - sr * sp * cy);
    return attitude;
}

Norvex::Dehydrator::Status Simulator::dehydratorStatus() const
{
    // Puts together a status from the simulated state without changing it; humidity, pressures and
    // run time are members that are just read here.
    Norvex::Dehydrator::Status status;
    status.set_connected(true);
    status.set_system(true);
    // On for the first 40 seconds of every 120 simulated ones: at 130 s the remainder is 10 and it
    // runs, at 170 s it is 50 and it rests.
    status.set_compressor(std::fmod(simulatedTime, 120.0) < 40.0);
    status.set_fan(true);
    // The heater comes on above 6 percent and the warning on the next line above 7.5, so the
    // heater is on before the warning appears. At the starting humidity of 4 both are off.
    status.set_heater(humidity > 6.0);
    status.set_highhumidity(humidity > 7.5);
    status.set_outletpressure(outletPressure);
    status.set_tankpressure(tankPressure);
    status.set_humidity(humidity);
    status.set_flow(0.8 + 0.05 * std::sin(simulatedTime / 9.0));
    status.set_temperature(75.0 + 1.5 * std::sin(simulatedTime / 60.0)); // degrees Fahrenheit
    status.set_runtime(runtime);
    status.set_lastruntime(0.35);
    return status;
}

void Simulator::addSystemRoutes()
{
    // The two networks, with the MAC addresses of their ports; an edit keeps the fields it leaves out.
    auto networks = std::make_shared<std::map<int, Nsy::GetNetworkConfigReply>>();
    const struct
    {
        Nsy::SystemNetwork network;
        const char *mac, *ip, *netmask, *gateway;
    } ports[] = {{Nsy::SN_Wanlan, "00:1b:c5:0a:31:10", "192.168.10.20", "255.255.255.0", "192.168.10.1"},
                 {Nsy::SN_Servo, "00:1b:c5:0a:31:11", "10.10.0.2", "255.255.0.0", ""}};
    for (const auto& port : ports) {
        // Indexing creates the entry for the network. These entries define which networks exist,
        // since the routes below refuse others.
        Nsy::GetNetworkConfigReply& config = (*networks)[port.network];
        config.set_network(port.network);
        config.set_mac(port.mac);
        config.set_ip(port.ip);
        config.set_netmask(port.netmask);
        config.set_gateway(port.gateway);
    }
    route(path("System", "GetNetworkConfig"),
          typed<Nsy::GetNetworkConfigRequest>([networks](const auto& request, const auto&) {
              // The map belongs to the two route handlers through the shared pointer, so a change
              // made by SetNetworkConfig is seen by the next GetNetworkConfig, and the map lives
              // as long as the routes do.
              const auto found = networks->find(request.network());
              if (found == networks->end())
                  return failed<Nsy::GetNetworkConfigReply>(ErrorNotFound, "No such network.");
              // Replies with a copy, so a later edit does not change a reply that has already been
              // made.
              return one(std::make_shared<Nsy::GetNetworkConfigReply>(found->second));
          }));
    route(path("System", "SetNetworkConfig"),
          typed<Nsy::SetNetworkConfigRequest>([networks, this](const auto& request, const auto&) {
              const auto found = networks->find(request.network());
              if (found == networks->end())
                  return failed<StatusReply>(ErrorNotFound, "No such network.");
              // Tests whether the field was sent, not whether it is filled: a gateway sent as
              // empty text clears the stored one, while a gateway left out keeps it.
              if (request.has_ip())
                  found->second.set_ip(request.ip());
              if (request.has_netmask())
                  found->second.set_netmask(request.netmask());
              if (request.has_gateway())
                  found->second.set_gateway(request.gateway());
              // Carries the whole configuration after the edit, including the fields that the
              // request left out and the MAC address, which this call does not change.
              Nsy::Event event;
              *event.mutable_networkconfig() = found->second;
              this->event("System", event);
              return done();
          }));
    // Fixed version numbers, the same for the life of the simulator.
    route(path("System", "GetVersion"), typed<Nsy::GetVersionRequest>([](const auto&, const auto&) {
              auto reply = std::make_shared<Nsy::GetVersionReply>();
              reply->mutable_kmcsoftware()->set_imajor(3);
              reply->mutable_kmcsoftware()->set_iminor(4);
              reply->mutable_kmcsoftware()->set_ipatch(1);
              reply->mutable_kmcsoftware()->set_commit("5f3c2a1");
              reply->mutable_kmcsoftware()->set_candidate(VC_Release);
              reply->set_kmcfpgabuild("2024.06.11");
              reply->set_kmccpldbuild("1.7");
              reply->set_kmmcpldbuild("1.3");
              return one(reply);
          }));
    // The servo is reported as on whatever the antenna does; no state stands behind this answer.
    route(path("Motion", "GetServoMode"), typed<Norvex::Motion::GetServoModeRequest>([](const auto&, const auto&) {
              auto reply = std::make_shared<Norvex::Motion::GetServoModeReply>();
              reply->set_mode(SM_On);
              return one(reply);
          }));
    // The limits are reported as enabled for whichever axis is asked, and the axis is echoed
    // without a check.
    route(path("Motion", "GetLimitsEnable"),
          typed<Norvex::Motion::GetPositionLimitsEnableRequest>([](const auto& request, const auto&) {
              auto reply = std::make_shared<Norvex::Motion::GetPositionLimitsEnableReply>();
              reply->set_axis(request.axis());
              reply->set_enable(true);
              return one(reply);
          }));
    route(path("Track", "GetChannelCount"),
          typed<Norvex::Track::GetChannelCountRequest>([this](const auto&, const auto&) {
              auto reply = std::make_shared<Norvex::Track::GetChannelCountReply>();
              // The same option sizes the channel map and the scope's channel lists, so clients
              // see one number of channels throughout.
              reply->set_count(settings.channels);
              return one(reply);
          }));
    route(path("Track", "GetRssiZero"), typed<Norvex::Track::GetRssiZeroRequest>([](const auto& request, const auto&) {
              auto reply = std::make_shared<Norvex::Track::GetRssiZeroReply>();
              reply->set_channel(request.channel());
              reply->set_gainmode(request.gainmode());
              // Each step of the gain mode raises the zero level by 6: mode 0 gives -98.5 and mode
              // 2 gives -86.5. The value does not depend on the channel.
              reply->set_zero(-98.5 + 6.0 * request.gainmode());
              return one(reply);
          }));
    route(path("Status", "GetUdpSupportedRates"),
          typed<Norvex::Status::GetUdpSupportedRatesRequest>([](const auto&, const auto&) {
              auto reply = std::make_shared<Norvex::Status::GetUdpSupportedRatesReply>();
              for (const int rate : {1, 10, 20, 50, 100})
                  reply->add_rate(rate);
              return one(reply);
          }));
}

} // namespace Zelvorin::Testing
