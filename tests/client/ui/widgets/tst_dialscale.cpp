/*
 * Checks the geometry that dialScale() works out from a DialScaleSetup: ticks, labels, and the
 * arcs for limits and clip angles. Each test fills a setup, calls dialScale() once per case and
 * looks at the returned lists, so nothing is painted and the tests share no state. Two angle
 * systems meet here. Ticks and labels have a direction in degrees, 0 at 12 o'clock and growing
 * clockwise, while arcs count sixteenths of a degree from 3 o'clock with negative values
 * clockwise, so an arc angle is 90 minus the direction.
 */
#include "ui/widgets/DialScale.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace Zelvorin;

namespace {

// A partial dial whose direction is the value plus the offset: value -30 lands at -120, value 90
// at 12 o'clock and value 210 at 120.
DialScaleSetup elevation()
{
    DialScaleSetup setup;
    setup.offset = -90;
    setup.startAngle = -30;
    setup.stopAngle = 210;
    setup.displayStartAngle = -90;
    setup.displayStopAngle = 270;
    return setup;
}

// Screen direction moved into [0, 360) for lookups.
double screen(double direction)
{
    // fmod keeps the sign of its argument, so the inner result can be negative: -120 stays -120,
    // becomes 240 after adding 360, and the outer fmod leaves it. A direction of 360 folds to 0.
    return std::fmod(std::fmod(direction, 360.0) + 360.0, 360.0);
}

// Returns a pointer into scale.ticks, so the scale must outlive it. It is null when no tick lies
// there; most callers dereference it at once and so must ask for a direction that has a tick.
const DialScale::Tick* tickAt(const DialScale& scale, double direction)
{
    for (const DialScale::Tick& tick : scale.ticks) {
        if (std::fabs(screen(tick.direction) - screen(direction)) < 1e-9)
            return &tick;
    }
    return nullptr;
}

// Gives a null string where no label lies, which differs from every expected text, so a missing
// label fails the comparison.
QString labelAt(const DialScale& scale, double direction)
{
    for (const DialScale::Label& label : scale.labels) {
        if (std::fabs(screen(label.direction) - screen(direction)) < 1e-9)
            return label.text;
    }
    return {};
}

} // namespace

class TestDialScale : public QObject
{
    Q_OBJECT

private slots:
    void elevationLabelsAndTicks();
    void fullCircle();
    void limitTicks();
    void mpcTicksAndArcs();
    void limitArcs();
    void brokenLimitsDrawNoArc();
};

void TestDialScale::elevationLabelsAndTicks()
{
    const DialScale scale = dialScale(elevation());
    // Values -30 to 210 in steps of 30: 240 / 30 + 1 = 9, both ends included.
    QCOMPARE(scale.labels.size(), 9);
    struct Row
    {
        double direction;
        const char* text;
    };
    const Row rows[] = {{-120, "-30"}, {-90, "0"}, {0, "90"}, {90, "180"}, {120, "210"}};
    for (const Row& row : rows)
        QVERIFY2(labelAt(scale, row.direction) == QLatin1String(row.text), row.text);
    // The lower third (beyond +-120 degrees from 12 o'clock) stays empty.
    for (const DialScale::Label& label : scale.labels) {
        const double d = screen(label.direction);
        QVERIFY2(d <= 120.0 || d >= 240.0, qPrintable(label.text));
    }
    // One tick per 5 degrees over 240 degrees, plus the closing end: 48 + 1 = 49.
    QCOMPARE(scale.ticks.size(), 49);
    for (const DialScale::Tick& tick : scale.ticks) {
        const double d = screen(tick.direction);
        QVERIFY2(d <= 120.0 + 1e-9 || d >= 240.0 - 1e-9, qPrintable(QString::number(tick.direction)));
        QCOMPARE(tick.kind, DialScale::TickKind::Normal);
    }
    QVERIFY(scale.limitArcs.isEmpty());
    QVERIFY(scale.mpcArcs.isEmpty());
}

void TestDialScale::fullCircle()
{
    const DialScale scale = dialScale(DialScaleSetup());
    // On a closed circle the last tick would fall on the first, so there is no extra one: 360 / 5
    // = 72 ticks and 360 / 30 = 12 labels.
    QCOMPARE(scale.ticks.size(), 72);
    QCOMPARE(scale.labels.size(), 12);
    for (int k = 0; k < 12; ++k)
        QCOMPARE(labelAt(scale, 30 * k), QString::number(30 * k));
    int major = 0;
    for (const DialScale::Tick& tick : scale.ticks)
        major += tick.major ? 1 : 0;
    // Every second tick is major, one per 10 degrees, hence 0 is major and 5 is not.
    QCOMPARE(major, 36);
    QVERIFY(tickAt(scale, 0)->major);
    QVERIFY(!tickAt(scale, 5)->major);
}

void TestDialScale::limitTicks()
{
    struct Row
    {
        const char* name;
        bool enabled;
        double minLimit;
        double maxLimit;
        int limitCount;
        QList<double> limitTicks;
        QList<double> normalTicks; // the limits themselves count as inside
    };
    // The limit zone is what lies outside minimum to maximum. For -100 to 100 it holds the ticks
    // 105 to 255, (255 - 105) / 5 + 1 = 31, while 100 and 260 (which is -100) stay normal.
    const Row rows[] = {
        {"10 to 350", true, 10, 350, 3, {355, 0, 5}, {10, 350}},
        {"disabled", false, 10, 350, 0, {}, {0, 355}},
        {"a whole turn has no zone", true, -180, 180, 0, {}, {0, 180}},
        {"across zero", true, -100, 100, 31, {105, 180, 255}, {100, 260, 0}},
    };
    for (const Row& row : rows) {
        DialScaleSetup setup;
        setup.limitsEnabled = row.enabled;
        setup.minLimit = row.minLimit;
        setup.maxLimit = row.maxLimit;
        const DialScale scale = dialScale(setup);
        int limits = 0;
        for (const DialScale::Tick& tick : scale.ticks)
            limits += tick.kind == DialScale::TickKind::Limit ? 1 : 0;
        // The total catches limit ticks at directions the row does not list.
        QVERIFY2(limits == row.limitCount, row.name);
        for (double direction : row.limitTicks)
            QVERIFY2(tickAt(scale, direction)->kind == DialScale::TickKind::Limit, row.name);
        for (double direction : row.normalTicks)
            QVERIFY2(tickAt(scale, direction)->kind == DialScale::TickKind::Normal, row.name);
    }
}

void TestDialScale::mpcTicksAndArcs()
{
    // The limits -5 and 185 are wider than the clip range, which runs from 10 to 180 - 10 = 170,
    // so a band of clip ticks lies between each clip angle and its limit.
    DialScaleSetup setup = elevation();
    setup.limitsEnabled = true;
    setup.minLimit = -5;
    setup.maxLimit = 185;
    setup.mpcEnable = true;
    setup.mpcAngle = 10;
    const DialScale scale = dialScale(setup);
    // Values 0 and 5 lie below the clip angle but inside the limits: clip ticks; -10 is past the limit.
    QCOMPARE(tickAt(scale, 0 - 90)->kind, DialScale::TickKind::Mpc);
    QCOMPARE(tickAt(scale, 5 - 90)->kind, DialScale::TickKind::Mpc);
    QCOMPARE(tickAt(scale, 10 - 90)->kind, DialScale::TickKind::Normal);
    QCOMPARE(tickAt(scale, 175 - 90)->kind, DialScale::TickKind::Mpc);
    QCOMPARE(tickAt(scale, -10 - 90)->kind, DialScale::TickKind::Limit);
    QCOMPARE(tickAt(scale, 190 - 90)->kind, DialScale::TickKind::Limit);
    QCOMPARE(tickAt(scale, 90 - 90)->kind, DialScale::TickKind::Normal);

    QCOMPARE(scale.mpcArcs.size(), 2);
    // From value 10 (screen -80, 170 degrees clockwise from 3 o'clock) back 15 degrees to the limit.
    QCOMPARE(scale.mpcArcs[0].start, 8 - 16 * 190);
    QVERIFY(std::abs(scale.mpcArcs[0].span - (16 * 15 + 4)) <= 1);
    // Value 170 is at direction 80, so its arc angle is 90 - 80 = 10, the same as -350. The span
    // of -40 degrees runs clockwise to direction 120, the end of the scale.
    QCOMPARE(scale.mpcArcs[1].start, -16 * 350 - 4);
    QVERIFY(std::abs(scale.mpcArcs[1].span - (16 * -40 + 8)) <= 1);

    setup.mpcEnable = false;
    // With the clip angle switched off, value 0 is inside the limits again and its tick turns
    // normal, though mpcAngle is still 10.
    const DialScale off = dialScale(setup);
    QVERIFY(off.mpcArcs.isEmpty());
    QCOMPARE(tickAt(off, 0 - 90)->kind, DialScale::TickKind::Normal);
}

void TestDialScale::limitArcs()
{
    struct Row
    {
        const char* name;
        DialScaleSetup setup;
        QList<DialScale::Arc> arcs;
    };
    DialScaleSetup full;
    full.limitsEnabled = true;
    full.minLimit = 10;
    full.maxLimit = 350;
    DialScaleSetup manyTurns = full;
    // 360e6 degrees are 5.76e9 sixteenths, more than a 32-bit int holds, so the turns have to be
    // taken off before the conversion.
    manyTurns.minLimit = 10 + 360.0 * 1e6;
    manyTurns.maxLimit = 350 + 360.0 * 1e6;
    DialScaleSetup partial = elevation();
    partial.limitsEnabled = true;
    partial.minLimit = 0;
    partial.maxLimit = 180;
    // The scale covers -30 to 210, so limits of -40 and 220 leave no part of it outside them and
    // no arc is expected.
    DialScaleSetup partialOutside = partial;
    partialOutside.minLimit = -40;
    partialOutside.maxLimit = 220;
    // Direction 350 is arc angle 100, or -260. The start sits 4 sixteenths further clockwise and
    // the span is 4 shorter, so the arc still ends at -280, which is direction 10. For elevation
    // 0/180 the first arc covers the values below 0 and the second those above 180.
    const Row rows[] = {
        // Clockwise (negative span) from 350 degrees to about 10.
        {"full circle 10/350", full, {{-16 * 260 - 4, 16 * -20 + 4}}},
        // Many turns away gives the same arc, not an overflowing start.
        {"full circle many turns", manyTurns, {{-16 * 260 - 4, 16 * -20 + 4}}},
        {"elevation 0/180", partial, {{4 - 16 * 150, 16 * -30 + 4}, {-16 * 0 - 4, 16 * -30 + 4}}},
        {"elevation limits beyond the scale", partialOutside, {}},
    };
    for (const Row& row : rows) {
        const DialScale scale = dialScale(row.setup);
        QVERIFY2(scale.limitArcs.size() == row.arcs.size(), row.name);
        for (int index = 0; index < row.arcs.size(); ++index) {
            QVERIFY2(scale.limitArcs[index].start == row.arcs[index].start, row.name);
            // Spans go through the trigonometric angle difference, so truncation may land one short.
            QVERIFY2(std::abs(scale.limitArcs[index].span - row.arcs[index].span) <= 1, row.name);
        }
    }
}

void TestDialScale::brokenLimitsDrawNoArc()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row
    {
        const char* name;
        double minLimit;
        double maxLimit;
        double mpcAngle;
    };
    // NaN makes every ordered comparison false, and infinity minus infinity is NaN again. The huge
    // row is finite, yet far outside what an int can hold.
    const Row rows[] = {{"NaN limits", nan, nan, nan},
                        {"NaN maximum", 0, nan, 5},
                        {"infinite", -inf, inf, inf},
                        {"huge", -1e300, 1e300, 1e300}};
    for (const Row& row : rows) {
        // Each pass takes a fresh copy of the setup, on the full circle and on the partial dial,
        // so no value is carried over from another row.
        for (DialScaleSetup setup : {DialScaleSetup(), elevation()}) {
            setup.limitsEnabled = true;
            setup.minLimit = row.minLimit;
            setup.maxLimit = row.maxLimit;
            setup.mpcEnable = true;
            setup.mpcAngle = row.mpcAngle;
            const DialScale scale = dialScale(setup);
            QVERIFY2(scale.limitArcs.isEmpty(), row.name);
            // Bad limits must not cost the operator the scale itself.
            QVERIFY2(!scale.ticks.isEmpty(), row.name);
        }
    }
}

NORVEX_APPLESS_TEST_MAIN(TestDialScale)
#include "tst_dialscale.moc"
