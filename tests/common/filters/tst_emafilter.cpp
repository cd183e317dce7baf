/*
 * Measures an exponential low-pass filter from outside: a unit sample into a filter at rest
 * reveals the weight alpha, and a closed formula turns that weight into a power gain. The cut-off
 * is then checked by its meaning, half the power at fc, and not by repeating the formula that
 * derives alpha. Further cases follow a step through the recursion and check that a setter clears
 * the output only when its value really changes.
 */
#include "filters/EmaFilter.h"

#include <QTest>

#include <cmath>

using Zelvorin::Common::EmaFilter;

namespace {

// The first output from rest for a unit input is the weight of the new sample.
double weightOf(double fs, double fc)
{
    // A new filter for each call keeps the previous output at 0; with any history (1 - a) y' would
    // be added and the result would no longer be alpha.
    EmaFilter filter(fs, fc);
    return filter.update(1.0);
}

// Power gain of y = a x + (1 - a) y' at the given frequency.
double powerGain(double alpha, double f, double fs)
{
    // Angle advanced per sample, in radians. At f = 0 the cosine is 1 and the gain becomes alpha²
    // / (1 - b)² = 1, so a constant passes unchanged.
    const double w = 2 * M_PI * f / fs;
    const double b = 1 - alpha;
    return alpha * alpha / (1 - 2 * b * std::cos(w) + b * b);
}

} // namespace

class TestEmaFilter : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void weight_data();
    void weight();
    void halfPowerAtCutOff_data();
    void halfPowerAtCutOff();
    void stepResponse();
    void setterRestartsOnlyOnChange_data();
    void setterRestartsOnlyOnChange();
};

void TestEmaFilter::defaults()
{
    const EmaFilter filter;
    QCOMPARE(filter.fs(), 10000.0);
    QCOMPARE(filter.fc(), 5000.0);
    QCOMPARE(filter.output(), 0.0);
}

void TestEmaFilter::weight_data()
{
    QTest::addColumn<double>("fs");
    QTest::addColumn<double>("fc");
    QTest::addColumn<double>("alpha");
    // At Nyquist the cosine is -1 and the gain is alpha² / (2 - alpha)². Setting that to 0.5 gives
    // alpha = sqrt(8) - 2, about 0.828.
    QTest::newRow("fc at Nyquist") << 10000.0 << 5000.0 << std::sqrt(8.0) - 2;
    QTest::newRow("fc zero") << 100.0 << 0.0 << 0.0;
}

void TestEmaFilter::weight()
{
    QFETCH(double, fs);
    QFETCH(double, fc);
    QFETCH(double, alpha);
    QCOMPARE(weightOf(fs, fc), alpha);
}

void TestEmaFilter::halfPowerAtCutOff_data()
{
    QTest::addColumn<double>("fs");
    QTest::addColumn<double>("fc");
    QTest::newRow("1 kHz, 100 Hz") << 1000.0 << 100.0;
    QTest::newRow("50 Hz, 2 Hz") << 50.0 << 2.0;
    QTest::newRow("10 kHz, 4 kHz") << 10000.0 << 4000.0;
    QTest::newRow("48 kHz, 10 Hz") << 48000.0 << 10.0;
}

void TestEmaFilter::halfPowerAtCutOff()
{
    QFETCH(double, fs);
    QFETCH(double, fc);
    const double alpha = weightOf(fs, fc);
    // Checked first because alpha 0 would make the gain 0 and alpha 1 would make it 1 at every
    // frequency, so neither has a half-power point.
    QVERIFY(alpha > 0 && alpha < 1);
    QVERIFY(qAbs(powerGain(alpha, fc, fs) - 0.5) < 1e-9);
    QVERIFY(powerGain(alpha, fc / 2, fs) > 0.5); // low-pass: more gain below fc
}

void TestEmaFilter::stepResponse()
{
    EmaFilter filter(10000, 5000);
    const double alpha = std::sqrt(8.0) - 2;
    double expected = 0;
    for (int i = 0; i < 5; ++i) {
        // The reference repeats the recursion by hand with input 3: about 2.485 after one sample,
        // 2.912 after two, closing in on 3.
        expected = alpha * 3 + (1 - alpha) * expected;
        QVERIFY(qAbs(filter.update(3) - expected) < 1e-12);
    }
    filter.reset();
    QCOMPARE(filter.output(), 0.0);
    QVERIFY(qAbs(filter.update(3) - 3 * alpha) < 1e-12);

    EmaFilter frozen(100, 0);
    frozen.update(5);
    QCOMPARE(frozen.update(5), 0.0); // weight 0: stays at its start value
}

void TestEmaFilter::setterRestartsOnlyOnChange_data()
{
    QTest::addColumn<bool>("setFs");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("restarts");
    QTest::newRow("same fc") << false << 100.0 << false;
    QTest::newRow("new fc") << false << 200.0 << true;
    QTest::newRow("same fs") << true << 1000.0 << false;
    QTest::newRow("new fs") << true << 2000.0 << true;
}

void TestEmaFilter::setterRestartsOnlyOnChange()
{
    QFETCH(bool, setFs);
    QFETCH(double, value);
    QFETCH(bool, restarts);
    EmaFilter filter(1000, 100);
    const double before = filter.update(1);
    // The unit sample from rest doubles as the old weight, which the last check compares with the
    // weight after the setter.
    const double alpha = before;
    if (setFs)
        filter.setFs(value);
    else
        filter.setFc(value);
    QCOMPARE(filter.output(), restarts ? 0.0 : before);
    QCOMPARE(setFs ? filter.fs() : filter.fc(), value);
    // The weights follow the new setting.
    EmaFilter fresh(filter.fs(), filter.fc());
    // In the rows that set an unchanged value the output is still the old one, so without this
    // reset the filter would not start level with the fresh one.
    filter.reset();
    QCOMPARE(filter.update(1), fresh.update(1));
    // Ties the table to the arithmetic: a row may claim a restart only if its new value yields a
    // different weight, and must claim one if it does.
    QCOMPARE(restarts, fresh.output() != alpha);
}

NORVEX_APPLESS_TEST_MAIN(TestEmaFilter)
#include "tst_emafilter.moc"
