#pragma once

#include "ValueStore.h"

#include <grpcpp/channel.h>
#include <grpcpp/support/client_interceptor.h>
#include <grpcpp/support/channel_arguments.h>
#include <grpcpp/support/status.h>

#include <google/protobuf/message.h>

#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace grpc {
class Server;
class GenericCallbackServerContext;
} // namespace grpc

namespace Zelvorin::Testing {

class CallReactor;
class GenericService;
class Scheduler;
class TwoAxisAntenna;

// A user the double lets log in; `role` is the value of the schema's UserRole (1 view ...
// 4 factory).
struct DoubleAccount
{
    std::string username;
    std::string password;
    int role = 1;
};

// One call as the double saw it.
struct RecordedCall
{
    std::string method; // "/Zelvorin.Norvex.Auth.GrpcService/Login"
    std::multimap<std::string, std::string> metadata;
    std::optional<std::chrono::milliseconds> deadline; // time the client still gave the call on arrival
    std::chrono::steady_clock::time_point arrived;
    // When the double began its answer (the end of the call, sent before the client can see it).
    std::optional<std::chrono::steady_clock::time_point> answered;
    // When the call was over (answered, ended, refused or given up by the client); none while it runs.
    std::optional<std::chrono::steady_clock::time_point> ended;
    std::vector<std::string> rawRequests;              // every message the client sent, as sent
    std::vector<std::shared_ptr<const google::protobuf::Message>> requests; // the same, decoded
};

// What a scripted method does in place of the generic behaviour.
struct CallScript
{
    std::shared_ptr<const google::protobuf::Message> reply; // default: the reply type's defaults
    std::optional<int> statusCode;                          // written into the reply's StatusReply
    std::string description;
    grpc::Status error = grpc::Status::OK; // a gRPC error instead of any reply
    std::chrono::milliseconds delay{0};
    bool neverAnswer = false; // the call stays open until the client cancels it
    bool held = false;        // answered (after `delay`) once the test calls releaseHeld
    int times = -1;           // number of calls the script serves; -1 for all
};

// A controller on 127.0.0.1 that serves every service of the schema over TLS for tests.
// Every call but Login needs a token from Login in the metadata "accesstoken". Unary calls
// follow scripts, else Set.../Get... pairs share values; server streams stay open for pushed
// messages unless items were configured; the firmware upload runs in lock-step.
class ControllerDouble
{
public:
    struct Options
    {
        std::string directory; // where ca.crt is written
        std::vector<DoubleAccount> accounts;
        int port = 0; // 0: any free port
        // Re-use the authority (ca.crt and ca.key) found in `directory`, or make one valid for a
        // year and keep it there, so a client that trusts it once goes on trusting it.
        bool keepAuthority = false;
    };

    explicit ControllerDouble(Options options);
    ~ControllerDouble();

    ControllerDouble(const ControllerDouble&) = delete;
    ControllerDouble& operator=(const ControllerDouble&) = delete;

    // Starts serving (again on the same port after stop); false when it cannot.
    bool start();
    // Ends every call and stops serving; state, tokens and records are kept.
    void stop();
    bool isRunning() const;

    int port() const;
    std::string target() const; // "127.0.0.1:<port>"
    std::string caCertificate() const;
    std::string caCertificatePath() const;

    // A client channel that trusts the double's CA and sends `token` as "accesstoken" on
    // every call but Login; `interceptors` see its calls on the client's side, and `via` is another
    // address to dial, such as a link in front of the double.
    std::shared_ptr<grpc::Channel> createChannel(
        std::function<std::string()> token = {}, grpc::ChannelArguments arguments = {},
        std::vector<std::unique_ptr<grpc::experimental::ClientInterceptorFactoryInterface>> interceptors = {},
        const std::string& via = {}) const;
    // A valid token for a configured user, as Login would give it; empty for an unknown user.
    std::string issueToken(const std::string& username);
    void setRefuseLogins(bool refuse);
    // Forgets every token it gave out, as a controller that restarted or let the logins expire:
    // a keep-alive is then answered with code 7 (the login is no longer valid), and other calls are
    // refused with the token refusal.
    void forgetTokens();
    // How a call without a valid token is refused (PERMISSION_DENIED unless set).
    void setTokenRefusal(grpc::Status refusal);
    // A login whose keep-alives stop for this long is forgotten, as a controller lets it expire:
    // its next keep-alive is answered with code 7 and other calls are refused. Keep-alives count
    // when they arrive, stalled or not. Zero, as at first: logins never expire.
    void setLoginTimeout(std::chrono::milliseconds timeout);

    void script(const std::string& method, CallScript script);
    void clearScripts();
    // Answers the calls of `method` its script holds, as the script would have; returns how many.
    int releaseHeld(const std::string& method);
    // Stores values as a Set... call would, without an event.
    bool setValues(const std::string& setMethod, const google::protobuf::Message& request);

    // Items sent by a server stream before it ends with `end`, for every later call; with an
    // `interval`, each item (and the end) comes that long after the one before, so a list or a file
    // arrives slowly. Without an `end` the call stays open after the items, as a stalled transfer.
    void setStreamItems(const std::string& method, std::vector<std::shared_ptr<const google::protobuf::Message>> items,
                        std::optional<grpc::Status> end = grpc::Status::OK,
                        std::chrono::milliseconds interval = std::chrono::milliseconds(0));
    // The same for the next `calls` calls of the method only; then what was set before serves again.
    void setStreamItemsFor(int calls, const std::string& method,
                           std::vector<std::shared_ptr<const google::protobuf::Message>> items,
                           std::optional<grpc::Status> end = grpc::Status::OK,
                           std::chrono::milliseconds interval = std::chrono::milliseconds(0));
    // Sends `message` on every open stream of the method; returns how many got it.
    int push(const std::string& method, const google::protobuf::Message& message);
    // Ends every open stream of the method with `status`; returns how many.
    int endStreams(const std::string& method, const grpc::Status& status = grpc::Status::OK);
    // Cuts every open call with UNAVAILABLE.
    int cutStreams();
    // A stalled double keeps its connections (gRPC still answers the client's pings) but answers
    // nothing: calls are recorded with their requests and then held, whatever an open call would
    // send is held, and what is pushed on open streams (the antenna's statuses too) is dropped.
    // Released, the held calls go on in the order they came, as if they had just arrived, and the
    // held messages are sent; a call the client gave up on meanwhile is not answered.
    void setStalled(bool stalled);
    bool isStalled() const;
    // Open streams of the method, or of every method for an empty one.
    int openStreams(const std::string& method) const;
    // Every method with open streams, and how many.
    std::map<std::string, int> openStreamsByMethod() const;
    bool waitForOpenStreams(const std::string& method, int count, std::chrono::milliseconds timeout) const;

    // The firmware upload ends after this many chunks (0: when the client stops sending).
    void setFirmwareChunks(int chunks);
    // Replies sent after the last chunk, before the upload ends.
    void setFirmwareEpilogue(std::vector<std::shared_ptr<const google::protobuf::Message>> replies);
    // Every live stream opened from now on but the status stream, which has its own rate (the
    // antenna's), sends an empty message of its type every `every` from its opening, as a quiet
    // controller that streams now and then; nothing while stalled. Zero, as at first: they send only
    // what is pushed. With the antenna at 1/every Hz every stream sends once per `every`.
    void setStreamCadence(std::chrono::milliseconds every);
    // Runs the two-axis antenna on the status stream at `rateHz` messages per second.
    void runAntenna(double rateHz);
    void stopAntenna();
    // The antenna's status also carries this many tracking channels (none at first).
    void setTrackChannels(int count);
    // Commands the antenna as a MovePosition, MoveVelocity or SetOpMode call would; false for other messages.
    bool commandAntenna(const google::protobuf::Message& move);

    // How a handler answers a call in place of the generic behaviour.
    struct HandledCall
    {
        std::vector<std::shared_ptr<const google::protobuf::Message>> messages; // the reply, or a stream's items
        grpc::Status end = grpc::Status::OK;
        bool keepOpen = false;                 // a stream stays open for push() after its items
        std::chrono::milliseconds interval{0}; // between a stream's items
    };
    // Sees every unary and server-stream call no script takes, outside the double's lock, with the
    // caller's user name; nullopt leaves the call to the generic behaviour.
    using CallHandler = std::function<std::optional<HandledCall>(
        const std::string& method, const google::protobuf::Message& request, const std::string& user)>;
    void setHandler(CallHandler handler);
    // Replaces the accounts Login checks; tokens already given stay valid.
    void setAccounts(std::vector<DoubleAccount> accounts);

    std::vector<RecordedCall> calls(const std::string& method = {}) const;
    // Every token a Login answered with, in order, those logged out or forgotten since as well.
    std::vector<std::string> grantedTokens() const;
    // The tokens the Logout calls carried, in the order they came.
    std::vector<std::string> loggedOutTokens() const;
    // How many calls each method got.
    std::map<std::string, int> callsByMethod() const;
    void clearCalls();
    bool waitForCalls(const std::string& method, int count, std::chrono::milliseconds timeout) const;
    // Waits until the calls of the method have sent `count` request messages in all.
    bool waitForRequests(const std::string& method, int count, std::chrono::milliseconds timeout) const;

private:
    friend class CallReactor;

    struct StreamItems
    {
        std::vector<std::string> items;
        std::optional<grpc::Status> end;
        std::chrono::milliseconds interval{0};
    };

    // A message or the end of a call, kept while the double is stalled.
    struct HeldOutput
    {
        std::string message;
        std::optional<grpc::Status> end;
    };

    struct LiveCall
    {
        CallReactor* reactor;
        const google::protobuf::MethodDescriptor* method;
        std::shared_ptr<RecordedCall> record;
        bool open = false;     // a server stream waiting for pushed messages
        bool admitted = false; // its token was checked
        bool gone = false;     // cancelled or cut: nothing more is done for it
        std::vector<HeldOutput> held;
    };

    // Calls from the reactors, on gRPC's threads.
    std::uint64_t admit(CallReactor* reactor, grpc::GenericCallbackServerContext* context,
                        const google::protobuf::MethodDescriptor* method, std::shared_ptr<RecordedCall>& record);
    void received(std::uint64_t id, const google::protobuf::MethodDescriptor* method, const std::string& bytes,
                  RecordedCall& record);
    void clientDone(std::uint64_t id);
    void cancelled(std::uint64_t id);
    void release(std::uint64_t id);
    // Answers a request, or holds it while stalled.
    void dispatch(std::unique_lock<std::mutex>& lock, std::uint64_t id,
                  const google::protobuf::MethodDescriptor* method, std::shared_ptr<google::protobuf::Message> request,
                  bool parsed);
    void finishRequests(std::uint64_t id);

    // The rest runs under `mutex`.
    void answerUnary(std::uint64_t id, const google::protobuf::MethodDescriptor* method,
                     const google::protobuf::Message& request, const std::multimap<std::string, std::string>& metadata);
    void answerServerStream(std::uint64_t id, const google::protobuf::MethodDescriptor* method);
    void answerUpload(std::uint64_t id, const google::protobuf::MethodDescriptor* method,
                      const google::protobuf::Message& request);
    std::unique_ptr<google::protobuf::Message> genericReply(const google::protobuf::MethodDescriptor* method,
                                                            const google::protobuf::Message& request,
                                                            const std::multimap<std::string, std::string>& metadata);
    std::unique_ptr<google::protobuf::Message> scriptedReply(const google::protobuf::MethodDescriptor* method,
                                                             const CallScript& script) const;
    std::unique_ptr<google::protobuf::Message> login(const google::protobuf::Message& request);
    std::optional<CallScript> takeScript(const std::string& method);
    void endUpload(std::uint64_t id);
    // What the double sends on a call: held while stalled.
    void sendLocked(std::uint64_t id, std::string message);
    void endLocked(std::uint64_t id, const grpc::Status& status);
    bool needsToken(const google::protobuf::MethodDescriptor* method) const;
    void respond(std::uint64_t id, std::vector<std::string> messages, grpc::Status end,
                 std::chrono::milliseconds delay);
    void respondSlowly(std::uint64_t id, const StreamItems& items);
    int pushLocked(const std::string& method, const std::string& bytes);
    int openStreamsLocked(const std::string& method) const;
    // Forgets the tokens whose login expired on the way.
    bool tokenValid(const std::multimap<std::string, std::string>& metadata);
    void keptAlive(const std::multimap<std::string, std::string>& metadata);
    void antennaTick();
    // A server stream stays open for pushed messages (and the cadence's).
    void keepOpenLocked(std::uint64_t id);
    void cadenceTick(std::uint64_t id, std::chrono::milliseconds every);
    void deliver(std::uint64_t id, const HandledCall& answer);
    void respondPaced(std::uint64_t id, std::vector<std::string> messages, grpc::Status end,
                      std::chrono::milliseconds interval);

    Options options;
    std::string caPem;
    std::string serverKeyPem;
    std::string serverCertificatePem;
    std::unique_ptr<grpc::Server> server;
    std::unique_ptr<GenericService> service;
    std::unique_ptr<Scheduler> scheduler;
    std::unique_ptr<TwoAxisAntenna> antenna;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, LiveCall> live;
    std::map<std::string, std::string> tokens; // token -> user name
    std::vector<std::string> granted;
    std::map<std::string, std::chrono::steady_clock::time_point> lastKeepAlive; // or the login
    std::chrono::milliseconds loginTimeout{0};
    bool refuseLogins = false;
    std::map<std::string, std::vector<CallScript>> scripts;
    CallHandler handler;
    std::map<std::string, StreamItems> streamItems;
    // Items for the next few calls of a method, and how many calls they still serve.
    std::map<std::string, std::pair<StreamItems, int>> streamItemsOnce;
    grpc::Status tokenRefusal{grpc::StatusCode::PERMISSION_DENIED, "no valid access token"};
    int firmwareChunks = 0;
    std::vector<std::string> firmwareEpilogue;
    std::map<std::uint64_t, int> uploadedChunks;
    std::chrono::milliseconds streamCadence{0};
    bool antennaRunning = false;
    std::chrono::milliseconds antennaPeriod{100};
    std::chrono::steady_clock::time_point nextAntennaTick;
    ValueStore values;
    std::vector<std::shared_ptr<RecordedCall>> records;
    bool stalled = false;
    std::vector<std::function<void()>> heldCalls; // run in order when the stall ends
    std::map<std::string, std::vector<std::function<void()>>> heldAnswers; // by method, until released
};

} // namespace Zelvorin::Testing
