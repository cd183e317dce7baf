/*
 * Checks the wizard pages that turn a commanded azimuth and a target into a true north offset, and
 * the moves those pages send. A test scripts replies at the bench's recording controller, feeds a
 * status into the status model, presses a button by name, waits for the calls to settle and
 * compares the recorded commands and the error window with hand-computed values. presses() works
 * from the table in pressCases(); the other tests carry their cases inline. init() and cleanup()
 * replace the bench around each test function and data row, so a test that reuses its bench has to
 * clear scripts and calls itself.
 */
#include "ui/wizard/OffsetPage.h"
#include "ui/wizard/TrueNorthWizard.h"

#include "ErrorWatch.h"
#include "LoadChecks.h"
#include "TestMain.h"
#include "WizardBench.h"

#include <QLabel>

#include "RecordedCommands.h"
#include "StalledPress.h"

#include <limits>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// Used as offset, command or target to check that a value which is not finite stops the press
// before SetOffset. Infinity is refused with the same words as NaN.
constexpr double OffsetNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double OffsetInf = std::numeric_limits<double>::infinity();

// Each fault breaks one step of a press, which needs a commanded azimuth from the status, the
// offset from the controller, on the sun pages the sun's position, and at last the write. None
// leaves the whole chain working.
enum class OffsetFault {
    None,
    NoStatus,      // before the first status of a connection
    NoAxes,        // a status without axis entries
    TimeZero,      // a status the controller sent with its time at 0
    OffsetRefused, // the reply's status carries a failure
    OffsetLost,    // the call itself fails
    SunLost,
    SetOffsetRefused,
};

// One press of a page's offset button: the page, what the controller holds, and what must come
// of it: the offset sent (none when `sent` is empty) and the line the operator is shown.
struct PressCase
{
    const char* tag;
    int page;
    // Held by the controller before the press. The new offset builds on it, so 5 with command and
    // target both at 42 stays 5.
    double offset;
    // The commanded azimuth in the status, which may lie beyond one turn: 400 against a target of
    // 30 counts as 10 past it.
    double command;
    double target; // typed on the page, or the sun's azimuth
    OffsetFault fault;
    // A refused write is still listed, because the controller records the call that it refuses.
    QStringList sent;
    QString shown; // a part of the error window's lines; "" when no window may open
};

// The expected offsets are offset + command - target, brought into the range from -180 up to but
// not including 180. For "landmark behind" 0 + 10 - 350 = -340, and one turn more gives 20. For
// "wrapped by a turn" 2.5 + 400 - 30 = 372.5, and one turn less gives 12.5. Half a turn comes out
// as -180, not as 180. The table is a function-local static, so references to its rows stay valid
// for the whole run.
const std::vector<PressCase>& pressCases()
{
    using Id = TrueNorthWizard::PageId;
    // clang-format off
    static const std::vector<PressCase> cases = {
        {"landmark behind", Id::KnownLocation, 0.0, 10.0, 350.0, OffsetFault::None, {"SetOffset offset: 20"}, ""},
        {"landmark half a turn", Id::KnownLocation, 0.0, 180.0, 0.0, OffsetFault::None, {"SetOffset offset: -180"}, ""},
        {"on target keeps the offset", Id::FindBoresight, 5.0, 42.0, 42.0, OffsetFault::None, {"SetOffset offset: 5"}, ""},
        {"wrapped by a turn", Id::FindBoresight, 2.5, 400.0, 30.0, OffsetFault::None, {"SetOffset offset: 12.5"}, ""},
        {"tracked boresight", Id::TrackBoresight, 2.5, 400.0, 30.0, OffsetFault::None, {"SetOffset offset: 12.5"}, ""},
        {"sun behind", Id::FindSun, 0.0, 10.0, 350.0, OffsetFault::None, {"SetOffset offset: 20"}, ""},
        {"tracked sun", Id::TrackSun, 0.0, 201.5, 200.0, OffsetFault::None, {"SetOffset offset: 1.5"}, ""},
        {"before any status", Id::KnownLocation, 0.0, 10.0, 350.0, OffsetFault::NoStatus, {},
         "No azimuth position has been received from the system yet."},
        {"no axis entry", Id::FindBoresight, 0.0, 10.0, 350.0, OffsetFault::NoAxes, {},
         "No azimuth position has been received from the system yet."},
        {"status at time 0", Id::KnownLocation, 0.0, 10.0, 350.0, OffsetFault::TimeZero, {"SetOffset offset: 20"}, ""},
        {"before any status, sun", Id::TrackSun, 0.0, 10.0, 350.0, OffsetFault::NoStatus, {},
         "No azimuth position has been received from the system yet."},
        {"offset refused", Id::KnownLocation, 0.0, 10.0, 350.0, OffsetFault::OffsetRefused, {},
         "Get Azimuth Offset - no offset here"},
        {"offset read lost", Id::FindBoresight, 0.0, 10.0, 350.0, OffsetFault::OffsetLost, {}, "Get Azimuth Offset -"},
        {"offset refused, sun", Id::FindSun, 0.0, 10.0, 350.0, OffsetFault::OffsetRefused, {},
         "Get Azimuth Offset - no offset here"},
        {"sun read lost", Id::FindSun, 0.0, 10.0, 350.0, OffsetFault::SunLost, {}, "Get Sun Position -"},
        {"sun read lost, tracking", Id::TrackSun, 0.0, 10.0, 350.0, OffsetFault::SunLost, {}, "Get Sun Position -"},
        {"offset not a number", Id::KnownLocation, OffsetNaN, 10.0, 350.0, OffsetFault::None, {},
         "The azimuth offset read is not a number."},
        {"offset infinite", Id::TrackBoresight, OffsetInf, 10.0, 350.0, OffsetFault::None, {},
         "The azimuth offset read is not a number."},
        {"command not a number", Id::KnownLocation, 0.0, OffsetNaN, 350.0, OffsetFault::None, {},
         "The commanded azimuth is not a number."},
        {"sun not a number", Id::TrackSun, 0.0, 10.0, OffsetNaN, OffsetFault::None, {}, "The target azimuth is not a number."},
        {"sun infinite", Id::FindSun, 0.0, 10.0, -OffsetInf, OffsetFault::None, {}, "The target azimuth is not a number."},
        {"write refused", Id::KnownLocation, 0.0, 10.0, 350.0, OffsetFault::SetOffsetRefused, {"SetOffset offset: 20"},
         "Set Azimuth Offset - offset locked"},
    };
    // clang-format on
    return cases;
}

// Builds a status with both axis entries, azimuth first, and elevation commanded to 0. Tests strip
// or change parts of it to get the variants they need.
Norvex::Status::Status commanded(double azimuth)
{
    Norvex::Status::Status status;
    // Not 0, so that the NoAxes row fails for its missing entries alone and time 0 is left to the
    // TimeZero row.
    status.set_time(1'700'000'000'000);
    for (int axis = 0; axis < 2; ++axis) {
        auto* entry = status.add_axis();
        entry->set_axis(Axis(axis));
        entry->set_positioncommand(axis == 0 ? azimuth : 0.0);
    }
    return status;
}

// Puts the failure into the reply while the call itself succeeds. The description given here is
// what the operator reads after the dash, as in "Get Azimuth Offset - no offset here".
CallScript offsetRefusal(const char* description)
{
    CallScript script;
    script.statusCode = 3;
    script.description = description;
    return script;
}

// Fails the call itself, so there is no reply to take a description from. Rows that use it compare
// the error line only up to the dash and leave the words after it open.
CallScript offsetLost()
{
    CallScript script;
    script.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone");
    return script;
}

} // namespace

class TestOffsetPage : public QObject
{
    Q_OBJECT

public:
    // A non-empty text makes initTestCase() skip, and a QSKIP there keeps all tests of the class
    // from running.
    explicit TestOffsetPage(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void presses_data();
    void presses();
    void moves();
    void moveToSun();
    void sunLabels();
    void trackedBoresightShown();
    void noMotionService();
    void pressAtAStall();

private:
    QString isolationError;
    std::unique_ptr<WizardBench> bench;
};

void TestOffsetPage::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

// Qt Test calls this before each test function and again for each data row, so a row of presses()
// inherits no offset, script or status from the row before it. Each test starts the controller
// itself.
void TestOffsetPage::init()
{
    bench = std::make_unique<WizardBench>();
}

void TestOffsetPage::cleanup()
{
    bench.reset();
}

// A row carries just an index into pressCases(), so PressCase need not be known to Qt's meta type
// system. The tag names the row in the test output.
void TestOffsetPage::presses_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(pressCases().size()); ++i)
        QTest::addRow("%s", pressCases()[size_t(i)].tag) << i;
}

// Every offset button runs the one rule; a read that failed or gave no number sends nothing and
// says why, a refused write is shown.
void TestOffsetPage::presses()
{
    QFETCH(int, index);
    const PressCase& row = pressCases()[size_t(index)];
    QVERIFY(bench->bench->startServing());
    QVERIFY(bench->bench->connectAndLogin());
    // The normal answers are put in place first; the blocks below then spoil the one step that the
    // row is about.
    bench->setOffset(row.offset);
    bench->setSun(row.target, 10.0);
    if (row.fault == OffsetFault::OffsetRefused)
        bench->controller().script(MotionService + "GetOffset", offsetRefusal("no offset here"));
    if (row.fault == OffsetFault::OffsetLost)
        bench->controller().script(MotionService + "GetOffset", offsetLost());
    // The clear must come before the failing script, as it would otherwise remove that script as
    // well.
    if (row.fault == OffsetFault::SunLost) {
        bench->controller().clearScripts();
        bench->controller().script(DesignateService + "GetSunPosition", offsetLost());
    }
    if (row.fault == OffsetFault::SetOffsetRefused)
        bench->controller().script(MotionService + "SetOffset", offsetRefusal("offset locked"));
    // The status is handed to the model directly, without a stream. A NoStatus row matches none of
    // the three branches and feeds nothing, which leaves the model as login left it.
    if (row.fault == OffsetFault::NoAxes) {
        Norvex::Status::Status status = commanded(row.command);
        status.clear_axis();
        bench->data().statusModel.onStatus(status);
    } else if (row.fault == OffsetFault::TimeZero) {
        Norvex::Status::Status status = commanded(row.command);
        // The row still expects an offset of 20, so a page must tell "no status yet" by something
        // other than a time of 0.
        status.set_time(0);
        bench->data().statusModel.onStatus(status);
    } else if (row.fault != OffsetFault::NoStatus) {
        bench->data().statusModel.onStatus(commanded(row.command));
    }

    // The wizard is neither shown nor walked here: a page is fetched by its id and pressed where
    // it stands.
    TrueNorthWizard wizard(bench->data());
    QWizardPage* page = wizard.page(row.page);
    const bool sun = row.page == TrueNorthWizard::FindSun || row.page == TrueNorthWizard::TrackSun;
    if (!sun) {
        const QString target = row.page == TrueNorthWizard::KnownLocation ? "landmarkAz" : "boresightAz";
        // The tracked boresight page only displays its target, so for that page the value is typed
        // on the find page, which has the box. The sun pages get theirs from setSun() above.
        child<QDoubleSpinBox>(
            wizard.page(row.page == TrueNorthWizard::KnownLocation ? row.page : int(TrueNorthWizard::FindBoresight)),
            target)
            ->setValue(row.target);
    }
    // Drops the calls made since login, so that writes() below holds only what the press sent.
    bench->controller().clearCalls();

    // Has to exist before the press to catch the window that the press may raise.
    ErrorWatch errors;
    QVERIFY(press(page, "setOffset"));
    // The press returns before the controller has answered, so nothing can be compared until the
    // calls are through.
    QVERIFY(bench->bench->settle());
    QCOMPARE(bench->writes(), row.sent);
    QCOMPARE(errors.seen.shown, row.shown.isEmpty() ? 0 : 1);
    if (!row.shown.isEmpty()) {
        QCOMPARE(errors.seen.title, QStringLiteral("Error Occurred"));
        // The window's lines are HTML, hence the escaped text. Only a part is looked for, because
        // a lost call ends in words that the row does not fix.
        QVERIFY2(errors.seen.errors.contains(row.shown.toHtmlEscaped()), qPrintable(errors.seen.errors));
    }
}

// "Move" sends both axes, azimuth first, also when both boxes read 0; a refused move is reported
// once a press, both axes in one window.
void TestOffsetPage::moves()
{
    QVERIFY(bench->bench->startServing());
    QVERIFY(bench->bench->connectAndLogin());
    TrueNorthWizard wizard(bench->data());
    struct MoveCase
    {
        int page;
        const char* button;
        double az;
        double el;
        // Fields at their default value do not show in the recorded text: a bare "MovePosition" is
        // azimuth to 0, and "MovePosition axis: El" is elevation to 0.
        QStringList commands;
    };
    // clang-format off
    const std::vector<MoveCase> cases = {
        {TrueNorthWizard::KnownLocation, "move", 0.0, 0.0, {"MovePosition", "MovePosition axis: El"}},
        {TrueNorthWizard::FindSun, "move", -12.5, 85.0,
         {"MovePosition position: -12.5", "MovePosition axis: El position: 85"}},
        {TrueNorthWizard::FindBoresight, "move", 720.0, -5.0,
         {"MovePosition position: 720", "MovePosition axis: El position: -5"}},
    };
    // clang-format on
    ErrorWatch errors;
    // The refusal stays in force for all three presses. A refused azimuth move does not hold back
    // the elevation move, so each case expects both commands and both lines in the window.
    bench->controller().script(MotionService + "MovePosition", offsetRefusal("no motion"));
    // The error watch lives across the loop and keeps counting, so the expected total grows with
    // each press: 1, 2, 3.
    int pressed = 0;
    for (const MoveCase& move : cases) {
        bench->controller().clearCalls();
        QWizardPage* page = wizard.page(move.page);
        child<QDoubleSpinBox>(page, "positionAz")->setValue(move.az);
        child<QDoubleSpinBox>(page, "positionEl")->setValue(move.el);
        QVERIFY(press(page, move.button));
        QVERIFY(bench->bench->settle());
        QCOMPARE(recordedCommands(bench->controller(), MotionService), move.commands);
        QCOMPARE(errors.seen.shown, ++pressed);
        QCOMPARE(errors.seen.message,
                 QStringLiteral("Failed to move the antenna. The following errors occurred: <br>"));
        QCOMPARE(errors.seen.errors, QStringLiteral("Azimuth - no motion<br/>Elevation - no motion"));
    }
}

// "Move to Sun" moves only to a position the controller gave.
void TestOffsetPage::moveToSun()
{
    QVERIFY(bench->bench->startServing());
    QVERIFY(bench->bench->connectAndLogin());
    TrueNorthWizard wizard(bench->data());
    struct SunCase
    {
        const char* tag;
        bool lost;
        double az;
        QStringList commands;
    };
    // clang-format off
    const std::vector<SunCase> cases = {
        {"read", false, 200.0,
         {"MovePosition position: 200", "MovePosition axis: El position: 30"}},
        {"lost", true, 200.0, {}},
        {"not a number", false, OffsetNaN, {}},
    };
    // clang-format on
    for (int id : {int(TrueNorthWizard::FindSun), int(TrueNorthWizard::TrackSun)}) {
        for (const SunCase& sun : cases) {
            // One wizard and one controller serve all six passes, so the sun position scripted for
            // "read" has to go before "lost" is tried.
            bench->controller().clearScripts();
            bench->controller().clearCalls();
            if (sun.lost)
                bench->controller().script(DesignateService + "GetSunPosition", offsetLost());
            else
                bench->setSun(sun.az, 30.0);
            QVERIFY(press(wizard.page(id), "moveSun"));
            QVERIFY(bench->bench->settle());
            // An empty list means that neither axis moved. In the NaN row even the elevation
            // stays, although its value of 30 is a number.
            QVERIFY2(recordedCommands(bench->controller(), MotionService) == sun.commands, sun.tag);
        }
    }
}

// The sun's events reach both sun pages whether shown or not.
void TestOffsetPage::sunLabels()
{
    QVERIFY(bench->bench->startServing());
    QVERIFY(bench->bench->connectAndLogin());
    // The push below needs an open event stream; its count of at least 1 confirms that a client
    // was listening.
    QVERIFY(bench->bench->startStreams(DesignateService + "GetEvents"));
    TrueNorthWizard wizard(bench->data());
    Norvex::Designate::Event event;
    event.mutable_sun()->set_az(123.4567);
    event.mutable_sun()->set_el(45.0);
    QVERIFY(bench->controller().push(DesignateService + "GetEvents", event) >= 1);
    for (int id : {int(TrueNorthWizard::Settings), int(TrueNorthWizard::FindSun), int(TrueNorthWizard::TrackSun)}) {
        QWizardPage* page = wizard.page(id);
        // The event comes in through the event loop, so the label is polled. It counts as arrived
        // once the text is no longer empty.
        QVERIFY(QTest::qWaitFor([&] { return !child<QLabel>(page, "sunAz")->text().isEmpty(); }, 10000));
        // Three decimals, rounded: 123.4567 becomes 123.457.
        QCOMPARE(child<QLabel>(page, "sunAz")->text(), QStringLiteral("123.457 \u00B0"));
        QCOMPARE(child<QLabel>(page, "sunEl")->text(), QStringLiteral("45.000 \u00B0"));
    }
}

// Page 9 shows and moves to what page 8 held when Next was pressed.
void TestOffsetPage::trackedBoresightShown()
{
    QVERIFY(bench->bench->startServing());
    QVERIFY(bench->bench->connectAndLogin());
    // Both axes report manual from the start; otherwise the walk would end at the manual page,
    // where Next stays disabled.
    Norvex::Status::Status manual = commanded(0.0);
    manual.mutable_axis(0)->set_modeactive(AOM_Manual);
    manual.mutable_axis(1)->set_modeactive(AOM_Manual);
    bench->data().statusModel.onStatus(manual);
    TrueNorthWizard wizard(bench->data());
    wizard.show();
    QVERIFY(loadsSettle(wizard));
    // The method is chosen while the first page is still showing. The route depends on which
    // button is checked, not on the page that is current at the time.
    press(wizard.page(TrueNorthWizard::Method), "boresight");
    // A failed next() leaves the test through QVERIFY, so the loop cannot spin on a page that does
    // not let it on.
    while (wizard.currentId() != TrueNorthWizard::FindBoresight)
        QVERIFY(next(wizard));
    child<QDoubleSpinBox>(wizard.currentPage(), "boresightAz")->setValue(12.0);
    child<QDoubleSpinBox>(wizard.currentPage(), "boresightEl")->setValue(7.25);
    QVERIFY(next(wizard));
    QCOMPARE(child<QLabel>(wizard.currentPage(), "boresightAz")->text(), QStringLiteral("12.000 \u00B0"));
    QCOMPARE(child<QLabel>(wizard.currentPage(), "boresightEl")->text(), QStringLiteral("7.250 \u00B0"));
    bench->controller().clearCalls();
    QVERIFY(press(wizard.currentPage(), "moveBoresight"));
    QVERIFY(bench->bench->settle());
    QCOMPARE(recordedCommands(bench->controller(), MotionService),
             (QStringList{"MovePosition position: 12", "MovePosition axis: El position: 7.25"}));
}

// Without the motion service the buttons do nothing, and say nothing.
void TestOffsetPage::noMotionService()
{
    // The old bench is destroyed before the new one is made; assigning alone would build the
    // second while the first was still running.
    bench->bench.reset();
    bench->bench = std::make_unique<ModelBench>();
    QVERIFY(bench->bench->startServing());
    QVERIFY(bench->bench->connectAndLogin());
    bench->data().statusModel.onStatus(commanded(10.0));
    ErrorWatch errors;
    TrueNorthWizard wizard(bench->data());
    // These are the five pages with an offset button, the same ones that presses() covers.
    for (int id : {5, 6, 7, 8, 9})
        QVERIFY(press(wizard.page(id), "setOffset"));
    QVERIFY(bench->bench->settle());
    // Login alone must have left calls here. That proves the recorder works, so the empty list of
    // writes below means something.
    QCOMPARE(bench->controller().calls().size() > 0, true);
    QCOMPARE(bench->writes(), QStringList());
    QCOMPARE(errors.seen.shown, 0);
}

// The wizard's buttons read and send off the GUI thread: at a controller that stopped answering
// the press returns at once and the window runs on, the button busy, while the page waits; a
// press meanwhile sends nothing; the failure comes in one report.
void TestOffsetPage::pressAtAStall()
{
    struct StallCase
    {
        const char* tag;
        int page;
        const char* button;
        const char* slot; // of the button's page or controls
        std::string method;
        int reports; // a sun that could not be read moves nothing, silently
        int sent = 1; // calls of `method` the press makes
    };
    const std::vector<StallCase> cases = {
        {"offset", TrueNorthWizard::KnownLocation, "setOffset", "setOffset", MotionService + "GetOffset", 1},
        {"offset at the sun", TrueNorthWizard::TrackSun, "setOffset", "setOffset", MotionService + "GetOffset", 1},
        // The azimuth move runs out under the mark: the elevation move is then not sent.
        {"move", TrueNorthWizard::FindBoresight, "move", "movePosition", MotionService + "MovePosition", 1, 1},
        {"move to the sun", TrueNorthWizard::FindSun, "moveSun", "moveSun", DesignateService + "GetSunPosition", 0},
    };
    for (const StallCase& row : cases) {
        // Qt Test runs init() and cleanup() only once around this function, so the loop calls them
        // itself to give each row a controller that has not stalled before.
        cleanup();
        init();
        QVERIFY(bench->bench->startServing());
        QVERIFY(bench->bench->connectAndLogin());
        // Without a status, an offset press could end in the error about the missing azimuth
        // instead of reaching the stalled call.
        bench->data().statusModel.onStatus(commanded(10.0));
        TrueNorthWizard wizard(bench->data());
        auto* button = child<QAbstractButton>(wizard.page(row.page), row.button);
        QVERIFY2(button && button->isEnabled(), row.tag);
        // The nearest widget that has the slot.
        const char* slot = row.slot;
        QWidget* target = button->parentWidget();
        // indexOfSlot() wants the full signature and gives -1 when neither the class nor its bases
        // have the slot. The slot may belong to a group of controls inside the page or to the page
        // itself, so the search climbs from the button's parent. Running out of parents leaves the
        // target null.
        while (target && target->metaObject()->indexOfSlot(QByteArray(slot).append("()").constData()) < 0)
            target = target->parentWidget();
        QVERIFY2(target, row.tag);
        // The callback calls the slot past the button, so a disabled button alone would not keep a
        // further press from sending. Testing:: is spelled out because this member function has
        // the helper's name and hides it.
        const QString fault = Testing::pressAtAStall(
            *bench->bench, button, [target, slot] { QVERIFY(QMetaObject::invokeMethod(target, slot)); }, row.method,
            row.reports, row.sent);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(row.tag, fault)));
        bench->controller().setStalled(false);
        cleanup();
    }
}

NORVEX_ISOLATED_TEST_MAIN(TestOffsetPage)
#include "tst_offsetpage.moc"
