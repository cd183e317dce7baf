// The simulator's location, dehydrator and system: their routes and events.
#include "SimulatorLists.h"

namespace Zelvorin::Testing {

// Answers the location, dehydrator and system calls, along with a few simple replies for motion,
// track and status. Position, attitude and dehydrator readings are computed on request from
// simulatedTime and member state. SetLocation moves the base position that currentLocation builds
// on, then sends an event and calls followSite. Network settings live in a map shared by their two
// handlers, and an edit is announced as a System event.
void Simulator::addLocationRoutes()
{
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
              // Both bounds are inclusive, and the negated test also refuses NaN. It stands before
              // the assignments, so a refused position leaves the old one in place.
              if (!(std::abs(at.lat()) <= 90.0 && std::abs(at.lon()) <= 180.0))
                  return failed<StatusReply>(ErrorNotInLimits, "The position is outside the globe.");
              manualLatitude = at.lat();
              manualLongitude = at.lon();
              manualAltitude = at.alt();
              // Built after the base values are stored, because currentLocation reads them. The
              // event carries the new position with its small wander and rounding, not the exact
              // numbers of the request.
              Nlo::Event event;
              *event.mutable_location() = currentLocation();
              // The local event hides the member function of the same name, hence the explicit
              // this.
              this->event("Location", event);
              followSite();
              return done();
          }));
    route(path("Location", "GetSupportedDevices"), typed<Nlo::GetSupportedDevicesRequest>([](const auto&, const auto&) {
              HandledCall call;
              for (const auto& [id, name] :
                   {std::pair{"gnss", "GNSS Compass"}, std::pair{"ins", "Inertial Navigation Unit"}}) {
                  // Each device goes out as a message of its own.
                  auto item = std::make_shared<Nlo::GetSupportedDevicesReply>();
                  item->set_id(id);
                  item->set_name(name);
                  call.messages.push_back(item);
              }
              return call;
          }));
    route(path("Location", "GetDeviceFeatures"), typed<Nlo::GetDeviceFeaturesRequest>([](const auto&, const auto&) {
              auto reply = std::make_shared<Nlo::GetDeviceFeaturesReply>();
              reply->add_features(Nlo::DF_Location);
              reply->add_features(Nlo::DF_Attitude);
              return one(reply);
          }));
    route(path("Dehydrator", "GetCurrentStatus"),
          typed<Norvex::Dehydrator::StatusRequest>([this](const auto&, const auto&) {
              return one(std::make_shared<Norvex::Dehydrator::Status>(dehydratorStatus()));
          }));
    route(path("Dehydrator", "GetStatus"), typed<Norvex::Dehydrator::StatusRequest>([this](const auto&, const auto&) {
              HandledCall call;
              call.messages.push_back(std::make_shared<Norvex::Dehydrator::Status>(dehydratorStatus()));
              // The first message is the same status GetCurrentStatus gives, but here the call
              // asks to stay open after it.
              call.keepOpen = true;
              return call;
          }));
}

// A GNSS compass at the site: a position that wanders by centimetres and a heading by hundredths.
Nlo::Location Simulator::currentLocation() const
{
    const double t = simulatedTime;
    Nlo::Location location;
    location.set_deviceconnected(true);
    location.set_posvalid(true);
    location.set_posaccvalid(true);
    location.set_headingvalid(true);
    location.set_headingaccvalid(true);
    // At the receiver's resolution (a micro-degree, a millimetre), as its sentences give them.
    const auto resolution = [](double value, int decimals) {
        // Formatting and parsing back rounds to the given decimals: 12.3456784 with 6 becomes
        // 12.345678. Both calls follow the same locale, so the decimal mark written is the one
        // read.
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        return std::strtod(text, nullptr);
    };
    // After rounding, the swing of three micro-degrees shows as steps of one micro-degree.
    // Latitude, longitude and altitude have different periods, which keeps them from moving in
    // step.
    location.mutable_pos()->set_lat(resolution(manualLatitude + 3e-6 * std::sin(t / 13.0), 6));
    location.mutable_pos()->set_lon(resolution(manualLongitude + 3e-6 * std::cos(t / 17.0), 6));
    location.mutable_pos()->set_alt(resolution(manualAltitude + 0.05 * std::sin(t / 11.0), 3));
    location.mutable_posacc()->set_lat(0.02);
    location.mutable_posacc()->set_lon(0.02);
    location.mutable_posacc()->set_alt(0.05);
    // The same formula as yaw in currentAttitude, so heading and yaw agree at equal simulated
    // time; change both together.
    location.set_heading(37.5 + 0.02 * std::sin(t / 7.0));
    location.set_headingacc(0.1);
    return location;
}

// Gives one orientation in two forms, Euler angles in degrees and the quaternion worked out from
// them, so a client sees the same attitude whichever it reads.
Nlo::Attitude Simulator::currentAttitude() const
{
    const double t = simulatedTime;
    Nlo::Attitude attitude;
    attitude.set_deviceconnected(true);
    attitude.set_valid(true);
    const double yaw = 37.5 + 0.02 * std::sin(t / 7.0);
    const double pitch = 0.12 + 0.01 * std::sin(t / 5.0);
    const double roll = -0.08 + 0.01 * std::cos(t / 6.0);
    attitude.mutable_euler()->set_yaw(yaw);
    attitude.mutable_euler()->set_pitch(pitch);
    attitude.mutable_euler()->set_roll(roll);
    // A quaternion uses half angles in radians, so degrees are multiplied by Pi / 360 rather than
    // Pi / 180: a yaw of 37.5 becomes about 0.327.
    const double cy = std::cos(yaw * Pi / 360), sy = std::sin(yaw * Pi / 360);
    const double cp = std::cos(pitch * Pi / 360), sp = std::sin(pitch * Pi / 360);
    const double cr = std::cos(roll * Pi / 360), sr = std::sin(roll * Pi / 360);
    // The yaw, pitch and roll rotations combined in z, y, x order; the result has unit length
    // without a normalising step. A yaw of 37.5 with no pitch or roll would give about 0.947 for w
    // and 0.321 for z.
    attitude.mutable_q()->set_w(cr * cp * cy + sr * sp * sy);
    attitude.mutable_q()->set_x(sr * cp * cy - cr * sp * sy);
    attitude.mutable_q()->set_y(cr * sp * cy + sr * cp * sy);
    attitude.mutable_q()->set_z(cr * cp * sy - sr * sp * cy);
    return attitude;
}

// Combines the simulated humidity, pressures and run time with a flow and temperature that swing
// over simulated time. It changes no state, so both dehydrator routes can share it.
Norvex::Dehydrator::Status Simulator::dehydratorStatus() const
{
    Norvex::Dehydrator::Status status;
    status.set_connected(true);
    status.set_system(true);
    // On for the first 40 of every 120 units of simulated time: at 130 the remainder is 10 and it
    // runs, at 170 it is 50 and it rests.
    status.set_compressor(std::fmod(simulatedTime, 120.0) < 40.0);
    status.set_fan(true);
    // The heater comes on before the humidity flag: at 7.0 it heats with no flag, at 8.0 both are
    // set.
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

// Sets up two networks with their read and edit handlers, then the replies that are fixed or
// depend on a request field or the settings.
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
        // Indexing creates the entry. Its key and its network field must match, since the list
        // identifies an entry by that field.
        Nsy::GetNetworkConfigReply& config = (*networks)[port.network];
        config.set_network(port.network);
        config.set_mac(port.mac);
        config.set_ip(port.ip);
        config.set_netmask(port.netmask);
        config.set_gateway(port.gateway);
    }
    const ListOf<Nsy::GetNetworkConfigReply, std::map<int, Nsy::GetNetworkConfigReply>, int> list(
        *networks, &Nsy::GetNetworkConfigReply::network, "No such network.");
    // Both network handlers hold the shared pointer as well as the list, so the map outlives this
    // method.
    route(path("System", "GetNetworkConfig"),
          typed<Nsy::GetNetworkConfigRequest>([networks, list](const auto& request, const auto&) {
              return list.answer<Nsy::GetNetworkConfigReply>(request.network(), [](const auto& config) {
                  // The reply gets a copy, so a later edit cannot alter a reply already made.
                  return one(std::make_shared<Nsy::GetNetworkConfigReply>(config));
              });
          }));
    route(path("System", "SetNetworkConfig"),
          typed<Nsy::SetNetworkConfigRequest>([networks, list, this](const auto& request, const auto&) {
              return list.change(
                  request.network(),
                  [&](Nsy::GetNetworkConfigReply& config) {
                      // Presence is tested rather than content, so a request carrying just a
                      // netmask leaves ip and gateway as they were. The MAC address has no branch
                      // and cannot be edited here.
                      if (request.has_ip())
                          config.set_ip(request.ip());
                      if (request.has_netmask())
                          config.set_netmask(request.netmask());
                      if (request.has_gateway())
                          config.set_gateway(request.gateway());
                      return Verdict();
                  },
                  [this](const Nsy::GetNetworkConfigReply& config) {
                      event("System", itemEvent(&Nsy::Event::mutable_networkconfig, config));
                  });
          }));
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
    route(path("Motion", "GetServoMode"), typed<Norvex::Motion::GetServoModeRequest>([](const auto&, const auto&) {
              auto reply = std::make_shared<Norvex::Motion::GetServoModeReply>();
              reply->set_mode(SM_On);
              return one(reply);
          }));
    route(path("Motion", "GetLimitsEnable"),
          typed<Norvex::Motion::GetPositionLimitsEnableRequest>([](const auto& request, const auto&) {
              auto reply = std::make_shared<Norvex::Motion::GetPositionLimitsEnableReply>();
              // The axis is echoed, and limits are reported as enabled whichever one is asked
              // about.
              reply->set_axis(request.axis());
              reply->set_enable(true);
              return one(reply);
          }));
    route(path("Track", "GetChannelCount"),
          typed<Norvex::Track::GetChannelCountRequest>([this](const auto&, const auto&) {
              auto reply = std::make_shared<Norvex::Track::GetChannelCountReply>();
              reply->set_count(settings.channels);
              return one(reply);
          }));
    route(path("Track", "GetRssiZero"), typed<Norvex::Track::GetRssiZeroRequest>([](const auto& request, const auto&) {
              auto reply = std::make_shared<Norvex::Track::GetRssiZeroReply>();
              reply->set_channel(request.channel());
              reply->set_gainmode(request.gainmode());
              // Depends on the gain mode alone, 6 higher for each step: mode 0 gives -98.5 and
              // mode 2 gives -86.5.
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
