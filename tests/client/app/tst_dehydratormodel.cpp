/*
 * Checks DehydratorModel in two ways: by calling onStatus and onEnableChanged directly, and
 * through a scripted controller whose replies and streams pass through the client service. A
 * DehydratorSignalLog attached to the model turns its signals into lines of text, and the tests
 * compare that list with an expected one, so order and repeats count as much as values. The log
 * sees nothing from before its construction, so the point where a test creates it decides what is
 * judged. Replies are scripted before the streams start, because the start is what reads the
 * status and the enable setting.
 */
#include "app/DehydratorModel.h"
#include "connection/ControllerWatch.h"
#include "services/DehydratorClientService.h"

#include "ModelBench.h"
#include "TestMain.h"

#include <QSignalSpy>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using DehydratorStatus = Zelvorin::Norvex::Dehydrator::Status;

namespace {

// The trailing slash lets a method name be appended as it is, as in DehydratorService +
// "GetEnable". This string stands before the two built from it because objects at namespace scope
// in one source file are initialised in the order they are defined.
const std::string DehydratorService = "/Zelvorin.Norvex.Dehydrator.GrpcService/";
const std::string DehydratorStatusStream = DehydratorService + "GetStatus";
const std::string DehydratorEvents = DehydratorService + "GetEvents";

// The twenty field signals in the order the model announces them.
// clang-format off
const QStringList FieldSignals = {
    "connectedChanged", "systemStatusChanged", "compressorChanged", "fanChanged", "heaterChanged",
    "totalAlarmChanged", "maintenanceRequiredChanged", "highLastRuntimeChanged", "highTemperatureChanged",
    "highHumidityChanged", "lowOutletPressureChanged", "highOutletPressureChanged", "highFlowChanged",
    "outletPressureChanged", "tankPressureChanged", "humidityChanged", "flowChanged", "temperatureChanged",
    "runtimeChanged", "lastRuntimeChanged"};
// clang-format on

// "connected,highFlow,humidity=nan": the named flags set, the named readings given.
DehydratorStatus status(const QString& fields)
{
    DehydratorStatus message;
    const google::protobuf::Descriptor* descriptor = message.GetDescriptor();
    const google::protobuf::Reflection* reflection = message.GetReflection();
    // Empty parts are skipped, so an empty string gives no items and the result is a default
    // message: not connected, no flags, all readings 0.
    for (const QString& item : fields.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char('='));
        // The names are those of the protobuf fields, which can differ from the signal names: the
        // flag is maintRequired, while the model announces maintenanceRequiredChanged. An unknown
        // name gives a null field, which the assertion below stops.
        const auto* field = descriptor->FindFieldByName(parts.first().toStdString());
        Q_ASSERT(field);
        if (field->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_BOOL)
            reflection->SetBool(&message, field, true);
        else
            reflection->SetDouble(&message, field, parts.at(1).toDouble());
    }
    return message;
}

// Byte for byte, so a NaN reading equals itself.
bool same(const DehydratorStatus& a, const DehydratorStatus& b)
{
    return a.SerializeAsString() == b.SerializeAsString();
}

// The template keeps the concrete type, so the whole message is copied before the pointer is
// converted to the base type that CallScript takes. The caller's local message can change or go
// away afterwards without touching the scripted reply.
template <class Message>
std::shared_ptr<const google::protobuf::Message> sharedDehydrator(const Message& message)
{
    return std::make_shared<Message>(message);
}

} // namespace

// Writes every signal of a model as "name=value" into a list, in the order they come.
class DehydratorSignalLog : public QObject
{
public:
    // The connections are made in the constructor with the log itself as context, so they end with
    // it. Signals the model sent earlier are not recorded.
    explicit DehydratorSignalLog(DehydratorModel& model)
    {
        watch(model, &DehydratorModel::warningsChanged, "warningsChanged");
        // This signal is logged without a value, so its entry is the bare name with no equals
        // sign. It is connected by hand because watch() takes signals with one parameter.
        connect(&model, &DehydratorModel::statusReceived, this, [this] { entries << "statusReceived"; });
        watch(model, &DehydratorModel::connectedChanged, "connectedChanged");
        watch(model, &DehydratorModel::systemStatusChanged, "systemStatusChanged");
        watch(model, &DehydratorModel::compressorChanged, "compressorChanged");
        watch(model, &DehydratorModel::fanChanged, "fanChanged");
        watch(model, &DehydratorModel::heaterChanged, "heaterChanged");
        watch(model, &DehydratorModel::totalAlarmChanged, "totalAlarmChanged");
        watch(model, &DehydratorModel::maintenanceRequiredChanged, "maintenanceRequiredChanged");
        watch(model, &DehydratorModel::highLastRuntimeChanged, "highLastRuntimeChanged");
        watch(model, &DehydratorModel::highTemperatureChanged, "highTemperatureChanged");
        watch(model, &DehydratorModel::highHumidityChanged, "highHumidityChanged");
        watch(model, &DehydratorModel::lowOutletPressureChanged, "lowOutletPressureChanged");
        watch(model, &DehydratorModel::highOutletPressureChanged, "highOutletPressureChanged");
        watch(model, &DehydratorModel::highFlowChanged, "highFlowChanged");
        watch(model, &DehydratorModel::outletPressureChanged, "outletPressureChanged");
        watch(model, &DehydratorModel::tankPressureChanged, "tankPressureChanged");
        watch(model, &DehydratorModel::humidityChanged, "humidityChanged");
        watch(model, &DehydratorModel::flowChanged, "flowChanged");
        watch(model, &DehydratorModel::temperatureChanged, "temperatureChanged");
        watch(model, &DehydratorModel::runtimeChanged, "runtimeChanged");
        watch(model, &DehydratorModel::lastRuntimeChanged, "lastRuntimeChanged");
        watch(model, &DehydratorModel::unreadChanged, "unreadChanged");
    }

    // The names alone, for checks of order.
    QStringList names() const
    {
        // Cuts each entry at the first equals sign: "humidityChanged=nan" becomes
        // "humidityChanged", and "statusReceived", which has none, stays whole.
        QStringList result;
        for (const QString& entry : entries)
            result << entry.section(QLatin1Char('='), 0, 0);
        return result;
    }

    QStringList entries;

private:
    // Value is deduced from the signal's parameter, so one template serves flags and readings.
    // QString::number() writes a bool as 1 or 0 and a double with up to six significant digits, so
    // 71.5 is logged as "71.5" and a NaN as "nan".
    template <class Value>
    void watch(DehydratorModel& model, void (DehydratorModel::*signal)(Value), const char* name)
    {
        // The lambda keeps the pointer to the name, not a copy of the text, so the name must
        // outlive the connection. The string literals passed by the constructor do.
        connect(&model, signal, this, [this, name](Value value) {
            entries << QStringLiteral("%1=%2").arg(QLatin1String(name), QString::number(value));
        });
    }
};

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, and init() and cleanup() run around each row of it, so no
// row inherits a bench from the one before.
class TestDehydratorModel : public QObject
{
    Q_OBJECT

public:
    explicit TestDehydratorModel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void followsStatusAndEnable_data();
    void followsStatusAndEnable();
    void warningsRule_data();
    void warningsRule();
    void loadOnStreamsStarted_data();
    void loadOnStreamsStarted();
    void unreadUntilReadOrStreamed();
    void followsTheControllersStreams();
    void stopResetsAndEndsFollowing();
    void withoutServiceNothingChanges();

private:
    // Empty when the process was isolated. Any text is the reason that initTestCase() gives for
    // skipping, and a skip there skips all the tests of the class.
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
    // Set by init() along with the bench and belongs with that bench. A test that replaces the
    // bench must not use this pointer afterwards.
    DehydratorClientService* service = nullptr;
};

void TestDehydratorModel::initTestCase()
{
    // AppData's server model listens for beacons, so the test keeps to a namespace of its own.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestDehydratorModel::init()
{
    // A failed check in init() keeps the test function from running, so the tests can use the
    // bench and the service without checking them again.
    bench = std::make_unique<ModelBench>();
    service = bench->addService<DehydratorClientService>();
    QVERIFY(service);
}

void TestDehydratorModel::cleanup()
{
    // Models created inside a test are locals and are gone before this runs, so none of them
    // outlives the bench data it was built on.
    bench.reset();
    service = nullptr;
}

void TestDehydratorModel::followsStatusAndEnable_data()
{
    // A step "status:" followed by fields delivers a status, "enable" switches the warnings on,
    // and "disable" switches them off. The log column is the complete list of announcements and
    // the warnings column is the flag after the last step.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("warnings");

    // clang-format off
    QTest::newRow("equal status: only received")
        << QStringList{"status:connected", "status:connected"}
        << QStringList{"connectedChanged=1", "statusReceived", "statusReceived"} << false;
    // NaN is unequal to itself, so a repeated NaN counts as a change and is announced again,
    // unlike the repeated status in the row above.
    QTest::newRow("NaN announced every time")
        << QStringList{"status:humidity=nan", "status:humidity=nan"}
        << QStringList{"humidityChanged=nan", "statusReceived", "humidityChanged=nan", "statusReceived"} << false;
    // The step from NaN to 2.5 is a change, but the second 2.5 is not, so the third status brings
    // the receipt alone.
    QTest::newRow("NaN to a number")
        << QStringList{"status:flow=nan", "status:flow=2.5", "status:flow=2.5"}
        << QStringList{"flowChanged=nan", "statusReceived", "flowChanged=2.5", "statusReceived", "statusReceived"}
        << false;
    // The fields are written out of order on purpose. The announcements must follow the order of
    // FieldSignals, with connected first and lastRuntime last, not the order in which the status
    // was written.
    QTest::newRow("change order")
        << QStringList{"status:lastRuntime=5,outletPressure=3,highFlow,connected,fan"}
        << QStringList{"connectedChanged=1", "fanChanged=1", "highFlowChanged=1", "outletPressureChanged=3",
                       "lastRuntimeChanged=5", "statusReceived"}
        << false;
    // The second status is empty, so each field the first one set is announced again with its
    // default, in the same order.
    QTest::newRow("back to defaults")
        << QStringList{"status:connected,heater,tankPressure=7", "status:"}
        << QStringList{"connectedChanged=1", "heaterChanged=1", "tankPressureChanged=7", "statusReceived",
                       "connectedChanged=0", "heaterChanged=0", "tankPressureChanged=0", "statusReceived"}
        << false;
    QTest::newRow("disabled: alarms raise nothing")
        << QStringList{"status:totalAlarm"} << QStringList{"totalAlarmChanged=1", "statusReceived"} << false;
    // A missing connection is enough to raise the warnings once they are enabled, with no alarm
    // flag set. The enable step logs nothing by itself, and the warning comes before the receipt
    // of the status.
    QTest::newRow("enabled and not connected")
        << QStringList{"enable", "status:"} << QStringList{"warningsChanged=1", "statusReceived"} << true;
    // The alarm is already held when the warnings are enabled, yet the flag stays down until a
    // status arrives. That status equals the first one, so no field is announced, only the warning
    // and the receipt.
    QTest::newRow("enabling waits for the next status")
        << QStringList{"status:connected,highHumidity", "enable", "status:connected,highHumidity"}
        << QStringList{"connectedChanged=1", "highHumidityChanged=1", "statusReceived", "warningsChanged=1",
                       "statusReceived"}
        << true;
    // Disabling is not symmetrical with enabling: the flag falls without a new status, which is
    // why the last entry follows statusReceived instead of preceding it.
    QTest::newRow("disabling lowers at once")
        << QStringList{"enable", "status:connected,maintRequired", "disable"}
        << QStringList{"connectedChanged=1", "maintenanceRequiredChanged=1", "warningsChanged=1", "statusReceived",
                       "warningsChanged=0"}
        << false;
    QTest::newRow("alarm cleared lowers")
        << QStringList{"enable", "status:connected,highTemperature", "status:connected"}
        << QStringList{"connectedChanged=1", "highTemperatureChanged=1", "warningsChanged=1", "statusReceived",
                       "highTemperatureChanged=0", "warningsChanged=0", "statusReceived"}
        << false;
    // clang-format on
}

// Statuses and enable changes as the service delivers them, and what the model announces.
void TestDehydratorModel::followsStatusAndEnable()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, log);
    QFETCH(bool, warnings);

    // The bench is not connected here, so the steps below are the model's only input.
    DehydratorModel model(*bench->data);
    DehydratorSignalLog seen(model);
    DehydratorStatus last;
    for (const QString& step : steps) {
        if (step.startsWith(QLatin1String("status:"))) {
            // Drops the seven characters of "status:" and keeps the message, because the model
            // must end up holding exactly the last status delivered.
            last = status(step.mid(7));
            model.onStatus(last);
        } else {
            model.onEnableChanged(step == QLatin1String("enable"));
        }
    }
    QCOMPARE(seen.entries, log);
    QCOMPARE(model.warnings(), warnings);
    QVERIFY(same(model.status(), last));
}

void TestDehydratorModel::warningsRule_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("warns");

    // The rows carry the protobuf field names, which warningsRule() appends to "connected," to
    // form a status.
    for (const char* flag : {"totalAlarm", "maintRequired", "highLastRuntime", "highTemperature", "highHumidity",
                             "lowOutletPressure", "highOutletPressure"})
        QTest::newRow(flag) << QString::fromLatin1(flag) << true;
    // highFlow is announced like the other flags but does not raise the warnings. The other four
    // rows are flags that likewise leave them down.
    for (const char* flag : {"highFlow", "system", "compressor", "fan", "heater"})
        QTest::newRow(flag) << QString::fromLatin1(flag) << false;
}

// Which alarms of a connected, enabled dehydrator raise the warnings flag.
void TestDehydratorModel::warningsRule()
{
    QFETCH(QString, flag);
    QFETCH(bool, warns);

    DehydratorModel model(*bench->data);
    // Enabling comes first because the flag is worked out when a status arrives. The status must
    // include connected, or the missing connection would raise the warnings and hide what the flag
    // under test does.
    model.onEnableChanged(true);
    model.onStatus(status(QStringLiteral("connected,") + flag));
    QCOMPARE(model.warnings(), warns);
    // The same status without the flag must lower the warnings again, or leave them down for the
    // rows that do not warn.
    model.onStatus(status(QStringLiteral("connected")));
    QVERIFY(!model.warnings());
}

void TestDehydratorModel::loadOnStreamsStarted_data()
{
    // "served" is the status the controller gives, "enable" the setting it gives, "refused" makes
    // both reads fail, and "warnings" is the flag expected afterwards.
    QTest::addColumn<QString>("served");
    QTest::addColumn<bool>("enable");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("warnings");

    QTest::newRow("nothing to report") << "" << false << false << false;
    QTest::newRow("healthy") << "connected,system,fan,humidity=12.5,runtime=3600" << true << false << false;
    QTest::newRow("alarm") << "connected,highOutletPressure,outletPressure=9.25" << true << false << true;
    QTest::newRow("not connected, enabled") << "" << true << false << true;
    QTest::newRow("NaN readings") << "connected,humidity=nan,temperature=nan" << true << false << false;
    // With this alarm and the switch on, a successful read would raise the warnings. That they
    // stay down shows that a switch that could not be read does not count as enabled.
    QTest::newRow("refused reads") << "connected,totalAlarm" << true << true << false;
}

// Each start reads the status and the enable setting, announces all twenty fields in order
// whatever the cache held, then the warnings and the receipt. Refused reads announce nothing:
// the status is marked unread and keeps what it held, and an unread switch raises no warnings.
void TestDehydratorModel::loadOnStreamsStarted()
{
    QFETCH(QString, served);
    QFETCH(bool, enable);
    QFETCH(bool, refused);
    QFETCH(bool, warnings);

    Norvex::Dehydrator::GetEnableReply enableReply;
    enableReply.set_enable(enable);
    CallScript statusScript;
    statusScript.reply = sharedDehydrator(status(served));
    CallScript enableScript;
    enableScript.reply = sharedDehydrator(enableReply);
    if (refused) {
        statusScript.error = grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "denied");
        enableScript.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone");
    }
    bench->controller->script(DehydratorService + "GetCurrentStatus", statusScript);
    bench->controller->script(DehydratorService + "GetEnable", enableScript);

    DehydratorModel model(*bench->data);
    // A cache equal to what is served, so the announcements cannot come from differences.
    model.onStatus(status(served));
    // Attached after the cache was filled, so the announcements of that first status are not in
    // the log.
    DehydratorSignalLog seen(model);
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(DehydratorStatusStream));

    // The list grows in the order of the announcements. The "alarm" row expects 22 names: the
    // twenty fields, then warningsChanged, then statusReceived. The "healthy" row expects 21, and
    // a refused row just unreadChanged.
    QStringList expected = refused ? QStringList{"unreadChanged"} : FieldSignals;
    if (warnings)
        expected << "warningsChanged";
    if (!refused)
        expected << "statusReceived";
    QCOMPARE(seen.names(), expected);
    QCOMPARE(model.warnings(), warnings);
    QCOMPARE(model.isUnread(), refused);
    // Holds for refused reads too: the cache was filled with the same status beforehand, and a
    // failed read must not clear it.
    QVERIFY(same(model.status(), status(served)));
    // The comparison above looks at names alone, so the logged value is checked here for the row
    // with NaN readings.
    if (served.contains(QLatin1String("nan")) && !refused)
        QVERIFY(seen.entries.contains(QStringLiteral("humidityChanged=nan")));
}

// A status that could not be read at a start stays marked unread until the controller's values
// come, by a later try or by the stream, and a try failing after the stream brought them marks
// nothing again.
void TestDehydratorModel::unreadUntilReadOrStreamed()
{
    struct Row
    {
        const char* name;
        CallScript failure; // how the controller meets the status reads before it answers
        bool streamed;      // the values come by the stream, not by a try
    };
    // Limited to one call, so the next try meets the good answer that is scripted after it.
    CallScript refusedOnce;
    refusedOnce.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "The controller is not answering");
    refusedOnce.times = 1;
    // Here the first read ends by running out its deadline instead of by an error from the
    // controller, which is why the deadline is shortened below.
    CallScript stalledOnce;
    stalledOnce.neverAnswer = true;
    stalledOnce.times = 1;
    // No limit on the number of calls is set, because the streamed row needs its reads to go on
    // failing while the values come another way.
    CallScript refusedAlways;
    refusedAlways.error = grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "denied");
    const Row rows[] = {
        {"refused, then tried again", refusedOnce, false},
        {"stalled, then tried again", stalledOnce, false},
        {"refused, then streamed", refusedAlways, true},
    };
    const DehydratorStatus served = status("connected,system,highHumidity,humidity=71.5,tankPressure=42");
    for (const Row& row : rows) {
        const QByteArray name(row.name);
        // One bench at a time: each sets the working folder and puts it back as it goes.
        bench.reset();
        bench = std::make_unique<ModelBench>();
        QVERIFY(bench->addService<DehydratorClientService>());
        // The current limits are fetched, changed and put back, so the ones not named here keep
        // their values. A stalled read gives up after 1.5 seconds and the pauses are 100 to 200
        // ms, which lets a failure and a new try fit well inside the 15 second wait below.
        auto limits = bench->data->clientChannel.watch()->limits();
        limits.unaryDeadline = std::chrono::milliseconds(1500);
        limits.streamRetryFirst = std::chrono::milliseconds(100);
        limits.streamRetryLongest = std::chrono::milliseconds(200);
        bench->data->clientChannel.watch()->setLimits(limits);
        // The failure is scripted before the good answer for the same method, since the controller
        // is to meet the first read with it.
        bench->controller->script(DehydratorService + "GetCurrentStatus", row.failure);
        CallScript answered;
        answered.reply = sharedDehydrator(served);
        bench->controller->script(DehydratorService + "GetCurrentStatus", answered);
        Norvex::Dehydrator::GetEnableReply enableReply;
        enableReply.set_enable(true);
        CallScript enabled;
        enabled.reply = sharedDehydrator(enableReply);
        bench->controller->script(DehydratorService + "GetEnable", enabled);

        // The application's own model: another beside it would take the scripted failure in its place.
        DehydratorModel& model = bench->data->dehydratorModel;
        // Attached before the login, so that the unread mark set by the first failed read is
        // caught as the first entry.
        DehydratorSignalLog seen(model);
        QVERIFY2(bench->connectAndLogin(), name.constData());
        bench->data->clientChannel.startAsyncStreams();
        if (row.streamed) {
            // Waiting for the mark puts the failed read before the push, so the streamed values
            // have a mark to clear. The stream must also be open by then, and the push is expected
            // to reach one.
            QTRY_VERIFY2_WITH_TIMEOUT(model.isUnread(), name.constData(), 10000);
            QVERIFY(bench->controller->waitForOpenStreams(DehydratorStatusStream, 1, ModelBench::Timeout));
            QCOMPARE(bench->controller->push(DehydratorStatusStream, served), 1);
        }
        // Waits for the logged change, not for isUnread() to be false, because a check for false
        // could pass before the first read has failed.
        QTRY_VERIFY2_WITH_TIMEOUT(seen.entries.contains(QStringLiteral("unreadChanged=0")), name.constData(), 15000);
        QVERIFY2(!model.isUnread(), name.constData());
        QVERIFY2(same(model.status(), served), name.constData());
        QVERIFY2(model.warnings(), name.constData());
        // Marked first: nothing of the defaults announced as the controller's, no warning from
        // them; then the controller's values, and the mark goes before the receipt.
        QStringList log = seen.entries;
        // Taken out of the copy so that the checks of the first entry and the last two do not
        // depend on where the warning falls. Its place is checked on the full log further down.
        log.removeAll(QStringLiteral("warningsChanged=1"));
        QCOMPARE(log.first(), QStringLiteral("unreadChanged=1"));
        QVERIFY2(log.contains(QStringLiteral("humidityChanged=71.5")), qPrintable(log.join(',')));
        QCOMPARE(log.mid(log.size() - 2), QStringList({"unreadChanged=0", "statusReceived"}));
        // indexOf() gives -1 for a missing entry and 0 for the first, so one comparison demands
        // both that the warning came and that it did not come before the unread mark.
        QVERIFY2(seen.entries.indexOf(QStringLiteral("warningsChanged=1")) > 0, qPrintable(seen.entries.join(',')));
        if (row.streamed) {
            // The tries go on and fail; the streamed values stay the controller's.
            const auto reads = [this] {
                return int(bench->controller->calls(DehydratorService + "GetCurrentStatus").size());
            };
            // Once the number of reads has reached the limit on tries, settling gives the last
            // failure time to be handled. Without that wait the mark could be checked too early to
            // show anything.
            QTRY_COMPARE_WITH_TIMEOUT(reads(), bench->data->clientChannel.limits().listTries, 15000);
            QVERIFY(bench->settle());
            QVERIFY2(!model.isUnread(), name.constData());
        }
    }
}

// The status stream and the enable events of the controller reach the model.
void TestDehydratorModel::followsTheControllersStreams()
{
    DehydratorModel model(*bench->data);
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(DehydratorStatusStream));
    // An open status stream says nothing about the events stream, and the enable event below would
    // have nowhere to go without it.
    QVERIFY(bench->controller->waitForOpenStreams(DehydratorEvents, 1, ModelBench::Timeout));
    // Created after the start, so the announcements of the initial load are left out and the first
    // entry belongs to the first pushed status.
    DehydratorSignalLog seen(model);
    QSignalSpy received(&model, &DehydratorModel::statusReceived);

    QCOMPARE(bench->controller->push(DehydratorStatusStream, status("highHumidity,humidity=80")), 1);
    QVERIFY(received.wait(int(ModelBench::Timeout.count())));
    QCOMPARE(seen.entries, QStringList({"highHumidityChanged=1", "humidityChanged=80", "statusReceived"}));

    Norvex::Dehydrator::Event event;
    event.set_type(Norvex::Dehydrator::Event::EnableChanged);
    event.mutable_enable()->set_enable(true);
    // Watches the service, not the model, because the model announces nothing when the warnings
    // are enabled and there would be no signal to wait for.
    QSignalSpy enableSeen(service, &DehydratorClientService::onEnableChanged);
    QCOMPARE(bench->controller->push(DehydratorEvents, event), 1);
    QTRY_COMPARE_WITH_TIMEOUT(enableSeen.count(), 1, int(ModelBench::Timeout.count()));
    // Delivers whatever is still queued for the model, so the flag is checked after the model has
    // taken the new setting, not merely before it arrived.
    QCoreApplication::sendPostedEvents(&model);
    QVERIFY(!model.warnings());

    // Humidity moves from 80 to 81 and the alarm stays as it was, so the expected entries are that
    // reading, the warning now due, and the receipt.
    QCOMPARE(bench->controller->push(DehydratorStatusStream, status("highHumidity,humidity=81")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 2, int(ModelBench::Timeout.count()));
    QVERIFY(model.warnings());
    // Skips the three entries of the first status.
    QCOMPARE(seen.entries.mid(3), QStringList({"humidityChanged=81", "warningsChanged=1", "statusReceived"}));
}

// A stop announces the empty status: what was set falls back, the warnings follow the enable
// setting, and the service's signals no longer reach the model.
void TestDehydratorModel::stopResetsAndEndsFollowing()
{
    // The setting is on so that the stop has something to show: the served status is connected and
    // without alarms, which keeps the warnings down until the connection is gone.
    Norvex::Dehydrator::GetEnableReply enableReply;
    enableReply.set_enable(true);
    CallScript enableScript;
    enableScript.reply = sharedDehydrator(enableReply);
    bench->controller->script(DehydratorService + "GetEnable", enableScript);
    CallScript statusScript;
    statusScript.reply = sharedDehydrator(status("connected,compressor,flow=4.5"));
    bench->controller->script(DehydratorService + "GetCurrentStatus", statusScript);

    DehydratorModel model(*bench->data);
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(DehydratorStatusStream));
    QVERIFY(!model.warnings());
    DehydratorSignalLog seen(model);

    bench->stopStreams();
    // Three fields fall back to their defaults. The empty status is not connected and the enable
    // setting outlives the stop, so the warnings go up.
    QCOMPARE(seen.entries, QStringList({"connectedChanged=0", "compressorChanged=0", "flowChanged=0",
                                        "warningsChanged=1", "statusReceived"}));
    QVERIFY(model.warnings());
    QVERIFY(same(model.status(), DehydratorStatus()));

    // Either signal would leave a trace if the model still listened: the status would announce
    // connected, and the switch would lower the warnings.
    seen.entries.clear();
    emit service->statusReady(status("connected"));
    emit service->onEnableChanged(false);
    // Without this, a delivery still waiting in the queue would go unnoticed and the empty log
    // would prove nothing.
    QCoreApplication::sendPostedEvents(&model);
    QVERIFY(seen.entries.isEmpty());
    QVERIFY(model.warnings());
}

void TestDehydratorModel::withoutServiceNothingChanges()
{
    // Drops the bench from init() first, since two benches must not exist at once. The cleanup()
    // that Qt Test runs afterwards finds a null pointer, and resetting that does nothing.
    cleanup();
    ModelBench bare;
    DehydratorModel model(*bare.data);
    // Gives the model something to lose. Without the service neither the start nor the stop may
    // touch it, whereas a stop with the service resets the status.
    model.onStatus(status("connected,fan"));
    DehydratorSignalLog seen(model);
    QVERIFY(bare.connectAndLogin());
    bare.data->clientChannel.startAsyncStreams();
    bare.stopStreams();
    QVERIFY(seen.entries.isEmpty());
    QVERIFY(same(model.status(), status("connected,fan")));
}

NORVEX_ISOLATED_TEST_MAIN(TestDehydratorModel)

#include "tst_dehydratormodel.moc"
