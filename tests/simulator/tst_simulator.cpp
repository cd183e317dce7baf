// The simulated controller over gRPC, as the client meets it: collections that keep what is added
// and announce it, refusals, settings inside their ranges, live data and the command line.
#include "Simulator.h"
#include "SimulatorOptions.h"

#include "auth.grpc.pb.h"
#include "dehydrator.grpc.pb.h"
#include "designate.grpc.pb.h"
#include "feed.grpc.pb.h"
#include "location.grpc.pb.h"
#include "log.grpc.pb.h"
#include "motion.grpc.pb.h"
#include "receiver.grpc.pb.h"
#include "scope.grpc.pb.h"
#include "scoperecorder.grpc.pb.h"
#include "search.grpc.pb.h"
#include "slave.grpc.pb.h"
#include "status.grpc.pb.h"
#include "system.grpc.pb.h"
#include "time.grpc.pb.h"
#include "track.grpc.pb.h"

#include "BeaconSender.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <grpcpp/client_context.h>
#include <grpcpp/generic/generic_stub.h>

#include <google/protobuf/text_format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace std::chrono_literals;

namespace {

// The caller names the service's Stub type and the channel decides who is calling, since its token
// belongs to one user. The stub shares ownership of the channel, so a channel passed as a
// temporary stays open as long as the stub does.
template <class Stub>
std::unique_ptr<Stub> stubOf(const std::shared_ptr<grpc::Channel>& channel)
{
    return std::make_unique<Stub>(channel);
}

// A ClientContext serves one call and cannot be used again, so callers ask for a new one per call.
// Written inline as context().get(), the temporary lives until the end of the full expression,
// which is long enough for a blocking unary call; a stream outlives that expression and must keep
// its context in a variable.
std::unique_ptr<grpc::ClientContext> context()
{
    // The deadline is absolute and counts from here, so for a stream the ten seconds cover the
    // whole reading and not one message. A server that never answers makes the call fail instead
    // of hanging the test run.
    auto result = std::make_unique<grpc::ClientContext>();
    result->set_deadline(std::chrono::system_clock::now() + 10s);
    return result;
}

// Every item of a server stream and its end.
template <class Reply, class Stub, class Request>
std::vector<Reply>
readAll(Stub& stub, std::unique_ptr<grpc::ClientReader<Reply>> (Stub::*method)(grpc::ClientContext*, const Request&),
        const Request& request, grpc::Status* end = nullptr)
{
    // Held in a local declared before the reader, because the context must outlive the stream that
    // was opened with it.
    auto call = context();
    auto reader = (stub.*method)(call.get(), request);
    std::vector<Reply> items;
    Reply item;
    // Read gives false both when the server ends the stream and when the call breaks, so the loop
    // alone cannot tell a full list from a cut one. The items are copied out, as the next Read
    // writes into the same message.
    while (reader->Read(&item))
        items.push_back(item);
    // Finish is valid once Read has returned false, and it is where the reason for the end becomes
    // known. Callers that pass no `end` judge by the number of items they got.
    const grpc::Status status = reader->Finish();
    if (end)
        *end = status;
    return items;
}

// An open event stream of one service, read on a thread of its own.
template <class Event, class Stub, class Request>
class EventReader
{
public:
    // The path is built from the package of the event's own proto file, so Designate's events give
    // "/Zelvorin.Norvex.Designate.GrpcService/GetEvents". This works as long as a service and its
    // event message are declared in the same package. When the constructor returns, changes made
    // by the test are expected to reach this reader, which is why tests create it before their
    // first change.
    EventReader(ControllerDouble& controller, Stub& stub,
                std::unique_ptr<grpc::ClientReader<Event>> (Stub::*method)(grpc::ClientContext*, const Request&))
    {
        // An event sent before the simulator has taken the stream in is not this stream's: wait for
        // the last test's reader to be gone and this one to be open, however slow the machine.
        const std::string path = "/" + Event::descriptor()->file()->package() + ".GrpcService/GetEvents";
        (void)QTest::qWaitFor([&] { return controller.openStreams(path) == 0; }, 10000);
        // Opened with the member context, which has no deadline: the stream has to last as long as
        // the test needs it and is ended by the destructor.
        reader = (stub.*method)(&call, Request());
        controller.waitForOpenStreams(path, 1, 10s);
        // Started last, from the constructor's body, when the reader is assigned and the mutex and
        // the list, declared after the thread, are already constructed. The lambda uses all three
        // through `this`, so the object must not move while the thread runs.
        thread = std::thread([this] {
            Event event;
            // The blocking Read happens outside the lock. Held across it, the mutex would keep
            // received() and waitFor() waiting until the next event came.
            while (reader->Read(&event)) {
                std::lock_guard lock(mutex);
                events.push_back(event);
            }
        });
    }
    ~EventReader()
    {
        // The order matters: cancelling makes the blocked Read return false, so the thread leaves
        // its loop and can be joined, and Finish is called when no other thread uses the reader.
        // Without the cancel the join would wait for a stream that has no deadline. The final
        // status is a cancellation and is dropped.
        call.TryCancel();
        thread.join();
        reader->Finish();
    }
    // The events so far, in the order they came.
    std::vector<Event> received()
    {
        // Returns a copy taken under the lock, so the caller can walk it while the reading thread
        // goes on adding events.
        std::lock_guard lock(mutex);
        return events;
    }
    // Waits for an event that the check accepts.
    bool waitFor(const std::function<bool(const Event&)>& check)
    {
        // Looks at the events from the very start of the stream on each try, so an event that
        // arrived before the wait began still counts. It also means that a check must be specific
        // enough not to match an earlier change. The result is false if nothing matches in ten
        // seconds.
        return QTest::qWaitFor(
            [&] {
                // The check runs with the mutex held, and the mutex is not recursive, so a check
                // must not call received() or waitFor() on the same reader.
                std::lock_guard lock(mutex);
                return std::any_of(events.begin(), events.end(), check);
            },
            10000);
    }

private:
    // Declared before the reader so that it is destroyed after it.
    grpc::ClientContext call;
    std::unique_ptr<grpc::ClientReader<Event>> reader;
    std::thread thread;
    std::mutex mutex;
    // Guarded by the mutex, in order of arrival, and never trimmed while the reader lives.
    std::vector<Event> events;
};

// A unary call named by its service and method ("Designate/Create") with a request in text format,
// through the generic stub, so one row names any call. The reply; null with the reason in `error`.
std::unique_ptr<google::protobuf::Message> callByName(const std::shared_ptr<grpc::Channel>& channel,
                                                      const std::string& call, const std::string& text,
                                                      std::string& error)
{
    // "Designate/Create" splits at the slash into the service "Designate" and the method "Create".
    // Both parts are needed twice: with dots for the descriptor lookup and with a slash before the
    // method for the path on the wire.
    const std::string service = call.substr(0, call.find('/'));
    const std::string name = call.substr(call.find('/') + 1);
    // The descriptors compiled into this program are searched by full name, here
    // "Zelvorin.Norvex.Designate.GrpcService.Create". A misspelt row therefore ends with a
    // readable error before anything is sent.
    const auto* descriptor = google::protobuf::DescriptorPool::generated_pool()->FindMethodByName(
        "Zelvorin.Norvex." + service + ".GrpcService." + name);
    if (!descriptor) {
        error = "no such method: " + call;
        return nullptr;
    }
    auto* factory = google::protobuf::MessageFactory::generated_factory();
    // The factory owns the prototype; New() makes an empty message of the same generated type,
    // which belongs to the caller and so goes into a unique_ptr.
    std::unique_ptr<google::protobuf::Message> in(factory->GetPrototype(descriptor->input_type())->New());
    // An empty text parses as a message with its defaults, so a row for a call without arguments
    // just leaves its request empty.
    if (!google::protobuf::TextFormat::ParseFromString(text, in.get())) {
        error = "does not parse: " + text;
        return nullptr;
    }
    grpc::GenericStub generic(channel);
    grpc::ByteBuffer sent;
    // GenericSerialize demands this output argument; nothing here reads it afterwards.
    bool own = false;
    if (!grpc::GenericSerialize<grpc::ProtoBufferWriter, google::protobuf::Message>(*in, &sent, &own).ok()) {
        error = "does not serialize";
        return nullptr;
    }
    grpc::ByteBuffer received;
    // From here to `result` are the locals that the completion callback writes through references,
    // from a thread of gRPC's. The function must not return between starting the call and the
    // callback, or the callback would write to variables that are gone.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    grpc::Status result;
    // Has to stay alive until the callback has run, so it is a named local and not a temporary in
    // the call.
    auto deadline = context();
    // A server-streaming method can be named too when it answers with a single message and ends.
    // The refusals of Log/DownloadFile arrive that way: one reply that holds the status and no
    // data.
    generic.UnaryCall(deadline.get(), "/Zelvorin.Norvex." + service + ".GrpcService/" + name, grpc::StubOptions(),
                      &sent, &received, [&](grpc::Status status) {
                          std::lock_guard lock(mutex);
                          result = status;
                          finished = true;
                          // Notified with the mutex still held: the waiting side needs that mutex
                          // to leave wait(), so it cannot return and destroy the condition
                          // variable while it is being notified.
                          done.notify_all();
                      });
    {
        // The context's deadline ends the call, so its callback always comes.
        std::unique_lock lock(mutex);
        // The flag covers a callback that ran before this line as well as a spurious wake-up; in
        // the first case the wait returns at once.
        done.wait(lock, [&] { return finished; });
    }
    // This covers calls that did not get through, such as a passed deadline. A refusal by the
    // simulator is a successful call whose reply carries a StatusReply, so it is returned as a
    // reply and judged by the caller with statusOf().
    if (!result.ok()) {
        error = result.error_message();
        return nullptr;
    }
    // Made from the generated factory, so the reply is an object of the real generated class.
    // statusOf() relies on that when it casts.
    std::unique_ptr<google::protobuf::Message> out(factory->GetPrototype(descriptor->output_type())->New());
    if (!grpc::GenericDeserialize<grpc::ProtoBufferReader, google::protobuf::Message>(&received, out.get()).ok()) {
        error = "the reply does not parse";
        return nullptr;
    }
    return out;
}

// The StatusReply a reply is or carries in its "status".
const StatusReply& statusOf(const google::protobuf::Message& reply)
{
    // Generated types have one descriptor each, so comparing the pointers is a test for the exact
    // type. The reference returned points into the reply, or to the shared default instance, and
    // must not be used after the reply is gone.
    if (reply.GetDescriptor() == StatusReply::descriptor())
        return static_cast<const StatusReply&>(reply);
    // A field called "status" must be of type StatusReply, because the cast below does not check
    // it. If the field exists but was not set, reflection hands back a default StatusReply and not
    // a null.
    const auto* field = reply.GetDescriptor()->FindFieldByName("status");
    if (!field)
        return StatusReply::default_instance();
    return static_cast<const StatusReply&>(reply.GetReflection()->GetMessage(reply, field));
}

// The text of a field of a reply by its path ("source.id"); empty when there is none.
std::string textAt(const google::protobuf::Message& reply, const std::string& path)
{
    // For "source.id" the loop looks up "source", steps into that submessage and keeps "id" as the
    // rest; the last name is then read as a string. A path without a dot, such as "id", skips the
    // loop. Stepping into an unset submessage gives its default instance, so the result is an
    // empty text and not a failure.
    const google::protobuf::Message* message = &reply;
    std::string rest = path;
    for (auto dot = rest.find('.'); dot != std::string::npos; dot = rest.find('.')) {
        const auto* field = message->GetDescriptor()->FindFieldByName(rest.substr(0, dot));
        // A middle part of the path that does not exist or is not a message cannot be entered, so
        // the result is empty, which the caller treats as a missing key.
        if (!field || field->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE)
            return {};
        message = &message->GetReflection()->GetMessage(*message, field);
        rest = rest.substr(dot + 1);
    }
    // Strings are read and nothing else: a number or an enum at the end of the path gives an empty
    // text, like a field that is not there.
    const auto* field = message->GetDescriptor()->FindFieldByName(rest);
    return field && field->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_STRING
               ? message->GetReflection()->GetString(*message, field)
               : std::string();
}

// What kind of event a service sent: the name of its type where it has one, else of the field it fills.
std::string kindOf(const google::protobuf::Message& event)
{
    const auto* reflection = event.GetReflection();
    // With a type field, as in Feed's events, the answer is the name of the enum value, for
    // instance "FrequencyBandAdded". The field called "type" has to be an enum for GetEnum to be
    // allowed on it.
    if (const auto* type = event.GetDescriptor()->FindFieldByName("type"))
        return reflection->GetEnum(event, type)->name();
    std::vector<const google::protobuf::FieldDescriptor*> fields;
    // ListFields returns the set fields ordered by field number. An event that fills one field, as
    // Designate's does with "created" or "removed", is thereby named by that field; an event with
    // nothing set has an empty kind.
    reflection->ListFields(event, &fields);
    return fields.empty() ? std::string() : fields.front()->name();
}

// One service's events as they come, each as its kind and its text.
class ServiceEvents
{
public:
    // Readers are kept as unique_ptr<ServiceEvents> and deleted through this base, so the
    // destructor must be virtual for the stream to be cancelled and its thread joined.
    virtual ~ServiceEvents() = default;
    virtual std::vector<std::pair<std::string, std::string>> received() = 0;
};

// Hides the three types of a service's event stream behind ServiceEvents, so one loop can watch
// services whose stubs and messages have nothing in common. The reader does the collecting; this
// class turns what it has into text.
template <class Event, class Stub, class Request>
class EventsOf : public ServiceEvents
{
public:
    EventsOf(ControllerDouble& controller, const std::shared_ptr<grpc::Channel>& channel,
             std::unique_ptr<grpc::ClientReader<Event>> (Stub::*method)(grpc::ClientContext*, const Request&))
        : stub(channel)
        , reader(controller, stub, method)
    {
    }
    std::vector<std::pair<std::string, std::string>> received() override
    {
        std::vector<std::pair<std::string, std::string>> result;
        // Converts the whole list anew on each call, so the result holds the earlier events too.
        // ShortDebugString puts a message on one line, which lets a test search it for an
        // identifier or a name wherever the field sits.
        for (const Event& event : reader.received())
            result.emplace_back(kindOf(event), event.ShortDebugString());
        return result;
    }

private:
    // Must stay declared before the reader, which opens its stream from this stub while it is
    // constructed. In destruction the order is reversed, so the reader ends its stream while the
    // stub still exists.
    Stub stub;
    EventReader<Event, Stub, Request> reader;
};

// The event, stub and request types are deduced from the pointer to the method, so the caller
// writes no more than &D::GrpcService::Stub::GetEvents. The stream is open by the time this
// returns.
template <class Event, class Stub, class Request>
std::unique_ptr<ServiceEvents> eventsOf(ControllerDouble& controller, const std::shared_ptr<grpc::Channel>& channel,
                                        std::unique_ptr<grpc::ClientReader<Event>> (Stub::*method)(grpc::ClientContext*,
                                                                                                   const Request&))
{
    return std::make_unique<EventsOf<Event, Stub, Request>>(controller, channel, method);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, between initTestCase and
// cleanupTestCase, and takes the rows of a slot from its partner ending in _data. Most slots share
// one simulator and several check how many items a list starts with, so a test that adds items has
// to remove them again. Tests that need other options or move the site start a simulator of their
// own.
class TestSimulator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void designatesKeepWhatIsAdded();
    void designatesLookAtTheirTarget();
    void frequencyBandsRefuseOverlaps();
    void receiversAndChannelMap();
    void slaveSourcesKeepWhatIsAdded();
    void slaveSourcesNameTheirProvider();
    void usersRolesAndPasswords();
    void ntpServers();
    void searchesChangeAndRefuse();
    void logFilesDownloadAndDelete();
    void loggingFollowsStartAndStop();
    void slowDownloadArrivesWhole();
    void scopeRecorderSnapshots();
    void everyListRefusesAndAnnouncesAsBefore();
    void roleRefusals_data();
    void roleRefusals();
    void settingsStartInsideTheirRanges_data();
    void settingsStartInsideTheirRanges();
    void everyDefaultRowIsUsable();
    void liveData();
    void standbyHoldsTheAxis();
    void receiverBandwidthsInHertz();
    void settingsKeepWhatIsSet();
    void networkEditKeepsWhatItLeavesOut();
    void beaconsOnLoopback();
    void commandLine_data();
    void commandLine();

private:
    std::shared_ptr<grpc::Channel> channelAs(const std::string& user);

    // Declared before the simulator that is given this path, so the directory is removed after the
    // simulator is destroyed, even if cleanupTestCase did not run.
    QTemporaryDir directory;
    std::unique_ptr<Simulator> simulator;
    // One channel per user name, filled on first use by channelAs().
    std::map<std::string, std::shared_ptr<grpc::Channel>> channels;
    quint16 beaconPort = 0;
    // Stays bound for the whole run, so beacons sent while other tests are running wait here for
    // beaconsOnLoopback().
    std::unique_ptr<QUdpSocket> beaconSocket;
};

// Gives the channel on which calls are made as this user. The token is issued directly by the
// controller double, so tests need no password or login to act in a role.
std::shared_ptr<grpc::Channel> TestSimulator::channelAs(const std::string& user)
{
    // operator[] inserts an empty pointer for a name not seen before, and the reference lets the
    // branch fill that entry in place. Later calls with the same name get the same channel back.
    auto& channel = channels[user];
    if (!channel) {
        const std::string token = simulator->controller().issueToken(user);
        // The lambda holds its own copy of the token, because the channel goes on asking for it
        // after this function has returned.
        channel = simulator->controller().createChannel([token] { return token; });
    }
    return channel;
}

void TestSimulator::initTestCase()
{
    // The socket is bound first, to port 0 so that the system picks a free one, and the port it
    // got is handed to the simulator before it starts. The other way round there would be no port
    // to tell the simulator, or beacons sent before the bind would be lost.
    beaconSocket = std::make_unique<QUdpSocket>();
    QVERIFY(beaconSocket->bind(QHostAddress::LocalHost, 0));
    beaconPort = beaconSocket->localPort();
    Simulator::Options options;
    // Leaves the choice of port to the system, so runs beside each other do not collide; a test
    // that needs the number asks controller().port().
    options.port = 0;
    options.directory = directory.path().toStdString();
    // Several tests count on this three: the channel mappings, the scope's channels and the
    // tracking channels in a status all have to number three.
    options.channels = 3;
    // At 50 statuses a second, the 50 statuses that liveData() and standbyHoldsTheAxis() collect
    // span about one second.
    options.rate = 50;
    options.beaconPort = beaconPort;
    // Makes a log file 40 * 1024 = 40960 bytes long, a size that logFilesDownloadAndDelete()
    // expects exactly and in three chunks.
    options.logSizeKiB = 40;
    // A southern latitude and an eastern longitude that liveData() looks for again, so a lost sign
    // or swapped values would show.
    options.latitude = -33.8688;
    options.longitude = 151.2093;
    simulator = std::make_unique<Simulator>(options);
    QVERIFY(simulator->start());
}

void TestSimulator::cleanupTestCase()
{
    // The clients let go of their channels before the controller that created them is destroyed.
    channels.clear();
    simulator.reset();
}

// Adds a designate, tries the refusals while it exists, then changes and removes it, and compares
// the list with the one from before. The two designates present at the start are the ones whose
// names the refused rows try to reuse.
void TestSimulator::designatesKeepWhatIsAdded()
{
    namespace D = Norvex::Designate;
    auto stub = stubOf<D::GrpcService::Stub>(channelAs("operator"));
    // Open before the first change, as an event sent earlier would not reach it.
    EventReader<D::Event, D::GrpcService::Stub, D::EventRequest> events(simulator->controller(), *stub, &D::GrpcService::Stub::GetEvents);
    const auto names = [&] {
        QStringList result;
        for (const auto& item : readAll(*stub, &D::GrpcService::Stub::GetDesignates, D::GetDesignatesRequest()))
            result << QString::fromStdString(item.name());
        return result;
    };
    const QStringList before = names();
    QCOMPARE(before.size(), 2);

    D::Designate added;
    added.set_name("Tower 2");
    added.mutable_hcs()->set_az(12.5);
    added.mutable_hcs()->set_el(3.0);
    D::CreateReply created;
    // Two results are checked throughout: ok() says that the call got through, and the status in
    // the reply says whether the simulator accepted it. A refusal leaves ok() true.
    QVERIFY(stub->Create(context().get(), added, &created).ok());
    QCOMPARE(created.status().code(), Success);
    QVERIFY(!created.designate().guid().empty());
    // On an event of another kind, created() returns an empty default message with an empty guid.
    // The check that the new guid is not empty therefore keeps this wait from being satisfied by
    // the wrong event.
    QVERIFY(events.waitFor([&](const D::Event& e) { return e.created().guid() == created.designate().guid(); }));
    // The new item goes to the end and the order of the others stays, since the lists are compared
    // element by element.
    QCOMPARE(names(), before + QStringList{"Tower 2"});

    // clang-format off
    struct Row { const char* what; std::string guid; std::string name; int call; StatusCode code; };
    // `call` selects 0 for Create, 1 for Update and 2 for Remove. The order of the rows matters:
    // the refusals need "Tower 2" to be there still, the update renames it and the last row takes
    // it away.
    const Row rows[] = {
        {"create with a name already used", "", "Boresight tower", 0, ErrorAlreadyExists},
        {"update to a name already used", created.designate().guid(), "Maintenance", 1, ErrorAlreadyExists},
        {"update of an unknown id", "no-such-id", "Elsewhere", 1, ErrorNotFound},
        {"remove of an unknown id", "no-such-id", "", 2, ErrorNotFound},
        {"update", created.designate().guid(), "Tower 2b", 1, Success},
        {"remove", created.designate().guid(), "", 2, Success},
    };
    // clang-format on
    for (const Row& row : rows) {
        D::Designate designate;
        designate.set_guid(row.guid);
        designate.set_name(row.name);
        StatusCode code = Success;
        if (row.call == 0) {
            // Create answers with its own reply type that holds a status, while Update and Remove
            // answer with a bare StatusReply, so the code is taken out of each before the common
            // comparison.
            D::CreateReply reply;
            QVERIFY(stub->Create(context().get(), designate, &reply).ok());
            code = reply.status().code();
        } else {
            StatusReply reply;
            QVERIFY((row.call == 1 ? stub->Update(context().get(), designate, &reply)
                                   : stub->Remove(context().get(), designate, &reply))
                        .ok());
            code = reply.code();
        }
        QVERIFY2(code == row.code, row.what);
    }
    QVERIFY(events.waitFor([&](const D::Event& e) { return e.updated().name() == "Tower 2b"; }));
    QVERIFY(events.waitFor([&](const D::Event& e) { return e.removed().guid() == created.designate().guid(); }));
    // Equality with the first list shows both that the item is gone and that the refused rows left
    // nothing behind.
    QCOMPARE(names(), before);
}

// Where the antenna looks is worked out from the target: an azimuth and elevation as they are, a
// geodetic or Earth-centred position from the site, again whenever the site moves.
void TestSimulator::designatesLookAtTheirTarget()
{
    namespace D = Norvex::Designate;
    namespace L = Norvex::Location;
    // This test moves the site, while liveData() expects the shared simulator at the place it was
    // given, so it works on a simulator of its own with its own directory.
    QTemporaryDir other;
    Simulator::Options options;
    options.port = 0;
    options.directory = other.path().toStdString();
    options.beacons = false;
    Simulator site(options);
    QVERIFY(site.start());
    const std::string token = site.controller().issueToken("operator");
    const auto channel = site.controller().createChannel([token] { return token; });
    auto stub = stubOf<D::GrpcService::Stub>(channel);
    auto location = stubOf<L::GrpcService::Stub>(channel);
    EventReader<D::Event, D::GrpcService::Stub, D::EventRequest> events(site.controller(), *stub,
                                                                        &D::GrpcService::Stub::GetEvents);
    // On the equator at the prime meridian, at sea level: up is +x, north +z and east +y.
    const auto placeSite = [&](double altitude) {
        // The altitude is the one thing that varies. Keeping latitude and longitude at zero keeps
        // the axes described above in force for each target in the table.
        L::SetLocationRequest request;
        request.mutable_location()->set_lat(0);
        request.mutable_location()->set_lon(0);
        request.mutable_location()->set_alt(altitude);
        StatusReply status;
        return location->SetLocation(context().get(), request, &status).ok() && status.code() == Success;
    };
    QVERIFY(placeSite(0));
    // Reads the list from the simulator afresh, so it shows what is stored and not what a reply
    // claimed. An unknown guid gives an empty designate, which the comparison of guids further
    // down catches.
    const auto listed = [&](const std::string& guid) {
        for (const auto& item : readAll(*stub, &D::GrpcService::Stub::GetDesignates, D::GetDesignatesRequest())) {
            if (item.guid() == guid)
                return item;
        }
        return D::Designate();
    };

    constexpr double Earth = 6378137.0; // equatorial radius
    // In the expected columns a NaN means that the value is not compared: straight overhead there
    // is no meaningful azimuth. In the row "GPS not a number" the same constant is the bad input
    // itself.
    const double any = std::nan("");
    enum Target { None, Hcs, Gps, Ecef };
    // clang-format off
    struct Row { const char* what; Target target; double a, b, c; double az, el, tolerance; StatusCode code; };
    // For the GPS target north, 0.01 degrees are about 1.1 km over a curved Earth, so a point at
    // sea level lies some 0.005 degrees below the horizontal; hence the tolerance of 0.01. The
    // ECEF targets north and east keep x at the Earth's radius, which puts them exactly in the
    // horizontal plane. Azimuths are compared by plain difference, so north must come out near 0
    // and not near 360.
    const Row rows[] = {
        {"azimuth and elevation",  Hcs,  44.4, 3.0, 0,             44.4,  3.0,  1e-9, Success},
        {"GPS straight above",     Gps,  0, 0, 1000,               any,   90.0, 1e-6, Success},
        {"GPS a kilometre north",  Gps,  0.01, 0, 0,               0.0,   0.0,  0.01, Success},
        {"GPS a kilometre west",   Gps,  0, -0.01, 0,              270.0, 0.0,  0.01, Success},
        {"ECEF straight above",    Ecef, Earth + 1000, 0, 0,       any,   90.0, 1e-6, Success},
        {"ECEF to the north",      Ecef, Earth, 0, 100000,         0.0,   0.0,  1e-4, Success},
        {"ECEF to the east",       Ecef, Earth, 50000, 0,          90.0,  0.0,  1e-4, Success},
        {"no target",              None, 0, 0, 0,                  12.0,  5.0,  1e-9, Success},
        {"GPS not a number",       Gps,  any, 0, 0,                any,   any,  0,    ErrorInvalidArg},
        {"ECEF not finite",        Ecef, HUGE_VAL, 0, 0,           any,   any,  0,    ErrorInvalidArg},
    };
    // clang-format on
    std::map<std::string, std::string> guids;
    for (const Row& row : rows) {
        D::Designate request;
        // The descriptions differ from row to row, so they double as the unique names that Create
        // insists on.
        request.set_name(row.what);
        // The look a client sends along is the stored one, not where the target lies.
        request.mutable_look()->set_az(12.0);
        request.mutable_look()->set_el(5.0);
        if (row.target == Hcs) {
            request.mutable_hcs()->set_az(row.a);
            request.mutable_hcs()->set_el(row.b);
        } else if (row.target == Gps) {
            request.mutable_gps()->set_lat(row.a);
            request.mutable_gps()->set_lon(row.b);
            request.mutable_gps()->set_alt(row.c);
        } else if (row.target == Ecef) {
            request.mutable_ecef()->set_x(row.a);
            request.mutable_ecef()->set_y(row.b);
            request.mutable_ecef()->set_z(row.c);
        }
        D::CreateReply reply;
        QVERIFY2(stub->Create(context().get(), request, &reply).ok(), row.what);
        QVERIFY2(reply.status().code() == row.code, row.what);
        // A refused target has no look to compare, and nothing was stored under a guid.
        if (row.code != Success)
            continue;
        // The reply and the stored designate are both checked, since a look worked out for the
        // reply alone would leave the list with the 12 and 5 that were sent.
        const D::Designate stored = listed(reply.designate().guid());
        QVERIFY2(stored.guid() == reply.designate().guid(), row.what);
        for (const D::Designate& designate : {reply.designate(), stored}) {
            if (!std::isnan(row.az))
                QVERIFY2(std::abs(designate.look().az() - row.az) <= row.tolerance,
                         qPrintable(QStringLiteral("%1: azimuth %2").arg(row.what).arg(designate.look().az())));
            // Needs no test for NaN: the rows that leave the elevation open are those expecting a
            // refusal, and they have left the loop by now.
            QVERIFY2(std::abs(designate.look().el() - row.el) <= row.tolerance,
                     qPrintable(QStringLiteral("%1: elevation %2").arg(row.what).arg(designate.look().el())));
        }
        guids[row.what] = reply.designate().guid();
    }

    // Edited as the client edits it: the new target with the look it had.
    D::Designate edited = listed(guids["azimuth and elevation"]);
    // The copy still holds the old look of 44.4 and 3.0. After the update it must read 55.5 and
    // 4.0, so the look sent along must not win over the new target.
    edited.mutable_hcs()->set_az(55.5);
    edited.mutable_hcs()->set_el(4.0);
    StatusReply status;
    QVERIFY(stub->Update(context().get(), edited, &status).ok());
    QCOMPARE(status.code(), Success);
    QCOMPARE(listed(edited.guid()).look().az(), 55.5);
    QCOMPARE(listed(edited.guid()).look().el(), 4.0);
    QVERIFY(events.waitFor(
        [&](const D::Event& e) { return e.updated().guid() == edited.guid() && e.updated().look().az() == 55.5; }));

    // The site rises above the point that was overhead: it now lies straight below, and says so.
    const std::string overhead = guids["GPS straight above"];
    // The point at 1000 m was overhead from a site at sea level. From 2000 m it is 1000 m straight
    // down, which turns the elevation from +90 to -90; that is why the checks add 90 and expect
    // about zero.
    QVERIFY(placeSite(2000));
    // Moving the site is announced in the event's look field, which names the designate and
    // carries its new look; an `updated` event would not satisfy this.
    QVERIFY(events.waitFor(
        [&](const D::Event& e) { return e.look().guid() == overhead && std::abs(e.look().look().el() + 90) < 1e-6; }));
    QVERIFY(std::abs(listed(overhead).look().el() + 90) < 1e-6);
    // A target given as azimuth and elevation does not depend on where the site is, so the move
    // must leave it alone.
    QCOMPARE(listed(edited.guid()).look().az(), 55.5);
}

// Bands are kept free of overlaps within a feed, when one is added and when one is edited. The
// test works on one feed and ends with the four bands it started with.
void TestSimulator::frequencyBandsRefuseOverlaps()
{
    namespace F = Norvex::Feed;
    auto stub = stubOf<F::GrpcService::Stub>(channelAs("operator"));
    EventReader<F::Event, F::GrpcService::Stub, F::EventRequest> events(simulator->controller(), *stub, &F::GrpcService::Stub::GetEvents);
    F::GetFrequencyBandsRequest list;
    list.set_feed(F_Feed1);
    const auto count = [&] { return readAll(*stub, &F::GrpcService::Stub::GetFrequencyBands, list).size(); };
    const std::size_t before = count();
    QCOMPARE(before, std::size_t(4));

    // clang-format off
    struct Row { const char* what; double min; double max; StatusCode code; };
    // The rows build on each other: 2700 to 2800 touches the band 2500 to 2700 that the row before
    // it added, and is accepted because a shared edge is no overlap. 2350 to 2450 is refused
    // although part of it is free.
    const Row rows[] = {
        {"inside another band", 2250, 2300, ErrorAlreadyExists},
        {"across a band's edge", 2350, 2450, ErrorAlreadyExists},
        {"minimum above maximum", 3000, 2900, ErrorInvalidArg},
        {"a free range", 2500, 2700, Success},
        {"next to it, sharing an edge", 2700, 2800, Success},
    };
    // clang-format on
    std::vector<std::string> added;
    for (const Row& row : rows) {
        F::AddFrequencyBandRequest request;
        request.set_feed(F_Feed1);
        request.set_name(row.what);
        request.set_min(row.min);
        request.set_max(row.max);
        F::AddFrequencyBandReply reply;
        QVERIFY(stub->AddFrequencyBand(context().get(), request, &reply).ok());
        QVERIFY2(reply.status().code() == row.code, row.what);
        // Collects the identifiers of the accepted bands in order, so front() is 2500 to 2700 and
        // back() is 2700 to 2800.
        if (row.code == Success)
            added.push_back(reply.id());
    }
    QCOMPARE(count(), before + 2);
    QVERIFY(events.waitFor([&](const F::Event& e) {
        return e.type() == F::Event::FrequencyBandAdded && e.freqband().id() == added.front();
    }));

    F::UpdateFrequencyBandRequest update;
    // The range from 1 to 2 is valid and the identifier is the thing wrong with this request, so
    // the answer must be that it was not found.
    update.set_id("no-such-band");
    update.set_min(1);
    update.set_max(2);
    StatusReply status;
    QVERIFY(stub->UpdateFrequencyBand(context().get(), update, &status).ok());
    QCOMPARE(status.code(), ErrorNotFound);
    update.set_id(added.front());
    update.set_feed(F_Feed1);
    // Stretching the added band from 2500..2700 to 2200..2600 makes it cover 2250 to 2300, which
    // the table showed to lie inside another band. An edit must be refused for that just as an
    // addition is.
    update.set_min(2200);
    update.set_max(2600);
    QVERIFY(stub->UpdateFrequencyBand(context().get(), update, &status).ok());
    QCOMPARE(status.code(), ErrorAlreadyExists);

    for (const std::string& id : added) {
        F::DeleteFrequencyBandRequest remove;
        remove.set_id(id);
        QVERIFY(stub->DeleteFrequencyBand(context().get(), remove, &status).ok());
        QCOMPARE(status.code(), Success);
        // The same request once more: a deleted band is unknown from then on, and a repeated
        // delete has to say so and not report success.
        QVERIFY(stub->DeleteFrequencyBand(context().get(), remove, &status).ok());
        QCOMPARE(status.code(), ErrorNotFound);
    }
    QVERIFY(events.waitFor([&](const F::Event& e) {
        return e.type() == F::Event::FrequencyBandDeleted && e.freqband().id() == added.back();
    }));
    QCOMPARE(count(), before);
}

// Covers the receivers together with the map that says which receiver feeds which tracking
// channel, because removing a receiver has to change the map as well.
void TestSimulator::receiversAndChannelMap()
{
    namespace R = Norvex::Receiver;
    auto stub = stubOf<R::GrpcService::Stub>(channelAs("operator"));
    EventReader<R::Event, R::GrpcService::Stub, R::EventRequest> events(simulator->controller(), *stub, &R::GrpcService::Stub::GetEvents);
    const auto receivers = [&] {
        return readAll(*stub, &R::GrpcService::Stub::GetReceivers, R::GetReceiversRequest());
    };
    QCOMPARE(receivers().size(), std::size_t(2));
    const auto mappings =
        readAll(*stub, &R::GrpcService::Stub::GetAllChannelMappings, R::GetAllChannelMappingsRequest());
    // One mapping for each of the three tracking channels that the simulator was started with.
    QCOMPARE(mappings.size(), std::size_t(3));

    // clang-format off
    struct Row { const char* what; const char* name; const char* ip; StatusCode code; };
    // Name and address each have to be unique. "Spare" appears in two refused rows before it is
    // accepted, which shows that a refused request does not take up the name.
    const Row rows[] = {
        {"a name already used", "Telemetry Rx A", "192.168.10.99", ErrorAlreadyExists},
        {"an address already used", "Spare", "192.168.10.32", ErrorAlreadyExists},
        {"no address", "Spare", "", ErrorInvalidArg},
        {"a new receiver", "Spare", "192.168.10.40", Success},
    };
    // clang-format on
    std::string id;
    for (const Row& row : rows) {
        R::AddReceiverRequest request;
        request.set_name(row.name);
        request.set_ip(row.ip);
        R::AddReceiverReply reply;
        QVERIFY(stub->AddReceiver(context().get(), request, &reply).ok());
        QVERIFY2(reply.status().code() == row.code, row.what);
        if (row.code == Success)
            id = reply.id();
    }
    QVERIFY(events.waitFor(
        [&](const R::Event& e) { return e.type() == R::Event::ReceiverAdded && e.receiver().id() == id; }));
    QCOMPARE(receivers().size(), std::size_t(3));

    // Channel 2 fed by the new receiver; a mapping to an unknown receiver is refused.
    R::SetChannelMappingRequest map;
    map.set_channel(2);
    map.set_receiverid("no-such-receiver");
    map.set_receiverchannel(R::Combiner);
    StatusReply status;
    QVERIFY(stub->SetChannelMapping(context().get(), map, &status).ok());
    QCOMPARE(status.code(), ErrorNotFound);
    // The request is used again with the receiver's identifier as the one change, so the refusal
    // before it must have been for the unknown receiver.
    map.set_receiverid(id);
    QVERIFY(stub->SetChannelMapping(context().get(), map, &status).ok());
    QCOMPARE(status.code(), Success);
    R::GetChannelMappingRequest read;
    read.set_channel(2);
    R::GetChannelMappingReply mapping;
    QVERIFY(stub->GetChannelMapping(context().get(), read, &mapping).ok());
    QCOMPARE(mapping.receiverid(), id);
    QCOMPARE(mapping.receiverchannel(), R::Combiner);

    R::UpdateReceiverRequest update;
    update.set_id("no-such-receiver");
    update.set_name("x");
    update.set_ip("1.2.3.4");
    QVERIFY(stub->UpdateReceiver(context().get(), update, &status).ok());
    QCOMPARE(status.code(), ErrorNotFound);

    // Removing it unmaps the channel it fed.
    R::RemoveReceiverRequest remove;
    remove.set_id(id);
    QVERIFY(stub->RemoveReceiver(context().get(), remove, &status).ok());
    QCOMPARE(status.code(), Success);
    QVERIFY(stub->RemoveReceiver(context().get(), remove, &status).ok());
    QCOMPARE(status.code(), ErrorNotFound);
    QCOMPARE(receivers().size(), std::size_t(2));
    // The channel still exists after its receiver is gone: the call succeeds and the mapping comes
    // back with an empty receiver.
    QVERIFY(stub->GetChannelMapping(context().get(), read, &mapping).ok());
    QVERIFY(mapping.receiverid().empty());
    // Channel 2 was also mapped earlier in this test, so the channel number alone could match that
    // earlier event. The empty receiver is what marks the unmapping.
    QVERIFY(events.waitFor([&](const R::Event& e) {
        return e.type() == R::Event::ChannelMappingChanged && e.channelmapping().channel() == 2
               && e.channelmapping().receiverid().empty();
    }));
}

// Walks one source through its life: refused under a name already used, created, made active,
// started and deleted, with the unknown identifiers tried in between.
void TestSimulator::slaveSourcesKeepWhatIsAdded()
{
    namespace S = Norvex::Slave;
    auto stub = stubOf<S::GrpcService::Stub>(channelAs("operator"));
    EventReader<S::Event, S::GrpcService::Stub, S::EventRequest> events(simulator->controller(), *stub, &S::GrpcService::Stub::GetEvents);
    const auto sources = [&] { return readAll(*stub, &S::GrpcService::Stub::GetSources, S::GetSourcesRequest()); };
    QCOMPARE(sources().size(), std::size_t(1));

    S::CreateSourceRequest create;
    create.mutable_source()->set_name("Range radar");
    S::CreateSourceReply created;
    QVERIFY(stub->CreateSource(context().get(), create, &created).ok());
    QCOMPARE(created.status().code(), ErrorAlreadyExists);
    // Only the name and the port are added to the request that was refused, so the name is what
    // decided.
    create.mutable_source()->set_name("Optical tracker");
    create.mutable_source()->mutable_ethernet()->set_dstport(7100);
    QVERIFY(stub->CreateSource(context().get(), create, &created).ok());
    QCOMPARE(created.status().code(), Success);
    const std::string id = created.source().id();
    QVERIFY(events.waitFor(
        [&](const S::Event& e) { return e.type() == S::Event::SourceCreated && e.source().id() == id; }));
    QCOMPARE(sources().size(), std::size_t(2));

    // clang-format off
    struct Row { const char* what; int call; std::string id; StatusCode code; };
    // `call` is 0 for activating, 1 for starting and 2 for deleting. The deletion comes last, on a
    // source that is both active and running, and is expected to succeed in that state.
    const Row rows[] = {
        {"activate an unknown source", 0, "nope", ErrorNotFound},
        {"start an unknown source", 1, "nope", ErrorNotFound},
        {"delete an unknown source", 2, "nope", ErrorNotFound},
        {"activate", 0, id, Success},
        {"start", 1, id, Success},
        {"delete", 2, id, Success},
    };
    // clang-format on
    for (const Row& row : rows) {
        StatusReply status;
        grpc::Status sent;
        if (row.call == 0) {
            S::SetActiveSourceRequest request;
            request.set_id(row.id);
            sent = stub->SetActiveSource(context().get(), request, &status);
        } else if (row.call == 1) {
            S::StartSourceRequest request;
            request.set_id(row.id);
            sent = stub->StartSource(context().get(), request, &status);
        } else {
            S::DeleteSourceRequest request;
            request.set_id(row.id);
            sent = stub->DeleteSource(context().get(), request, &status);
        }
        QVERIFY(sent.ok());
        QVERIFY2(status.code() == row.code, row.what);
    }
    QVERIFY(
        events.waitFor([&](const S::Event& e) { return e.type() == S::Event::SourceStarted && e.source().running(); }));
    QVERIFY(events.waitFor(
        [&](const S::Event& e) { return e.type() == S::Event::SourceDeleted && e.source().id() == id; }));
    QCOMPARE(sources().size(), std::size_t(1));
}

// Every source names a provider the controller lists, by the identifier the client offers.
void TestSimulator::slaveSourcesNameTheirProvider()
{
    namespace S = Norvex::Slave;
    // Compared character by character: the table shows that the same identifier in lower case is
    // not found.
    const std::string ethernet = "{57DDF70D-291B-4112-9D52-2CEB1E3C3EF4}";
    auto stub = stubOf<S::GrpcService::Stub>(channelAs("operator"));
    const auto providers = readAll(*stub, &S::GrpcService::Stub::GetProviders, S::GetProvidersRequest());
    QCOMPARE(providers.size(), std::size_t(1));
    QCOMPARE(providers.front().provider().id(), ethernet);
    QCOMPARE(providers.front().provider().name(), std::string("Standard Ethernet"));
    QCOMPARE(providers.front().provider().type(), S::PT_Ethernet);
    const auto sources = [&] { return readAll(*stub, &S::GrpcService::Stub::GetSources, S::GetSourcesRequest()); };
    for (const auto& listed : sources())
        QCOMPARE(listed.source().providerid(), ethernet);

    // clang-format off
    struct Row { const char* what; std::string provider; StatusCode code; };
    // A source sent without a provider is accepted and must come back with the listed one filled
    // in, so it is not stored with an empty provider. The refused rows must add nothing.
    const Row rows[] = {
        {"as the client sends it", ethernet, Success},
        {"without a provider", "", Success},
        {"a provider not listed", "ethernet", ErrorNotFound},
        {"the identifier in other letter case", "{57ddf70d-291b-4112-9d52-2ceb1e3c3ef4}", ErrorNotFound},
    };
    // clang-format on
    std::vector<std::string> created;
    for (const Row& row : rows) {
        S::CreateSourceRequest create;
        create.mutable_source()->set_name(row.what);
        create.mutable_source()->set_providerid(row.provider);
        create.mutable_source()->mutable_ethernet()->set_srcip("192.168.1.1");
        create.mutable_source()->mutable_ethernet()->set_dstport(1234);
        S::CreateSourceReply reply;
        QVERIFY2(stub->CreateSource(context().get(), create, &reply).ok(), row.what);
        QVERIFY2(reply.status().code() == row.code, row.what);
        if (row.code == Success) {
            QVERIFY2(reply.source().providerid() == ethernet, row.what);
            created.push_back(reply.source().id());
        }
    }
    // Run again after the additions, so that the stored sources are checked as well as the
    // replies.
    for (const auto& listed : sources())
        QCOMPARE(listed.source().providerid(), ethernet);

    // An edit naming a provider not listed is refused and leaves the source as it was.
    S::UpdateSourceRequest update;
    *update.mutable_source() = sources().back().source();
    // Starts from a full copy of an existing source, so the provider is the one thing that can be
    // objected to; the same source is then read back to see that it kept its old provider.
    update.mutable_source()->set_providerid("ethernet");
    StatusReply status;
    QVERIFY(stub->UpdateSource(context().get(), update, &status).ok());
    QCOMPARE(status.code(), ErrorNotFound);
    QCOMPARE(sources().back().source().providerid(), ethernet);

    // Brings the list back to its starting size for the tests that follow.
    for (const std::string& id : created) {
        S::DeleteSourceRequest remove;
        remove.set_id(id);
        QVERIFY(stub->DeleteSource(context().get(), remove, &status).ok());
        QCOMPARE(status.code(), Success);
    }
}

// Works on an account made for the purpose, and checks passwords and roles by logging in, which
// shows what the simulator really goes by and not merely what it answered.
void TestSimulator::usersRolesAndPasswords()
{
    namespace A = Norvex::Auth;
    auto admin = stubOf<A::GrpcService::Stub>(channelAs("admin"));
    EventReader<A::Event, A::GrpcService::Stub, A::EventRequest> events(simulator->controller(), *admin, &A::GrpcService::Stub::GetEvents);
    const auto accounts = [&] {
        return readAll(*admin, &A::GrpcService::Stub::GetUserAccounts, A::GetUserAccountsRequest());
    };
    QCOMPARE(accounts().size(), std::size_t(4));
    // Gives the role in the token on success, or -1 when the call, the status or the token is not
    // as it should be. One comparison thus covers whether the login worked and with which role.
    // The call travels on the admin's channel, but the role is that of the user who logs in.
    const auto login = [&](const std::string& user, const std::string& password) {
        A::LoginRequest request;
        request.set_username(user);
        request.set_password(password);
        A::LoginReply reply;
        const bool sent = admin->Login(context().get(), request, &reply).ok();
        return sent && reply.status().code() == Success && !reply.token().token().empty() ? int(reply.token().role())
                                                                                          : -1;
    };

    A::CreateUserRequest create;
    create.set_username("nina");
    create.set_firstname("Nina");
    create.set_role(A::USER_ROLE_OPERATE);
    StatusReply status;
    QVERIFY(admin->CreateUser(context().get(), create, &status).ok());
    QCOMPARE(status.code(), Success);
    QVERIFY(events.waitFor([](const A::Event& e) { return e.accountcreated().username() == "nina"; }));
    QCOMPARE(accounts().size(), std::size_t(5));
    // The request to create the account set no password; a new user logs in with the user name as
    // password.
    QCOMPARE(login("nina", "nina"), int(A::USER_ROLE_OPERATE));

    // clang-format off
    struct Row { const char* what; int call; std::string user; std::string current; std::string next; std::string confirm; StatusCode code; };
    // `call` is 0 create, 1 change password, 2 reset password, 3 change role and 4 delete. The
    // refusals come first, while the password is still "nina"; the later successful change uses it
    // as the current one and so proves that none of them altered it.
    const Row rows[] = {
        {"create a name already used", 0, "operator", "", "", "", ErrorAlreadyExists},
        {"change with a wrong current password", 1, "nina", "wrong", "n3w", "n3w", ErrorPermissionDenied},
        {"change with a mismatched confirmation", 1, "nina", "nina", "n3w", "n3x", ErrorInvalidArg},
        {"reset with a mismatched confirmation", 2, "nina", "", "abc", "abd", ErrorInvalidArg},
        {"reset of an unknown user", 2, "nobody", "", "abc", "abc", ErrorNotFound},
        {"role of an unknown user", 3, "nobody", "", "", "", ErrorNotFound},
        {"delete an unknown user", 4, "nobody", "", "", "", ErrorNotFound},
        {"delete oneself", 4, "admin", "", "", "", ErrorNotAllowed},
        {"change the password", 1, "nina", "nina", "n3w", "n3w", Success},
        {"make a viewer of her", 3, "nina", "", "", "", Success},
    };
    // clang-format on
    for (const Row& row : rows) {
        grpc::Status sent;
        if (row.call == 0) {
            A::CreateUserRequest request;
            request.set_username(row.user);
            request.set_role(A::USER_ROLE_VIEW);
            sent = admin->CreateUser(context().get(), request, &status);
        } else if (row.call == 1) {
            A::ChangePasswordRequest request;
            request.set_username(row.user);
            request.set_currentpassword(row.current);
            request.set_newpassword(row.next);
            request.set_confirmpassword(row.confirm);
            sent = admin->ChangePassword(context().get(), request, &status);
        } else if (row.call == 2) {
            A::ResetPasswordRequest request;
            request.set_username(row.user);
            request.set_newpassword(row.next);
            request.set_confirmpassword(row.confirm);
            sent = admin->ResetPassword(context().get(), request, &status);
        } else if (row.call == 3) {
            A::UpdateUserRoleRequest request;
            request.set_username(row.user);
            request.set_role(A::USER_ROLE_VIEW);
            sent = admin->UpdateUserRole(context().get(), request, &status);
        } else {
            A::DeleteUserRequest request;
            request.set_username(row.user);
            sent = admin->DeleteUser(context().get(), request, &status);
        }
        QVERIFY(sent.ok());
        QVERIFY2(status.code() == row.code, row.what);
    }
    // Checked both ways: the old password must stop working, and the new one must bring the
    // viewer's role, so the two successful rows are verified with one login.
    QCOMPARE(login("nina", "nina"), -1);
    QCOMPARE(login("nina", "n3w"), int(A::USER_ROLE_VIEW));
    QVERIFY(events.waitFor([](const A::Event& e) { return e.accountupdated().role() == A::USER_ROLE_VIEW; }));

    A::DeleteUserRequest remove;
    remove.set_username("nina");
    QVERIFY(admin->DeleteUser(context().get(), remove, &status).ok());
    QCOMPARE(status.code(), Success);
    QVERIFY(events.waitFor([](const A::Event& e) { return e.accountdeleted().username() == "nina"; }));
    QCOMPARE(accounts().size(), std::size_t(4));
    // A deleted user cannot log in any more, even with the last valid password.
    QCOMPARE(login("nina", "n3w"), -1);
}

// The list is checked through its size alone, after each row, so a refusal that changed it anyway
// is caught at the row responsible.
void TestSimulator::ntpServers()
{
    namespace T = Norvex::Time;
    auto stub = stubOf<T::GrpcService::Stub>(channelAs("admin"));
    const auto servers = [&] {
        T::GetNtpServersReply reply;
        stub->GetNtpServers(context().get(), T::GetNtpServersRequest(), &reply);
        return reply.server_size();
    };
    QCOMPARE(servers(), 3);
    // clang-format off
    struct Row { const char* what; bool add; const char* server; StatusCode code; };
    const Row rows[] = {
        {"add one listed", true, "0.pool.ntp.org", ErrorAlreadyExists},
        {"add an empty name", true, "", ErrorInvalidArg},
        {"delete one not listed", false, "ntp.example.org", ErrorNotFound},
        {"add", true, "ntp.example.org", Success},
        {"delete", false, "ntp.example.org", Success},
    };
    // clang-format on
    int expected = 3;
    for (const Row& row : rows) {
        StatusReply status;
        if (row.add) {
            T::AddNtpServerRequest request;
            request.set_server(row.server);
            QVERIFY(stub->AddNtpServer(context().get(), request, &status).ok());
        } else {
            T::DeleteNtpServerRequest request;
            request.set_server(row.server);
            QVERIFY(stub->DeleteNtpServer(context().get(), request, &status).ok());
        }
        QVERIFY2(status.code() == row.code, row.what);
        if (row.code == Success)
            expected += row.add ? 1 : -1;
        QCOMPARE(servers(), expected);
    }
}

// The setters address a search by its uid and a value by its axis, so radius and steps are set on
// different axes and read back from the active search.
void TestSimulator::searchesChangeAndRefuse()
{
    namespace S = Norvex::Search;
    auto stub = stubOf<S::GrpcService::Stub>(channelAs("operator"));
    EventReader<S::Event, S::GrpcService::Stub, S::EventRequest> events(simulator->controller(), *stub, &S::GrpcService::Stub::GetEvents);
    QCOMPARE(readAll(*stub, &S::GrpcService::Stub::GetAllSearches, S::GetAllSearchesRequest()).size(), std::size_t(3));
    // clang-format off
    struct Row { const char* what; int call; const char* uid; double value; StatusCode code; };
    // `value` is a radius for call 1 and a number of steps for call 2, and is ignored for call 0.
    // The refused values come first, so the readings at the end must show 7.5 and 7 from the
    // accepted rows.
    const Row rows[] = {
        {"activate an unknown search", 0, "nope", 0, ErrorNotFound},
        {"radius of an unknown search", 1, "nope", 4, ErrorNotFound},
        {"radius beyond 90 degrees", 1, "raster", 95, ErrorNotInLimits},
        {"steps it does not allow", 2, "raster", 4, ErrorNotInLimits},
        {"activate", 0, "raster", 0, Success},
        {"radius", 1, "raster", 7.5, Success},
        {"steps", 2, "raster", 7, Success},
    };
    // clang-format on
    for (const Row& row : rows) {
        StatusReply status;
        if (row.call == 0) {
            S::SetActiveSearchRequest request;
            request.set_uid(row.uid);
            QVERIFY(stub->SetActiveSearch(context().get(), request, &status).ok());
        } else if (row.call == 1) {
            S::SetSearchRadiusRequest request;
            request.set_uid(row.uid);
            request.set_axis(Az);
            request.set_radius(row.value);
            QVERIFY(stub->SetSearchRadius(context().get(), request, &status).ok());
        } else {
            S::SetSearchStepsRequest request;
            request.set_uid(row.uid);
            request.set_axis(El);
            // The table has one column of doubles for both settings; a number of steps is whole,
            // so the cast loses nothing.
            request.set_steps(int(row.value));
            QVERIFY(stub->SetSearchSteps(context().get(), request, &status).ok());
        }
        QVERIFY2(status.code() == row.code, row.what);
    }
    // Seeing 7.5 and 7 here ties the pieces together: the search activated is the one whose radius
    // and steps were changed.
    S::SearchReply active;
    QVERIFY(stub->GetActiveSearch(context().get(), S::GetActiveSearchRequest(), &active).ok());
    QCOMPARE(active.search().uid(), std::string("raster"));
    QCOMPARE(active.search().radius().az(), 7.5);
    QCOMPARE(active.search().steps().el(), 7.0);
    QVERIFY(events.waitFor([](const S::Event& e) { return e.type() == S::Event::SearchStepsChanged; }));
}

void TestSimulator::logFilesDownloadAndDelete()
{
    namespace L = Norvex::Log;
    auto stub = stubOf<L::GrpcService::Stub>(channelAs("operator"));
    EventReader<L::Event, L::GrpcService::Stub, L::EventRequest> events(simulator->controller(), *stub, &L::GrpcService::Stub::GetEvents);
    auto files = readAll(*stub, &L::GrpcService::Stub::GetFiles, L::GetFilesRequest());
    QCOMPARE(files.size(), std::size_t(3));
    QCOMPARE(files.front().size(), 40 * 1024);
    // Stamped in milliseconds, within the last days.
    const qint64 age = QDateTime::currentMSecsSinceEpoch() - files.front().datetime();
    // Time stamps in seconds would make the age enormous and a stamp in the future would make it
    // negative; both fall outside the window of four days.
    QVERIFY2(age > 0 && age < 4 * 86400 * 1000LL, qPrintable(QString::number(age)));

    // The whole file, in numbered chunks, with the columns a log holds.
    L::DownloadFileRequest download;
    download.set_id(files.front().id());
    const auto chunks = readAll(*stub, &L::GrpcService::Stub::DownloadFile, download);
    QCOMPARE(chunks.size(), std::size_t(3));
    std::string contents;
    // Chunks are numbered from 1 and each repeats the total, so the three read 1, 2 and 3 of 3.
    // Joined in the order they came they must give exactly the listed size.
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        QCOMPARE(chunks[i].number(), std::int64_t(i + 1));
        QCOMPARE(chunks[i].total(), std::int64_t(chunks.size()));
        contents += chunks[i].data();
    }
    QCOMPARE(std::int64_t(contents.size()), files.front().size());
    QVERIFY(contents.find("pos_act_az") != std::string::npos);
    download.set_id("no-such-file");
    // An unknown file still opens the stream: it delivers one item that holds the refusal in its
    // status, so a client finds the reason in the data and not in the end of the call.
    const auto missing = readAll(*stub, &L::GrpcService::Stub::DownloadFile, download);
    QCOMPARE(missing.size(), std::size_t(1));
    QCOMPARE(missing.front().status().code(), ErrorNotFound);

    // A log started and stopped becomes a file; a second stop is refused.
    L::StartRequest start;
    start.set_name("walk");
    StatusReply status;
    QVERIFY(stub->Start(context().get(), start, &status).ok());
    QCOMPARE(status.code(), Success);
    // Sends the same request while the first log is still running, which must be refused and leave
    // that log as it is.
    QVERIFY(stub->Start(context().get(), start, &status).ok());
    QCOMPARE(status.code(), ErrorAlreadyOpen);
    QVERIFY(stub->Stop(context().get(), L::StopRequest(), &status).ok());
    QCOMPARE(status.code(), Success);
    QVERIFY(stub->Stop(context().get(), L::StopRequest(), &status).ok());
    QCOMPARE(status.code(), ErrorNotAllowed);
    QVERIFY(events.waitFor(
        [](const L::Event& e) { return e.type() == L::Event::LogStopped && e.file().name() == "walk"; }));
    files = readAll(*stub, &L::GrpcService::Stub::GetFiles, L::GetFilesRequest());
    QCOMPARE(files.size(), std::size_t(4));

    L::DeleteLogFileRequest remove;
    // The log just stopped is expected at the end of the list, after the three files the simulator
    // began with.
    remove.set_id(files.back().id());
    QVERIFY(stub->DeleteLogFile(context().get(), remove, &status).ok());
    QCOMPARE(status.code(), Success);
    QVERIFY(stub->DeleteLogFile(context().get(), remove, &status).ok());
    QCOMPARE(status.code(), ErrorNotFound);
    QVERIFY(events.waitFor([](const L::Event& e) { return e.type() == L::Event::FileDeleted; }));
    QCOMPARE(readAll(*stub, &L::GrpcService::Stub::GetFiles, L::GetFilesRequest()).size(), std::size_t(3));

    // The data items a log records are kept as set.
    L::SetDataItemsRequest items;
    // One item is sent, yet the reply lists all of them, so the request changes the items it
    // names. The reply is indexed by the item's own id below, which holds because the items come
    // in the order of the enum.
    auto* item = items.add_items();
    item->set_id(L::DI_STABILIZATION);
    item->set_enable(true);
    QVERIFY(stub->SetDataItems(context().get(), items, &status).ok());
    L::GetDataItemsReply read;
    QVERIFY(stub->GetDataItems(context().get(), L::GetDataItemsRequest(), &read).ok());
    QCOMPARE(read.items_size(), int(L::NumOfDataItems));
    QVERIFY(read.items(L::DI_STABILIZATION).enable());
}

// Logging is off until a log starts and off again once it stops; each change is announced, and a
// stopped log is a file.
void TestSimulator::loggingFollowsStartAndStop()
{
    namespace L = Norvex::Log;
    auto stub = stubOf<L::GrpcService::Stub>(channelAs("operator"));
    EventReader<L::Event, L::GrpcService::Stub, L::EventRequest> events(simulator->controller(), *stub,
                                                                        &L::GrpcService::Stub::GetEvents);
    // Counted at the start and not assumed, so the end can tell exactly how many files the
    // sequence produced.
    const std::size_t before = readAll(*stub, &L::GrpcService::Stub::GetFiles, L::GetFilesRequest()).size();
    // A failed call reads as false too, so the rows that expect logging to be on also prove that
    // the call works.
    const auto enabled = [&] {
        L::GetEnableReply reply;
        return stub->GetEnable(context().get(), L::GetEnableRequest(), &reply).ok() && reply.enable();
    };
    QVERIFY(!enabled());

    enum Call { Start, Stop, SwitchOn, SwitchOff };
    // clang-format off
    struct Row { const char* what; Call call; const char* name; StatusCode code; const char* text; bool on; };
    // The rows are one sequence and depend on each other. Start and Stop refuse when there is
    // nothing to change, while switching on twice or off twice succeeds. "pass-2" is refused and
    // must leave no file.
    const Row rows[] = {
        {"stop with none running", Stop, "", ErrorNotAllowed, "No log is running.", false},
        {"start", Start, "pass-1", Success, "", true},
        {"start while one runs", Start, "pass-2", ErrorAlreadyOpen, "A log is already running.", true},
        {"stop", Stop, "", Success, "", false},
        {"stop again", Stop, "", ErrorNotAllowed, "No log is running.", false},
        {"switch on", SwitchOn, "", Success, "", true},
        {"switch on while on", SwitchOn, "", Success, "", true},
        {"switch off", SwitchOff, "", Success, "", false},
        {"switch off while off", SwitchOff, "", Success, "", false},
    };
    // clang-format on
    for (const Row& row : rows) {
        StatusReply status;
        grpc::Status sent;
        if (row.call == Start) {
            L::StartRequest request;
            request.set_name(row.name);
            request.set_description("A walk across the sky");
            sent = stub->Start(context().get(), request, &status);
        } else if (row.call == Stop) {
            sent = stub->Stop(context().get(), L::StopRequest(), &status);
        } else {
            L::SetEnableRequest request;
            request.set_enable(row.call == SwitchOn);
            sent = stub->SetEnable(context().get(), request, &status);
        }
        QVERIFY2(sent.ok(), row.what);
        QVERIFY2(status.code() == row.code, row.what);
        QVERIFY2(status.description() == row.text, row.what);
        // Asked after refusals as well, so a refused start or stop that disturbed the running
        // state would show at its own row.
        QVERIFY2(enabled() == row.on, row.what);
    }

    // The log being recorded is announced with its file; the same file, complete, when it stops.
    L::GetFilesReply started;
    // The check stores the event it accepts. The search ends at the first match, so `started`
    // holds that event once the wait succeeds.
    QVERIFY(events.waitFor([&](const L::Event& e) {
        if (e.type() != L::Event::LogStarted || e.file().name() != "pass-1")
            return false;
        started = e.file();
        return true;
    }));
    QVERIFY(!started.id().empty());
    QCOMPARE(started.description(), std::string("A walk across the sky"));
    // Matching on the identifier shows that the file announced at the start is the one that was
    // completed, and a size above zero that something was recorded in it.
    QVERIFY(events.waitFor([&](const L::Event& e) {
        return e.type() == L::Event::LogStopped && e.file().id() == started.id() && e.file().size() > 0;
    }));
    QVERIFY(
        events.waitFor([](const L::Event& e) { return e.type() == L::Event::EnableChanged && e.enable().enable(); }));
    QVERIFY(events.waitFor([](const L::Event& e) {
        // has_enable() is needed because an event without that part would also read as false and
        // pass for a switch to off.
        return e.type() == L::Event::EnableChanged && e.has_enable() && !e.enable().enable();
    }));

    // Both logs, the one started and the one switched on, are files now.
    const auto files = readAll(*stub, &L::GrpcService::Stub::GetFiles, L::GetFilesRequest());
    // Nine steps leave two files: "pass-1" and the log opened by the first switch on. Switching on
    // while on must not have begun another.
    QCOMPARE(files.size(), before + 2);
    QVERIFY(std::any_of(files.begin(), files.end(), [&](const L::GetFilesReply& file) {
        return file.id() == started.id() && file.name() == "pass-1" && file.size() > 0;
    }));
    // New files stand behind the old ones, so deleting from the old count onwards restores the
    // list that was there before.
    for (std::size_t index = before; index < files.size(); ++index) {
        L::DeleteLogFileRequest remove;
        remove.set_id(files[index].id());
        StatusReply status;
        QVERIFY(stub->DeleteLogFile(context().get(), remove, &status).ok());
    }
}

// With a pause between chunks the download still arrives whole and in order.
void TestSimulator::slowDownloadArrivesWhole()
{
    // The delay is an option given at start, so this needs a separate simulator; the shared one
    // stays quick for the other tests.
    QTemporaryDir other;
    Simulator::Options options;
    options.port = 0;
    options.directory = other.path().toStdString();
    options.beacons = false;
    options.logSizeKiB = 40;
    // A pause that is long enough to spread out the three chunks and far too short to reach the
    // ten seconds that readAll() allows for the stream.
    options.chunkDelay = 30ms;
    Simulator slow(options);
    QVERIFY(slow.start());
    // Downloading is done as a viewer here, so it must not need the operator's role.
    const std::string token = slow.controller().issueToken("view");
    namespace L = Norvex::Log;
    auto stub = stubOf<L::GrpcService::Stub>(slow.controller().createChannel([token] { return token; }));
    const auto files = readAll(*stub, &L::GrpcService::Stub::GetFiles, L::GetFilesRequest());
    QVERIFY(!files.empty());
    L::DownloadFileRequest download;
    download.set_id(files.front().id());
    grpc::Status end;
    // Asks for the final status, since a stream cut off in the middle would otherwise look like a
    // short but regular one.
    const auto chunks = readAll(*stub, &L::GrpcService::Stub::DownloadFile, download, &end);
    QVERIFY(end.ok());
    QCOMPARE(chunks.size(), std::size_t(3));
    std::int64_t size = 0;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        QCOMPARE(chunks[i].number(), std::int64_t(i + 1));
        size += std::int64_t(chunks[i].data().size());
    }
    QCOMPARE(size, files.front().size());
}

// Follows a snapshot from trigger to deletion. The recorder must be running to be triggered, so
// the first trigger is refused and the same call succeeds after Start.
void TestSimulator::scopeRecorderSnapshots()
{
    namespace R = Norvex::ScopeRecorder;
    auto stub = stubOf<R::GrpcService::Stub>(channelAs("operator"));
    EventReader<R::Event, R::GrpcService::Stub, R::EventRequest> events(simulator->controller(), *stub, &R::GrpcService::Stub::GetEvents);
    StatusReply status;
    QVERIFY(stub->Trigger(context().get(), R::TriggerRequest(), &status).ok());
    QCOMPARE(status.code(), ErrorNotAllowed);
    QVERIFY(stub->Start(context().get(), R::StartRequest(), &status).ok());
    R::IsRunningReply running;
    QVERIFY(stub->IsRunning(context().get(), R::IsRunningRequest(), &running).ok());
    QVERIFY(running.running());
    QVERIFY(stub->Trigger(context().get(), R::TriggerRequest(), &status).ok());
    QCOMPARE(status.code(), Success);
    // The snapshot is completed some time after the trigger's reply, so the list is read when the
    // event has come and the status can be expected to be finished.
    QVERIFY(events.waitFor([](const R::Event& e) { return e.type() == R::Event::SnapshotFinished; }));
    const auto snapshots = readAll(*stub, &R::GrpcService::Stub::GetSnapshots, R::GetSnapshotsRequest());
    QCOMPARE(snapshots.size(), std::size_t(1));
    QCOMPARE(snapshots.front().status(), R::GetSnapshotsReply::SS_Finished);
    R::DownloadSnapshotRequest download;
    download.set_id(snapshots.front().id());
    std::string contents;
    for (const auto& chunk : readAll(*stub, &R::GrpcService::Stub::DownloadSnapshot, download))
        contents += chunk.data();
    QCOMPARE(std::int64_t(contents.size()), snapshots.front().size());
    // rfind with position 0 can match at the very beginning alone, which makes this a test for the
    // first column's heading.
    QVERIFY(contents.rfind("time_s,", 0) == 0);
    R::DeleteSnapshotRequest remove;
    remove.set_id(snapshots.front().id());
    QVERIFY(stub->DeleteSnapshot(context().get(), remove, &status).ok());
    QCOMPARE(status.code(), Success);
    QVERIFY(stub->DeleteSnapshot(context().get(), remove, &status).ok());
    QCOMPARE(status.code(), ErrorNotFound);
    QVERIFY(readAll(*stub, &R::GrpcService::Stub::GetSnapshots, R::GetSnapshotsRequest()).empty());
    // Leaves the recorder stopped: the scope recorder's row in
    // everyListRefusesAndAnnouncesAsBefore() begins with a trigger that has to be refused.
    QVERIFY(stub->Stop(context().get(), R::StopRequest(), &status).ok());
}

// Every list answers its calls through one helper, and each list's own words must survive it: one
// row per list, its calls in order with the code and text each answers and the events its changes
// send, in order and none for a refusal ("%k" stands for the key of the item the row added).
void TestSimulator::everyListRefusesAndAnnouncesAsBefore()
{
    namespace D = Norvex::Designate;
    namespace F = Norvex::Feed;
    namespace R = Norvex::Receiver;
    namespace S = Norvex::Slave;
    namespace Se = Norvex::Search;
    namespace A = Norvex::Auth;
    namespace L = Norvex::Log;
    namespace Sr = Norvex::ScopeRecorder;
    namespace Sy = Norvex::System;
    // One call and the answer it must give. The request is in protobuf's text format and may
    // contain "%k", which is filled in when the step runs.
    struct Step
    {
        const char* call;
        const char* request;
        StatusCode code;
        const char* text;
        // A path for textAt(), such as "source.id". Null for steps whose reply names no new item,
        // which then leave the row's key as it is.
        const char* key = nullptr; // where the reply names the item it added
    };
    // The wording shared by the lists that use the common answer; lists with words of their own
    // spell them out in their rows.
    constexpr const char* Missing = "No item with this identifier.";
    // clang-format off
    struct Row { const char* list; const char* user; std::vector<Step> steps; std::vector<const char*> events; };
    // Steps of a row run in order on the shared simulator, so an item is added first, refused
    // edits follow, and the accepted edits and the removal close the row. An expected event is a
    // kind, optionally followed by a text it must contain. Removing a mapped receiver gives two
    // events, the second being the channel that lost it. The NTP row expects no events, so no
    // stream is opened for it.
    const Row rows[] = {
        {"designates", "operator", {
            {"Designate/Create", "name: 'Row'", Success, "", "designate.guid"},
            {"Designate/Create", "name: ''", ErrorInvalidArg, "A designate needs a name."},
            {"Designate/Create", "name: 'Maintenance'", ErrorAlreadyExists, "A designate with this name already exists."},
            {"Designate/Create", "name: 'Row 2' gps { lat: inf }", ErrorInvalidArg, "The target's position is not a finite number."},
            {"Designate/Update", "guid: '%k' name: 'Maintenance'", ErrorAlreadyExists, "A designate with this name already exists."},
            {"Designate/Update", "guid: '%k' name: 'Row' gps { lat: nan }", ErrorInvalidArg, "The target's position is not a finite number."},
            {"Designate/Update", "guid: 'no-such' name: 'Row 3'", ErrorNotFound, Missing},
            {"Designate/Remove", "guid: 'no-such'", ErrorNotFound, Missing},
            {"Designate/Update", "guid: '%k' name: 'Row renamed'", Success, ""},
            {"Designate/Remove", "guid: '%k'", Success, ""},
        }, {"created %k", "updated %k", "removed %k"}},
        {"frequency bands", "operator", {
            {"Feed/AddFrequencyBand", "feed: F_Feed1 name: 'Row' min: 3000 max: 3100", Success, "", "id"},
            {"Feed/AddFrequencyBand", "feed: F_Feed1 name: 'Row 2' min: 3200 max: 3100", ErrorInvalidArg, "The band's minimum is not below its maximum."},
            {"Feed/AddFrequencyBand", "feed: F_Feed1 name: 'Row 2' min: 2250 max: 2300", ErrorAlreadyExists, "The frequency range overlaps another band."},
            {"Feed/UpdateFrequencyBand", "id: '%k' feed: F_Feed1 min: 2250 max: 2300", ErrorAlreadyExists, "The frequency range overlaps another band."},
            {"Feed/UpdateFrequencyBand", "id: 'no-such' feed: F_Feed1 min: 5000 max: 5100", ErrorNotFound, Missing},
            {"Feed/DeleteFrequencyBand", "id: 'no-such'", ErrorNotFound, Missing},
            {"Feed/UpdateFrequencyBand", "id: '%k' feed: F_Feed1 name: 'Row' min: 3000 max: 3200", Success, ""},
            {"Feed/DeleteFrequencyBand", "id: '%k'", Success, ""},
        }, {"FrequencyBandAdded %k", "FrequencyBandUpdated %k", "FrequencyBandDeleted %k"}},
        {"receivers and the channel map", "operator", {
            {"Receiver/AddReceiver", "name: 'Row' ip: '10.0.0.9'", Success, "", "id"},
            {"Receiver/AddReceiver", "name: 'Row 2'", ErrorInvalidArg, "A receiver needs a name and an address."},
            {"Receiver/AddReceiver", "name: 'Telemetry Rx A' ip: '10.0.0.10'", ErrorAlreadyExists, "A receiver with this name or address already exists."},
            {"Receiver/UpdateReceiver", "id: '%k' name: 'Row' ip: '192.168.10.32'", ErrorAlreadyExists, "A receiver with this name or address already exists."},
            {"Receiver/UpdateReceiver", "id: 'no-such' name: 'Row 3' ip: '10.0.0.11'", ErrorNotFound, Missing},
            {"Receiver/RemoveReceiver", "id: 'no-such'", ErrorNotFound, Missing},
            {"Receiver/GetChannelMapping", "channel: 99", ErrorNotFound, "No such tracking channel."},
            {"Receiver/SetChannelMapping", "channel: 99", ErrorNotFound, "No such tracking channel."},
            {"Receiver/SetChannelMapping", "channel: 2 receiverId: 'no-such' receiverChannel: Channel1", ErrorNotFound, "No receiver with this identifier."},
            {"Receiver/UpdateReceiver", "id: '%k' name: 'Row renamed' ip: '10.0.0.9'", Success, ""},
            {"Receiver/SetChannelMapping", "channel: 2 receiverId: '%k' receiverChannel: Channel1", Success, ""},
            {"Receiver/RemoveReceiver", "id: '%k'", Success, ""},
        }, {"ReceiverAdded %k", "ReceiverUpdated %k", "ChannelMappingChanged %k", "ReceiverRemoved %k", "ChannelMappingChanged"}},
        {"slave sources", "operator", {
            {"Slave/CreateSource", "source { name: 'Row' }", Success, "", "source.id"},
            {"Slave/CreateSource", "source { }", ErrorInvalidArg, "A source needs a name."},
            {"Slave/CreateSource", "source { name: 'Row 2' providerId: 'other' }", ErrorNotFound, "No provider with this identifier."},
            {"Slave/CreateSource", "source { name: 'Range radar' }", ErrorAlreadyExists, "A source with this name already exists."},
            {"Slave/UpdateSource", "source { id: '%k' name: 'Range radar' }", ErrorAlreadyExists, "A source with this name already exists."},
            {"Slave/UpdateSource", "source { id: 'no-such' name: 'Row 3' }", ErrorNotFound, Missing},
            {"Slave/SetActiveSource", "id: 'no-such'", ErrorNotFound, Missing},
            {"Slave/StartSource", "id: 'no-such'", ErrorNotFound, Missing},
            {"Slave/StopSource", "id: 'no-such'", ErrorNotFound, Missing},
            {"Slave/DeleteSource", "id: 'no-such'", ErrorNotFound, Missing},
            {"Slave/UpdateSource", "source { id: '%k' name: 'Row renamed' }", Success, ""},
            {"Slave/SetActiveSource", "id: '%k'", Success, ""},
            {"Slave/StartSource", "id: '%k'", Success, ""},
            {"Slave/StopSource", "id: '%k'", Success, ""},
            {"Slave/DeleteSource", "id: '%k'", Success, ""},
        }, {"SourceCreated %k", "SourceUpdated %k", "ActiveSourceChanged %k", "SourceStarted %k", "SourceStopped %k", "SourceDeleted %k"}},
        {"searches", "operator", {
            {"Search/GetSearch", "uid: 'no-such'", ErrorNotFound, "No search with this identifier."},
            {"Search/SetActiveSearch", "uid: 'no-such'", ErrorNotFound, "No search with this identifier."},
            {"Search/SetSearchRadius", "uid: 'no-such' radius: 4", ErrorNotFound, "No search with this identifier."},
            {"Search/SetSearchVelocity", "uid: 'box' velocity: 0", ErrorNotInLimits, "The velocity is outside 0 to 100 degrees per second."},
            {"Search/SetSearchSteps", "uid: 'box' steps: 4", ErrorNotInLimits, "The search does not allow this number of steps."},
            {"Search/SetActiveSearch", "uid: 'raster'", Success, ""},
            {"Search/SetSearchVelocity", "uid: 'box' axis: AllAxes velocity: 2", Success, ""},
        }, {"ActiveSearchChanged", "SearchVelocityChanged"}},
        {"accounts", "admin", {
            {"Auth/CreateUser", "username: 'rowan' role: USER_ROLE_VIEW", Success, ""},
            {"Auth/CreateUser", "username: ''", ErrorInvalidArg, "A user name is needed."},
            {"Auth/CreateUser", "username: 'operator' role: USER_ROLE_VIEW", ErrorAlreadyExists, "A user with this name already exists."},
            {"Auth/CreateUser", "username: 'rowan 2' role: USER_ROLE_FACTORY", ErrorInvalidArg, "Not a role a user can have."},
            {"Auth/UpdateUserName", "username: 'nobody'", ErrorNotFound, "No such user."},
            {"Auth/UpdateUserRole", "username: 'nobody' role: USER_ROLE_VIEW", ErrorNotFound, "No such user."},
            {"Auth/UpdateUserRole", "username: 'admin' role: USER_ROLE_VIEW", ErrorNotAllowed, "You cannot lower your own role."},
            {"Auth/ChangePassword", "username: 'nobody'", ErrorNotFound, "No such user."},
            {"Auth/ChangePassword", "username: 'rowan' currentPassword: 'wrong'", ErrorPermissionDenied, "The current password is wrong."},
            {"Auth/ResetPassword", "username: 'nobody'", ErrorNotFound, "No such user."},
            {"Auth/ResetPassword", "username: 'rowan' newPassword: 'a' confirmPassword: 'b'", ErrorInvalidArg, "The new password and its confirmation differ."},
            {"Auth/ResetPassword", "username: 'rowan'", ErrorInvalidArg, "The new password is empty."},
            {"Auth/DeleteUser", "username: 'nobody'", ErrorNotFound, "No such user."},
            {"Auth/DeleteUser", "username: 'admin'", ErrorNotAllowed, "You cannot delete your own account."},
            {"Auth/UpdateUserName", "username: 'rowan' firstname: 'Rowan'", Success, ""},
            {"Auth/ResetPassword", "username: 'rowan' newPassword: 'r' confirmPassword: 'r'", Success, ""},
            {"Auth/DeleteUser", "username: 'rowan'", Success, ""},
        }, {"accountCreated rowan", "accountUpdated Rowan", "accountUpdated rowan", "accountDeleted rowan"}},
        {"NTP servers", "admin", {
            {"Time/AddNtpServer", "server: 'row.example.org'", Success, ""},
            {"Time/AddNtpServer", "server: 'row example'", ErrorInvalidArg, "Not a server name or address."},
            {"Time/AddNtpServer", "server: 'row.example.org'", ErrorAlreadyExists, "This NTP server is already listed."},
            {"Time/DeleteNtpServer", "server: 'no.example.org'", ErrorNotFound, "This NTP server is not listed."},
            {"Time/DeleteNtpServer", "server: 'row.example.org'", Success, ""},
        }, {}},
        {"log files", "operator", {
            {"Log/DownloadFile", "id: 'no-such'", ErrorNotFound, "No log file with this identifier."},
            {"Log/DeleteLogFile", "id: 'no-such'", ErrorNotFound, "No log file with this identifier."},
            {"Log/SetDataItems", "items { id: DI_OP_MODE_AZ enable: true }", Success, ""},
        }, {"DataItemsChanged"}},
        {"scope recorder snapshots", "operator", {
            {"ScopeRecorder/Trigger", "", ErrorNotAllowed, "The scope recorder is not running."},
            {"ScopeRecorder/DownloadSnapshot", "id: 'no-such'", ErrorNotFound, "No snapshot with this identifier."},
            {"ScopeRecorder/DeleteSnapshot", "id: 'no-such'", ErrorNotFound, "No snapshot with this identifier."},
            {"ScopeRecorder/Start", "", Success, ""},
            {"ScopeRecorder/Stop", "", Success, ""},
        }, {"Started", "TriggerReadyChanged", "Stopped", "TriggerReadyChanged"}},
        {"networks", "admin", {
            {"System/GetNetworkConfig", "network: 7", ErrorNotFound, "No such network."},
            {"System/SetNetworkConfig", "network: 7 ip: '10.1.1.1'", ErrorNotFound, "No such network."},
            {"System/SetNetworkConfig", "network: SN_Servo ip: '10.10.0.2'", Success, ""},
        }, {"networkConfig 10.10.0.2"}},
    };
    // clang-format on
    for (const Row& row : rows) {
        const auto channel = channelAs(row.user);
        // Taken from the row's first call, so "Designate/Create" gives "Designate". The events of
        // one service are watched per row, which is why a row keeps to one service.
        const std::string service =
            std::string(row.steps.front().call).substr(0, std::string(row.steps.front().call).find('/'));
        // Lives for one row: the stream is opened before the first step and closed when the row
        // ends, so events cannot spill over into the next row.
        std::unique_ptr<ServiceEvents> events;
        if (!row.events.empty()) {
            // Each service has types of its own and the choice is made at run time, so the
            // branches differ in nothing but the method pointer handed to eventsOf().
            auto& controller = simulator->controller();
            if (service == "Designate")
                events = eventsOf(controller, channel, &D::GrpcService::Stub::GetEvents);
            else if (service == "Feed")
                events = eventsOf(controller, channel, &F::GrpcService::Stub::GetEvents);
            else if (service == "Receiver")
                events = eventsOf(controller, channel, &R::GrpcService::Stub::GetEvents);
            else if (service == "Slave")
                events = eventsOf(controller, channel, &S::GrpcService::Stub::GetEvents);
            else if (service == "Search")
                events = eventsOf(controller, channel, &Se::GrpcService::Stub::GetEvents);
            else if (service == "Auth")
                events = eventsOf(controller, channel, &A::GrpcService::Stub::GetEvents);
            else if (service == "Log")
                events = eventsOf(controller, channel, &L::GrpcService::Stub::GetEvents);
            else if (service == "ScopeRecorder")
                events = eventsOf(controller, channel, &Sr::GrpcService::Stub::GetEvents);
            else if (service == "System")
                events = eventsOf(controller, channel, &Sy::GrpcService::Stub::GetEvents);
            QVERIFY2(events, row.list);
        }
        // Empty until a step with a key has run, so "%k" can be used from the step after that one.
        std::string key;
        // Works on a copy and replaces each "%k", two characters at a time, by the current key;
        // the table itself is never changed and can hold the placeholder in requests and events
        // alike.
        const auto filled = [&](std::string text) {
            for (auto at = text.find("%k"); at != std::string::npos; at = text.find("%k"))
                text.replace(at, 2, key);
            return text;
        };
        for (const Step& step : row.steps) {
            const std::string what = std::string(row.list) + ": " + step.call + " " + filled(step.request);
            std::string error;
            // A null reply means that the call itself did not work. Refusals come back as replies,
            // and their code and wording are compared below.
            const auto reply = callByName(channel, step.call, filled(step.request), error);
            QVERIFY2(reply, qPrintable(QString::fromStdString(what + ": " + error)));
            const StatusReply& status = statusOf(*reply);
            QVERIFY2(status.code() == step.code,
                     qPrintable(QString::fromStdString(what + ": code " + std::to_string(status.code()))));
            QVERIFY2(status.description() == step.text,
                     qPrintable(QString::fromStdString(what + ": " + status.description())));
            if (step.key) {
                // Read from the reply because the simulator chooses the identifier. An empty one
                // would turn the later requests into ones for an unknown item, so the row stops
                // here.
                key = textAt(*reply, step.key);
                QVERIFY2(!key.empty(), qPrintable(QString::fromStdString(what)));
            }
        }
        if (!events)
            continue;
        // Each change announced once, in the order of the calls; a refusal announces nothing.
        std::vector<std::pair<std::string, std::string>> seen;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         seen = events->received();
                         return seen.size() >= row.events.size();
                     },
                     10000),
                 row.list);
        // The wait ends as soon as enough events are there, so this comparison is what catches a
        // change announced twice or a refusal that was announced.
        QVERIFY2(seen.size() == row.events.size(), row.list);
        for (std::size_t index = 0; index < seen.size(); ++index) {
            // "created %k" is split at the first space into the kind "created" and the key as the
            // text to look for. A kind on its own, such as "Started", leaves that text empty, and
            // an empty text is found in any event.
            const std::string expected = filled(row.events[index]);
            const std::string kind = expected.substr(0, expected.find(' '));
            const std::string carries =
                expected.find(' ') == std::string::npos ? "" : expected.substr(expected.find(' ') + 1);
            const std::string what =
                std::string(row.list) + ": event " + std::to_string(index) + " " + seen[index].second;
            QVERIFY2(seen[index].first == kind, qPrintable(QString::fromStdString(what)));
            // Searches the event's whole text, so a row need not say in which field the identifier
            // or the name is carried.
            QVERIFY2(seen[index].second.find(carries) != std::string::npos, qPrintable(QString::fromStdString(what)));
        }
    }
}

// `call` picks the case in roleRefusals(). Pairs such as viewer and operator on the same call show
// that the role makes the difference and not the request.
void TestSimulator::roleRefusals_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("call");
    QTest::addColumn<bool>("refused");
    // clang-format off
    QTest::newRow("viewer commands standby") << "view" << 0 << true;
    QTest::newRow("operator commands standby") << "operator" << 0 << false;
    QTest::newRow("viewer sets a tracking setting") << "view" << 1 << true;
    QTest::newRow("operator sets a tracking setting") << "operator" << 1 << false;
    QTest::newRow("operator creates a user") << "operator" << 2 << true;
    QTest::newRow("operator renames the system") << "operator" << 3 << true;
    QTest::newRow("admin renames the system") << "admin" << 3 << false;
    QTest::newRow("viewer changes another's password") << "view" << 4 << true;
    QTest::newRow("viewer adds a designate") << "view" << 5 << true;
    QTest::newRow("viewer reads the settings") << "view" << 6 << false;
    // clang-format on
}

void TestSimulator::roleRefusals()
{
    QFETCH(QString, user);
    QFETCH(int, call);
    QFETCH(bool, refused);
    const auto channel = channelAs(user.toStdString());
    StatusCode code = Success;
    std::string text;
    grpc::Status sent;
    StatusReply status;
    // Each case sends a request that is valid in itself, so a refusal can be put down to the
    // caller's role. All cases leave their answer in `status` for the common check at the end.
    switch (call) {
    case 0: {
        Norvex::Motion::SetOpModeRequest request;
        request.set_axis(AllAxes);
        request.set_mode(AOM_Standby);
        sent = stubOf<Norvex::Motion::GrpcService::Stub>(channel)->SetOpMode(context().get(), request, &status);
        break;
    }
    case 1: {
        Norvex::Track::SetLoopUpdateRateRequest request;
        // The same rate that settingsKeepWhatIsSet() puts back, so the accepted row leaves a
        // normal value behind.
        request.set_rate(50);
        sent = stubOf<Norvex::Track::GrpcService::Stub>(channel)->SetLoopUpdateRate(context().get(), request, &status);
        break;
    }
    case 2: {
        Norvex::Auth::CreateUserRequest request;
        request.set_username("mallory");
        request.set_role(Norvex::Auth::USER_ROLE_ADMIN);
        sent = stubOf<Norvex::Auth::GrpcService::Stub>(channel)->CreateUser(context().get(), request, &status);
        break;
    }
    case 3: {
        Norvex::System::SetSystemNameRequest request;
        // The system is given the name it already has. The admin's row succeeds, and a real change
        // would alter the name that beaconsOnLoopback() expects.
        request.set_name(simulator->options().name);
        sent = stubOf<Norvex::System::GrpcService::Stub>(channel)->SetSystemName(context().get(), request, &status);
        break;
    }
    case 4: {
        Norvex::Auth::ChangePasswordRequest request;
        // The current password is right and the confirmation matches, so nothing but the caller's
        // role stands in the way.
        request.set_username("admin");
        request.set_currentpassword("admin");
        request.set_newpassword("x");
        request.set_confirmpassword("x");
        sent = stubOf<Norvex::Auth::GrpcService::Stub>(channel)->ChangePassword(context().get(), request, &status);
        break;
    }
    case 5: {
        Norvex::Designate::Designate request;
        request.set_name("Not mine");
        Norvex::Designate::CreateReply reply;
        sent = stubOf<Norvex::Designate::GrpcService::Stub>(channel)->Create(context().get(), request, &reply);
        *status.mutable_description() = reply.status().description();
        // Create has a reply type of its own, so its code and description are copied over to be
        // judged like the others.
        status.set_code(reply.status().code());
        break;
    }
    default: {
        Norvex::Track::GetLoopUpdateRateReply reply;
        // Reading a setting is the counterpart to the refusals: a viewer may do it, and the
        // reply's own status has to say so.
        sent = stubOf<Norvex::Track::GrpcService::Stub>(channel)->GetLoopUpdateRate(
            context().get(), Norvex::Track::GetLoopUpdateRateRequest(), &reply);
        status = reply.status();
        break;
    }
    }
    QVERIFY(sent.ok());
    code = status.code();
    text = status.description();
    if (refused) {
        QCOMPARE(code, ErrorPermissionDenied);
        // The text is compared with the simulator's constant, so all refusals for a role must use
        // the same words whichever service gives them.
        QCOMPARE(text, std::string(Simulator::RoleRefusal));
    } else {
        QCOMPARE(code, Success);
    }
}

// The values the settings pages and dialogs read first, each against the range its field takes.
void TestSimulator::settingsStartInsideTheirRanges_data()
{
    // A getter in the form callByName() takes, its request in text format, the field of the reply
    // to look at and the lowest and highest value allowed, both included. A getter with two values
    // of interest, such as the bandwidth range, has a row for each.
    QTest::addColumn<QString>("getter");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    // clang-format off
    const struct { const char* getter; const char* request; const char* field; double minimum, maximum; } rows[] = {
        {"Status/GetUdpPort", "", "port", 1024, 65535},
        {"Status/GetUdpRate", "", "rate", 1, 100},
        {"Track/GetLoopUpdateRate", "", "rate", 10, 100},
        {"Track/GetDynamicBwGain", "", "gain", 0, 10},
        {"Track/GetDynamicBwThreshold", "", "threshold", 0, 1},
        {"Track/GetDynamicBwSmoothing", "", "smoothingFactor", 1, 100},
        {"Track/GetErrorFilterLength", "", "length", 1, 100},
        {"Track/GetDynamicBwRange", "", "bnMin", 0, 50},
        {"Track/GetDynamicBwRange", "", "bnMax", 0, 50},
        {"Track/GetFrequency", "channel: 2", "frequency", 0, 6000},
        {"Track/GetAcquireHysteresis", "channel: 1", "hysteresis", 0.1, 50},
        {"Track/GetNoiseBandwidth", "channel: 0 axis: El", "value", 0.1, 50},
        {"Track/GetDampingFactor", "channel: 2 axis: Az", "value", 0.1, 100},
        {"Track/GetAgcZero", "channel: 0", "rssi", -200, 100},
        {"Dehydrator/GetPollRate", "", "rate", 1, 60},
        {"Feed/GetScanFrequency", "feed: F_Feed1", "frequency", 100, 2000},
        {"Location/GetDeviceConfig", "", "port", 1024, 65535},
        {"Motion/GetPositionerCommSettings", "", "port", 1, 65535},
        {"Motion/GetPositionerParams", "axis: El", "maxVelocity", 1, 100},
        {"Motion/GetLimit", "axis: Az type: AxisMaxVelocity", "value", 0, 100},
        {"Motion/GetLimit", "axis: El type: UserSoftPositionPositive", "value", -30, 210},
        {"Motion/GetStowPosition", "", "el", -30, 210},
        {"System/GetAperture", "", "aperture", 0, 100},
        {"Time/GetPtpDomain", "", "domain", 0, 255},
        {"Time/GetDateAndTime", "", "timestamp", 1.7e9, 4e9},
        {"ScopeRecorder/GetPreTriggerTime", "", "time", 0, 15},
        {"ScopeRecorder/GetPostTriggerTime", "", "time", 1, 15},
        {"ScopeRecorder/GetMaxSnapshots", "", "max", 1, 100},
        {"Log/GetRate", "", "rate", 1, 100},
        {"Receiver/GetBitRate", "channel: 1", "rate", 0, 5e8},
        {"Receiver/GetIfFilterBandwidth", "channel: 1", "bandwidth", 1e3, 1e8},
    };
    // clang-format on
    for (const auto& row : rows)
        QTest::addRow("%s %s %s", row.getter, row.request, row.field)
            << row.getter << row.request << row.field << row.minimum << row.maximum;
}

void TestSimulator::settingsStartInsideTheirRanges()
{
    QFETCH(QString, getter);
    QFETCH(QString, request);
    QFETCH(QString, field);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    // Through the generic stub, so one row names any getter.
    std::string error;
    // Read as a viewer, the role with the fewest rights in these tests, as the settings pages must
    // be readable for anyone.
    const auto out = callByName(channelAs("view"), getter.toStdString(), request.toStdString(), error);
    QVERIFY2(out, error.c_str());
    QCOMPARE(statusOf(*out).code(), Success);
    const auto* value = out->GetDescriptor()->FindFieldByName(field.toStdString());
    QVERIFY2(value, "no such field");
    // The various number types are brought to one double for the comparison. The ranges in the
    // table stay far below 2^53, up to which a double holds whole numbers exactly.
    double number = 0;
    const auto* reflection = out->GetReflection();
    switch (value->cpp_type()) {
    case google::protobuf::FieldDescriptor::CPPTYPE_INT32:
        number = reflection->GetInt32(*out, value);
        break;
    case google::protobuf::FieldDescriptor::CPPTYPE_UINT32:
        number = reflection->GetUInt32(*out, value);
        break;
    case google::protobuf::FieldDescriptor::CPPTYPE_INT64:
        number = double(reflection->GetInt64(*out, value));
        break;
    case google::protobuf::FieldDescriptor::CPPTYPE_DOUBLE:
        number = reflection->GetDouble(*out, value);
        break;
    // A field of another type must fail here; without this branch it would be compared as 0, and 0
    // lies inside several of the ranges.
    default:
        QFAIL("not a number");
    }
    // A NaN fails both comparisons, so it is reported as out of range and does not slip through.
    QVERIFY2(number >= minimum && number <= maximum, qPrintable(QString::number(number)));
}

// Every row of the defaults table names a setter and parses, so none is dropped unseen.
void TestSimulator::everyDefaultRowIsUsable()
{
    for (const auto& [setter, text] : Simulator::defaults()) {
        // A setter is written as a path, a slash, the service, a slash and the method. The last
        // slash separates the method, and leaving out the first character gives the dotted name
        // the descriptor pool wants, such as
        // "Zelvorin.Norvex.Track.GrpcService.SetLoopUpdateRate".
        const auto slash = setter.rfind('/');
        const auto* method = google::protobuf::DescriptorPool::generated_pool()->FindMethodByName(
            setter.substr(1, slash - 1) + "." + setter.substr(slash + 1));
        QVERIFY2(method, setter.c_str());
        std::unique_ptr<google::protobuf::Message> request(
            google::protobuf::MessageFactory::generated_factory()->GetPrototype(method->input_type())->New());
        // A placeholder is a percent sign and the character after it. Both are replaced by "1",
        // since the aim is to see whether the text parses and not which value is filled in.
        std::string filled = text;
        for (auto at = filled.find('%'); at != std::string::npos; at = filled.find('%'))
            filled.replace(at, 2, "1");
        QVERIFY2(google::protobuf::TextFormat::ParseFromString(filled, request.get()), (setter + " " + text).c_str());
    }
}

void TestSimulator::liveData()
{
    const auto channel = channelAs("view");
    // Status: tracking channels whose RSSI moves, at about the configured rate.
    {
        auto stub = stubOf<Norvex::Status::GrpcService::Stub>(channel);
        // Kept in a variable for the life of the stream; its ten seconds leave ample room for
        // about one second of statuses.
        auto call = context();
        auto reader = stub->GetStatus(call.get(), Norvex::Status::StatusRequest());
        std::vector<Norvex::Status::Status> received;
        Norvex::Status::Status status;
        // The size is tested first, so no further message is waited for once there are 50. If the
        // stream ends early the loop stops too, and the count below fails.
        while (received.size() < 50 && reader->Read(&status))
            received.push_back(status);
        // The stream has no end of its own within the test, so it is cancelled; the status from
        // Finish is then a cancellation and is not checked.
        call->TryCancel();
        reader->Finish();
        QCOMPARE(received.size(), std::size_t(50));
        QCOMPARE(Simulator::Options().rate, 50.0);
        // Stamped with the real time, in order.
        QVERIFY(std::abs(received.back().time() - QDateTime::currentMSecsSinceEpoch()) < 5000);
        QVERIFY(received.back().time() >= received.front().time());
        QVERIFY(received.back().timevalid());
        QCOMPARE(received.back().track().channels_size(), 3);
        // First and last are about a second apart, so a signal that is simulated and not constant
        // must have changed.
        QVERIFY(received.front().track().channels(0).rssi() != received.back().track().channels(0).rssi());
    }
    // The clock is the real time; the GPS sits where it was told, with a valid heading.
    {
        auto stub = stubOf<Norvex::Time::GrpcService::Stub>(channel);
        Norvex::Time::GetDateAndTimeReply clock;
        QVERIFY(stub->GetDateAndTime(context().get(), Norvex::Time::GetDateAndTimeRequest(), &clock).ok());
        // Both sides are in seconds; two of them allow for rounding and for the time the call
        // takes.
        QVERIFY(std::abs(clock.timestamp() - QDateTime::currentSecsSinceEpoch()) <= 2);
        Norvex::Time::GetTimeStatusReply time;
        QVERIFY(stub->GetTimeStatus(context().get(), Norvex::Time::GetTimeStatusRequest(), &time).ok());
        QVERIFY(time.sources().find("0.pool.ntp.org") != std::string::npos);
        QVERIFY(!time.tracking().empty() && !time.sourcestats().empty());
        auto location = stubOf<Norvex::Location::GrpcService::Stub>(channel);
        Norvex::Location::GetLocationReply site;
        QVERIFY(location->GetLocation(context().get(), Norvex::Location::GetLocationRequest(), &site).ok());
        QVERIFY(site.location().posvalid() && site.location().headingvalid());
        // The simulator was started at latitude -33.8688, so adding 33.8688 must give about zero;
        // the longitude is positive and is subtracted.
        QVERIFY(std::abs(site.location().pos().lat() + 33.8688) < 1e-4);
        QVERIFY(std::abs(site.location().pos().lon() - 151.2093) < 1e-4);
    }
    // The scope: samples of five traces while sampling runs, following the chosen channel.
    {
        // Two stubs because the roles differ: choosing the channel and switching sampling on and
        // off are done as operator, while the data is read as a viewer.
        auto operate = stubOf<Norvex::Scope::GrpcService::Stub>(channelAs("operator"));
        auto stub = stubOf<Norvex::Scope::GrpcService::Stub>(channel);
        QCOMPARE(
            readAll(*stub, &Norvex::Scope::GrpcService::Stub::GetChannels, Norvex::Scope::GetChannelsRequest()).size(),
            std::size_t(3));
        StatusReply status;
        Norvex::Scope::SetActiveChannelRequest choose;
        // With three channels there is no channel 7, so it is refused, and 2 is accepted.
        choose.set_id(7);
        QVERIFY(operate->SetActiveChannel(context().get(), choose, &status).ok());
        QCOMPARE(status.code(), ErrorNotFound);
        choose.set_id(2);
        QVERIFY(operate->SetActiveChannel(context().get(), choose, &status).ok());
        QCOMPARE(status.code(), Success);
        // Sampling must be on before the data stream is read, or the Read below might wait for
        // samples until the deadline.
        QVERIFY(operate->StartSampling(context().get(), Norvex::Scope::StartSamplingRequest(), &status).ok());
        auto call = context();
        auto reader = stub->GetData(call.get(), Norvex::Scope::GetDataRequest());
        Norvex::Scope::GetDataReply data;
        QVERIFY(reader->Read(&data));
        QCOMPARE(data.channel_size(), 5);
        QVERIFY(data.channel(0).rate() > 0);
        QVERIFY(data.channel(0).samples_size() > 10);
        call->TryCancel();
        reader->Finish();
        // Switched off again, as the sampling belongs to the shared simulator and not to this
        // stream.
        QVERIFY(operate->StopSampling(context().get(), Norvex::Scope::StopSamplingRequest(), &status).ok());
    }
    // The dehydrator: its status stream carries plausible pressures and humidity.
    {
        auto stub = stubOf<Norvex::Dehydrator::GrpcService::Stub>(channel);
        Norvex::Dehydrator::Status status;
        QVERIFY(stub->GetCurrentStatus(context().get(), Norvex::Dehydrator::StatusRequest(), &status).ok());
        QVERIFY(status.connected());
        QVERIFY(status.humidity() >= 2 && status.humidity() <= 8);
        // The tank feeds the outlet, so its pressure has to be the higher of the two; the exact
        // values are left open.
        QVERIFY(status.tankpressure() > status.outletpressure());
    }
}

// An axis put in Standby stops where it stands, though a move was under way, and the status
// shows it still.
void TestSimulator::standbyHoldsTheAxis()
{
    auto motion = stubOf<Norvex::Motion::GrpcService::Stub>(channelAs("operator"));
    StatusReply status;
    Norvex::Motion::MovePositionRequest move;
    move.set_type(Norvex::Motion::MovePositionRequest::Absolute);
    move.set_axis(El);
    // A target far away at a known speed: if the standby did not take hold, the axis would still
    // be moving while the statuses are collected.
    move.set_position(80.0);
    move.set_velocity(20.0);
    QVERIFY(motion->MovePosition(context().get(), move, &status).ok());
    QCOMPARE(status.code(), Success);
    Norvex::Motion::SetOpModeRequest standby;
    standby.set_axis(El);
    standby.set_mode(AOM_Standby);
    // Sent right after the move was accepted, so that the axis is caught on its way.
    QVERIFY(motion->SetOpMode(context().get(), standby, &status).ok());
    QCOMPARE(status.code(), Success);

    // Statuses over about a second, which at 20 degrees per second would move the axis by 20.
    auto stub = stubOf<Norvex::Status::GrpcService::Stub>(channelAs("view"));
    auto call = context();
    auto reader = stub->GetStatus(call.get(), Norvex::Status::StatusRequest());
    std::vector<Norvex::Status::Status> received;
    Norvex::Status::Status each;
    // At 50 statuses a second this takes about one second, long enough for a moving axis to change
    // its position visibly.
    while (received.size() < 50 && reader->Read(&each))
        received.push_back(each);
    call->TryCancel();
    reader->Finish();
    QCOMPARE(received.size(), std::size_t(50));
    const auto elevation = [](const Norvex::Status::Status& at) { return at.axis(El); };
    QCOMPARE(elevation(received.back()).modeactive(), AOM_Standby);
    QCOMPARE(elevation(received.back()).modestate().standby(), AOMS_Active);
    // Compared for exact equality: the axis must stand still from the first status to the last and
    // not merely slow down or drift.
    QCOMPARE(elevation(received.back()).positionactual(), elevation(received.front()).positionactual());
    QCOMPARE(elevation(received.back()).velocityactual(), 0.0);

    Norvex::Motion::SetOpModeRequest manual;
    // Puts the axis back into manual mode so that it is not left in standby.
    manual.set_axis(El);
    manual.set_mode(AOM_Manual);
    QVERIFY(motion->SetOpMode(context().get(), manual, &status).ok());
}

// The bandwidths a receiver channel offers are in Hz, as a receiver's IF filters are, and the
// one set at start is among them.
void TestSimulator::receiverBandwidthsInHertz()
{
    auto stub = stubOf<Norvex::Receiver::GrpcService::Stub>(channelAs("view"));
    // Covers all three channels the simulator was started with, counted from 0.
    for (int channel = 0; channel < 3; ++channel) {
        Norvex::Receiver::GetSupportedIfFilterBandwidthsRequest request;
        request.set_channel(channel);
        Norvex::Receiver::GetSupportedIfFilterBandwidthsReply supported;
        QVERIFY(stub->GetSupportedIfFilterBandwidths(context().get(), request, &supported).ok());
        // A choice of a single bandwidth would be no choice, so more than one is required.
        QVERIFY(supported.bandwidths_size() > 1);
        // The range catches a wrong unit: 10 MHz is 1e7 in Hz and passes, but given as 10 for MHz
        // or 10000 for kHz it would fail or come out as a far narrower filter.
        for (const double hertz : supported.bandwidths())
            QVERIFY2(hertz >= 1e3 && hertz <= 1e8, qPrintable(QString::number(hertz)));
        Norvex::Receiver::GetIfFilterBandwidthRequest get;
        get.set_channel(channel);
        Norvex::Receiver::GetIfFilterBandwidthReply current;
        QVERIFY(stub->GetIfFilterBandwidth(context().get(), get, &current).ok());
        // The search is for the exact value, so the current bandwidth must be one of the listed
        // ones and not merely close, as a selection list in the client needs it.
        QVERIFY2(std::find(supported.bandwidths().begin(), supported.bandwidths().end(), current.bandwidth())
                     != supported.bandwidths().end(),
                 qPrintable(QString::number(current.bandwidth())));
    }
}

void TestSimulator::settingsKeepWhatIsSet()
{
    auto stub = stubOf<Norvex::Track::GrpcService::Stub>(channelAs("operator"));
    Norvex::Track::SetLoopUpdateRateRequest set;
    // Any accepted value would do as long as it differs from the 50 that is put back at the end;
    // with the same value the test could not tell a stored setting from an ignored one.
    set.set_rate(80);
    StatusReply status;
    QVERIFY(stub->SetLoopUpdateRate(context().get(), set, &status).ok());
    Norvex::Track::GetLoopUpdateRateReply read;
    QVERIFY(stub->GetLoopUpdateRate(context().get(), Norvex::Track::GetLoopUpdateRateRequest(), &read).ok());
    QCOMPARE(read.rate(), 80);
    set.set_rate(50);
    QVERIFY(stub->SetLoopUpdateRate(context().get(), set, &status).ok());
}

// An edit that sets one field must not wipe the others. The earlier values are read first and
// compared later, so it does not matter what another test has set.
void TestSimulator::networkEditKeepsWhatItLeavesOut()
{
    namespace S = Norvex::System;
    auto stub = stubOf<S::GrpcService::Stub>(channelAs("admin"));
    S::GetNetworkConfigRequest read;
    read.set_network(S::SN_Servo);
    S::GetNetworkConfigReply before;
    QVERIFY(stub->GetNetworkConfig(context().get(), read, &before).ok());
    // Without this, an empty address before and after would count as kept.
    QVERIFY(!before.mac().empty());
    S::SetNetworkConfigRequest edit;
    edit.set_network(S::SN_Servo);
    // The address and the hardware address are left unset in the request, and the simulator has to
    // read that as unchanged and not as empty.
    edit.set_gateway("10.10.0.1");
    StatusReply status;
    QVERIFY(stub->SetNetworkConfig(context().get(), edit, &status).ok());
    QCOMPARE(status.code(), Success);
    S::GetNetworkConfigReply after;
    QVERIFY(stub->GetNetworkConfig(context().get(), read, &after).ok());
    QCOMPARE(after.gateway(), std::string("10.10.0.1"));
    QCOMPARE(after.ip(), before.ip());
    QCOMPARE(after.mac(), before.mac());
}

void TestSimulator::beaconsOnLoopback()
{
    // The socket has been open since before the simulator started, so a beacon has most likely
    // arrived already; the wait covers the case that this test runs alone.
    QVERIFY(QTest::qWaitFor([&] { return beaconSocket->hasPendingDatagrams(); }, 5000));
    // Sized to the waiting datagram, so it is read whole and the comparison below covers its
    // length too.
    QByteArray datagram(int(beaconSocket->pendingDatagramSize()), '\0');
    beaconSocket->readDatagram(datagram.data(), datagram.size());
    // The expected datagram is built by the same BeaconSender code from the values it should
    // carry, so the test is about which values the simulator announces and not about their
    // encoding.
    BeaconSender::Fields fields;
    fields.name = "Simulated controller";
    fields.hardwareId = "SIM-0001";
    // The port comes from the running controller because it was started with port 0; a beacon must
    // name the port that is really open and not the 0 that was asked for.
    fields.port = quint32(simulator->controller().port());
    QCOMPARE(datagram, BeaconSender::datagram(fields));
}

void TestSimulator::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error"); // a part of the message; empty: accepted
    // An existing directory that can be written to, so that the rows about other options are not
    // refused because of the directory.
    const QString here = directory.path();
    // clang-format off
    QTest::newRow("defaults") << QStringList{"--dir", here} << "";
    // Also shows that the values at the edge or of special meaning are accepted together: port 0,
    // antenna and beacons switched off, and a location with a negative latitude that must not be
    // taken for an option.
    QTest::newRow("every option") << QStringList{"--port", "0", "--dir", here, "--rate", "20", "--name", "Test",
                                                 "--antenna", "off", "--channels", "16", "--location", "-33.9,151.2",
                                                 "--beacons", "off", "--log-size", "8", "--chunk-delay", "250",
                                                 "--stream-every", "5000"} << "";
    QTest::newRow("missing directory") << QStringList{"--dir", here + "/nowhere"} << "No such directory";
    // On Linux /proc exists but takes no new files, not even from root, so the row tells a missing
    // directory from one that cannot be written to.
    QTest::newRow("unwritable directory") << QStringList{"--dir", "/proc"} << "Cannot write";
    QTest::newRow("port too high") << QStringList{"--port", "70000", "--dir", here} << "Not a port";
    QTest::newRow("zero rate") << QStringList{"--rate", "0", "--dir", here} << "Not a rate";
    QTest::newRow("no channels") << QStringList{"--channels", "0", "--dir", here} << "channels";
    QTest::newRow("location without a comma") << QStringList{"--location", "47.3", "--dir", here} << "location";
    // Latitude 91 is one degree past the pole while the longitude is fine, so the range and not
    // the form is what is refused here.
    QTest::newRow("latitude beyond a pole") << QStringList{"--location", "91,8", "--dir", here} << "location";
    QTest::newRow("unknown interface") << QStringList{"--beacons", "nosuchif0", "--dir", here} << "interface";
    QTest::newRow("negative delay") << QStringList{"--chunk-delay", "-1", "--dir", here} << "delay";
    QTest::newRow("log size zero") << QStringList{"--log-size", "0", "--dir", here} << "log size";
    // 50 lies below the accepted 100 to 60000 milliseconds, and the message has to name those
    // limits.
    QTest::newRow("streams every 50 ms") << QStringList{"--stream-every", "50", "--dir", here} << "100 to 60000";
    // The option comes last, so there is nothing after it that could be taken as its value.
    QTest::newRow("a value missing") << QStringList{"--dir", here, "--name"} << "needs a value";
    QTest::newRow("unknown option") << QStringList{"--colour", "red", "--dir", here} << "Unknown argument";
    // clang-format on
}

void TestSimulator::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    std::vector<std::string> list;
    for (const QString& argument : arguments)
        list.push_back(argument.toStdString());
    // Parses without starting a simulator, so these rows check the options alone.
    const auto parsed = SimulatorCommandLine::parse(list);
    if (error.isEmpty()) {
        QVERIFY2(parsed.error.empty(), parsed.error.c_str());
    } else {
        // A part of the message is enough, whatever its case, so the wording can change as long as
        // it still names the problem. A wrongly accepted command line has an empty error, which
        // contains none of the expected parts.
        QVERIFY2(QString::fromStdString(parsed.error).contains(error, Qt::CaseInsensitive), parsed.error.c_str());
    }
    // Every option the parser takes is in the help text.
    for (const char* option : {"--port", "--dir", "--rate", "--name", "--antenna", "--channels", "--location",
                               "--beacons", "--log-size", "--chunk-delay", "--stream-every", "--help"})
        QVERIFY2(std::string(SimulatorCommandLine::usage()).find(option) != std::string::npos, option);
}

// Q_OBJECT is used in a class defined in this source file, so the moc output has to be included
// after it, as the line that follows does.
NORVEX_GUILESS_TEST_MAIN(TestSimulator)
#include "tst_simulator.moc"
