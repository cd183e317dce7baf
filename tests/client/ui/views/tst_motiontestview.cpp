/*
 * Drives MotionTestView against a controller double and compares the motion calls the double
 * recorded with the expected ones, written as text. A table of cases feeds one data-driven test;
 * the others cover the form itself, a refused azimuth call and a client that has no motion
 * service. init() gives each test a bench that is already logged in. The views are locals of the
 * test functions, so they are gone before cleanup() drops the bench whose data they use.
 */
#include "ui/views/MotionTestView.h"
#include "services/MotionClientService.h"

#include "ErrorWatch.h"
#include "ModelBench.h"
#include "RecordedCommands.h"
#include "TestMain.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// Ends in a slash so that a bare method name can be appended, as for the scripted MoveVelocity
// refusal.
const std::string Motion = "/Zelvorin.Norvex.Motion.GrpcService/";

// Values typed into a group (beyond the range where asked), the button, and the moves sent.
struct MoveCase
{
    const char* tag;
    // The group box's object name, which findChild needs, not the title the operator sees.
    const char* group;
    double azimuth;
    double elevation;
    const char* button;
    // Expected calls in sending order. A field at its default is left out of the text: azimuth 0
    // gives plain "MovePosition", elevation 0 "MovePosition axis: El".
    QStringList commands;
};

// Both moves_data() and moves() read this one list, so an index handed over by the first names the
// same case in the second.
const std::vector<MoveCase>& moveCases()
{
    // clang-format off
    static const std::vector<MoveCase> cases = {
        {"position untouched", "position", 0, 0, "go",
         {"MovePosition", "MovePosition axis: El"}},
        {"position, low ends", "position", -360, -90, "go",
         {"MovePosition position: -360", "MovePosition axis: El position: -90"}},
        {"position, past the high ends", "position", 400, 300, "go",
         {"MovePosition position: 360", "MovePosition axis: El position: 270"}},
        {"relative", "positionRelative", -10, 2.5, "go",
         {"MovePosition type: Relative position: -10", "MovePosition type: Relative axis: El position: 2.5"}},
        {"relative, past the ends", "positionRelative", 11, -11, "go",
         {"MovePosition type: Relative position: 10", "MovePosition type: Relative axis: El position: -10"}},
        {"velocity", "velocity", 35, -35, "go", {"MoveVelocity velocity: 35", "MoveVelocity axis: El velocity: -35"}},
        {"velocity, past the ends", "velocity", -99, 99,
         "go", {"MoveVelocity velocity: -35", "MoveVelocity axis: El velocity: 35"}},
        {"stop, whatever is typed", "velocity", 12, 12, "stopMovement", {"MoveVelocity", "MoveVelocity axis: El"}},
        {"clear faults", "velocity", 0, 0, "clearFaults", {"ClearFaults"}},
    };
    // clang-format on
    return cases;
}

} // namespace

class TestMotionTestView : public QObject
{
    Q_OBJECT

public:
    explicit TestMotionTestView(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void form();
    void moves_data();
    void moves();
    void elevationFollowsARefusedAzimuth();
    void withoutServiceNothingIsSent();

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestMotionTestView::initTestCase()
{
    // A skip raised in initTestCase() makes Qt Test skip every test function, so none runs without
    // its isolation.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestMotionTestView::init()
{
    bench = std::make_unique<ModelBench>();
    // A failed check in init() keeps the test function from running, so the tests may use bench
    // without checking it.
    QVERIFY(bench->addService<MotionClientService>());
    QVERIFY(bench->connectAndLogin());
}

void TestMotionTestView::cleanup()
{
    bench.reset();
}

void TestMotionTestView::form()
{
    MotionTestView view(*bench->data);
    QStringList titles;
    for (QGroupBox* group : view.findChildren<QGroupBox*>())
        titles << group->title();
    QCOMPARE(titles, QStringList({"Position", "Position Relative", "Velocity", "Misc."}));
    for (const char* name : {"position", "positionRelative", "velocity"}) {
        auto* group = view.findChild<QGroupBox*>(QString::fromLatin1(name));
        QStringList labels;
        for (QLabel* label : group->findChildren<QLabel*>())
            labels << label->text();
        // The form lists elevation first, although the moves are sent azimuth first.
        QCOMPARE(labels, QStringList({"EL", "Az"}));
        QCOMPARE(group->findChild<QPushButton*>(QStringLiteral("go"))->property("style").toString(),
                 QStringLiteral("primary"));
        QCOMPARE(group->findChild<QDoubleSpinBox*>(QStringLiteral("azimuth"))->decimals(), 2);
    }
    // Building the view must not move the antenna.
    QVERIFY(recordedCommands(*bench->controller, Motion).isEmpty());
}

void TestMotionTestView::moves_data()
{
    QTest::addColumn<int>("index");
    // Only the index travels through the data table, so MoveCase needs no registration as a Qt
    // metatype.
    for (int i = 0; i < int(moveCases().size()); ++i)
        QTest::addRow("%s", moveCases()[size_t(i)].tag) << i;
}

// Azimuth first, then elevation, as two calls, velocity, acceleration and deceleration 0.
void TestMotionTestView::moves()
{
    QFETCH(int, index);
    const MoveCase& found = moveCases()[size_t(index)];
    MotionTestView view(*bench->data);
    auto* group = view.findChild<QGroupBox*>(QString::fromLatin1(found.group));
    // A spin box clamps setValue() to its range: 400 typed as a position azimuth becomes 360, and
    // 300 as elevation becomes 270, which is what the "past the high ends" case expects to be
    // sent.
    group->findChild<QDoubleSpinBox*>(QStringLiteral("azimuth"))->setValue(found.azimuth);
    group->findChild<QDoubleSpinBox*>(QStringLiteral("elevation"))->setValue(found.elevation);
    // Typing alone sends nothing; only the button does.
    QVERIFY(recordedCommands(*bench->controller, Motion).isEmpty());

    // Each group has a Go of its own; the Misc. buttons have names of theirs.
    QWidget* holder = QLatin1String(found.button) == QLatin1String("go") ? static_cast<QWidget*>(group) : &view;
    holder->findChild<QPushButton*>(QString::fromLatin1(found.button))->click();
    QVERIFY(bench->settle());
    // Comparing whole lists checks the number and order of the calls as well as their values.
    QCOMPARE(recordedCommands(*bench->controller, Motion), found.commands);
}

void TestMotionTestView::elevationFollowsARefusedAzimuth()
{
    CallScript refusal;
    refusal.statusCode = 10;
    refusal.description = "limit";
    // Both axes call MoveVelocity, so a single refusal hits whichever comes first, the azimuth,
    // and lets the elevation through.
    refusal.times = 1;
    bench->controller->script(Motion + "MoveVelocity", refusal);
    MotionTestView view(*bench->data);
    ErrorWatch watch;
    view.findChild<QPushButton*>(QStringLiteral("stopMovement"))->click();
    QVERIFY(bench->settle());
    // Two calls recorded means the elevation was still sent after the refusal, so a failed azimuth
    // does not keep the other axis from stopping.
    QCOMPARE(recordedCommands(*bench->controller, Motion).size(), 2);
    // The azimuth's refusal alone is reported.
    QCOMPARE(watch.seen.shown, 1);
    QCOMPARE(watch.seen.errors, QStringLiteral("Azimuth - limit"));
}

void TestMotionTestView::withoutServiceNothingIsSent()
{
    // Drops the bench from init() before a second one is built. Qt Test calls cleanup() again
    // afterwards, which is harmless on an empty pointer.
    cleanup();
    ModelBench bare;
    QVERIFY(bare.connectAndLogin());
    MotionTestView view(bare.data.operator*());
    // Every button is pressed, so a handler that relied on the service being there would show up
    // here.
    for (QPushButton* button : view.findChildren<QPushButton*>())
        button->click();
    QVERIFY(recordedCommands(*bare.controller, Motion).isEmpty());
}

NORVEX_ISOLATED_TEST_MAIN(TestMotionTestView)

#include "tst_motiontestview.moc"
