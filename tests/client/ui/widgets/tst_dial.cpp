#include "ui/widgets/Dial.h"
#include "ui/widgets/DialNeedle.h"
#include "ui/widgets/DialReadout.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <functional>
#include <limits>

using namespace Zelvorin;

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
};

namespace {

// Paints the dial into an image, as a timer repaint would.
QImage paint(Dial& dial)
{
    QImage image(dial.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    dial.render(&image);
    return image;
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
    QVERIFY(dial.testAttribute(Qt::WA_OpaquePaintEvent));
    // The limit pixmaps are kept, never drawn.
    QPixmap image(4, 4);
    dial.setSwLimitCheckedImage(image);
    QCOMPARE(dial.swLimitCheckedImage().cacheKey(), image.cacheKey());
}

void TestDial::needleLookup()
{
    Dial dial;
    DialNeedle first(&dial);
    DialNeedle second(&dial);
    dial.addNeedle(&first);
    dial.addNeedle(&second);
    dial.addNeedle(&second); // drawn twice, as given
    QCOMPARE(dial.needleCount(), 3);
    QCOMPARE(dial.needle(0), &first);
    QCOMPARE(dial.needle(2), &second);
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
        dial.setOffset(-90);
        DialNeedle command(&dial);
        DialNeedle actual(&dial);
        command.setAngle(12.5);
        actual.setAngle(-3.25);
        if (row.needles > 0)
            dial.addNeedle(&command);
        if (row.needles > 1)
            dial.addNeedle(&actual);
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
    QCOMPARE(dial.faceBuilds(), 1);

    for (int frame = 0; frame < 100; ++frame) {
        needle.setAngle(frame * 3.6);
        paint(dial);
    }
    QCOMPARE(dial.faceBuilds(), 1);

    // A colour alone waits for the next rebuild.
    dial.setTickColor(Qt::green);
    paint(dial);
    QCOMPARE(dial.faceBuilds(), 1);

    dial.redraw(true);
    paint(dial);
    QCOMPARE(dial.faceBuilds(), 2);

    dial.redraw(false);
    paint(dial);
    QCOMPARE(dial.faceBuilds(), 2);

    dial.resize(320, 280);
    paint(dial);
    QCOMPARE(dial.faceBuilds(), 3);

    dial.setHwMaxLimit(true);
    dial.setHwMaxLimit(true);
    paint(dial);
    QCOMPARE(dial.faceBuilds(), 4);
}

void TestDial::limitsReachTheCableWrap()
{
    Dial dial;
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
    dial.cableWrap()->setVisible(true);
    dial.setLimitsEnabled(true);
    dial.setMinLimit(nan);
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
    QVERIFY(!dial.refresh());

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
        QCoreApplication::processEvents();
        const int before = dial.paintCount();
        row.change();
        QVERIFY2(dial.refresh() == row.repaints, row.name);
        QCoreApplication::processEvents();
        QVERIFY2((dial.paintCount() > before) == row.repaints, row.name);
        QVERIFY2(!dial.refresh(), row.name);
    }
}

QTEST_MAIN(TestDial)
#include "tst_dial.moc"
