/*
 * Exercises a Dial together with its needles, corner readouts and cable wrap. Some tests only set
 * values and read them back; others paint into an image through paint() and then check texts,
 * pixels or the count of face builds. The two tests that show a window keep a fixed order: set
 * values, call refresh(), which tells whether a repaint is due, then run the event loop so that
 * the paint takes place. DialState and DialRig put one state on a long-lived dial and on a new
 * one, so that partial repaints can be compared with a whole paint.
 */
#include "WidgetProbe.h"
#include "ui/widgets/Dial.h"
#include "ui/widgets/DialNeedle.h"
#include "ui/widgets/DialReadout.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <functional>
#include <limits>
#include <optional>

using namespace Zelvorin;
using namespace WidgetProbe;

// Qt Test runs the private slots as separate tests, in the order declared. As the Q_OBJECT class
// sits in a .cpp, its moc output has to be included at the end.
class TestDial : public QObject
{
    Q_OBJECT

private slots:
    void initialValues();
    void needleLookup();
    void readoutAddedTwiceKeptOnce();
    void centreNumbers();
    void faceRebuilds();
    void limitsReachTheCableWrap();
    void nanFromTheControllerPaints();
    void repaintsOnlyWhatIsSeen();
    void partialRepaintsMatchAWholePaint();
    void needlesShowFromTheHubToTheTip();
};

namespace {

// Paints the dial into an image, as a timer repaint would.
QImage paint(Dial& dial)
{
    QImage image(dial.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before the dial renders into it.
    image.fill(Qt::transparent);
    dial.render(&image);
    return image;
}

// Everything a status moves on an axis dial.
struct DialState
{
    double command = 0.0;
    double actual = 0.0;
    double slave = 0.0;
    bool commandShown = true;
    bool slaveShown = true;
    // Colours the slave needle and both the label and the value of its readout.
    QColor slaveColour = Qt::green;
    // Not owned: the text must outlive the state, which string literals do. set() reads it as
    // Latin-1.
    const char* velocity = "0.00";
    const char* slaveValue = "0.00";
    double wrap = 0.0;
};

// A dial set up as the axis panel sets one up, with the limit lamps and the cable wrap showing.
struct DialRig
{
    DialRig()
    {
        // Each rig gets the same size, since the picture of one dial is compared pixel by pixel
        // with that of another.
        dial.resize(400, 400);
        dial.setHasLimitIndicators(true);
        dial.setSwMaxLimit(true);
        dial.cableWrap()->setVisible(true);
        command.setColor(QColor(255, 64, 0));
        command.setName(QStringLiteral("Command"));
        actual.setColor(QColor(70, 130, 180));
        actual.setName(QStringLiteral("Actual"));
        slave.setName(QStringLiteral("Slave"));
        velocity.setLabel(QStringLiteral("Velocity"));
        velocity.setLabelColor(Qt::white);
        velocity.setValueColor(Qt::white);
        slaveValue.setLabel(QStringLiteral("Slave "));
        dial.addReadout(&velocity);
        dial.addReadout(&slaveValue);
        // The order matters: the first needle added supplies the upper centre number and the
        // second the lower one, as centreNumbers() checks.
        dial.addNeedle(&command);
        dial.addNeedle(&actual);
        dial.addNeedle(&slave);
    }

    // Sets every field, changed or not, and leaves refresh() to the caller. Values equal to those
    // already set must therefore cause no repaint, which the "nothing changed" row relies on.
    void set(const DialState& state)
    {
        command.setAngle(state.command);
        command.setVisible(state.commandShown);
        actual.setAngle(state.actual);
        slave.setAngle(state.slave);
        slave.setVisible(state.slaveShown);
        slave.setColor(state.slaveColour);
        velocity.setValue(QLatin1String(state.velocity));
        slaveValue.setValue(QLatin1String(state.slaveValue));
        slaveValue.setValueColor(state.slaveColour);
        slaveValue.setLabelColor(state.slaveColour);
        dial.cableWrap()->setPosition(state.wrap);
    }

    // Members are destroyed in reverse order, so the needles and readouts the dial was given go
    // while the dial itself still exists.
    Dial dial;
    DialNeedle command;
    DialNeedle actual;
    DialNeedle slave;
    DialReadout velocity{Qt::AlignLeft | Qt::AlignTop};
    DialReadout slaveValue{Qt::AlignRight | Qt::AlignBottom};
};

// A dial made for `state` alone and painted whole.
QImage paintedAfresh(const DialState& state)
{
    // A new dial has no earlier frame to build on. grab() paints it without a refresh() before, so
    // the first paint has to pick up the state by itself.
    DialRig fresh;
    fresh.set(state);
    // The format of a grabbed pixmap depends on the platform; RGB32 gives a fixed one without
    // alpha.
    return fresh.dial.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

void TestDial::initialValues()
{
    Dial dial;
    QCOMPARE(dial.label(), QStringLiteral("Label"));
    QCOMPARE(dial.subLabel(), QStringLiteral("m_subLabel"));
    QCOMPARE(dial.faceColor(), QColor(0, 0, 0, 255));
    QCOMPARE(dial.tickLimitColor(), QColor(255, 0, 0, 255));
    QCOMPARE(dial.stopAngle(), 360.0);
    QVERIFY(!dial.hasLimitIndicators());
    QVERIFY(!dial.cableWrap()->isVisible());
    // Opaque: the background is part of the cached face, so nothing under it paints first.
    QVERIFY(!dial.testAttribute(Qt::WA_TranslucentBackground));
    // With this attribute Qt does not clear the area before a paint event, so a pixel the dial
    // left out would keep its old content.
    QVERIFY(dial.testAttribute(Qt::WA_OpaquePaintEvent));
    // The limit pixmaps are kept, never drawn.
    QPixmap image(4, 4);
    dial.setSwLimitCheckedImage(image);
    // QPixmap has no equality operator. Copies share a cache key until one of them is modified, so
    // equal keys mean the same pixmap came back.
    QCOMPARE(dial.swLimitCheckedImage().cacheKey(), image.cacheKey());
}

void TestDial::needleLookup()
{
    Dial dial;
    // Declared after the dial they are given, the needles are destroyed before it.
    DialNeedle first(&dial);
    DialNeedle second(&dial);
    dial.addNeedle(&first);
    dial.addNeedle(&second);
    dial.addNeedle(&second); // drawn twice, as given
    QCOMPARE(dial.needleCount(), 3);
    QCOMPARE(dial.needle(0), &first);
    QCOMPARE(dial.needle(2), &second);
    // Three entries make 0 to 2 the valid indexes; one step outside at either end gives null
    // instead of an out-of-range read.
    QCOMPARE(dial.needle(-1), nullptr);
    QCOMPARE(dial.needle(3), nullptr);
}

void TestDial::readoutAddedTwiceKeptOnce()
{
    Dial dial;
    DialReadout readout(Qt::AlignLeft | Qt::AlignTop, &dial);
    dial.addReadout(&readout);
    dial.addReadout(&readout);
    QCOMPARE(dial.readoutCount(), 1);
}

void TestDial::centreNumbers()
{
    struct Row
    {
        const char* name;
        int needles;
        const char* upper;
        const char* lower;
    };
    const Row rows[] = {{"none", 0, "", ""}, {"one", 1, "12.500", ""}, {"two", 2, "12.500", "-3.250"}};
    for (const Row& row : rows) {
        Dial dial;
        dial.resize(300, 300);
        // If the offset leaked into the numbers, 12.5 would show as -77.500 instead of 12.500.
        dial.setOffset(-90);
        DialNeedle command(&dial);
        DialNeedle actual(&dial);
        command.setAngle(12.5);
        actual.setAngle(-3.25);
        if (row.needles > 0)
            dial.addNeedle(&command);
        if (row.needles > 1)
            dial.addNeedle(&actual);
        // The texts are compared after a paint. Without a needle both are empty, with one only the
        // lower is, and values are written with three decimals.
        paint(dial);
        // The numbers are the needles' values, without the dial's offset.
        QVERIFY2(dial.upperReadout() == QLatin1String(row.upper), row.name);
        QVERIFY2(dial.lowerReadout() == QLatin1String(row.lower), row.name);
    }
}

void TestDial::faceRebuilds()
{
    Dial dial;
    dial.resize(300, 300);
    DialNeedle needle(&dial);
    dial.addNeedle(&needle);
    paint(dial);
    // The first paint has to build the face; from here on the count shows which changes make a
    // later paint build it again.
    QCOMPARE(dial.faceBuilds(), 1);

    for (int frame = 0; frame < 100; ++frame) {
        // Goes round once, from 0 to 356.4 degrees. Needles are drawn over the cached face, so a
        // hundred moves must not add a build.
        needle.setAngle(frame * 3.6);
        paint(dial);
    }
    QCOMPARE(dial.faceBuilds(), 1);

    // A colour alone waits for the next rebuild.
    dial.setTickColor(Qt::green);
    paint(dial);
    QCOMPARE(dial.faceBuilds(), 1);

    // redraw(true) is what makes the next paint build the face anew, here taking up the tick
    // colour set above; redraw(false) further down keeps the cached one.
    dial.redraw(true);
    paint(dial);
    QCOMPARE(dial.faceBuilds(), 2);

    dial.redraw(false);
    paint(dial);
    QCOMPARE(dial.faceBuilds(), 2);

    dial.resize(320, 280);
    paint(dial);
    QCOMPARE(dial.faceBuilds(), 3);

    // Set twice ahead of one paint, the flag costs one build, from 3 to 4. It counts although the
    // limit indicators are off by default.
    dial.setHwMaxLimit(true);
    dial.setHwMaxLimit(true);
    paint(dial);
    QCOMPARE(dial.faceBuilds(), 4);
}

void TestDial::limitsReachTheCableWrap()
{
    Dial dial;
    // No paint runs in this test, so the cable wrap and the scale must give the new settings
    // straight after the setters.
    dial.setLimitsEnabled(true);
    dial.setMinLimit(-270);
    dial.setMaxLimit(260);
    QVERIFY(dial.cableWrap()->hasLimits());
    QCOMPARE(dial.cableWrap()->minSwLimit(), -270.0);
    QCOMPARE(dial.cableWrap()->maxSwLimit(), 260.0);
    dial.setLimitsEnabled(false);
    QCOMPARE(dial.cableWrap()->maxHwLimit(), 720.0);
    // The face's scale follows the same settings.
    dial.setLimitsEnabled(true);
    dial.setMinLimit(10);
    dial.setMaxLimit(350);
    QCOMPARE(dial.scale().limitArcs.size(), 1);
}

void TestDial::nanFromTheControllerPaints()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Dial dial;
    dial.resize(200, 200);
    DialNeedle needle(&dial);
    dial.addNeedle(&needle);
    // The wrap is hidden by default; it is shown so that its drawing meets the NaN position as
    // well.
    dial.cableWrap()->setVisible(true);
    dial.setLimitsEnabled(true);
    dial.setMinLimit(nan);
    // Finite, but far beyond the range of any integer type, where a plain conversion to int is
    // undefined in C++.
    dial.setMaxLimit(1e300);
    dial.setMpcEnable(true);
    dial.setMpcAngle(nan);
    dial.setHasLimitIndicators(true);
    needle.setAngle(nan);
    dial.cableWrap()->setPosition(nan);
    paint(dial);
    QCOMPARE(dial.upperReadout(), QStringLiteral("nan"));
    needle.setAngle(1e30);
    paint(dial);
    // Only some text is required here, not a certain way of writing so large a number.
    QVERIFY(!dial.upperReadout().isEmpty());
}

void TestDial::repaintsOnlyWhatIsSeen()
{
    Dial dial;
    dial.resize(400, 400);
    DialNeedle command(&dial);
    DialNeedle actual(&dial);
    DialNeedle slave(&dial);
    DialReadout readout(Qt::AlignLeft | Qt::AlignTop, &dial);
    dial.addNeedle(&command);
    dial.addNeedle(&actual);
    dial.addNeedle(&slave);
    dial.addReadout(&readout);
    dial.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dial));
    QTRY_VERIFY(dial.paintCount() > 0);
    // The first paint has put the current values on screen, so refresh() finds no difference. The
    // rows below start from this state.
    QVERIFY(!dial.refresh());

    // The rows run in order on one dial and build on each other: "a hidden needle moves" needs the
    // hiding before it. With the tip 175 pixels out, 0.01 degrees move it 0.03 pixels and 2
    // degrees about 6. The command needle goes from 0 to 0.0001, still shown as 0.000, then to
    // 0.0011, shown as 0.001; that move is far below a pixel, so the number alone calls for the
    // repaint.
    struct Row
    {
        const char* name;
        std::function<void()> change;
        bool repaints;
    };
    // clang-format off
    const Row rows[] = {
        {"nothing changed", [] {}, false},
        {"the slave needle moves a hundredth of a degree, below a pixel", [&] { slave.setAngle(slave.angle() + 0.01); }, false},
        {"the command needle moves below its shown digits", [&] { command.setAngle(command.angle() + 0.0001); }, false},
        {"the command number changes in its last digit", [&] { command.setAngle(command.angle() + 0.001); }, true},
        {"the slave needle moves two degrees", [&] { slave.setAngle(slave.angle() + 2.0); }, true},
        {"the slave needle hides", [&] { slave.setVisible(false); }, true},
        {"a hidden needle moves", [&] { slave.setAngle(slave.angle() + 30.0); }, false},
        {"a corner readout's value changes", [&] { readout.setValue(QStringLiteral("1.25")); }, true},
        {"the same value again", [&] { readout.setValue(QStringLiteral("1.25")); }, false},
        {"a corner readout's colour changes", [&] { readout.setValueColor(Qt::red); }, true},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Delivers paints still waiting from before, so that they are not counted for this row.
        QCoreApplication::processEvents();
        const int before = dial.paintCount();
        row.change();
        QVERIFY2(dial.refresh() == row.repaints, row.name);
        QCoreApplication::processEvents();
        QVERIFY2((dial.paintCount() > before) == row.repaints, row.name);
        // Asked again, refresh() must say no: a painted change is not reported twice, and one too
        // small to see stays unreported.
        QVERIFY2(!dial.refresh(), row.name);
    }
}

void TestDial::partialRepaintsMatchAWholePaint()
{
    DialRig rig;
    Dial& dial = rig.dial;
    PaintRegions painted;
    // Installed before show(), so the first paint is recorded too; the wait below depends on it.
    dial.installEventFilter(&painted);
    const DialState start{10.0, 12.0, 100.0, true, true, Qt::green, "0.75", "100.00", 0.0};
    rig.set(start);
    dial.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dial));
    QTRY_VERIFY(!painted.regions.isEmpty());
    QCoreApplication::processEvents();
    // Checks the starting picture first, so that a difference found later belongs to the row that
    // caused it.
    QCOMPARE(differingPixels(onScreen(dial), paintedAfresh(start)), 0);

    const QRect whole = dial.rect();
    // Read only after the first paint, since a readout has no box until it is drawn. The area gets
    // 3 pixels of slack on each side, and toAlignedRect() rounds outwards to whole pixels.
    const QRect velocityArea = rig.velocity.box().adjusted(-3, -3, 3, 3).toAlignedRect();
    QVERIFY(!velocityArea.isEmpty());
    struct Row
    {
        const char* name;
        DialState state;
        bool repaints;
        // The paint must stay inside this area; null leaves it to any part short of the whole dial.
        QRect within;
        // At most this wide where set: a number that changes in one digit repaints that digit.
        int widest;
        // Set after the frame was taken and before it is painted, as a status arriving then is.
        std::optional<DialState> late;
    };
    DialState state = start;
    // Changes the shared state and returns a copy, so the changes add up from row to row. A braced
    // list is evaluated from left to right, which means the bare `state` in "the same state again"
    // holds what the rows above it left.
    const auto with = [&state](const std::function<void(DialState&)>& change) {
        change(state);
        return state;
    };
    // Each move takes a needle tip at least a pixel, so the state shown is the state set.
    // clang-format off
    const DialState late{200.0, 330.0, 200.0, true, true, Qt::green, "9.99", "200.00", -300.0};
    // From 338.000 to 338.001 one digit differs, hence 40 pixels at most; from 338.001 to 338.019
    // two do, hence 80. In 1338.019 the text itself gets longer, so no width is set. The move from
    // 10 to 14.5 degrees takes the command tip, 175 pixels out, nearly 14 pixels along.
    const Row rows[] = {
        {"nothing changed", state, false, {}, 0, {}},
        {"the velocity readout's digits", with([](DialState& s) { s.velocity = "0.76"; }), true, velocityArea, 0, {}},
        {"command and actual move", with([](DialState& s) { s.command = 14.5; s.actual = 15.25; }), true, {}, 0, {}},
        {"the command sweeps under the velocity readout", with([](DialState& s) { s.command = 338.0; }), true, {}, 0, {}},
        {"the actual crosses the slave", with([](DialState& s) { s.actual = 101.5; }), true, {}, 0, {}},
        {"the slave hides", with([](DialState& s) { s.slaveShown = false; s.slaveColour = Qt::red; s.slaveValue = "--.--"; }), true, {}, 0, {}},
        {"the slave shows again elsewhere", with([](DialState& s) { s.slaveShown = true; s.slave = 200.0; s.slaveColour = Qt::green; s.slaveValue = "200.00"; }), true, {}, 0, {}},
        {"the cable wrap marker moves", with([](DialState& s) { s.wrap = 250.0; }), true, {}, 0, {}},
        {"the same state again", state, false, {}, 0, {}},
        // Hidden, the needle cannot move below a pixel while its number changes.
        {"the command needle hides", with([](DialState& s) { s.commandShown = false; }), true, {}, 0, {}},
        {"the command's number in its last digit", with([](DialState& s) { s.command = 338.001; }), true, {}, 40, {}},
        {"the command's number in two digits", with([](DialState& s) { s.command = 338.019; }), true, {}, 80, {}},
        {"the command's number grows a digit", with([](DialState& s) { s.command = 1338.019; }), true, {}, 0, {}},
        {"the command needle shows again", with([](DialState& s) { s.commandShown = true; s.command = 338.0; }), true, {}, 0, {}},
        {"the needles move on while the frame waits", with([](DialState& s) { s.command = 300.0; s.actual = 90.0; }), true, {}, 0, late},
        {"the late state follows", late, true, {}, 0, {}},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Forgets the paints of earlier rows, so that the checks below see this row's alone.
        painted.regions.clear();
        rig.set(row.state);
        QVERIFY2(dial.refresh() == row.repaints, row.name);
        // The paint waits in the event queue until processEvents(), so a state set here falls
        // between frame and paint. The command must still be drawn at 300, not at the late 200.
        if (row.late)
            rig.set(*row.late);
        QCoreApplication::processEvents();
        QVERIFY2(painted.regions.isEmpty() != row.repaints, row.name);
        const QRegion region = painted.all();
        if (row.repaints) {
            // Some part must stay unpainted; otherwise the picture would match merely because all
            // of it was drawn again.
            QVERIFY2(!QRegion(whole).subtracted(region).isEmpty(), row.name);
            if (!row.within.isNull())
                QVERIFY2(region.subtracted(row.within).isEmpty(), row.name);
            if (row.widest > 0)
                QVERIFY2(region.boundingRect().width() <= row.widest, row.name);
        }
        // What a paint of the whole of a new dial shows, to the pixel: the state of the frame,
        // never one set after it.
        QVERIFY2(differingPixels(onScreen(dial), paintedAfresh(row.state)) == 0, row.name);
    }
    // Nothing set since the last frame: nothing repaints.
    painted.regions.clear();
    rig.set(rows[std::size(rows) - 1].state);
    QVERIFY(!dial.refresh());
    QCoreApplication::processEvents();
    QVERIFY(painted.regions.isEmpty());
}

void TestDial::needlesShowFromTheHubToTheTip()
{
    // Only the part the hub leaves uncovered is filled: none of it may be missing.
    Dial dial;
    dial.resize(400, 400); // radius 195, the hub's edge 95 out, the tip 175 out
    DialNeedle needle(&dial);
    needle.setColor(Qt::red);
    needle.setAngle(90); // along the row through the centre, to the right
    dial.addNeedle(&needle);
    // In RGB32 pixel() reports full alpha, as qRgb() does, so the colours can be compared
    // directly.
    const QImage image = paint(dial).convertToFormat(QImage::Format_RGB32);
    // Runs from x = 298 to 370, 3 pixels outside the hub's edge at 295 and 5 short of the tip at
    // 375, to keep clear of edge pixels that may be blended.
    for (int x = 200 + 98; x <= 200 + 170; ++x)
        QVERIFY2(image.pixel(x, 200) == qRgb(255, 0, 0), QByteArray::number(x).constData());
    // The hub covers the rest.
    QVERIFY(image.pixel(200 + 60, 200) != qRgb(255, 0, 0));
}

NORVEX_TEST_MAIN(TestDial)
#include "tst_dial.moc"
