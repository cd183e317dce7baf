/*
 * Tests the wizard page that turns a GPS report into two controller writes, SetLocation and then
 * SetOffset. Most tests feed a report straight into locationModel.onLocation(), look at the apply
 * button and the labels, then press and read the recorded requests through WizardBench::writes().
 * The tables cover when the button may be pressed and how a heading becomes an offset. Later tests
 * refuse a write, change the device while an answer is out, or refuse the location read itself.
 */
#include "ui/wizard/GpsPage.h"

#include "ui/widgets/UnreadMark.h"

#include "ErrorWatch.h"
#include "PressGate.h"
#include "TestMain.h"
#include "WizardBench.h"

#include <QCheckBox>
#include <QLabel>

#include <limits>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

constexpr double GpsNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double GpsInf = std::numeric_limits<double>::infinity();

// Longitude and altitude are fixed at 2.25 and 10, so expected request texts differ only in
// latitude and heading.
Norvex::Location::Location location(bool connected, bool positionValid, bool headingValid, double latitude,
                                    double heading)
{
    Norvex::Location::Location message;
    message.set_deviceconnected(connected);
    message.set_posvalid(positionValid);
    message.set_headingvalid(headingValid);
    message.mutable_pos()->set_lat(latitude);
    message.mutable_pos()->set_lon(2.25);
    message.mutable_pos()->set_alt(10);
    message.set_heading(heading);
    return message;
}

// What the device reports, and whether "Apply GPS to True North" may send it.
struct GpsGateCase
{
    const char* tag;
    bool connected;
    bool positionValid;
    bool headingValid;
    double latitude;
    double heading;
    bool enabled;
    const char* reason; // the line under the button
};

const std::vector<GpsGateCase>& gpsGateCases()
{
    // Each row after the first spoils one condition, so its reason line can only come from that
    // one. The last three keep all flags true and spoil the number instead, which shows that the
    // flags alone do not open the gate.
    static const std::vector<GpsGateCase> cases = {
        {"all valid", true, true, true, 1.5, 190.0, true, ""},
        {"disconnected", false, true, true, 1.5, 190.0, false, "Needs a connected GPS device."},
        {"position invalid", true, false, true, 1.5, 190.0, false, "Needs a valid GPS position."},
        {"heading invalid", true, true, false, 1.5, 190.0, false, "Needs a valid GPS heading."},
        {"heading not a number", true, true, true, 1.5, GpsNaN, false, "Needs a valid GPS heading."},
        {"heading infinite", true, true, true, 1.5, GpsInf, false, "Needs a valid GPS heading."},
        {"latitude not a number", true, true, true, GpsNaN, 190.0, false, "Needs a valid GPS position."},
    };
    return cases;
}

// A heading and the offset it gives.
struct HeadingCase
{
    double heading;
    // The request as writes() prints it. The offset is the negated heading brought into the range
    // from -180 up to, but not including, 180: 190 gives -190, plus 360 is 170, and -180 gives
    // 180, which becomes -180. A zero offset prints no field, because protobuf text leaves out a
    // default value, so the line is the bare method name.
    const char* sent;
};

const std::vector<HeadingCase>& headingCases()
{
    // clang-format off
    static const std::vector<HeadingCase> cases = {
        {12.5, "SetOffset offset: -12.5"}, {190.0, "SetOffset offset: 170"}, {180.0, "SetOffset offset: -180"},
        {-180.0, "SetOffset offset: -180"}, {0.0, "SetOffset"},           {359.5, "SetOffset offset: 0.5"},
    };
    // clang-format on
    return cases;
}

// Refuses through the reply's status code and description. unreadLocationIsNotSent() fails the
// gRPC call itself instead, through the script's error.
CallScript gpsRefusal(const char* description)
{
    CallScript script;
    script.statusCode = 3;
    script.description = description;
    return script;
}

} // namespace

class TestGpsPage : public QObject
{
    Q_OBJECT

public:
    explicit TestGpsPage(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void gate_data();
    void gate();
    void headings();
    void failedWrites();
    void applyGatedAtTheAnswer_data();
    void applyGatedAtTheAnswer();
    void unreadLocationIsNotSent();
    void texts();

private:
    QString isolationError;
    // Pages hold on to this bench's data, so each test keeps its page as a local, which is
    // destroyed before cleanup() frees the bench.
    std::unique_ptr<WizardBench> bench;
};

void TestGpsPage::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestGpsPage::init()
{
    // Stops short of WizardBench::start(), so no streams are opened here and a test decides itself
    // what location the page sees.
    bench = std::make_unique<WizardBench>();
    QVERIFY(bench->bench->startServing());
    QVERIFY(bench->bench->connectAndLogin());
}

void TestGpsPage::cleanup()
{
    bench.reset();
}

void TestGpsPage::gate_data()
{
    // Only the table index travels through the test data; the tag names the row in the output.
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(gpsGateCases().size()); ++i)
        QTest::addRow("%s", gpsGateCases()[size_t(i)].tag) << i;
}

// The button follows the device, and the page says why it is off; a press that slips past it
// sends nothing it should not.
void TestGpsPage::gate()
{
    QFETCH(int, index);
    const GpsGateCase& row = gpsGateCases()[size_t(index)];
    GpsPage page(bench->data());
    auto* apply = child<QPushButton>(&page, "apply");
    // Before any report has come in, the button is off.
    QVERIFY(!apply->isEnabled());
    // The checks below do not wait, so the page has to update within this call.
    bench->data().locationModel.onLocation(
        location(row.connected, row.positionValid, row.headingValid, row.latitude, row.heading));
    QCOMPARE(apply->isEnabled(), row.enabled);
    QCOMPARE(child<QCheckBox>(&page, "deviceConnected")->isChecked(), row.connected);
    QCOMPARE(child<QCheckBox>(&page, "positionValid")->isChecked(), row.positionValid);
    auto* headingValid = child<QCheckBox>(&page, "headingValid");
    auto* reason = child<QLabel>(&page, "applyReason");
    QVERIFY(headingValid && reason);
    QCOMPARE(headingValid->isChecked(), row.headingValid);
    QCOMPARE(reason->text(), QString::fromUtf8(row.reason));

    ErrorWatch errors;
    // Called directly, because a click on a disabled button would never reach the handler.
    page.onApply();
    // An enabled row's two writes arrive asynchronously, hence the retry.
    QTRY_COMPARE(bench->writes().size(), row.enabled ? 2 : 0);
    // A press the gate turns down is silent: the reason label is the only explanation.
    QCOMPARE(errors.seen.shown, 0);
}

// The location goes first, then the offset from the heading.
void TestGpsPage::headings()
{
    GpsPage page(bench->data());
    for (const HeadingCase& heading : headingCases()) {
        // Drops the previous heading's requests, so the exact list below holds one press.
        bench->controller().clearCalls();
        bench->data().locationModel.onLocation(location(true, true, true, 1.5, heading.heading));
        // press() returns once the button is enabled again, so both writes have been recorded by
        // then.
        QVERIFY(press(&page, "apply"));
        QCOMPARE(bench->writes(), (QStringList{"SetLocation location { lat: 1.5 lon: 2.25 alt: 10 }",
                                               QString::fromLatin1(heading.sent)}));
    }
}

// A refused write is shown; the other one is still sent.
void TestGpsPage::failedWrites()
{
    struct WriteCase
    {
        const char* method;
        // The shown error joins the command's title and the refusal's description.
        const char* line;
    };
    const std::vector<WriteCase> cases = {
        {"/Zelvorin.Norvex.Location.GrpcService/SetLocation", "Set Location - no site"},
        {"/Zelvorin.Norvex.Motion.GrpcService/SetOffset", "Set Azimuth Offset - no site"},
    };
    GpsPage page(bench->data());
    bench->data().locationModel.onLocation(location(true, true, true, 1.5, 190.0));
    for (const WriteCase& write : cases) {
        // Removes the previous pass's refusal, so exactly one of the two writes fails each time.
        bench->controller().clearScripts();
        bench->controller().clearCalls();
        bench->controller().script(write.method, gpsRefusal("no site"));
        ErrorWatch errors;
        // The same page serves both passes, so a failed write must also leave the button usable
        // for the next press.
        QVERIFY(press(&page, "apply"));
        // The controller records refused requests too, so two means that both were attempted.
        QCOMPARE(bench->writes().size(), 2);
        QCOMPARE(errors.seen.shown, 1);
        QCOMPARE(errors.seen.errors, QString::fromLatin1(write.line));
    }
}

void TestGpsPage::applyGatedAtTheAnswer_data()
{
    // The first two columns choose which reports arrive while the write is out; enabledAfter is
    // the button's state once it has been answered.
    QTest::addColumn<bool>("headingLost");
    QTest::addColumn<bool>("regained");
    QTest::addColumn<bool>("enabledAfter");

    QTest::newRow("still valid") << false << false << true;
    QTest::newRow("heading lost meanwhile") << true << false << false;
    QTest::newRow("lost and regained meanwhile") << true << true << true;
}

// The button comes back as the device is when the answer lands; a fix reported while the answer
// is out leaves it busy.
void TestGpsPage::applyGatedAtTheAnswer()
{
    QFETCH(bool, headingLost);
    QFETCH(bool, regained);
    QFETCH(bool, enabledAfter);

    GpsPage page(bench->data());
    bench->data().locationModel.onLocation(location(true, true, true, 1.5, 190.0));
    auto* apply = child<QPushButton>(&page, "apply");
    QVERIFY(apply->isEnabled());
    // Only ever combined with "and", so a single moment with the button enabled turns it false for
    // good.
    bool busyMeanwhile = true;
    const auto change = [&] {
        // A valid report on its own would enable the button, so this one shows that the pending
        // write takes precedence.
        bench->data().locationModel.onLocation(location(true, true, true, 1.5, 191.0));
        busyMeanwhile = busyMeanwhile && !apply->isEnabled();
        if (headingLost)
            bench->data().locationModel.onLocation(location(true, true, false, 1.5, 191.0));
        if (regained)
            bench->data().locationModel.onLocation(location(true, true, true, 1.5, 192.0));
        busyMeanwhile = busyMeanwhile && !apply->isEnabled();
        return true;
    };
    const PressGateSeen seen = pressWhileTheGateChanges(*bench->bench, apply,
                                                        "/Zelvorin.Norvex.Location.GrpcService/SetLocation", change);
    QVERIFY2(seen.problem.isEmpty(), qPrintable(seen.problem));
    QVERIFY(busyMeanwhile);
    QCOMPARE(seen.report.shown, 0);
    QCOMPARE(seen.enabledAfter, enabledAfter);
    // SetOffset follows even in the row where the heading was lost meanwhile.
    QCOMPARE(bench->writes().size(), 2);
}

// A location the controller refused at the streams' start is marked unread, and what the page
// held from before is not sent as the GPS's; the next report of the device lets the press through.
void TestGpsPage::unreadLocationIsNotSent()
{
    const std::string service = "/Zelvorin.Norvex.Location.GrpcService/";
    GpsPage page(bench->data());
    // Gives the page a complete, valid report first, so only the unread mark can turn the button
    // off later.
    bench->data().locationModel.onLocation(location(true, true, true, 1.5, 190.0));
    auto* apply = child<QPushButton>(&page, "apply");
    QVERIFY(apply->isEnabled());
    CallScript refused;
    refused.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "The controller is not answering");
    bench->controller().script(service + "GetLocation", refused);
    // Starting the streams reads the location again, and this time the scripted refusal answers.
    bench->data().clientChannel.startAsyncStreams();
    QTRY_VERIFY_WITH_TIMEOUT(bench->data().locationModel.isLocationUnread(), 10000);
    QVERIFY(!apply->isEnabled());
    QCOMPARE(child<QLabel>(&page, "applyReason")->text(),
             QStringLiteral("Needs the GPS location read from the controller."));
    for (const char* name : {"deviceConnected", "positionValid", "latitude", "heading"})
        QVERIFY2(isMarkedUnread(child<QWidget>(&page, name)), name);
    bench->controller().clearCalls();
    page.onApply();
    // Lets outstanding calls finish, so a write sent by mistake would show up in the list below.
    QVERIFY(bench->bench->settle());
    QCOMPARE(bench->writes(), QStringList());

    // The event stream has to be open before the push, which counts the streams it reached.
    QVERIFY(bench->controller().waitForOpenStreams(service + "GetEvents", 1, ModelBench::Timeout));
    Norvex::Location::Event event;
    *event.mutable_location() = location(true, true, true, 2.5, 12.5);
    // Latitude 2.5 and heading 12.5 differ from the earlier 1.5 and 190, so the writes below prove
    // that the new report was sent and not the old one.
    QCOMPARE(bench->controller().push(service + "GetEvents", event), 1);
    QTRY_VERIFY_WITH_TIMEOUT(apply->isEnabled(), 10000);
    for (const char* name : {"deviceConnected", "positionValid", "latitude", "heading"})
        QVERIFY2(!isMarkedUnread(child<QWidget>(&page, name)), name);
    QVERIFY(press(&page, "apply"));
    QCOMPARE(bench->writes(),
             (QStringList{"SetLocation location { lat: 2.5 lon: 2.25 alt: 10 }", "SetOffset offset: -12.5"}));
}

void TestGpsPage::texts()
{
    GpsPage page(bench->data());
    // All three flags are false, yet the page still prints the values: validity affects the boxes
    // and the button, not the texts.
    Norvex::Location::Location message = location(false, false, false, 12.3456789, 190.0);
    message.mutable_pos()->set_lon(-2.25);
    message.mutable_pos()->set_alt(100);
    // The accuracies are picked to show rounding: 0.126 prints as 0.13 and 3 as 3.00, while
    // altitude and heading accuracy keep one decimal, so 1.26 becomes 1.3 and 0.76 becomes 0.8.
    message.mutable_posacc()->set_lat(0.126);
    message.mutable_posacc()->set_lon(3);
    message.mutable_posacc()->set_alt(1.26);
    message.set_headingacc(0.76);
    bench->data().locationModel.onLocation(message);
    QCOMPARE(child<QLabel>(&page, "latitude")->text(), QStringLiteral("12.3456789 \u00B0 +/- 0.13 m"));
    QCOMPARE(child<QLabel>(&page, "longitude")->text(), QStringLiteral("-2.2500000 \u00B0 +/- 3.00 m"));
    QCOMPARE(child<QLabel>(&page, "altitude")->text(), QStringLiteral("100.00 m +/- 1.3 m"));
    QCOMPARE(child<QLabel>(&page, "heading")->text(), QStringLiteral("190.0 \u00B0 +/- 0.8 \u00B0"));
    QVERIFY(child<QCheckBox>(&page, "headingValid"));
    QCOMPARE(child<QCheckBox>(&page, "headingValid")->text(), QStringLiteral("Heading Valid"));
    for (const char* name : {"deviceConnected", "positionValid", "headingValid"}) {
        auto* box = child<QCheckBox>(&page, name);
        QCOMPARE(box->property("style").toString(), QStringLiteral("indicator"));
        QCOMPARE(box->property("type").toString(), QStringLiteral("passfail"));
        // The boxes only display what the device reports, so the operator cannot toggle them.
        QVERIFY(!box->isEnabled());
    }
    QCOMPARE(child<QPushButton>(&page, "apply")->text(), QStringLiteral("Apply GPS to True North"));
}

NORVEX_ISOLATED_TEST_MAIN(TestGpsPage)
#include "tst_gpspage.moc"
