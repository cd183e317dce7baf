/*
 * Checks how LocationModel fills itself from the location service, using a bench with a scripted
 * controller in place of a real one. A test scripts the read replies, logs in and starts the
 * streams, which makes the model read location and attitude; after that it pushes events or emits
 * the service's signals directly. record() logs the model's signals by name into signalsSeen, so
 * both their number and their order can be compared. snapshot() and expected() turn the model and
 * the messages into the same line of text for comparing values. Where record() is called matters:
 * only signals raised after it are counted.
 */
#include "app/LocationModel.h"
#include "connection/ControllerWatch.h"
#include "services/LocationClientService.h"

#include "ModelBench.h"
#include "TestMain.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using Zelvorin::Norvex::Location::Attitude;
using Zelvorin::Norvex::Location::Location;

namespace {

const std::string LocationService = "/Zelvorin.Norvex.Location.GrpcService/";
// Built from LocationService, so it has to stay below it: constants in one source file are
// initialised in the order they are written.
const std::string LocationEvents = LocationService + "GetEvents";
constexpr double LocationNaN = std::numeric_limits<double>::quiet_NaN();

// Accuracies are a hundredth of their value, so one latitude of 51.5 also gives an accuracy of
// 0.515 and a mix-up of value and accuracy shows in the comparison. A value of 0 or NaN gives an
// accuracy of 0 or NaN and can't show it.
Location location(bool connected, bool posValid, double lat, double lon, double alt, double heading,
                  bool headingValid = true)
{
    Location message;
    message.set_deviceconnected(connected);
    message.set_posvalid(posValid);
    message.set_headingvalid(headingValid);
    message.mutable_pos()->set_lat(lat);
    message.mutable_pos()->set_lon(lon);
    message.mutable_pos()->set_alt(alt);
    message.mutable_posacc()->set_lat(lat / 100);
    message.mutable_posacc()->set_lon(lon / 100);
    message.mutable_posacc()->set_alt(alt / 100);
    message.set_heading(heading);
    message.set_headingacc(heading / 100);
    return message;
}

Attitude attitude(bool connected, bool valid, double yaw, double pitch, double roll)
{
    Attitude message;
    message.set_deviceconnected(connected);
    message.set_valid(valid);
    message.mutable_euler()->set_yaw(yaw);
    message.mutable_euler()->set_pitch(pitch);
    message.mutable_euler()->set_roll(roll);
    // The identity rotation whatever the angles are; snapshot() compares only the Euler angles, so
    // the mismatch does not matter.
    message.mutable_q()->set_w(1);
    return message;
}

// Everything the model offers, in one line, so one comparison shows what differs; a NaN
// prints as "nan" and so compares equal to itself.
QString line(QList<bool> flags, QList<double> values)
{
    QString text;
    for (bool flag : flags)
        text += flag ? QStringLiteral("1 ") : QStringLiteral("0 ");
    // QString::number() keeps six significant digits by default, so values that differ only beyond
    // that compare equal. Test values should stay short, such as 271.5.
    for (double value : values)
        text += QString::number(value) + QLatin1Char(' ');
    return text;
}

// The order of flags and values must match expected() exactly, since the text carries no field
// names.
QString snapshot(const LocationModel& m)
{
    return line({m.isConnected(), m.isPositionValid(), m.isHeadingValid(), m.isAttitudeValid()},
                {m.latitude(), m.longitude(), m.altitude(), m.latitudeAccuracy(), m.longitudeAccuracy(),
                 m.altitudeAccuracy(), m.heading(), m.headingAccuracy(), m.yaw(), m.pitch(), m.roll()});
}

// The connected flag is passed separately because both messages carry one and the model keeps a
// single flag, taken from whichever report came last.
QString expected(const Location& l, const Attitude& a, bool connected)
{
    return line({connected, l.posvalid(), l.headingvalid(), a.valid()},
                {l.pos().lat(), l.pos().lon(), l.pos().alt(), l.posacc().lat(), l.posacc().lon(), l.posacc().alt(),
                 l.heading(), l.headingacc(), a.euler().yaw(), a.euler().pitch(), a.euler().roll()});
}

// Copies the message, so the caller may change or drop its own afterwards. The template takes the
// reply types as well as the reports.
template <class Message>
std::shared_ptr<const google::protobuf::Message> sharedLocation(const Message& message)
{
    return std::make_shared<Message>(message);
}

// How the controller meets a read: it answers, or refuses in one of three ways.
namespace Read {
enum Kind { Answer, StatusCode, Denied, Unavailable };
}

// Scripts one read by its short method name. Answer leaves only the reply set; the in-band refusal
// swaps the reply for a status code and description; the other two kinds end the call with a gRPC
// error.
void scriptRead(ControllerDouble& controller, const std::string& method,
                std::shared_ptr<const google::protobuf::Message> reply, int kind)
{
    CallScript script;
    script.reply = std::move(reply);
    if (kind == Read::StatusCode) {
        script.reply = nullptr;
        script.statusCode = 10;
        script.description = "no device";
    } else if (kind == Read::Denied) {
        // Here the call itself fails, unlike the in-band code above, which is set apart from the
        // gRPC status.
        script.error = grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "denied");
    } else if (kind == Read::Unavailable) {
        script.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone");
    }
    controller.script(LocationService + method, script);
}

// Wraps a single report, so each push concerns either location or attitude and the order of the
// two kinds stays under the test's control.
Norvex::Location::Event locationEvent(const Location& message)
{
    Norvex::Location::Event event;
    *event.mutable_location() = message;
    return event;
}

Norvex::Location::Event attitudeEvent(const Attitude& message)
{
    Norvex::Location::Event event;
    *event.mutable_attitude() = message;
    return event;
}

} // namespace

// Needed for the messages to be used as test data columns and fetched again with QFETCH.
Q_DECLARE_METATYPE(Location)
Q_DECLARE_METATYPE(Attitude)

class TestLocationModel : public QObject
{
    Q_OBJECT

public:
    // An empty text means the isolation worked; anything else is the reason shown when the tests
    // are skipped.
    explicit TestLocationModel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void emptyBeforeStreams();
    void loadOnStreamsStarted_data();
    void loadOnStreamsStarted();
    void unreadUntilReadOrReported();
    void followEvents_data();
    void followEvents();
    void stopKeepsValuesAndEndsFollowing();
    void withoutServiceNothingChanges();
    void secondStartFollowsOnce();

private:
    void record(LocationModel& model);

    QString isolationError;
    std::unique_ptr<ModelBench> bench;
    // Belongs to the current bench: set again whenever a bench is built and cleared once it is
    // gone.
    LocationClientService* service = nullptr;
    // Names of the model's signals in order of arrival. The test object is shared by all tests, so
    // init() empties it.
    QStringList signalsSeen;
};

// A skip here, before the first test, skips the whole class and not just one case.
void TestLocationModel::initTestCase()
{
    // AppData's server model listens for beacons, so the test keeps to a namespace of its own.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

// Qt Test calls this before each test and before each data row, so rows never share a controller
// script or a model's state.
void TestLocationModel::init()
{
    bench = std::make_unique<ModelBench>();
    service = bench->addService<LocationClientService>();
    QVERIFY(service);
    signalsSeen.clear();
}

void TestLocationModel::cleanup()
{
    bench.reset();
    service = nullptr;
}

// Connects without clearing the list. Calling it twice for one model would log each signal twice,
// so each test calls it once per model.
void TestLocationModel::record(LocationModel& model)
{
    connect(&model, &LocationModel::locationChanged, this, [this] { signalsSeen << QStringLiteral("location"); });
    connect(&model, &LocationModel::attitudeChanged, this, [this] { signalsSeen << QStringLiteral("attitude"); });
    connect(&model, &LocationModel::unreadChanged, this, [this] { signalsSeen << QStringLiteral("unread"); });
}

void TestLocationModel::emptyBeforeStreams()
{
    LocationModel model(*bench->data);
    record(model);
    QVERIFY(bench->connectAndLogin());
    // Default messages hold zeros and false flags, which is just what an unfilled model has to
    // report. Logging in alone must not trigger a load.
    QCOMPARE(snapshot(model), expected(Location(), Attitude(), false));
    QVERIFY(signalsSeen.isEmpty());
}

void TestLocationModel::loadOnStreamsStarted_data()
{
    QTest::addColumn<int>("read");
    QTest::addColumn<Location>("served");
    QTest::addColumn<Attitude>("servedAttitude");
    QTest::addColumn<bool>("loaded");

    const Location fix = location(true, true, -33.9, 18.4, 42, 271.5);
    const Attitude level = attitude(true, true, 12.5, -1.25, 0.5);
    QTest::newRow("both reports") << int(Read::Answer) << fix << level << true;
    // Both validity flags are false while the numbers are not zero: the flags are passed on, and
    // the values are stored regardless of them.
    QTest::newRow("invalid position still stored")
        << int(Read::Answer) << location(true, false, 51.5, -0.1, 11, 90, false) << attitude(true, false, 1, 2, 3)
        << true;
    // The accuracies become NaN too, as NaN / 100 is NaN.
    QTest::newRow("NaN values") << int(Read::Answer)
                                << location(true, true, LocationNaN, LocationNaN, LocationNaN, LocationNaN)
                                << attitude(true, true, LocationNaN, LocationNaN, LocationNaN) << true;
    // The refusal rows carry the same values as the good row, so finding any of them in the model
    // would mean a failed read was stored.
    QTest::newRow("status code") << int(Read::StatusCode) << fix << level << false;
    QTest::newRow("permission denied") << int(Read::Denied) << fix << level << false;
    QTest::newRow("transport failure") << int(Read::Unavailable) << fix << level << false;
}

// Each start reads both reports and announces them once each, location first; a refused read
// announces nothing and marks both reports unread, keeping what the model held.
void TestLocationModel::loadOnStreamsStarted()
{
    QFETCH(int, read);
    QFETCH(Location, served);
    QFETCH(Attitude, servedAttitude);
    QFETCH(bool, loaded);

    Norvex::Location::GetLocationReply locationReply;
    *locationReply.mutable_location() = served;
    Norvex::Location::GetAttitudeReply attitudeReply;
    *attitudeReply.mutable_attitude() = servedAttitude;
    // Scripted before login, so the answers are in place when the start of the streams triggers
    // the reads.
    scriptRead(*bench->controller, "GetLocation", sharedLocation(locationReply), read);
    scriptRead(*bench->controller, "GetAttitude", sharedLocation(attitudeReply), read);

    LocationModel model(*bench->data);
    // Something cached already, to show that a refused read replaces it.
    model.onLocation(location(true, true, 1, 2, 3, 4));
    model.onAttitude(attitude(true, true, 5, 6, 7));
    // Only after the two calls above, whose own signals would otherwise head the list.
    record(model);

    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(LocationEvents));
    QCOMPARE(signalsSeen, loaded ? QStringList({"location", "attitude"}) : QStringList({"unread", "unread"}));
    // After a load the flag comes from the attitude, which is announced last. After a refusal the
    // values 1 to 7 stay as they were, and so does connected.
    const QString want = loaded ? expected(served, servedAttitude, servedAttitude.deviceconnected())
                                : expected(location(true, true, 1, 2, 3, 4), attitude(true, true, 5, 6, 7), true);
    QCOMPARE(snapshot(model), want);
    QCOMPARE(model.isLocationUnread(), !loaded);
    QCOMPARE(model.isAttitudeUnread(), !loaded);
    if (loaded && std::isnan(served.pos().lat()))
        QVERIFY(std::isnan(model.latitude()) && std::isnan(model.roll()));
}

// A report that could not be read at a start stays marked unread, the other one not, until the
// controller's comes by a later try or by an event; a try failing after the event marks nothing.
void TestLocationModel::unreadUntilReadOrReported()
{
    // One way for a single read to fail and then be made good; the other read succeeds at the
    // first try.
    struct Row
    {
        const char* name;
        std::string failing; // the read the controller refuses or stalls
        CallScript failure;
        bool reported; // the values come by an event, not by a try
    };
    CallScript refusedOnce;
    refusedOnce.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "The controller is not answering");
    // Limits the failure to one call, so the next try gets the ordinary answer scripted further
    // down.
    refusedOnce.times = 1;
    CallScript stalledOnce;
    // The call gets no reply at all and ends only when the shortened unary deadline passes.
    stalledOnce.neverAnswer = true;
    stalledOnce.times = 1;
    // No limit on the number of calls, so the tries keep failing and only an event can deliver the
    // values.
    CallScript inBandAlways;
    inBandAlways.statusCode = 10;
    inBandAlways.description = "no device";
    const Row rows[] = {
        {"location refused, then tried again", "GetLocation", refusedOnce, false},
        {"attitude stalled, then tried again", "GetAttitude", stalledOnce, false},
        {"location refused in-band, then reported", "GetLocation", inBandAlways, true},
        {"attitude refused in-band, then reported", "GetAttitude", inBandAlways, true},
    };
    const Location fix = location(true, true, -33.9, 18.4, 42, 271.5);
    const Attitude level = attitude(true, true, 12.5, -1.25, 0.5);
    for (const Row& row : rows) {
        const QByteArray name(row.name);
        const bool forLocation = row.failing == "GetLocation";
        // One bench at a time: each sets the working folder and puts it back as it goes.
        bench.reset();
        bench = std::make_unique<ModelBench>();
        service = bench->addService<LocationClientService>();
        QVERIFY(service);
        // Read, changed and written back, so the other limits keep their values. A stalled read
        // now fails after 1.5 s, well within the 10 s wait below, and retries pause for only 100
        // to 200 ms. This has to happen before the streams start.
        auto limits = bench->data->clientChannel.watch()->limits();
        limits.unaryDeadline = std::chrono::milliseconds(1500);
        limits.streamRetryFirst = std::chrono::milliseconds(100);
        limits.streamRetryLongest = std::chrono::milliseconds(200);
        bench->data->clientChannel.watch()->setLimits(limits);
        // The failure goes in ahead of the answer scripted below for the same method, so the first
        // read meets the failure and a later try the answer.
        bench->controller->script(LocationService + row.failing, row.failure);
        Norvex::Location::GetLocationReply locationReply;
        *locationReply.mutable_location() = fix;
        Norvex::Location::GetAttitudeReply attitudeReply;
        *attitudeReply.mutable_attitude() = level;
        scriptRead(*bench->controller, "GetLocation", sharedLocation(locationReply), Read::Answer);
        scriptRead(*bench->controller, "GetAttitude", sharedLocation(attitudeReply), Read::Answer);

        // The application's own model: another beside it would take the scripted failure in its place.
        LocationModel& model = bench->data->locationModel;
        // Held from before; the failed read leaves it, marked, not the defaults.
        const Location before = location(false, true, 1, 2, 3, 4);
        const Attitude beforeAttitude = attitude(false, true, 5, 6, 7);
        model.onLocation(before);
        model.onAttitude(beforeAttitude);
        // Drops what the previous row logged; record() has not yet been called for this row's
        // model.
        signalsSeen.clear();
        record(model);
        QVERIFY2(bench->connectAndLogin(), name.constData());
        bench->data->clientChannel.startAsyncStreams();
        // Looks at the mark of the report whose read fails; the other report's mark must stay
        // clear.
        const auto unread = [&] { return forLocation ? model.isLocationUnread() : model.isAttitudeUnread(); };
        QTRY_VERIFY2_WITH_TIMEOUT(signalsSeen.contains(QStringLiteral("unread")), name.constData(), 10000);
        // Both landed together: the one read announced, the other marked and kept.
        QCOMPARE(signalsSeen.mid(0, 2),
                 forLocation ? QStringList({"unread", "attitude"}) : QStringList({"location", "unread"}));
        // Latitude 1 and yaw 5 are the values held before, where the controller's are -33.9 and
        // 12.5. So the failed read has overwritten nothing, while the other report is not marked.
        if (forLocation)
            QVERIFY2(model.latitude() == 1 && model.isAttitudeUnread() == false, name.constData());
        else
            QVERIFY2(model.yaw() == 5 && model.isLocationUnread() == false, name.constData());

        if (row.reported) {
            QVERIFY(unread());
            // The event can only arrive on an open stream, and the reads may have finished before
            // it opened.
            QVERIFY(bench->controller->waitForOpenStreams(LocationEvents, 1, ModelBench::Timeout));
            QCOMPARE(bench->controller->push(LocationEvents, forLocation ? locationEvent(fix) : attitudeEvent(level)),
                     1);
        }
        // The signal is raised when the mark is set and again when it is cleared, so a count of
        // two means one full cycle.
        QTRY_VERIFY2_WITH_TIMEOUT(signalsSeen.count(QStringLiteral("unread")) == 2, name.constData(), 15000);
        QVERIFY2(!unread(), name.constData());
        QCOMPARE(snapshot(model), expected(fix, level, true));
        // The report first, then the mark goes.
        QCOMPARE(signalsSeen.mid(signalsSeen.size() - 2),
                 QStringList({forLocation ? "location" : "attitude", "unread"}));
        if (row.reported) {
            // Waits until the failing read has used up all its tries, which includes any made
            // after the event, and then checks that none of them set the mark again.
            const auto reads = [&] { return int(bench->controller->calls(LocationService + row.failing).size()); };
            QTRY_COMPARE_WITH_TIMEOUT(reads(), bench->data->clientChannel.limits().listTries, 15000);
            QVERIFY(bench->settle());
            QVERIFY2(!unread(), name.constData());
        }
    }
}

// The order column names the kind of each event to push, and the two lists supply the messages of
// each kind in turn.
void TestLocationModel::followEvents_data()
{
    QTest::addColumn<QList<Location>>("locations");
    QTest::addColumn<QList<Attitude>>("attitudes");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<bool>("connected");

    const Location fix = location(true, true, 10, 20, 30, 40);
    const Location lost = location(false, false, 11, 21, 31, 41, false);
    const Attitude level = attitude(true, true, 1, 2, 3);
    const Attitude gone = attitude(false, false, 4, 5, 6);
    // clang-format off
    QTest::newRow("location") << QList<Location>{fix} << QList<Attitude>{} << QStringList{"location"} << true;
    // The second report changes nothing in the model, yet it must be announced like the first.
    QTest::newRow("identical reports twice")
        << QList<Location>{fix, fix} << QList<Attitude>{} << QStringList{"location", "location"} << true;
    // The location says connected and the attitude, coming later, says not, so the flag ends
    // false.
    QTest::newRow("attitude disconnects after location")
        << QList<Location>{fix} << QList<Attitude>{gone} << QStringList{"location", "attitude"} << false;
    // Three events from two messages: the last step pushes the same location again, which turns
    // the flag back to true.
    QTest::newRow("location reconnects after attitude")
        << QList<Location>{fix} << QList<Attitude>{gone} << QStringList{"location", "attitude", "location"}
        << true;
    // Here the location is the one not connected, and the attitude after it sets the flag to true.
    // The lost fix keeps its numbers 11, 21, 31 and 41.
    QTest::newRow("lost fix still stored")
        << QList<Location>{lost} << QList<Attitude>{level} << QStringList{"location", "attitude"} << true;
    QTest::newRow("NaN in an event")
        << QList<Location>{location(true, true, LocationNaN, 1, LocationNaN, LocationNaN)} << QList<Attitude>{attitude(true, true, LocationNaN, 0, LocationNaN)}
        << QStringList{"attitude", "location"} << true;
    // clang-format on
}

// Location and attitude events as the controller pushes them, in the order given; each one is
// announced and the last report of either kind decides the connected flag.
void TestLocationModel::followEvents()
{
    QFETCH(QList<Location>, locations);
    QFETCH(QList<Attitude>, attitudes);
    QFETCH(QStringList, order);
    QFETCH(bool, connected);

    LocationModel model(*bench->data);
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(LocationEvents));
    // Called after the start, so the signals of the first load are not mixed with those of the
    // events.
    record(model);

    // Stay at their defaults if no event of that kind is pushed; the row with a single location
    // therefore expects an attitude of zeros.
    Location lastLocation;
    Attitude lastAttitude;
    int nextLocation = 0;
    int nextAttitude = 0;
    for (const QString& kind : order) {
        const bool isLocation = kind == QLatin1String("location");
        // The index stops at the last message of the list. In the row with three events the second
        // location asks for index 1, qMin(1, 0) gives 0, and the only location is sent again.
        if (isLocation)
            lastLocation = locations.at(qMin(nextLocation++, int(locations.size()) - 1));
        else
            lastAttitude = attitudes.at(qMin(nextAttitude++, int(attitudes.size()) - 1));
        const auto event = isLocation ? locationEvent(lastLocation) : attitudeEvent(lastAttitude);
        QCOMPARE(bench->controller->push(LocationEvents, event), 1);
        // Waiting for exactly one more signal before the next push ties each signal to its event
        // and keeps the two kinds in order.
        const int seen = int(signalsSeen.size()) + 1;
        QTRY_COMPARE_WITH_TIMEOUT(signalsSeen.size(), seen, int(ModelBench::Timeout.count()));
    }
    QCOMPARE(signalsSeen, order);
    QCOMPARE(model.isConnected(), connected);
    QCOMPARE(snapshot(model), expected(lastLocation, lastAttitude, connected));
}

// After the streams stop the last report stays, and the service's signals no longer reach
// the model; the next start reads afresh.
void TestLocationModel::stopKeepsValuesAndEndsFollowing()
{
    const Location fix = location(true, true, -33.9, 18.4, 42, 271.5);
    const Attitude level = attitude(true, true, 12.5, -1.25, 0.5);
    LocationModel model(*bench->data);
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(LocationEvents));
    QCOMPARE(bench->controller->push(LocationEvents, locationEvent(fix)), 1);
    QCOMPARE(bench->controller->push(LocationEvents, attitudeEvent(level)), 1);
    // The attitude was pushed last on the same stream, so once its yaw is in the model the
    // location has arrived too.
    QTRY_COMPARE_WITH_TIMEOUT(model.yaw(), 12.5, int(ModelBench::Timeout.count()));

    bench->stopStreams();
    QCOMPARE(snapshot(model), expected(fix, level, true));
    record(model);
    // Emitted on the service itself, past the controller. A connection left over from before the
    // stop would change the flag and values at once.
    emit service->locationReceived(location(false, false, 0, 0, 0, 0));
    emit service->attitudeReceived(attitude(false, false, 0, 0, 0));
    QVERIFY(signalsSeen.isEmpty());
    QCOMPARE(snapshot(model), expected(fix, level, true));

    // Only the location is scripted for the second start. The attitude read comes back with a
    // default message, which replaces the yaw of 12.5 by 0.
    Norvex::Location::GetLocationReply reply;
    *reply.mutable_location() = location(true, true, 1, 2, 3, 4);
    scriptRead(*bench->controller, "GetLocation", sharedLocation(reply), Read::Answer);
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(LocationEvents));
    // record() ran before this start, so the list holds the complete load: each report once,
    // location first.
    QCOMPARE(signalsSeen, QStringList({"location", "attitude"}));
    // The location says connected, but the default attitude follows it with a false flag and
    // decides.
    QCOMPARE(snapshot(model), expected(reply.location(), Attitude(), false));
}

void TestLocationModel::withoutServiceNothingChanges()
{
    // Puts away the bench made by init() before another is built, as two must not exist at once.
    // Qt Test calls cleanup() again after the test, which does no harm with both pointers already
    // null.
    cleanup();
    // No LocationClientService is added to this bench, so the model has nothing to read from or
    // follow.
    ModelBench bare;
    LocationModel model(*bare.data);
    model.onLocation(location(true, true, 1, 2, 3, 4));
    record(model);
    QVERIFY(bare.connectAndLogin());
    bare.data->clientChannel.startAsyncStreams();
    bare.stopStreams();
    // Not even an unread signal: without the service no read is attempted that could fail.
    QVERIFY(signalsSeen.isEmpty());
    // The attitude was never reported and stays at zeros; the connected flag comes from the
    // location set by hand.
    QCOMPARE(snapshot(model), expected(location(true, true, 1, 2, 3, 4), Attitude(), true));
}

// Streams started twice without a stop between them still deliver each event once.
void TestLocationModel::secondStartFollowsOnce()
{
    LocationModel model(*bench->data);
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(LocationEvents));
    // If a start added its connections without dropping the earlier ones, the single signal below
    // would be logged twice.
    QVERIFY(bench->startStreams(LocationEvents));
    record(model);
    // The model handles the service's signal during the emit, so the comparison can follow without
    // waiting.
    emit service->locationReceived(location(true, true, 1, 2, 3, 4));
    QCOMPARE(signalsSeen, QStringList({"location"}));
}

NORVEX_ISOLATED_TEST_MAIN(TestLocationModel)

#include "tst_locationmodel.moc"
