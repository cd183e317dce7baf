/*
 * Simulates a controller by putting moving axes, signals and sensors behind a ControllerDouble,
 * which serves the calls and stores settings. A call enters through handle, which checks the
 * caller's role, then steers the antenna or runs a registered route; an empty answer leaves the
 * call to the double. After start, one thread advances the simulation every 100 ms and another
 * pushes the status stream at its own rate. Both share the antenna and the simulated time with
 * handle under one mutex. Accounts, routes and defaults are set up before the handler is
 * installed, and the threads are joined before the double stops.
 */
#include "Simulator.h"

#include "SimulatorSupport.h"

#include "BeaconSender.h"

#include "auth.pb.h"
#include "dehydrator.pb.h"
#include "location.pb.h"
#include "motion.pb.h"
#include "receiver.pb.h"
#include "scope.pb.h"
#include "status.pb.h"
#include "system.pb.h"
#include "time.pb.h"
#include "track.pb.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <google/protobuf/text_format.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

namespace Zelvorin::Testing {

using google::protobuf::Message;
using namespace SimulatorSupport;

namespace {


// Calls anyone logged in may make: reads, streams and the session's own housekeeping.
bool isRead(const std::string& name)
{
    // The prefixes are matched at the start of the name only, and a match skips the role check
    // altogether. A new command whose name begins with Get, Is or Download would therefore be open
    // to every caller.
    static const std::set<std::string> session = {"Login", "Logout", "KeepAlive", "RequestControl"};
    return name.rfind("Get", 0) == 0 || name.rfind("Is", 0) == 0 || name.rfind("Download", 0) == 0
           || session.count(name) > 0;
}

// Commands and setters only an administrator may use: accounts, the system, its clock and the
// hardware behind the axes and the location device.
bool adminOnly(const std::string& service, const std::string& name)
{
    // Keys carry the service because names such as SetEnable are too general alone. A new setter
    // left out of this list needs only the operator role.
    static const std::set<std::string> calls = {
        "Auth/CreateUser",
        "Auth/UpdateUserName",
        "Auth/UpdateUserRole",
        "Auth/DeleteUser",
        "Auth/ResetPassword",
        "System/SetSystemName",
        "System/SetSystemType",
        "System/SetAperture",
        "System/SetNetworkConfig",
        "System/ApplyNetworkChanges",
        "System/Restart",
        "System/Shutdown",
        "Time/SetDateAndTime",
        "Time/SetPtpDomain",
        "Time/AddNtpServer",
        "Time/DeleteNtpServer",
        "Motion/SetSystemPositionLimitsEnable",
        "Motion/SetPositionerCommSettings",
        "Motion/SetPositionerParams",
        "Motion/SetPositionerPid",
        "Location/SetDeviceEnable",
        "Location/SetDevice",
        "Location/SetDeviceConfig",
        "Location/SetDeviceOffset",
        "Location/ResetDeviceConfig",
        "Dehydrator/SetEnable",
        "Dehydrator/SetIpAddress",
        "Dehydrator/SetSnmpCommunity",
        "Dehydrator/SetPollRate",
    };
    return calls.count(service + "/" + name) > 0;
}

} // namespace

Simulator::Simulator(Options options)
    : settings(std::move(options))
{
    ControllerDouble::Options doubleOptions;
    doubleOptions.port = settings.port;
    doubleOptions.directory = settings.directory;
    doubleOptions.keepAuthority = true;
    // The fourth value is the role, compared with >= throughout, so the factory account at 4 can
    // do all that an administrator at 3 can.
    users = {{"admin", "Ada", "Admin", 3, "admin"},
             {"operator", "Otto", "Operator", 2, "operator"},
             {"view", "Vera", "Viewer", 1, "view"},
             {"factory", "Fay", "Factory", 4, "factory"}};
    double_ = std::make_unique<ControllerDouble>(doubleOptions);
    syncAccounts();
    addRoutes();
    seedDefaults();
    // Installed last, so no call can reach handle before the routes and defaults exist. The lambda
    // holds this, which is why the destructor clears it.
    double_->setHandler([this](const std::string& method, const Message& request, const std::string& user) {
        return handle(method, request, user);
    });
}

Simulator::~Simulator()
{
    // Both loops test this flag once per period, so each join waits for the current sleep and pass
    // to end. The threads use the double and must be gone before it is stopped.
    quit = true;
    if (ticker.joinable())
        ticker.join();
    if (statusSender.joinable())
        statusSender.join();
    double_->setHandler({});
    double_->stopAntenna();
    double_->stop();
}

// Returns an empty string when the directory can be used, otherwise a message to show.
std::string Simulator::checkDirectory(const std::string& directory)
{
    // With an error code the filesystem calls report failure instead of throwing, and a failed
    // lookup counts as no directory.
    std::error_code error;
    if (directory.empty())
        return "The directory is empty.";
    if (!std::filesystem::is_directory(directory, error))
        return "No such directory: " + directory;
    const std::string probe = directory + "/.simulator-write-test";
    {
        // Writing a byte tests the real outcome rather than permission bits, and the flush brings
        // a full disk to light here. The inner scope closes the file before it is removed, which
        // some platforms require.
        std::ofstream file(probe, std::ios::binary | std::ios::trunc);
        if (!file || !(file << "x") || !file.flush())
            return "Cannot write into the directory: " + directory;
    }
    std::filesystem::remove(probe, error);
    return {};
}

bool Simulator::start()
{
    if (!double_->start())
        return false;
    // The port is read back because the beacon announces the value in settings.
    settings.port = double_->port();
    double_->setStreamCadence(settings.streamEvery);
    Norvex::System::SetSystemNameRequest name;
    name.set_name(settings.name);
    double_->setValues(path("System", "SetSystemName"), name);
    {
        // The double is already serving at this point, so a call may be in handle at the same
        // time.
        std::lock_guard lock(mutex);
        antenna.setTrackChannels(settings.channels);
        // Both axes begin in Manual, the one mode the sweep moves. The mode goes to the antenna
        // and to the double's store so that reading it back agrees with the motion.
        for (const Zelvorin::Axis axis : {Az, El}) {
            Norvex::Motion::SetOpModeRequest mode;
            mode.set_axis(axis);
            mode.set_mode(AOM_Manual);
            antenna.command(mode);
            double_->setValues(path("Motion", "SetOpMode"), mode);
        }
    }
    // The joinable tests keep a repeated start from replacing a running thread, which would
    // terminate the program.
    if (!ticker.joinable())
        ticker = std::thread([this] { run(); });
    if (!statusSender.joinable())
        statusSender = std::thread([this] { runStatus(); });
    return true;
}

// An unknown user gets 0, below every role threshold. The list is read without locking here;
// handle calls in with the mutex held.
int Simulator::roleOf(const std::string& user) const
{
    for (const User& account : users) {
        if (account.username == user)
            return account.role;
    }
    return 0;
}

bool Simulator::allowed(const std::string& method, const Message& request, const std::string& user) const
{
    // Keeps what follows the last slash. Without a slash, npos + 1 wraps to 0 and the whole string
    // is the name.
    const std::string name = method.substr(method.rfind('/') + 1);
    if (isRead(name))
        return true;
    const int role = roleOf(user);
    // Users may change their own password, and administrators anyone's. The cast relies on the
    // method name alone to tell the request's type.
    if (name == "ChangePassword")
        return role >= 1
               && (static_cast<const Norvex::Auth::ChangePasswordRequest&>(request).username() == user || role >= 3);
    if (adminOnly(serviceOf(method), name))
        return role >= 3;
    return role >= 2;
}

Simulator::Answer Simulator::handle(const std::string& method, const Message& request, const std::string& user)
{
    // Held for the whole call, so the route handlers run with the mutex already locked.
    std::lock_guard lock(mutex);
    // Only the login time is stamped here, and only when name and password match; accepting or
    // refusing the login is left to the double.
    if (method == path("Auth", "Login")) {
        const auto& login = static_cast<const Norvex::Auth::LoginRequest&>(request);
        for (User& account : users) {
            if (account.username == login.username() && account.password == login.password())
                account.lastlogin = nowSeconds();
        }
        return std::nullopt;
    }
    // This stands before the antenna and the routes so that a refused call changes nothing.
    if (!allowed(method, request, user))
        return refusal(method, ErrorPermissionDenied, RoleRefusal);
    // The antenna follows the moves and modes; the double's store keeps them for reading back.
    if (serviceOf(method) == "Motion" && antenna.command(request)) {
        // An axis in Standby holds where it stands.
        if (const auto* mode = dynamic_cast<const Norvex::Motion::SetOpModeRequest*>(&request);
            mode && mode->mode() == AOM_Standby) {
            for (const Zelvorin::Axis axis : {Az, El})
                if (mode->axis() == axis || mode->axis() == AllAxes)
                    antenna.hold(axis);
        }
        return std::nullopt;
    }
    if (method == path("Track", "SetActiveChannel")) {
        const int channel = static_cast<const Norvex::Track::SetActiveChannelRequest&>(request).channel();
        // Channels count from 0: with four of them, 3 is the last accepted and 4 is refused.
        if (channel < 0 || channel >= settings.channels)
            return refusal(method, ErrorNotFound, "No such tracking channel.");
        trackActive = channel;
        return std::nullopt;
    }
    const auto found = routes.find(method);
    if (found != routes.end())
        return found->second(request, user);
    return std::nullopt;
}

void Simulator::route(const std::string& method, Route handler)
{
    // Registering a method again replaces its earlier handler.
    routes[method] = std::move(handler);
}

void Simulator::event(const std::string& service, const Message& message)
{
    double_->push(path(service.c_str(), "GetEvents"), message);
}

std::string Simulator::newId(const char* prefix)
{
    // One counter serves all prefixes, so with nextId at 7 the ids a-7 and b-8 follow each other
    // and no number repeats.
    return std::string(prefix) + "-" + std::to_string(nextId++);
}

// The double gets a separate list built from users, so a change to a name, password or role
// reaches it only through another call of this.
void Simulator::syncAccounts()
{
    std::vector<DoubleAccount> accounts;
    for (const User& user : users)
        accounts.push_back({user.username, user.password, user.role});
    double_->setAccounts(accounts);
}

const std::vector<std::pair<std::string, std::string>>& Simulator::defaults()
{
    return SimulatorSupport::defaultSettings();
}

void Simulator::seedDefaults()
{
    for (const auto& [setter, text] : defaults()) {
        // %c becomes the channel from 0 and %n the same channel from 1, so with two channels "%c:
        // T%n" yields "0: T1" and "1: T2". Text without %c is stored once, with any %n as 1.
        const bool perChannel = text.find("%c") != std::string::npos;
        for (int channel = 0; channel < (perChannel ? settings.channels : 1); ++channel) {
            std::string filled = text;
            for (auto at = filled.find("%c"); at != std::string::npos; at = filled.find("%c"))
                filled.replace(at, 2, std::to_string(channel));
            for (auto at = filled.find("%n"); at != std::string::npos; at = filled.find("%n"))
                filled.replace(at, 2, std::to_string(channel + 1));
            const auto* method = methodOf(setter);
            // A setter that is not found is skipped silently, as is text that does not parse, so a
            // typing mistake in the defaults shows only as a missing value.
            if (!method)
                continue;
            std::unique_ptr<Message> request = newMessage(method->input_type());
            if (google::protobuf::TextFormat::ParseFromString(filled, request.get()))
                double_->setValues(setter, *request);
        }
    }
}

void Simulator::addRoutes()
{
    addAccountRoutes();
    addDesignateRoutes();
    addFeedRoutes();
    addReceiverRoutes();
    addSlaveRoutes();
    addTimeRoutes();
    addSearchRoutes();
    addLogRoutes();
    addScopeRoutes();
    addLocationRoutes();
    addSystemRoutes();
}

void Simulator::run()
{
    using Clock = std::chrono::steady_clock;
    constexpr auto Period = std::chrono::milliseconds(100);
    auto next = Clock::now();
    auto nextSweep = Clock::now();
    bool outward = true;
    int ticks = 0;
    while (!quit) {
        // Advancing by a fixed step keeps sleep errors from adding up. After a delay the missed
        // ticks run back to back, so simulated time catches up with the clock.
        next += Period;
        std::this_thread::sleep_until(next);
        if (settings.antenna && Clock::now() >= nextSweep) {
            for (const Zelvorin::Axis axis : {Az, El}) {
                // Taken per axis and released before tick, which locks the same mutex.
                std::lock_guard lock(mutex);
                // The sweep stands for an operator's moves: only an axis in Manual follows it.
                if (antenna.mode(axis) != AOM_Manual)
                    continue;
                Norvex::Motion::MovePositionRequest move;
                move.set_type(Norvex::Motion::MovePositionRequest::Absolute);
                move.set_axis(axis);
                move.set_velocity(axis == Az ? 4.0 : 1.5);
                move.set_position(axis == Az ? (outward ? 120.0 : 30.0) : (outward ? 55.0 : 15.0));
                antenna.command(move);
            }
            // The direction turns even when an axis sat the sweep out, so an axis put back into
            // Manual joins whichever leg comes next.
            outward = !outward;
            nextSweep += std::chrono::seconds(30);
        }
        // The argument must match Period, or simulated time would run faster or slower than real
        // time.
        tick(0.1);
        // Every tenth tick makes one beacon a second.
        if (settings.beacons && ++ticks % 10 == 0)
            sendBeacon();
    }
}

// The status stream at the configured rate: the axes, and tracking channels whose signal sits
// above the acquire threshold on the strongest and wanders on every one.
void Simulator::runStatus()
{
    using Clock = std::chrono::steady_clock;
    // A rate of 50 gives 20 ms. The rate must be above zero for the division to give a usable
    // period.
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / settings.rate));
    auto next = Clock::now();
    while (!quit) {
        next += period;
        // Late wake-ups drop ticks rather than sending a burst.
        if (next < Clock::now() - period)
            next = Clock::now();
        std::this_thread::sleep_until(next);
        Norvex::Status::Status status;
        {
            std::lock_guard lock(mutex);
            // The antenna advances here and not in tick, by the nominal period rather than the
            // time measured.
            status = antenna.step(period);
            // This time moves only in steps of 0.1 s, so at rates above 10 several messages in a
            // row carry the same signal values.
            const double t = simulatedTime;
            status.set_timesynchronized(true);
            status.set_timevalid(true);
            auto* track = status.mutable_track();
            track->set_activechannel(trackActive);
            track->set_autochannelselect(false);
            track->mutable_ratememory()->set_enabled(true);
            track->mutable_positionmemory()->set_enabled(true);
            for (int index = 0; index < track->channels_size(); ++index) {
                auto* channel = track->mutable_channels(index);
                // The sines add at most 4.6 either way. Channel 0 stays within 57.4 to 66.6 and is
                // always acquired, channel 1 within 48.4 to 57.6 and drops in and out, and channel
                // 2 peaks at 48.6 and never is.
                const double rssi =
                    62.0 - 9.0 * index + 4.0 * std::sin(t * 0.35 + index) + 0.6 * std::sin(t * 3.1 + 2 * index);
                channel->set_rssi(rssi);
                channel->set_dqm(0.75 + 0.2 * std::sin(t * 0.2 + index));
                channel->set_frequency(2250.5);
                channel->set_isacquired(rssi > 50.0);
                // The band from 47 to 50 is judged on the present value alone, without regard to
                // whether the channel was acquired before.
                channel->set_inhysteresis(rssi <= 50.0 && rssi > 47.0);
                channel->set_issaturated(false);
            }
        }
        // Pushed after the lock is released, so a slow push does not hold up calls.
        double_->push(path("Status", "GetStatus"), status);
    }
}

void Simulator::tick(double seconds)
{
    std::lock_guard lock(mutex);
    simulatedTime += seconds;
    const double t = simulatedTime;
    // The fixed seed makes the noise sequence the same on each run, and keeping the generator
    // between ticks lets it continue instead of repeating.
    static thread_local std::mt19937 random(42);
    std::normal_distribution<double> noise(0.0, 1.0);

    if (scopeRunning) {
        Norvex::Scope::GetDataReply data;
        // 200 samples at 2000 a second span 0.1 s, exactly one tick, so consecutive blocks join
        // without gap or overlap.
        constexpr int Samples = 200;
        constexpr double Rate = 2000.0;
        const double tone = 20.0 + 10.0 * scopeChannel;
        for (int trace = 0; trace < 5; ++trace) {
            auto* channel = data.add_channel();
            channel->set_id(trace);
            channel->set_rate(Rate);
            for (int i = 0; i < Samples; ++i) {
                const double at = t + i / Rate;
                double value = 0.0;
                // The five traces of a detector: two strobes, AM, AGC and DQM.
                switch (trace) {
                case 0:
                    value = 1.2 * std::sin(2 * Pi * tone * at);
                    break;
                case 1:
                    value = 1.2 * std::cos(2 * Pi * tone * at);
                    break;
                case 2:
                    // The factor 4 Pi gives twice the strobes' frequency: 40 Hz on channel 0,
                    // where the tone is 20 Hz.
                    value = 2.5 + 0.8 * std::sin(4 * Pi * tone * at + scopeChannel);
                    break;
                case 3:
                    value = -2.0 + 0.3 * std::sin(2 * Pi * 0.5 * at) + 0.05 * noise(random);
                    break;
                default:
                    value = 3.6 - 0.4 * scopeChannel + 0.1 * noise(random);
                    break;
                }
                channel->add_samples(value + 0.03 * noise(random));
            }
        }
        double_->push(path("Scope", "GetData"), data);
    }
    // Runs on every tick, so it has to stay above the once-a-second return.
    finishSnapshot();

    // Ten additions of 0.1 fall just short of 1, leaving a remainder near 0.9999; the 1e-6 lifts
    // it over the boundary. At 1.1 the remainder is 0.100001, not below 0.1, so the second fires
    // once.
    const bool everySecond = std::fmod(t + 1e-6, 1.0) < seconds;
    if (!everySecond)
        return;
    // The dehydrator: pressures and humidity drift slowly within their normal band.
    humidity = std::clamp(humidity + 0.05 * noise(random), 2.0, 8.0);
    // The walk is random, and the clamp is what keeps it from leaving the band over a long run.
    outletPressure = std::clamp(outletPressure + 0.005 * noise(random), 0.25, 0.45);
    tankPressure = std::clamp(tankPressure + 0.3 * noise(random), 40.0, 50.0);
    // One second, counted in hours.
    runtime += 1.0 / 3600.0;
    double_->push(path("Dehydrator", "GetStatus"), dehydratorStatus());
    for (const auto& receiver : receivers)
        double_->push(path("Receiver", "GetStatus"), *receiverStatus(*receiver, t));
    Norvex::Location::Event location;
    *location.mutable_location() = currentLocation();
    event("Location", location);
    Norvex::Location::Event attitude;
    *attitude.mutable_attitude() = currentAttitude();
    event("Location", attitude);
    // Reached only on whole seconds, so this fires on every tenth of them.
    if (std::fmod(t + 1e-6, 10.0) < seconds) {
        Norvex::Time::Event time;
        *time.mutable_time() = timeStatus();
        event("Time", time);
    }
}

void Simulator::sendBeacon()
{
    // A Qt socket belongs to the thread that made it, so the sending thread keeps its own and
    // reuses it for later beacons.
    static thread_local QUdpSocket socket;
    BeaconSender::Fields fields;
    fields.name = QByteArray::fromStdString(settings.name);
    fields.hardwareId = QByteArrayLiteral("SIM-0001");
    fields.port = quint32(settings.port);
    const QByteArray datagram = BeaconSender::datagram(fields);
    // Without an interface the beacon stays on this machine, sent straight to loopback.
    if (settings.beaconInterface.empty()) {
        socket.writeDatagram(datagram, QHostAddress::LocalHost, quint16(settings.beaconPort));
        return;
    }
    const QNetworkInterface interface =
        QNetworkInterface::interfaceFromName(QString::fromStdString(settings.beaconInterface));
    // Setting the multicast interface needs a bound socket. Binding is done once, to a free port,
    // and for IPv4 to match the group address.
    if (socket.state() != QAbstractSocket::BoundState)
        socket.bind(QHostAddress::AnyIPv4, 0);
    socket.setMulticastInterface(interface);
    socket.writeDatagram(datagram, QHostAddress(QStringLiteral("239.90.76.58")), quint16(settings.beaconPort));
}

} // namespace Zelvorin::Testing
