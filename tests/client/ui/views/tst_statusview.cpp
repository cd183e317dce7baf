/*
 * Checks that StatusView turns model signals and controller replies into the right lights, texts
 * and visible groups. The simpler tests emit a model signal or call a setter on a view with no
 * connection, while the group and unread tests script the controller double, log in and wait for
 * the reads to finish. Each test starts on a bench made by freshBench, and tests that connect once
 * per row make another for every row. Widgets are found by object name, and lights by their group
 * and exact text, so changing either in the view means changing it here.
 */
#include "ui/views/StatusView.h"
#include "connection/ControllerWatch.h"
#include "services/DehydratorClientService.h"
#include "services/LocationClientService.h"
#include "services/MotionClientService.h"
#include "services/StatusClientService.h"
#include "ui/widgets/UnreadMark.h"

#include "LoadChecks.h"
#include "ModelBench.h"
#include "TestMain.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// Ends in a slash so that a method name can be appended, as in Location + "GetLocation".
const std::string Location = "/Zelvorin.Norvex.Location.GrpcService/";
const std::string DehydratorEnable = "/Zelvorin.Norvex.Dehydrator.GrpcService/GetEnable";
const std::string DehydratorStatusRead = "/Zelvorin.Norvex.Dehydrator.GrpcService/GetCurrentStatus";
const std::string ClearFaults = "/Zelvorin.Norvex.Motion.GrpcService/ClearFaults";

// The search stays within one group because the same text occurs in several: both axis groups have
// a "Servo Okay" light. The text must match exactly, and null comes back when the group or the
// light is not found.
QCheckBox* light(QWidget& view, const char* group, const QString& text)
{
    auto* box = view.findChild<QGroupBox*>(QLatin1String(group));
    if (!box)
        return nullptr;
    for (QCheckBox* check : box->findChildren<QCheckBox*>()) {
        if (check->text() == text)
            return check;
    }
    return nullptr;
}

QString text(QWidget& view, const char* name)
{
    auto* label = view.findChild<QLabel*>(QLatin1String(name));
    // A missing label yields a text that names it, such as "<no label yaw>", so a failed
    // comparison tells what was not found instead of dereferencing null.
    return label ? label->text() : QStringLiteral("<no label %1>").arg(QLatin1String(name));
}

void serveFeatures(ModelBench& bench, std::initializer_list<Norvex::Location::DeviceFeatures> features)
{
    // An empty list still scripts a reply, one without features, which stands for a controller
    // that has neither GPS nor IMU.
    Norvex::Location::GetDeviceFeaturesReply reply;
    for (auto feature : features)
        reply.add_features(feature);
    CallScript script;
    script.reply = std::make_shared<Norvex::Location::GetDeviceFeaturesReply>(reply);
    bench.controller->script(Location + "GetDeviceFeatures", script);
}

// The scripted answer decides whether the dehydrator group shows at all, so it is set before
// login.
void serveDehydratorEnable(ModelBench& bench, bool enable)
{
    Norvex::Dehydrator::GetEnableReply reply;
    reply.set_enable(enable);
    CallScript script;
    script.reply = std::make_shared<Norvex::Dehydrator::GetEnableReply>(reply);
    bench.controller->script(DehydratorEnable, script);
}

} // namespace

class TestStatusView : public QObject
{
    Q_OBJECT

public:
    explicit TestStatusView(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void init()
    {
        // Skipping from init rather than initTestCase reports the reason for each test separately,
        // and no bench is made.
        if (!isolationError.isEmpty())
            QSKIP(qPrintable(isolationError));
        QVERIFY(freshBench());
    }
    // Also harmless when there is no bench, since resetting an empty pointer does nothing.
    void cleanup() { bench.reset(); }

    // An axis signal changes only its own axis's light; other axes change nothing.
    void axisLightsFollowTheirAxis()
    {
        struct Row
        {
            int axis;
            bool azimuth;
            bool elevation;
        };
        // Axis 0 lights only azimuth, axis 1 only elevation, and axis 2 has no group here and must
        // light neither.
        const Row rows[] = {{0, true, false}, {1, false, true}, {2, false, false}};
        for (const Row& row : rows) {
            StatusView view(*bench->data);
            // A signal reaches only what is connected when it is emitted, so the view has to exist
            // first. A new view per row also keeps one row's lights out of the next.
            emit bench->data->statusModel.servoOkayChanged(Zelvorin::Axis(row.axis), true);
            emit bench->data->statusModel.hardLimitMaxChanged(Zelvorin::Axis(row.axis), true);
            QCOMPARE(light(view, "azimuthGroup", QStringLiteral("Servo Okay"))->isChecked(), row.azimuth);
            QCOMPARE(light(view, "elevationGroup", QStringLiteral("Servo Okay"))->isChecked(), row.elevation);
            // One model signal appears under two texts: the maximum hard limit is "CW" for azimuth
            // and "Up" for elevation.
            QCOMPARE(light(view, "azimuthGroup", QStringLiteral("Hard CW Limit"))->isChecked(), row.azimuth);
            QCOMPARE(light(view, "elevationGroup", QStringLiteral("Hard Up Limit"))->isChecked(), row.elevation);
            // The check box serves as an indicator, and being disabled keeps the user from
            // toggling it.
            QVERIFY(!light(view, "azimuthGroup", QStringLiteral("Hard CW Limit"))->isEnabled());
        }
    }

    void faultCodes()
    {
        struct Row
        {
            int axis;
            QList<int> codes;
            QString azimuth;
            QString elevation;
        };
        // 100, 101, ... as many as asked for.
        const auto codesFrom100 = [](int count) {
            QList<int> codes;
            for (int index = 0; index < count; ++index)
                codes << 100 + index;
            return codes;
        };
        // Builds the expected text from the same codes, so listed(3) is "100, 101, 102" and
        // listed(24) ends in 123.
        const auto listed = [&](int count) {
            QStringList texts;
            for (int code : codesFrom100(count))
                texts << QString::number(code);
            return texts.join(QStringLiteral(", "));
        };
        // At most 24 codes are written out. A list of 24 has no suffix, 25 leaves 25 - 24 = 1
        // more, and 10000 leaves 9976. An empty list reads "None", and axis 2 changes neither
        // label.
        const Row rows[] = {
            {0, {3, 17, 102}, "3, 17, 102", "None"},
            {1, {7}, "None", "7"},
            {0, {}, "None", "None"},
            {2, {5}, "None", "None"},
            {0, codesFrom100(24), listed(24), "None"},
            // Thousands of codes: the first ones, then how many more, not a label off the screen.
            {1, codesFrom100(25), "None", listed(24) + QStringLiteral(" \u2026 and 1 more")},
            {0, codesFrom100(10000), listed(24) + QStringLiteral(" \u2026 and 9976 more"), "None"},
        };
        for (const Row& row : rows) {
            StatusView view(*bench->data);
            emit bench->data->statusModel.faultCodesChanged(Zelvorin::Axis(row.axis), row.codes);
            QCOMPARE(text(view, "azimuthFaults"), row.azimuth);
            QCOMPARE(text(view, "elevationFaults"), row.elevation);
        }
    }

    void readingFormats()
    {
        struct Row
        {
            double value;
            const char* shown;
        };
        // One decimal is shown, rounded: 12.345 gives 12.3, 0.04 gives 0.0 and -3.26 gives -3.3.
        // Not-a-number must come out as "nan" rather than as some plausible reading.
        const Row rows[] = {{5, "5.0"}, {12.345, "12.3"}, {0.04, "0.0"}, {-3.26, "-3.3"}, {qQNaN(), "nan"}};
        // One view serves all rows, so each value also has to replace the text of the one before.
        StatusView view(*bench->data);
        for (const Row& row : rows) {
            view.setTankPressure(row.value);
            view.setHumidity(row.value);
            QCOMPARE(text(view, "tankPressure"), QString::fromLatin1(row.shown));
            QCOMPARE(text(view, "humidity"), QString::fromLatin1(row.shown));
        }
    }

    // The position lines go red with the position's validity, the heading line with the heading's.
    void gpsTextsByValidity()
    {
        struct Row
        {
            bool position;
            bool heading;
        };
        // All four combinations are tried, so a line that followed the wrong flag would fail in
        // the two mixed rows.
        const Row rows[] = {{true, true}, {false, true}, {true, false}, {false, false}};
        for (const Row& row : rows) {
            StatusView view(*bench->data);
            Norvex::Location::Location location;
            location.set_posvalid(row.position);
            location.set_headingvalid(row.heading);
            location.mutable_pos()->set_lat(38.12345678);
            location.mutable_posacc()->set_lat(1.5);
            location.set_heading(181.25);
            location.set_headingacc(0.5);
            // The message goes in through the model, so the path from model to view is tested
            // along with the formatting. The view must already exist to receive it.
            bench->data->locationModel.onLocation(location);
            // Seven decimals for the angle turn 38.12345678 into 38.1234568; the accuracy has two.
            const QString latitude = QStringLiteral("38.1234568 \u00B0 +/- 1.50 m");
            const QString red = QStringLiteral("<font color='red'>%1</font>");
            const auto labels = view.findChild<QGroupBox*>(QStringLiteral("locationGroup"))->findChildren<QLabel*>();
            // The texts of all labels in the group are gathered, and a line passes if one label
            // equals it in full. A red line therefore cannot pass for a plain one, as the font tag
            // is part of its text.
            QStringList texts;
            for (QLabel* label : labels)
                texts << label->text();
            QVERIFY2(texts.contains(row.position ? latitude : red.arg(latitude)), qPrintable(texts.join('|')));
            // 181.25 lies midway between 181.2 and 181.3, and the expected text takes the upper
            // one.
            const QString heading = QStringLiteral("181.3 \u00B0 +/- 0.5 \u00B0");
            QVERIFY2(texts.contains(row.heading ? heading : red.arg(heading)), qPrintable(texts.join('|')));
            QCOMPARE(light(view, "locationGroup", QStringLiteral("Position Valid"))->isChecked(), row.position);
        }
    }

    // The optional groups follow what the controller has, and hide when the streams stop.
    void groupsFollowTheController()
    {
        struct Row
        {
            std::initializer_list<Norvex::Location::DeviceFeatures> features;
            bool dehydrator;
            bool gps;
            bool imu;
        };
        // The rows cover both devices, IMU alone and neither, with the dehydrator switched
        // independently of them.
        const Row rows[] = {
            {{Norvex::Location::DF_Location, Norvex::Location::DF_Attitude}, true, true, true},
            {{Norvex::Location::DF_Attitude}, false, false, true},
            {{}, true, false, false},
        };
        for (const Row& row : rows) {
            // Scripts and the login from the previous row must not carry over, so even the bench
            // made by init is replaced.
            QVERIFY(freshBench());
            serveFeatures(*bench, row.features);
            serveDehydratorEnable(*bench, row.dehydrator);
            QVERIFY(bench->connectAndLogin());
            StatusView view(*bench->data);
            view.show();
            // The groups depend on replies that arrive after the view is built, so visibility is
            // read only when its loads are done.
            QVERIFY(loadsSettle(view));
            QCOMPARE(view.findChild<QGroupBox*>(QStringLiteral("dehydratorGroup"))->isVisible(), row.dehydrator);
            QCOMPARE(view.findChild<QGroupBox*>(QStringLiteral("locationGroup"))->isVisible(), row.gps);
            QCOMPARE(view.findChild<QGroupBox*>(QStringLiteral("attitudeGroup"))->isVisible(), row.imu);

            bench->stopStreams();
            // There is no polling here: the groups must already be hidden when stopStreams
            // returns.
            for (const char* group : {"dehydratorGroup", "locationGroup", "attitudeGroup"})
                QVERIFY(!view.findChild<QGroupBox*>(QLatin1String(group))->isVisible());
            // Shows that the window itself is still visible; otherwise the loop above would pass
            // for any group.
            QVERIFY(view.findChild<QGroupBox*>(QStringLiteral("azimuthGroup"))->isVisible());
        }
    }

    // The models' reads refused or stalled at a login: the dehydrator, GPS and IMU groups mark
    // their fields unread instead of showing defaults as the controller's; a later try brings the
    // controller's values and the marks go.
    void unreadGroupsAreMarked()
    {
        struct Row
        {
            const char* name;
            bool stalled;
        };
        // A refused read fails as soon as the error arrives, while a stalled one gets no answer
        // and ends only at the deadline. Both must lead to the same marks.
        const Row rows[] = {{"refused", false}, {"stalled", true}};
        // Only the reads of values fail. The feature and enable reads still succeed, so the groups
        // are shown and there are fields to mark.
        const std::string failing[] = {DehydratorStatusRead, Location + "GetLocation", Location + "GetAttitude"};
        for (const Row& row : rows) {
            const QByteArray name(row.name);
            QVERIFY(freshBench());
            // The current limits are read, changed in one member and written back, which leaves
            // the others as they were.
            auto limits = bench->data->clientChannel.watch()->limits();
            // Short enough for a stalled read to give up well within the 10 seconds allowed for
            // the marks. It is set before login so that it covers the first reads.
            limits.unaryDeadline = std::chrono::milliseconds(1500);
            bench->data->clientChannel.watch()->setLimits(limits);
            serveFeatures(*bench, {Norvex::Location::DF_Location, Norvex::Location::DF_Attitude});
            serveDehydratorEnable(*bench, true);
            CallScript failure;
            if (row.stalled)
                failure.neverAnswer = true;
            else
                failure.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "The controller is not answering");
            for (const std::string& method : failing)
                bench->controller->script(method, failure);

            StatusView view(*bench->data);
            view.show();
            QVERIFY2(bench->connectAndLogin(), name.constData());
            bench->data->clientChannel.startAsyncStreams();
            // Nine fields stand for the three groups: four for the dehydrator, three for the
            // location and two for the attitude. They are looked up afresh on every call.
            const auto fields = [&view] {
                return QList<QWidget*>{light(view, "dehydratorGroup", QStringLiteral("Connected")),
                                       light(view, "dehydratorGroup", QStringLiteral("Fan")),
                                       view.findChild<QLabel*>(QStringLiteral("tankPressure")),
                                       view.findChild<QLabel*>(QStringLiteral("humidity")),
                                       light(view, "locationGroup", QStringLiteral("Position Valid")),
                                       view.findChild<QLabel*>(QStringLiteral("latitude")),
                                       view.findChild<QLabel*>(QStringLiteral("heading")),
                                       light(view, "attitudeGroup", QStringLiteral("Attitude Valid")),
                                       view.findChild<QLabel*>(QStringLiteral("yaw"))};
            };
            const auto marked = [&] {
                int count = 0;
                for (QWidget* field : fields())
                    count += isMarkedUnread(field) ? 1 : 0;
                return count;
            };
            // Waits for all nine marks, because the three reads may fail at different times.
            QTRY_COMPARE_WITH_TIMEOUT(marked(), int(fields().size()), 10000);
            for (const char* group : {"dehydratorGroup", "locationGroup", "attitudeGroup"})
                QVERIFY2(view.findChild<QGroupBox*>(QLatin1String(group))->isVisible(), group);
            QVERIFY(view.findChild<QLabel*>(QStringLiteral("tankPressure"))->toolTip().contains(unreadText()));
            // The axis lights are the status stream's, never marked.
            QVERIFY(!isMarkedUnread(light(view, "azimuthGroup", QStringLiteral("Servo Okay"))));

            // The controller answers again: the next try shows its values.
            bench->controller->clearScripts();
            // These two are scripted again after the clear because the groups' visibility depends
            // on them. Without them the retry could find no devices to show.
            serveFeatures(*bench, {Norvex::Location::DF_Location, Norvex::Location::DF_Attitude});
            serveDehydratorEnable(*bench, true);
            // This read answers with the status message itself, while the location and attitude
            // reads below wrap theirs in a reply.
            Norvex::Dehydrator::Status dehydrator;
            dehydrator.set_connected(true);
            dehydrator.set_fan(true);
            dehydrator.set_tankpressure(42.5);
            CallScript dehydratorRead;
            dehydratorRead.reply = std::make_shared<Norvex::Dehydrator::Status>(dehydrator);
            bench->controller->script(DehydratorStatusRead, dehydratorRead);
            // The position accuracy is left unset, so it keeps the protobuf default of 0 and the
            // expected line ends in "+/- 0.00 m".
            Norvex::Location::GetLocationReply locationReply;
            locationReply.mutable_location()->set_deviceconnected(true);
            locationReply.mutable_location()->set_posvalid(true);
            locationReply.mutable_location()->mutable_pos()->set_lat(38.5);
            CallScript locationRead;
            locationRead.reply = std::make_shared<Norvex::Location::GetLocationReply>(locationReply);
            bench->controller->script(Location + "GetLocation", locationRead);
            Norvex::Location::GetAttitudeReply attitudeReply;
            attitudeReply.mutable_attitude()->set_valid(true);
            attitudeReply.mutable_attitude()->mutable_euler()->set_yaw(12.25);
            CallScript attitudeRead;
            attitudeRead.reply = std::make_shared<Norvex::Location::GetAttitudeReply>(attitudeReply);
            bench->controller->script(Location + "GetAttitude", attitudeRead);

            // The test neither logs in again nor rebuilds the view, so the marks can go only
            // through the client's own retry. The wait is longer than the first one to leave time
            // for it.
            QTRY_COMPARE_WITH_TIMEOUT(marked(), 0, 20000);
            QCOMPARE(text(view, "tankPressure"), QStringLiteral("42.5"));
            QVERIFY(light(view, "dehydratorGroup", QStringLiteral("Fan"))->isChecked());
            QCOMPARE(text(view, "latitude"), QStringLiteral("38.5000000 \u00B0 +/- 0.00 m"));
            QVERIFY(light(view, "locationGroup", QStringLiteral("Position Valid"))->isChecked());
            // Yaw has two decimals, unlike the heading with its one, so 12.25 appears unrounded.
            QCOMPARE(text(view, "yaw"), QStringLiteral("12.25 \u00B0"));
            // The tool tip must go with the mark, or the field would still claim to be unread
            // beside a real value.
            QVERIFY(view.findChild<QLabel*>(QStringLiteral("tankPressure"))->toolTip().isEmpty());
        }
    }

    // Built while no controller is connected, it shows no stale optional group.
    void builtWhileDisconnected()
    {
        // The bench is serving, but nobody has logged in, so no device has been reported.
        StatusView view(*bench->data);
        view.show();
        for (const char* group : {"dehydratorGroup", "locationGroup", "attitudeGroup"})
            QVERIFY(!view.findChild<QGroupBox*>(QLatin1String(group))->isVisible());
    }

    void clearFaultsSendsOneCommand()
    {
        QVERIFY(bench->connectAndLogin());
        StatusView view(*bench->data);
        // Taking the count before the click keeps the check independent of any earlier calls.
        const std::size_t before = bench->controller->calls(ClearFaults).size();
        view.findChild<QPushButton*>(QStringLiteral("clearFaultsButton"))->click();
        // The command travels to the controller asynchronously, so the count is read only after
        // the bench has settled. Exactly one more call is expected, so a doubled command fails
        // too.
        QVERIFY(bench->settle());
        QCOMPARE(bench->controller->calls(ClearFaults).size(), before + 1);
    }

private:
    bool freshBench()
    {
        // The old bench is destroyed before the new one is built; assignment alone would construct
        // the second while the first still existed.
        bench.reset();
        bench = std::make_unique<ModelBench>();
        bench->addService<DehydratorClientService>();
        bench->addService<LocationClientService>();
        bench->addService<MotionClientService>();
        bench->addService<StatusClientService>();
        // The result goes back to the caller, whose QVERIFY ends the test if serving did not
        // start.
        return bench->startServing();
    }

    QString isolationError;
    // Tests may replace it midway through freshBench. The loops build their view inside the body,
    // so it is gone before the next row replaces the bench it was built on.
    std::unique_ptr<ModelBench> bench;
};

NORVEX_ISOLATED_TEST_MAIN(TestStatusView)

#include "tst_statusview.moc"
