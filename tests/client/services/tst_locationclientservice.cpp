/*
 * Runs a LocationClientService against a controller that the test scripts, and compares what
 * crosses the connection with tables. The unary calls and the event stream are table driven: a
 * data function adds the rows, and the matching test function takes its case from the same table.
 * Results and signals are turned into text, so that outputs of different types can share one
 * comparison. The list of supported devices and the start and stop of the event stream have tests
 * of their own. One fixture object, started once, is renewed before and finished after every row.
 */
#include "services/LocationClientService.h"

#include "CallOutcomes.h"
#include "ClientServiceFixture.h"
#include "SignalChecks.h"
#include "location.pb.h"

#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
namespace LocationRpc = Norvex::Location;

namespace {

using LocationCall = TextCall<LocationClientService>;

// Gives bools the same "1" or "0" in the call table, the event table and the signal log, so that
// the texts can be compared directly.
QString flag(bool value)
{
    return value ? "1" : "0";
}

// Serves both as the message the controller sends and as the source of the expected text. The
// numbers differ from one another and from zero, so a dropped or swapped number changes the text.
LocationRpc::Location sampleLocation()
{
    LocationRpc::Location location;
    location.set_deviceconnected(true);
    location.set_posvalid(true);
    location.set_headingaccvalid(true);
    location.mutable_pos()->set_lat(-33.9);
    location.mutable_pos()->set_lon(18.4);
    location.mutable_pos()->set_alt(42);
    location.mutable_posacc()->set_lat(0.5);
    location.set_heading(271.5);
    location.set_headingacc(0.25);
    return location;
}

// Used like sampleLocation, on both sides of the comparison: as the planted message and as the
// expected text.
LocationRpc::Attitude sampleAttitude()
{
    LocationRpc::Attitude attitude;
    attitude.set_deviceconnected(true);
    attitude.set_valid(true);
    attitude.mutable_euler()->set_yaw(12.5);
    attitude.mutable_q()->set_w(1);
    return attitude;
}

// A row holds its name, the RPC, the client call, the request the controller should see, the reply
// it gives, and the output text after a good and after a failed call. A null request or reply
// means that the row has none to state. The table is static, so it is built on first use and the
// returned reference stays valid between the data function and the test.
const std::vector<LocationCall>& locationCalls()
{
    // clang-format off
    static const std::vector<LocationCall> table = {
        {"getLocationConfig", "GetLocationConfig",
         [](LocationClientService& s, QString& out) {
             // Starts as the opposite of the planted reply. A good call has to turn it into "1",
             // and a failed one has to leave the "0".
             bool useDevice = false;
             const Core::Status result = s.getLocationConfig(useDevice);
             out = flag(useDevice);
             return result;
         },
         nullptr, shared<LocationRpc::GetLocationConfigReply>([](auto& r) { r.set_usedevice(true); }), "1", "0"},
        {"setLocationConfig", "SetLocationConfig",
         [](LocationClientService& s, QString&) { return s.setLocationConfig(true); },
         shared<LocationRpc::SetLocationConfigRequest>([](auto& r) { r.set_usedevice(true); }), nullptr, "", ""},
        {"getLocation", "GetLocation",
         [](LocationClientService& s, QString& out) {
             LocationRpc::Location location;
             // An old value of the caller's. After success the text must equal the whole sample,
             // with no trace of -1; after a failure "heading: -1" must still be there.
             location.set_heading(-1);
             const Core::Status result = s.getLocation(location);
             out = text(location);
             return result;
         },
         nullptr, shared<LocationRpc::GetLocationReply>([](auto& r) { *r.mutable_location() = sampleLocation(); }),
         text(sampleLocation()), "heading: -1"},
        {"getLocation without location", "GetLocation",
         [](LocationClientService& s, QString& out) {
             LocationRpc::Location location;
             // No reply is planted here, so the answer carries no location. A good call then
             // clears the caller's object, which gives the empty text, while a failed one leaves
             // the heading at -1.
             location.set_heading(-1);
             const Core::Status result = s.getLocation(location);
             out = text(location);
             return result;
         },
         nullptr, nullptr, "", "heading: -1"},
        {"setLocation", "SetLocation",
         [](LocationClientService& s, QString&) { return s.setLocation(-33.9, 18.4, 42.5); },
         shared<LocationRpc::SetLocationRequest>([](auto& r) {
             r.mutable_location()->set_lat(-33.9);
             r.mutable_location()->set_lon(18.4);
             r.mutable_location()->set_alt(42.5);
         }),
         nullptr, "", ""},
        {"setLocation at the origin", "SetLocation",
         [](LocationClientService& s, QString&) { return s.setLocation(0, 0, 0); },
         shared<LocationRpc::SetLocationRequest>([](auto& r) { r.mutable_location(); }), nullptr, "", ""},
        {"getAttitude", "GetAttitude",
         [](LocationClientService& s, QString& out) {
             LocationRpc::Attitude attitude;
             attitude.set_valid(false);
             // The roll is what shows whether the caller's object was touched. The sample sets a
             // yaw and no roll, so a merge instead of a replacement would leave -5 in the text
             // after success.
             attitude.mutable_euler()->set_roll(-5);
             const Core::Status result = s.getAttitude(attitude);
             out = text(attitude);
             return result;
         },
         nullptr, shared<LocationRpc::GetAttitudeReply>([](auto& r) { *r.mutable_attitude() = sampleAttitude(); }),
         text(sampleAttitude()), "euler { roll: -5 }"},
        {"getDeviceEnable", "GetDeviceEnable",
         [](LocationClientService& s, QString& out) {
             bool enable = false;
             const Core::Status result = s.getDeviceEnable(enable);
             out = flag(enable);
             return result;
         },
         nullptr, shared<LocationRpc::GetDeviceEnableReply>([](auto& r) { r.set_enable(true); }), "1", "0"},
        {"setDeviceEnable", "SetDeviceEnable",
         [](LocationClientService& s, QString&) { return s.setDeviceEnable(true); },
         shared<LocationRpc::SetDeviceEnableRequest>([](auto& r) { r.set_enable(true); }), nullptr, "", ""},
        {"getDeviceFeatures appends", "GetDeviceFeatures",
         [](LocationClientService& s, QString& out) {
             // The list is not empty at the start, to tell appending from replacing. DF_None
             // prints as 0 and the two planted features add 1 and 2, giving "012"; a failed call
             // leaves "0".
             QList<LocationRpc::DeviceFeatures> features = {LocationRpc::DF_None};
             const Core::Status result = s.getDeviceFeatures(features);
             for (LocationRpc::DeviceFeatures feature : features)
                 out += QString::number(feature);
             return result;
         },
         nullptr,
         shared<LocationRpc::GetDeviceFeaturesReply>([](auto& r) {
             r.add_features(LocationRpc::DF_Location);
             r.add_features(LocationRpc::DF_Attitude);
         }),
         "012", "0"},
        {"getDevice", "GetDevice",
         [](LocationClientService& s, QString& out) {
             // The output text itself is the call's argument, so "none" survives when the call
             // fails. The ü in the planted id shows that text beyond ASCII arrives intact.
             out = "none";
             return s.getDevice(out);
         },
         nullptr, shared<LocationRpc::GetDeviceReply>([](auto& r) { r.set_id("gnss-ü"); }), "gnss-ü", "none"},
        {"setDevice", "SetDevice", [](LocationClientService& s, QString&) { return s.setDevice("gnss-ü"); },
         shared<LocationRpc::SetDeviceRequest>([](auto& r) { r.set_id("gnss-ü"); }), nullptr, "", ""},
        {"getDeviceConfig narrows the port", "GetDeviceConfig",
         [](LocationClientService& s, QString& out) {
             QString ip = "none";
             // Both outputs start with values that the reply does not contain, so "none:1" after a
             // failure proves that neither was written.
             quint16 port = 1;
             const Core::Status result = s.getDeviceConfig(ip, port);
             out = QString("%1:%2").arg(ip).arg(port);
             return result;
         },
         nullptr,
         shared<LocationRpc::GetDeviceConfigReply>([](auto& r) {
             r.set_ip("10.0.0.5");
             // Larger than the quint16 the client hands out. The value wraps: 70000 - 65536 =
             // 4464, which is the port in the expected text.
             r.set_port(70000);
         }),
         "10.0.0.5:4464", "none:1"},
        {"setDeviceConfig", "SetDeviceConfig",
         [](LocationClientService& s, QString&) { return s.setDeviceConfig("10.0.0.5", 65535); },
         shared<LocationRpc::SetDeviceConfigRequest>([](auto& r) {
             r.set_ip("10.0.0.5");
             // The largest port a quint16 can hold. It must reach the request as 65535 and not
             // turn negative on the way.
             r.set_port(65535);
         }),
         nullptr, "", ""},
        {"getDeviceOffset", "GetDeviceOffset",
         [](LocationClientService& s, QString& out) {
             // A negative start value cannot be mistaken for the planted 1.25 or for an unset
             // field, which would read as 0.
             double offset = -1;
             const Core::Status result = s.getDeviceOffset(offset);
             out = QString::number(offset);
             return result;
         },
         nullptr, shared<LocationRpc::GetDeviceOffsetReply>([](auto& r) { r.set_offset(1.25); }), "1.25", "-1"},
        {"setDeviceOffset", "SetDeviceOffset",
         [](LocationClientService& s, QString&) { return s.setDeviceOffset(-0.75); },
         shared<LocationRpc::SetDeviceOffsetRequest>([](auto& r) { r.set_offset(-0.75); }), nullptr, "", ""},
    };
    // clang-format on
    return table;
}

// Lets a row name just the members it cares about. An empty callback gives an event with no member
// set.
std::shared_ptr<const google::protobuf::Message> locationEvent(std::function<void(LocationRpc::Event&)> fill)
{
    return shared<LocationRpc::Event>(std::move(fill));
}

// A row holds its name, the event to push and the signals expected from it, written as the
// connections in events() write them. An empty list means that the event must cause no signal, as
// in the last row.
const std::vector<EventCase>& locationEventCases()
{
    // clang-format off
    static const std::vector<EventCase> table = {
        {"locationConfig",
         locationEvent([](LocationRpc::Event& e) { e.mutable_locationconfig()->set_usedevice(true); }),
         {"locationConfigChanged(1)"}},
        {"deviceEnable", locationEvent([](LocationRpc::Event& e) { e.mutable_deviceenable()->set_enable(true); }),
         {"enableChanged(1)"}},
        {"device", locationEvent([](LocationRpc::Event& e) { e.mutable_device()->set_id("gnss"); }),
         {"deviceChanged(gnss)"}},
        {"deviceConfig narrows the port",
         locationEvent([](LocationRpc::Event& e) {
             e.mutable_deviceconfig()->set_ip("10.0.0.5");
             // The event path narrows the port just as getDeviceConfig does, so 70000 comes out of
             // the signal as 4464.
             e.mutable_deviceconfig()->set_port(70000);
         }),
         {"deviceConfigChanged(10.0.0.5,4464)"}},
        {"location, every field",
         locationEvent([](LocationRpc::Event& e) { *e.mutable_location() = sampleLocation(); }),
         {"locationReceived(" + text(sampleLocation()) + ")"}},
        {"attitude", locationEvent([](LocationRpc::Event& e) { *e.mutable_attitude() = sampleAttitude(); }),
         {"attitudeReceived(" + text(sampleAttitude()) + ")"}},
        {"deviceOffset", locationEvent([](LocationRpc::Event& e) { e.mutable_deviceoffset()->set_offset(2.5); }),
         {"deviceOffsetChanged(2.5)"}},
        {"status inside is not looked at",
         locationEvent([](LocationRpc::Event& e) {
             // The nested status reports an error, yet the signal is still expected with the
             // enable value. For events, unlike for calls, a status code does not hold anything
             // back.
             e.mutable_deviceenable()->mutable_status()->set_code(ErrorFaultActive);
             e.mutable_deviceenable()->set_enable(false);
         }),
         {"enableChanged(0)"}},
        {"no member set", locationEvent([](LocationRpc::Event&) {}), {}},
    };
    // clang-format on
    return table;
}

} // namespace

// QTest runs initTestCase once and then init and cleanup around every row. The service under test
// is renewed each time, so no connection or stream carries over from one row to the next.
class TestLocationClientService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(subject.start()); }
    void init() { subject.renew(); }
    void cleanup() { subject.finish(); }

    void identity();
    void calls_data();
    void calls();
    void getSupportedDevices_data();
    void getSupportedDevices();
    void events_data();
    void events();
    void streamLifecycle();

private:
    // Shared by all tests of the class. It stands for the service itself through the arrow
    // operator, and for the controller, the completion queue and the record of calls through its
    // own members.
    ServiceUnderTest<LocationClientService> subject{"Zelvorin.Norvex.Location.GrpcService", RowStart::Connected};
};

void TestLocationClientService::identity()
{
    QCOMPARE(subject->id(), QString("{8F46FD5D-14FF-4653-9A82-99E7EAEB2D6E}"));
    QCOMPARE(subject->name(), QString("Location Client Service"));
    // Lookup by name finds only types that have been registered. The names must carry the full
    // namespace, not the LocationRpc alias used in this code.
    QVERIFY(QMetaType::fromName("Zelvorin::Norvex::Location::Location").isValid());
    QVERIFY(QMetaType::fromName("Zelvorin::Norvex::Location::Attitude").isValid());
    QVERIFY(QMetaType::fromName("Zelvorin::Norvex::Location::Event").isValid());
}

void TestLocationClientService::calls_data()
{
    // Both functions expand the same table, so the rows added here and the cases checked in
    // calls() agree. A new call needs only a new table entry.
    addOutcomeRows(outcomeCases(locationCalls()));
}

void TestLocationClientService::calls()
{
    checkOutcomeRow(subject, outcomeCases(locationCalls()));
}

using Device = std::tuple<QString, QString, int, QString>; // id, name, status code, description

// Each device in a row becomes one reply of the stream. The cut flag decides whether the stream
// ends normally or with a transport error, and the expected map includes the entry that was there
// beforehand.
void TestLocationClientService::getSupportedDevices_data()
{
    QTest::addColumn<QList<Device>>("replies");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QString>("expectedMap");
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<QString>("expectedMessage");
    // clang-format off
    QTest::newRow("a later reply of a key keeps its name")
        << QList<Device>{{"a", "A", 0, ""}, {"b", "B", 0, ""}, {"a", "C", 0, ""}} << false << "a=C b=B z=Z" << 0 << "";
    // The call's result comes from the status in the last reply. Device c is still entered in the
    // map although its reply carries code 2.
    QTest::newRow("the last reply's status")
        << QList<Device>{{"a", "A", 0, ""}, {"b", "B", 0, ""}, {"c", "C", 2, "no device"}} << false
        << "a=A b=B c=C z=Z" << 2 << "no device";
    // The mirror case: code 2 in the first reply is lost once a later reply carries 0, so the call
    // as a whole succeeds.
    QTest::newRow("an earlier status is not looked at")
        << QList<Device>{{"a", "A", 2, "no device"}, {"b", "B", 0, ""}} << false << "a=A b=B z=Z" << 0 << "";
    // With no reply there is no status to read, and the call counts as a success that adds
    // nothing.
    QTest::newRow("empty stream") << QList<Device>{} << false << "z=Z" << 0 << "";
    // The device that came before the break stays in the map. The code and message are those of
    // the transport error, not of the last reply, whose status was 0.
    QTest::newRow("stream cut keeps what came") << QList<Device>{{"a", "A", 0, ""}} << true << "a=A z=Z" << 8
                                                << "The connection to the controller was lost (controller gone)";
    // clang-format on
}

void TestLocationClientService::getSupportedDevices()
{
    QFETCH(QList<Device>, replies);
    QFETCH(bool, cut);
    QFETCH(QString, expectedMap);
    QFETCH(int, expectedCode);
    QFETCH(QString, expectedMessage);
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    for (const auto& [id, name, code, description] : replies) {
        LocationRpc::GetSupportedDevicesReply reply;
        reply.set_id(id.toStdString());
        reply.set_name(name.toStdString());
        reply.mutable_status()->set_code(StatusCode(code));
        reply.mutable_status()->set_description(description.toStdString());
        items.push_back(shared(reply));
    }
    // The controller sends the items first and then ends the stream with this status, so even in
    // the cut case all of them arrive before the error.
    subject.controller->setStreamItems(subject.path("GetSupportedDevices"), items,
                                       cut ? grpc::Status(grpc::StatusCode::UNAVAILABLE, "controller gone")
                                           : grpc::Status::OK);
    // An entry that no reply mentions. It has to survive in every row, which shows that the call
    // adds to the caller's map without clearing it.
    QMap<QString, QString> devices = {{"z", "Z"}};
    const Core::Status result = subject->getSupportedDevices(devices);
    QStringList entries;
    // QMap iterates in key order, so the joined text does not depend on the order in which the
    // replies came.
    for (auto entry = devices.cbegin(); entry != devices.cend(); ++entry)
        entries << entry.key() + "=" + entry.value();
    QCOMPARE(entries.join(' '), expectedMap);
    QCOMPARE(transportCode(result), expectedCode);
    QCOMPARE(result.message(), expectedMessage);
}

void TestLocationClientService::events_data()
{
    addEventRows(locationEventCases());
}

void TestLocationClientService::events()
{
    QFETCH(int, row);
    SignalLog log;
    LocationClientService* s = subject.get();
    // Connected without a receiver object, the lambdas run directly in whatever thread emits the
    // signal, so they do nothing but add to the log.
    connect(s, &LocationClientService::locationConfigChanged,
            [&](bool v) { log.add(QString("locationConfigChanged(%1)").arg(flag(v))); });
    connect(s, &LocationClientService::enableChanged,
            [&](bool v) { log.add(QString("enableChanged(%1)").arg(flag(v))); });
    connect(s, &LocationClientService::deviceChanged,
            [&](const QString& id) { log.add(QString("deviceChanged(%1)").arg(id)); });
    connect(s, &LocationClientService::deviceConfigChanged,
            [&](const QString& ip, quint16 port) { log.add(QString("deviceConfigChanged(%1,%2)").arg(ip).arg(port)); });
    connect(s, &LocationClientService::deviceOffsetChanged,
            [&](double offset) { log.add(QString("deviceOffsetChanged(%1)").arg(offset)); });
    connect(s, &LocationClientService::locationReceived,
            [&](const LocationRpc::Location& l) { log.add(QString("locationReceived(%1)").arg(text(l))); });
    connect(s, &LocationClientService::attitudeReceived,
            [&](const LocationRpc::Attitude& a) { log.add(QString("attitudeReceived(%1)").arg(text(a))); });
    // Started after all signals are connected; an event that arrived earlier would leave no line
    // in the log.
    subject->startAsyncStreams(subject.queue());
    LocationRpc::Event marker;
    // Sent behind the event under test. A stream keeps its order, so the marker's line shows that
    // the earlier event has been handled, even in a row where it must cause no signal.
    marker.mutable_device()->set_id("marker");
    checkEvent(subject, log, locationEventCases()[size_t(row)], marker, "deviceChanged(marker)");
}

// A second start keeps the one stream; a stop ends it and silences the signals; a start
// after a stop opens a new one.
void TestLocationClientService::streamLifecycle()
{
    const std::string events = subject.path("GetEvents");
    SignalLog log;
    connect(subject.get(), &LocationClientService::deviceChanged, [&](const QString& id) { log.add(id); });
    LocationRpc::Event event;
    event.mutable_device()->set_id("gnss");

    subject->startAsyncStreams(subject.queue());
    subject->startAsyncStreams(subject.queue());
    // Starting is asynchronous, so the test waits until the controller sees the stream before it
    // counts or pushes anything.
    QVERIFY(subject.controller->waitForOpenStreams(events, 1, 5s));
    QString device;
    QCOMPARE(subject->getDevice(device).code(), 0); // a call after both starts on the same connection
    // Two starts, one GetEvents call. The getDevice round trip above gives a second call, had
    // there been one, time to show up.
    QCOMPARE(int(subject.calls("GetEvents").size()), 1);
    QCOMPARE(subject.controller->push(events, event), 1);
    QTRY_COMPARE(log.all(), QStringList{"gnss"});

    subject->stopAsyncStreams();
    // The controller learns of the end with a delay, hence the retry. Pushing before the count is
    // 0 could still find the old stream.
    QTRY_COMPARE(subject.controller->openStreams(events), 0);
    QCOMPARE(subject.controller->push(events, event), 0);

    subject->startAsyncStreams(subject.queue());
    QVERIFY(subject.controller->waitForOpenStreams(events, 1, 5s));
    // The record of calls also covers the stream that has ended, so the restart brings the count
    // to 2 although one stream is open.
    QCOMPARE(int(subject.calls("GetEvents").size()), 2);
    QCOMPARE(subject.controller->push(events, event), 1);
    // Two entries for three pushes: the one made while stopped reached no stream and left no
    // signal.
    QTRY_COMPARE(log.all(), QStringList({"gnss", "gnss"}));
}

NORVEX_GUILESS_TEST_MAIN(TestLocationClientService)
#include "tst_locationclientservice.moc"
