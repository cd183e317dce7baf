#pragma once

#include "ControllerDouble.h"
#include "TwoAxisAntenna.h"

#include "dehydrator.pb.h"
#include "location.pb.h"
#include "time.pb.h"

#include <google/protobuf/message.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Zelvorin::Testing {

// A simulated controller on the controller double: collections that add/update/remove change and
// announce on the service's events, settings that start inside their ranges, live data, role
// refusals and beacons. The double stays neutral; the simulator answers through its call handler.
class Simulator
{
public:
    struct Options
    {
        int port = 50051; // 0: any free port
        std::string directory = ".";
        double rate = 50.0; // status messages per second
        std::string name = "Simulated controller";
        bool antenna = true; // the slow sweep
        int channels = 4;    // tracking channels
        double latitude = 47.3769;
        double longitude = 8.5417;
        bool beacons = true;
        std::string beaconInterface; // empty: loopback
        int beaconPort = 6666;
        int logSizeKiB = 256;                    // size of each log file
        std::chrono::milliseconds chunkDelay{0}; // between the chunks of a download
        // Every live stream but the status stream sends an empty message this often (0: none), as a
        // quiet controller; with `rate` at 1/streamEvery every stream sends that seldom.
        std::chrono::milliseconds streamEvery{0};
    };

    // A user account with its role (the schema's UserRole) and password.
    struct User
    {
        std::string username;
        std::string firstname;
        std::string lastname;
        int role = 1;
        std::string password;
        std::int64_t lastlogin = 0;
        std::int64_t lastpwchange = 0;
    };

    explicit Simulator(Options options);
    ~Simulator();

    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    bool start();
    ControllerDouble& controller() { return *double_; }
    const Options& options() const { return settings; }

    // The error a start or an option check gave; empty when none.
    static std::string checkDirectory(const std::string& directory);

    // What the refusals say.
    static constexpr const char* RoleRefusal = "Permission denied: your role does not allow this command.";

    // Every setting the simulator starts with, as (setter path, text-format request) rows; rows
    // with %c are repeated for every tracking channel.
    static const std::vector<std::pair<std::string, std::string>>& defaults();

private:
    using Answer = std::optional<ControllerDouble::HandledCall>;
    using Route = std::function<Answer(const google::protobuf::Message& request, const std::string& user)>;

    Answer handle(const std::string& method, const google::protobuf::Message& request, const std::string& user);
    int roleOf(const std::string& user) const;
    bool allowed(const std::string& method, const google::protobuf::Message& request, const std::string& user) const;

    void seedDefaults();
    void addRoutes();
    void addAccountRoutes();
    void addDesignateRoutes();
    void addFeedRoutes();
    void addReceiverRoutes();
    void addSlaveRoutes();
    void addTimeRoutes();
    void addSearchRoutes();
    void addLogRoutes();
    void addScopeRoutes();
    template <class Calls>
    void addChannelRoutes(const char* service, int& channel, const bool& running);
    void addLocationRoutes();
    void addSystemRoutes();

    void route(const std::string& method, Route handler);
    void event(const std::string& service, const google::protobuf::Message& message);
    void syncAccounts();
    std::string newId(const char* prefix);
    std::shared_ptr<google::protobuf::Message> logItem(const std::string& name, const std::string& description,
                                                       std::int64_t when);
    void addLogFile(const std::string& name, const std::string& description, std::int64_t when);
    // Points a designate (a Designate message) at its target as seen from the site; false when the
    // target's position is not finite.
    bool aim(google::protobuf::Message& designate) const;
    void followSite();
    std::shared_ptr<google::protobuf::Message> snapshotItem(const std::string& id) const;

    void run();
    void runStatus();
    void tick(double seconds);
    void finishSnapshot();
    Norvex::Dehydrator::Status dehydratorStatus() const;
    std::unique_ptr<google::protobuf::Message> receiverStatus(const google::protobuf::Message& receiver,
                                                              double time) const;
    Norvex::Location::Location currentLocation() const;
    Norvex::Location::Attitude currentAttitude() const;
    Norvex::Time::GetTimeStatusReply timeStatus() const;
    void sendBeacon();

    Options settings;
    std::unique_ptr<ControllerDouble> double_;
    std::map<std::string, Route> routes;

    mutable std::recursive_mutex mutex;
    std::uint64_t nextId = 1;
    std::vector<User> users;
    std::vector<std::shared_ptr<google::protobuf::Message>> designates; // Designate
    std::vector<std::shared_ptr<google::protobuf::Message>> bands;      // Feed GetFrequencyBandsReply
    std::vector<std::shared_ptr<google::protobuf::Message>> receivers;  // GetReceiversReply
    std::map<int, std::shared_ptr<google::protobuf::Message>> mappings; // GetChannelMappingReply
    std::vector<std::shared_ptr<google::protobuf::Message>> sources;    // Slave Source
    std::string activeSource;
    std::vector<std::string> ntpServers;
    std::vector<std::shared_ptr<google::protobuf::Message>> searches; // Search
    std::string activeSearch;
    struct File
    {
        std::shared_ptr<google::protobuf::Message> item; // GetFilesReply or GetSnapshotsReply
        std::string contents;
    };
    std::vector<File> logFiles;
    std::shared_ptr<google::protobuf::Message> recording; // GetFilesReply of the log that runs; null when none
    std::map<int, bool> dataItems;
    std::vector<File> snapshots;
    bool recorderRunning = false;
    int recorderChannel = 0;
    std::chrono::steady_clock::time_point snapshotDue;
    std::string recordingSnapshot;
    bool scopeRunning = false;
    int scopeChannel = 0;
    bool useDevice = true;
    double manualLatitude = 0, manualLongitude = 0, manualAltitude = 0;
    std::int64_t clockOffset = 0; // seconds the operator set the clock off the real time
    double simulatedTime = 0.0;
    double humidity = 4.0, outletPressure = 0.35, tankPressure = 45.0, runtime = 1840.0; // %, PSI, PSI, hours

    TwoAxisAntenna antenna;
    int trackActive = 0;

    std::atomic<bool> quit{false};
    std::thread ticker;
    std::thread statusSender;
};

} // namespace Zelvorin::Testing
