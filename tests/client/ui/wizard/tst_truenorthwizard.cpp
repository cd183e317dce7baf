/*
 * Drives the whole true north wizard as an operator would, against a controller that records what
 * it is sent. Two tables hold the expectations: routeCases() gives full walks with their pages,
 * writes and final text, and nextCases() gives the page that follows for a page and a chosen
 * method. Two pages hold a walk back: the method page until the location device has answered,
 * hence loadsSettle() before walking, and the manual page until a status shows both axes in
 * manual. Further tests cover the fixed texts, the GPS offer, loss of the controller and opening
 * from the menu.
 */
#include "ui/wizard/TrueNorthWizard.h"
#include "ui/windows/ControlWindow.h"
#include "ui/windows/MenuBar.h"

#include "ErrorWatch.h"
#include "LoadChecks.h"
#include "TestMain.h"
#include "WizardBench.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// One route through the wizard: the method chosen, the controller's offset before, the target,
// where "Move" points, how often each offset button is pressed, and what must come of it.
struct RouteCase
{
    const char* tag;
    const char* method; // "" for no choice
    bool gps;
    double offset;
    double target; // landmark, boresight or sun azimuth
    // Also the elevation expected after the move on a tracking page. It is 0 in the boresight row
    // because the walk leaves the boresight's elevation box untouched.
    double sunElevation;
    // Typed into the position boxes of the find or landmark page. Once moved to, this is the
    // commanded azimuth from which the offset is worked out.
    double moveAz;
    double moveEl;
    // Counted for each page with an offset button: one press on the find page and one on the
    // tracking page make the two writes of the boresight and sun rows.
    int presses;
    QList<int> pages;
    QStringList writes;
    QString finish;
};

// Each offset builds on the one before. In the landmark row the command stays at 10 against a
// target of 350: 0 + 10 - 350 = -340 becomes 20 after one turn, and the second press gives 20 + 10
// - 350 = -320, so 40. In the boresight row 2.5 + 400 - 30 = 372.5 becomes 12.5, and the tracking
// page first moves to 30, so its press adds nothing. The GPS heading of 190 gives 170, which is
// -190 plus one turn.
const std::vector<RouteCase>& routeCases()
{
    // clang-format off
    static const std::vector<RouteCase> cases = {
        {"landmark", "landmark", false, 0.0, 350.0, 0.0, 10.0, 20.0, 2, {0, 1, 4, 5, 11},
         {"SetOffset offset: 20", "SetOffset offset: 40"}, "True North Offset is <b>40.000 \u00B0</b>."},
        {"no method chosen", "", false, 0.0, 0.0, 0.0, 180.0, 0.0, 1, {0, 1, 4, 5, 11}, {"SetOffset offset: -180"},
         "True North Offset is <b>-180.000 \u00B0</b>."},
        {"boresight", "boresight", false, 2.5, 30.0, 0.0, 400.0, 0.0, 1, {0, 1, 3, 4, 8, 9, 11},
         {"SetOffset offset: 12.5", "SetOffset offset: 12.5"}, "True North Offset is <b>12.500 \u00B0</b>."},
        {"sun", "sun", false, 0.0, 200.0, 30.0, 201.5, 0.0, 1, {0, 1, 2, 3, 4, 6, 7, 11},
         {"SetOffset offset: 1.5", "SetOffset offset: 1.5"}, "True North Offset is <b>1.500 \u00B0</b>."},
        {"gps", "gps", true, 0.0, 0.0, 0.0, 0.0, 0.0, 1, {0, 1, 10, 11},
         {"SetLocation location { lat: 1.5 lon: 2.25 alt: 10 }", "SetOffset offset: 170"},
         "True North Offset is <b>170.000 \u00B0</b>."},
    };
    // clang-format on
    return cases;
}

// nextId on a page with one method chosen ("none": no button checked; "any": every choice).
struct NextCase
{
    int page;
    const char* choice;
    // -1 is what QWizard uses for "no page follows".
    int expected;
};

// The method matters on pages 1 and 4 only; the other pages have one fixed successor. The sun
// route starts at page 2, boresight joins at 3, landmark goes straight to 4, and having no button
// checked counts as landmark.
const std::vector<NextCase>& nextCases()
{
    // clang-format off
    static const std::vector<NextCase> cases = {
        {0, "any", 1},
        {1, "gps", 10},
        {1, "sun", 2},
        {1, "boresight", 3},
        {1, "landmark", 4},
        {1, "none", 4},
        {2, "any", 3},
        {3, "any", 4},
        {4, "gps", 5},
        {4, "sun", 6},
        {4, "boresight", 8},
        {4, "landmark", 5},
        {4, "none", 5},
        {5, "any", 11},
        {6, "any", 7},
        {7, "any", 11},
        {8, "any", 9},
        {9, "any", 11},
        {10, "any", 11},
        {11, "any", -1},
    };
    // clang-format on
    return cases;
}

// What "any" is expanded to in nextIds(), one row for each name.
const QStringList WizardChoices = {"gps", "sun", "boresight", "landmark", "none"};

// Checks exactly the named method button, or none.
void chooseMethod(QWizard& wizard, const QString& choice)
{
    for (QRadioButton* radio : wizard.page(TrueNorthWizard::Method)->findChildren<QRadioButton*>()) {
        // Qt does not let the checked button of an auto-exclusive group be unchecked, which "none"
        // needs, so exclusiveness is switched off while the state changes.
        radio->setAutoExclusive(false);
        // A name that no button has, such as "none" or "unoffered", leaves all of them unchecked.
        radio->setChecked(radio->objectName() == choice);
        radio->setAutoExclusive(true);
    }
}

// A status with both axes in the given mode, so the manual page lets the walk on.
Norvex::Status::Status bothAxes(AxisOpMode mode)
{
    Norvex::Status::Status status;
    for (int axis = 0; axis < 2; ++axis) {
        auto* entry = status.add_axis();
        entry->set_axis(Axis(axis));
        entry->set_modeactive(mode);
    }
    return status;
}

} // namespace

class TestTrueNorthWizard : public QObject
{
    Q_OBJECT

public:
    // The text is kept for initTestCase(), which skips the whole class when it is not empty.
    explicit TestTrueNorthWizard(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void routes_data();
    void routes();
    void nextIds();
    void pages();
    void methodsOffered();
    void methodPageWaitsForTheDevice();
    void builtBeforeAnyStatus();
    void channelLossRejects_data();
    void channelLossRejects();
    void openedFromTheMenu();

private:
    QString isolationError;
    std::unique_ptr<WizardBench> bench;
};

void TestTrueNorthWizard::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

// The bench is built but not yet serving, so a test can script replies before the client makes its
// first calls.
void TestTrueNorthWizard::init()
{
    bench = std::make_unique<WizardBench>();
}

void TestTrueNorthWizard::cleanup()
{
    bench.reset();
}

// The index leads routes() back to its row in routeCases(); the tag is what the test output shows.
void TestTrueNorthWizard::routes_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(routeCases().size()); ++i)
        QTest::addRow("%s", routeCases()[size_t(i)].tag) << i;
}

// The whole wizard, pressing its real buttons page by page; the controller's records must hold
// exactly the hand-computed writes.
void TestTrueNorthWizard::routes()
{
    QFETCH(int, index);
    const RouteCase& route = routeCases()[size_t(index)];
    if (route.gps)
        bench->offerGps();
    bench->setSun(route.target, route.sunElevation);
    // The device's replies are scripted before start(), so that the location model finds them when
    // it reads the device over the new connection.
    if (route.gps) {
        auto reply = std::make_shared<Norvex::Location::GetLocationReply>();
        Norvex::Location::Location& location = *reply->mutable_location();
        // Connection, position and heading have a flag each. The test waits below until the model
        // reports the heading as valid, and only then builds the wizard.
        location.set_deviceconnected(true);
        location.set_posvalid(true);
        location.set_headingvalid(true);
        // These three values must come back unchanged in the SetLocation write of the GPS row.
        location.mutable_pos()->set_lat(1.5);
        location.mutable_pos()->set_lon(2.25);
        location.mutable_pos()->set_alt(10);
        location.set_heading(190);
        CallScript script;
        script.reply = reply;
        bench->controller().script(LocationService + "GetLocation", script);
        // The model takes the device's connection from both reports.
        auto attitude = std::make_shared<Norvex::Location::GetAttitudeReply>();
        attitude->mutable_attitude()->set_deviceconnected(true);
        CallScript attitudeScript;
        attitudeScript.reply = attitude;
        bench->controller().script(LocationService + "GetAttitude", attitudeScript);
    }
    QVERIFY(bench->start());
    bench->setOffset(route.offset);
    // The model fills some time after the connection is up. Without the wait the GPS page could be
    // pressed before there was a heading to work from.
    if (route.gps)
        QVERIFY(QTest::qWaitFor([&] { return bench->data().locationModel.isHeadingValid(); }, 10000));
    QVERIFY(!route.gps || bench->data().locationModel.isConnected());

    // Watches the entire walk, so the count of 0 at the end covers each press and load in between.
    ErrorWatch errors;
    TrueNorthWizard wizard(bench->data());
    wizard.show();
    // The method page waits for the location device.
    QVERIFY(loadsSettle(wizard));
    QList<int> pages;
    // Twelve passes are enough to visit each of the twelve pages once. A route that ran in a
    // circle would end here and fail on the list of pages.
    for (int guard = 0; guard < 12; ++guard) {
        const int id = wizard.currentId();
        pages << id;
        QWizardPage* page = wizard.currentPage();
        switch (id) {
        case TrueNorthWizard::Method:
            QCOMPARE(child<QRadioButton>(page, "gps") != nullptr, route.gps);
            // With an empty method no button is pressed, and the walk is expected to take the
            // landmark route.
            if (*route.method)
                QVERIFY(press(page, QString::fromLatin1(route.method)));
            break;
        case TrueNorthWizard::Manual:
            QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
            // The press is repeated until it succeeds, as the mode button may not be ready when
            // the page appears. One axis in manual must still leave Next disabled.
            QVERIFY(QTest::qWaitFor([&] { return press(page, "mode2Axis0"); }, 10000));
            QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
            QVERIFY(press(page, "mode2Axis1"));
            // Next follows the status that the controller sends and not the press itself, hence
            // the wait.
            QVERIFY(QTest::qWaitFor([&] { return wizard.button(QWizard::NextButton)->isEnabled(); }, 10000));
            break;
        case TrueNorthWizard::KnownLocation:
        case TrueNorthWizard::FindBoresight:
        case TrueNorthWizard::FindSun:
            // The find sun page has no target box, so child() gives null there and nothing is
            // typed; its target is the position given to setSun() at the start.
            if (auto* target =
                    child<QDoubleSpinBox>(page, id == TrueNorthWizard::KnownLocation ? "landmarkAz" : "boresightAz"))
                target->setValue(route.target);
            child<QDoubleSpinBox>(page, "positionAz")->setValue(route.moveAz);
            child<QDoubleSpinBox>(page, "positionEl")->setValue(route.moveEl);
            QVERIFY(press(page, "move"));
            // The offset is worked out from the commanded azimuth, so the move must have taken
            // effect before the first offset press.
            QVERIFY(bench->commanded(route.moveAz, route.moveEl));
            // Each offset lands before the next press: a press repeating one still out sends nothing.
            for (int press = 0; press < route.presses; ++press) {
                // Testing:: is needed because the loop variable named press hides the function.
                QVERIFY(Testing::press(page, "setOffset"));
                QVERIFY(bench->bench->settle());
            }
            break;
        case TrueNorthWizard::TrackBoresight:
        case TrueNorthWizard::TrackSun:
            QVERIFY(press(page, id == TrueNorthWizard::TrackSun ? "moveSun" : "moveBoresight"));
            // After this move command and target are equal, so the presses below repeat the offset
            // already held: for the sun 1.5 + 200 - 200 stays 1.5.
            QVERIFY(bench->commanded(route.target, route.sunElevation));
            // Each offset lands before the next press: a press repeating one still out sends nothing.
            for (int press = 0; press < route.presses; ++press) {
                QVERIFY(Testing::press(page, "setOffset"));
                QVERIFY(bench->bench->settle());
            }
            break;
        case TrueNorthWizard::Gps:
            // One press leads to two writes, the location first and then the offset.
            QVERIFY(press(page, "apply"));
            QVERIFY(bench->bench->settle());
            break;
        default:
            break;
        }
        // Stands outside the switch, where break leaves the loop. The finish page has no next
        // page, so next() must not be tried on it.
        if (id == TrueNorthWizard::Finish)
            break;
        QVERIFY(next(wizard));
    }
    QCOMPARE(pages, route.pages);
    QCOMPARE(bench->writes(), route.writes);
    // The finish page reads the offset back from the controller, so its label is compared only
    // once that load is through.
    QVERIFY(loadsSettle(wizard));
    QCOMPARE(child<QLabel>(wizard.currentPage(), "offset")->text(), route.finish);
    QCOMPARE(errors.seen.shown, 0);
    QVERIFY(!wizard.button(QWizard::NextButton)->isVisible());
    wizard.button(QWizard::FinishButton)->click();
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
    // Closing sends nothing more.
    QCOMPARE(bench->writes(), route.writes);
}

// Every page's nextId with each choice made there ("any": every choice; "unoffered": GPS not
// offered): a new wizard per row, walked to the page with a route that reaches it, on one logged-in
// client, as building the wizard is what each row needs afresh.
void TestTrueNorthWizard::nextIds()
{
    struct Row
    {
        int page;
        QString choice;
        int expected;
    };
    // Ten of the table's rows say "any" and grow to five each. With the ten rows that name one
    // choice and the two added below, that makes 62 wizards.
    std::vector<Row> rows;
    for (const NextCase& next : nextCases()) {
        const QString choice = QString::fromLatin1(next.choice);
        for (const QString& made : choice == "any" ? WizardChoices : QStringList{choice})
            rows.push_back({next.page, made, next.expected});
    }
    // Without the GPS choice its field reads false.
    rows.push_back({1, QStringLiteral("unoffered"), 4});
    // No button is checked in this row, so page 4 must lead to 5 just as with "none".
    rows.push_back({4, QStringLiteral("unoffered"), 5});

    QVERIFY(bench->bench->startServing());
    QVERIFY(bench->bench->connectAndLogin());
    // Fed once, before the wizards exist. A manual page built later has to take the status from
    // the model, or no walk would get past page 4.
    bench->data().statusModel.onStatus(bothAxes(AOM_Manual));
    // Pages off the landmark route, each with a method that passes through it. Pages 0, 1, 4, 5
    // and 11 are not listed and fall back to "landmark".
    static const QMap<int, QString> reaching = {{2, "sun"},       {3, "boresight"}, {6, "sun"}, {7, "sun"},
                                                {8, "boresight"}, {9, "boresight"}, {10, "gps"}};
    for (const Row& row : rows) {
        const QByteArray tag = QStringLiteral("page %1, %2").arg(row.page).arg(row.choice).toUtf8();
        const bool offered = row.choice != "unoffered";
        // Takes back the GPS offer of the row before, so that the "unoffered" rows get a method
        // page without that button.
        bench->controller().clearScripts();
        if (offered)
            bench->offerGps();
        TrueNorthWizard wizard(bench->data());
        wizard.show();
        QVERIFY2(loadsSettle(wizard), tag.constData());
        QVERIFY2((wizard.page(TrueNorthWizard::Method)->findChild<QRadioButton*>("gps") != nullptr) == offered,
                 tag.constData());
        chooseMethod(wizard, reaching.value(row.page, "landmark"));
        while (wizard.currentId() != row.page) {
            QVERIFY2(next(wizard), tag.constData());
            QVERIFY2(wizard.currentId() <= 11, tag.constData());
        }
        // The choice is changed after the walk, so the wizard must look at the buttons when it is
        // asked: page 4 is reached with "landmark" and must answer 6 once "sun" is checked.
        chooseMethod(wizard, row.choice);
        QVERIFY2(wizard.nextId() == row.expected,
                 qPrintable(QStringLiteral("%1: nextId %2, expected %3")
                                .arg(QString::fromUtf8(tag))
                                .arg(wizard.nextId())
                                .arg(row.expected)));
    }
}

// Titles, subtitles and the fixed texts of every page, and the wizard's own frame.
void TestTrueNorthWizard::pages()
{
    // No controller is serving in this test, so titles, texts and box ranges must be in place
    // without a connection.
    TrueNorthWizard wizard(bench->data());
    QCOMPARE(wizard.windowTitle(), QStringLiteral("True North Wizard"));
    QCOMPARE(wizard.wizardStyle(), QWizard::ModernStyle);
    QCOMPARE(wizard.size(), QSize(640, 480));
    QCOMPARE(wizard.startId(), 0);
    QCOMPARE(wizard.pageIds(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // Ordered by page id, because the loop below uses the id as index.
    const QList<QPair<QString, QString>> titles = {
        {"Introduction", "True North Overview"},
        {"Select Method", "Select the appropriate method"},
        {"System Settings", "Verify/Set system date, time, and location"},
        {"Channel Configuration", "Select and configure the receiver channel"},
        {"Enable Manual Mode", "Place the antenna into manual mode"},
        {"Known Landmark", "Set true north offset based on location of object/site"},
        {"Find Sun", "Manually move to sun"},
        {"Track Sun", "Track the Sun to verify/refine true north offset"},
        {"Find Boresight", "Manually move to boresight"},
        {"Track Boresight", "Track the Boresight to verify/refine true north offset"},
        {"Differential GPS", "Set location and heading using Differential GPS"},
        {"Finished", "True North completed"},
    };
    for (int id = 0; id < 12; ++id) {
        QCOMPARE(wizard.page(id)->title(), titles[id].first);
        QCOMPARE(wizard.page(id)->subTitle(), titles[id].second);
    }
    // Collects the whole text of each label. QStringList::contains() compares complete entries, so
    // a text checked below must be a label's full text and not a part of one.
    const auto texts = [&](int id) {
        QStringList all;
        for (QLabel* label : wizard.page(id)->findChildren<QLabel*>())
            all << label->text();
        return all;
    };
    QVERIFY(texts(0).contains("This wizard will guide you through True Northing of your Kelmark Antenna System.\r\n\r\n"
                              "The following pages require that your system is ready for motion and receiver(s) are "
                              "tuned to an appropriate frequency."));
    QVERIFY(texts(9).contains("3. Set the Azimuth true north offset using the <b><i>Set Current Position as Boresight "
                              "Position</i></b> button as the sytem is tracking."));
    QVERIFY(texts(5).contains("3. Set the Azimuth true north offset using the \"Set Current Position as Landmark "
                              "Position\" button."));
    // Elevation stands left of azimuth in every pair of position boxes.
    for (int id : {5, 6, 8}) {
        QWizardPage* page = wizard.page(id);
        auto* az = child<QDoubleSpinBox>(page, "positionAz");
        auto* el = child<QDoubleSpinBox>(page, "positionEl");
        QCOMPARE(az->minimum(), -3600.0);
        QCOMPARE(el->maximum(), 270.0);
        QCOMPARE(az->suffix(), QStringLiteral(" \u00B0"));
        QCOMPARE(az->decimals(), 3);
        // Both boxes are looked up in the layout that holds the azimuth box, so their columns can
        // be compared only if they share that grid.
        auto* grid = qobject_cast<QGridLayout*>(az->parentWidget()->layout());
        int row, azColumn, elColumn, span;
        // The same variable takes both the row span and the column span, as neither is used.
        grid->getItemPosition(grid->indexOf(az), &row, &azColumn, &span, &span);
        grid->getItemPosition(grid->indexOf(el), &row, &elColumn, &span, &span);
        QVERIFY(elColumn < azColumn);
    }
    // A landmark's azimuth stays within one turn and ends a thousandth short of 360. The boresight
    // box takes several turns: -3600 is ten turns back.
    QCOMPARE(child<QDoubleSpinBox>(wizard.page(5), "landmarkAz")->maximum(), 359.999);
    QCOMPARE(child<QDoubleSpinBox>(wizard.page(5), "landmarkAz")->minimum(), 0.0);
    QCOMPARE(child<QDoubleSpinBox>(wizard.page(8), "boresightAz")->minimum(), -3600.0);
}

// "GPS" is offered only by a device reporting a location, and then chosen already.
void TestTrueNorthWizard::methodsOffered()
{
    struct Offer
    {
        const char* tag;
        QList<Norvex::Location::DeviceFeatures> features;
        // The call fails although the scripted reply names a location feature, so GPS must not be
        // offered.
        bool refused;
        bool gps;
    };
    const std::vector<Offer> offers = {
        {"location", {Norvex::Location::DF_Location}, false, true},
        {"attitude only", {Norvex::Location::DF_Attitude}, false, false},
        {"both", {Norvex::Location::DF_Attitude, Norvex::Location::DF_Location}, false, true},
        {"refused", {Norvex::Location::DF_Location}, true, false},
    };
    QVERIFY(bench->bench->startServing());
    QVERIFY(bench->bench->connectAndLogin());
    for (const Offer& offer : offers) {
        auto reply = std::make_shared<Norvex::Location::GetDeviceFeaturesReply>();
        for (auto feature : offer.features)
            reply->add_features(feature);
        CallScript script;
        script.reply = reply;
        // Good for one call, so each wizard uses up its own answer and none is left over for the
        // next row.
        script.times = 1;
        if (offer.refused)
            script.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone");
        bench->controller().script(LocationService + "GetDeviceFeatures", script);
        TrueNorthWizard wizard(bench->data());
        // Building the wizard is enough to start the query for the device's features; the wizard
        // is not shown in this test.
        QVERIFY(loadsSettle(wizard));
        // The page must become complete even when the query failed, or the operator could not go
        // on with the methods that need no GPS.
        QVERIFY2(wizard.page(TrueNorthWizard::Method)->isComplete(), offer.tag);
        auto* gps = wizard.page(TrueNorthWizard::Method)->findChild<QRadioButton*>("gps");
        QVERIFY2((gps != nullptr) == offer.gps, offer.tag);
        QVERIFY2(!gps || gps->isChecked(), offer.tag);
        // The other three methods are present in each case and start unchecked, so nothing at all
        // is chosen when GPS is missing.
        for (const char* name : {"boresight", "landmark", "sun"}) {
            auto* radio = wizard.page(TrueNorthWizard::Method)->findChild<QRadioButton*>(name);
            QVERIFY2(radio && !radio->isChecked(), offer.tag);
        }
    }
}

// The method page does not hold the window while the device is asked for: it says it waits and
// lets nobody on; the answer then offers GPS, chosen unless the operator chose another meanwhile.
void TestTrueNorthWizard::methodPageWaitsForTheDevice()
{
    struct Row
    {
        const char* tag;
        const char* chosenMeanwhile; // empty: none
        bool gpsChosen;
    };
    const Row rows[] = {{"untouched", "", true}, {"sun chosen meanwhile", "sun", false}};
    QVERIFY(bench->bench->startServing());
    QVERIFY(bench->bench->connectAndLogin());
    const std::string features = LocationService + "GetDeviceFeatures";
    for (const Row& row : rows) {
        auto reply = std::make_shared<Norvex::Location::GetDeviceFeaturesReply>();
        reply->add_features(Norvex::Location::DF_Location);
        CallScript slow;
        slow.reply = reply;
        // Long enough for the checks below to run while the answer is still out, yet well inside
        // the five seconds that QTRY_VERIFY2 waits by default.
        slow.delay = std::chrono::milliseconds(1500);
        bench->controller().clearScripts();
        bench->controller().clearCalls();
        bench->controller().script(features, slow);
        TrueNorthWizard wizard(bench->data());
        wizard.show();
        QVERIFY2(next(wizard), row.tag);
        QWizardPage* method = wizard.page(TrueNorthWizard::Method);
        QCOMPARE(wizard.currentPage(), method);
        // From here on the request is known to have reached the controller, so a missing GPS
        // button means that the answer is pending and not that the question was never sent.
        QVERIFY2(bench->controller().waitForCalls(features, 1, ModelBench::Timeout), row.tag);
        QVERIFY2(!wizard.button(QWizard::NextButton)->isEnabled(), row.tag);
        QVERIFY2(method->findChild<QLabel*>("waiting") && method->findChild<QLabel*>("waiting")->isVisible(), row.tag);
        QVERIFY2(!method->findChild<QRadioButton*>("gps"), row.tag);
        if (*row.chosenMeanwhile)
            QVERIFY2(press(method, QString::fromLatin1(row.chosenMeanwhile)), row.tag);

        // Runs the event loop until the delayed answer has arrived and the page lets the operator
        // on.
        QTRY_VERIFY2(wizard.button(QWizard::NextButton)->isEnabled(), row.tag);
        auto* gps = method->findChild<QRadioButton*>("gps");
        QVERIFY2(gps, row.tag);
        QVERIFY2(gps->isChecked() == row.gpsChosen, row.tag);
        QVERIFY2(!method->findChild<QLabel*>("waiting"), row.tag);
        // The wizard field must agree with the button, even though this button was added only
        // after the page had been built.
        QVERIFY2(wizard.field("method.gps").toBool() == row.gpsChosen, row.tag);
        if (*row.chosenMeanwhile)
            QVERIFY2(wizard.field(QStringLiteral("method.%1").arg(row.chosenMeanwhile)).toBool(), row.tag);
    }
}

// Before the first status the manual page assumes nothing; the first status with both axes in
// manual enables Next, though it reports no mode change.
void TestTrueNorthWizard::builtBeforeAnyStatus()
{
    QVERIFY(bench->bench->startServing());
    QVERIFY(bench->bench->connectAndLogin());
    // The model starts with a time of 0, and bothAxes() sets none either, so enabling Next below
    // cannot depend on the time.
    QCOMPARE(bench->data().statusModel.status().time(), 0);
    TrueNorthWizard wizard(bench->data());
    wizard.show();
    QVERIFY(loadsSettle(wizard));
    // Two steps are enough: with no method chosen, page 1 leads straight to page 4.
    QVERIFY(next(wizard));
    QVERIFY(next(wizard));
    QCOMPARE(wizard.currentId(), int(TrueNorthWizard::Manual));
    QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());

    // onStatus() takes effect within the call, so Next is checked right after it without any wait.
    bench->data().statusModel.onStatus(bothAxes(AOM_Manual));
    QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
    bench->data().statusModel.onStatus(bothAxes(AOM_Standby));
    QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
    auto oneAxis = bothAxes(AOM_Manual);
    // Removes the elevation entry, which bothAxes() adds last. Azimuth alone in manual must not
    // count as both axes.
    oneAxis.mutable_axis()->RemoveLast();
    bench->data().statusModel.onStatus(oneAxis);
    QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
    bench->data().statusModel.onStatus(bothAxes(AOM_Manual));
    QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
}

// These are the pages on the landmark, boresight and GPS routes, and the id itself is the data.
void TestTrueNorthWizard::channelLossRejects_data()
{
    QTest::addColumn<int>("page");
    for (int page : {0, 1, 3, 4, 5, 8, 9, 10, 11})
        QTest::addRow("page %d", page) << page;
}

// Whatever page shows, losing the controller rejects the wizard.
void TestTrueNorthWizard::channelLossRejects()
{
    QFETCH(int, page);
    // GPS is offered in each row though only page 10 needs it. The choice that comes with the
    // offer is replaced by chooseMethod() below.
    bench->offerGps();
    QVERIFY(bench->bench->startServing());
    QVERIFY(bench->bench->connectAndLogin());
    bench->data().statusModel.onStatus(bothAxes(AOM_Manual));
    TrueNorthWizard wizard(bench->data());
    wizard.show();
    QVERIFY(loadsSettle(wizard));
    static const QMap<int, QString> reaching = {{3, "boresight"}, {8, "boresight"}, {9, "boresight"}, {10, "gps"}};
    chooseMethod(wizard, reaching.value(page, "landmark"));
    while (wizard.currentId() != page)
        QVERIFY(next(wizard));
    // Connected before the controller goes away, so the signal cannot be missed.
    QSignalSpy rejected(&wizard, &QDialog::rejected);
    QVERIFY(bench->bench->loseController());
    // The loss reaches the wizard through the event loop, hence the wait. Asking for exactly 1
    // also catches a wizard that is rejected twice.
    QVERIFY(QTest::qWaitFor([&] { return rejected.count() == 1; }, 10000));
    QVERIFY(!wizard.isVisible());
    QCOMPARE(wizard.result(), int(QDialog::Rejected));
}

// The tools menu's entry opens one wizard per window; once it closed, the next request builds a
// new one, which asks the device for its features again.
void TestTrueNorthWizard::openedFromTheMenu()
{
    QVERIFY(bench->bench->startServing());
    QVERIFY(bench->bench->connectAndLogin());
    ControlWindow window(bench->data(), 0);
    // The window lives on the stack, so Qt must not delete it when it closes.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    auto* action = window.findChild<QAction*>("trueNorth");
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    // A new wizard asks for the device's features once, so this count also tells how many wizards
    // have been built.
    const auto features = [&] { return int(bench->controller().calls(LocationService + "GetDeviceFeatures").size()); };

    action->trigger();
    // QPointer turns null when the wizard is deleted, which is how the test sees that it is really
    // gone and not merely hidden.
    QPointer<TrueNorthWizard> first = window.findChild<TrueNorthWizard*>();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QCOMPARE(features(), 1);
    action->trigger();
    // The second trigger must bring back the wizard that is already open: there is still one
    // child, the same object, and no further query.
    QCOMPARE(window.findChildren<TrueNorthWizard*>().size(), 1);
    QCOMPARE(window.findChild<TrueNorthWizard*>(), first.data());
    QCOMPARE(features(), 1);

    first->reject();
    // The wizard is deleted some time after it closes. The test waits for that, because
    // findChild() could otherwise still return the old one after the next trigger.
    QVERIFY(QTest::qWaitFor([&] { return first.isNull(); }, 5000));
    action->trigger();
    auto* second = window.findChild<TrueNorthWizard*>();
    QVERIFY(second);
    QVERIFY(second->isVisible());
    QCOMPARE(second->currentId(), 0);
    QCOMPARE(features(), 2);

    // Channel loss closes it too, and the window forgets it.
    QPointer<TrueNorthWizard> watched = second;
    // Once the wizard is gone the plain pointer second dangles, so from here on only watched may
    // be looked at.
    QVERIFY(bench->bench->loseController());
    QVERIFY(QTest::qWaitFor([&] { return watched.isNull(); }, 10000));
}

NORVEX_ISOLATED_TEST_MAIN(TestTrueNorthWizard)
#include "tst_truenorthwizard.moc"
