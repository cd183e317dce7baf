/*
 * Tests for a second-order filter created from a type number, a corner frequency, a sample rate
 * and a q value. Bad arguments must yield a null state; good ones are judged by their steady gain
 * at chosen frequencies and by stepping the recurrence by hand against the fields of the state. A
 * state carries the input and output history between calls, so each test creates its own. Most
 * tests hold it in an owning pointer that calls filter_biquad_free.
 */
#include "filters/Biquad.h"

#include <QTest>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace {


// Lets unique_ptr release a state through the library's own function. unique_ptr skips the deleter
// when it holds null, so a rejected init needs no special care.
struct BiquadDeleter
{
    void operator()(filter_biquad_s* state) const { filter_biquad_free(state); }
};
using Biquad = std::unique_ptr<filter_biquad_s, BiquadDeleter>;

// Ratio of output to input RMS for a cosine at `frequency`, once the filter has settled; whole
// periods are measured so the sampled RMS is exact.
double steadyGain(filter_biquad_s* state, double frequency, double fs)
{
    // The first 4000 samples let the start-up transient die away. The 400 measured ones hold 20
    // full periods of 50 Hz at 1000 samples per second.
    const int settle = 4000;
    const int measured = 400;
    double input = 0.0;
    double output = 0.0;
    for (int n = 0; n < settle + measured; ++n) {
        // A cosine is needed at the two ends of the range: at 0 it is a constant 1 and at Nyquist
        // it alternates between 1 and -1. A sine would be zero at both, and the gain would divide
        // by zero.
        const double x = std::cos(2.0 * M_PI * frequency * n / fs);
        const double y = filter_biquad_compute(state, x);
        if (n >= settle) {
            input += x * x;
            output += y * y;
        }
    }
    // Both sums cover the same number of samples, so the count cancels out of the RMS ratio.
    return std::sqrt(output / input);
}

} // namespace

class tst_Biquad : public QObject
{
    Q_OBJECT

private slots:
    // Each row spoils one argument and keeps the others valid, so a rejection can be traced to
    // that argument. Types 0 to 3 are the valid ones.
    void rejected_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("fc");
        QTest::addColumn<double>("fs");
        QTest::addColumn<double>("q");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("kind -1") << -1 << 50.0 << 1000.0 << 0.7;
        QTest::newRow("kind 4") << 4 << 50.0 << 1000.0 << 0.7;
        QTest::newRow("kind huge") << 1000 << 50.0 << 1000.0 << 0.7;
        QTest::newRow("zero sample rate") << 0 << 50.0 << 0.0 << 0.7;
        QTest::newRow("zero q") << 0 << 50.0 << 1000.0 << 0.0;
        QTest::newRow("NaN corner") << 1 << nan << 1000.0 << 0.7;
        QTest::newRow("inf corner") << 2 << inf << 1000.0 << 0.7;
        QTest::newRow("NaN q") << 3 << 50.0 << 1000.0 << nan;
    }

    void rejected()
    {
        QFETCH(int, type);
        QFETCH(double, fc);
        QFETCH(double, fs);
        QFETCH(double, q);
        const Biquad state(filter_biquad_init(type, fc, fs, q));
        QVERIFY(!state);
    }

    void steadyState_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("expectedGain");
        // These values must agree with the ones passed to filter_biquad_init in steadyState, where
        // they are written out again; Nyquist is half of the 1000 sample rate.
        const double fc = 50.0;
        const double nyquist = 500.0;
        const double q = 0.7071067811865475;
        QTest::newRow("low-pass DC") << 0 << 0.0 << 1.0;
        // At the corner the low-pass and high-pass gains equal q, here 1/√2, or about 3 dB down.
        QTest::newRow("low-pass corner") << 0 << fc << q;
        QTest::newRow("low-pass Nyquist") << 0 << nyquist << 0.0;
        QTest::newRow("high-pass DC") << 1 << 0.0 << 0.0;
        QTest::newRow("high-pass corner") << 1 << fc << q;
        QTest::newRow("high-pass Nyquist") << 1 << nyquist << 1.0;
        QTest::newRow("band-pass DC") << 2 << 0.0 << 0.0;
        // The band-pass is scaled to a peak of 1 at its centre, so this gain does not follow q.
        QTest::newRow("band-pass centre") << 2 << fc << 1.0;
        QTest::newRow("band-pass Nyquist") << 2 << nyquist << 0.0;
        QTest::newRow("notch DC") << 3 << 0.0 << 1.0;
        QTest::newRow("notch centre") << 3 << fc << 0.0;
        QTest::newRow("notch Nyquist") << 3 << nyquist << 1.0;
    }

    void steadyState()
    {
        QFETCH(int, type);
        QFETCH(double, frequency);
        QFETCH(double, expectedGain);
        const Biquad state(filter_biquad_init(type, 50.0, 1000.0, 0.7071067811865475));
        QVERIFY(state);
        const double gain = steadyGain(state.get(), frequency, 1000.0);
        // An absolute tolerance is used because several rows expect a gain of 0, where a relative
        // one would demand an exact zero.
        QVERIFY2(std::fabs(gain - expectedGain) < 1e-6, qPrintable(QString::number(gain, 'g', 17)));
    }

    void firstOutputIsB0TimesInput_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("x");
        QTest::newRow("low-pass") << 0 << 3.0;
        QTest::newRow("high-pass") << 1 << -2.5;
        QTest::newRow("band-pass") << 2 << 1.0;
        QTest::newRow("notch") << 3 << 7.0;
    }

    void firstOutputIsB0TimesInput()
    {
        QFETCH(int, type);
        QFETCH(double, x);
        const Biquad state(filter_biquad_init(type, 120.0, 8000.0, 2.0));
        QVERIFY(state);
        // The history must start at zero; otherwise the first output would carry extra terms and
        // not be b0 times the input.
        QCOMPARE(state->y1, 0.0);
        QCOMPARE(state->y2, 0.0);
        QCOMPARE(state->x1, 0.0);
        QCOMPARE(state->x2, 0.0);
        // Reading the coefficient from the state keeps this test independent of how it is
        // calculated.
        const double b0 = state->b0;
        QCOMPARE(filter_biquad_compute(state.get(), x), b0 * x);
        QCOMPARE(state->x1, x);
        QCOMPARE(state->y1, b0 * x);
    }

    void historyShifts()
    {
        const Biquad state(filter_biquad_init(0, 10.0, 100.0, 0.5));
        QVERIFY(state);
        const double y0 = filter_biquad_compute(state.get(), 1.0);
        const double y1 = filter_biquad_compute(state.get(), 2.0);
        // At the second sample the history holds one earlier input, 1, and one earlier output, y0.
        // The feedback term is subtracted, and no division by a leading coefficient appears.
        QCOMPARE(y1, 1.0 * state->b1 - y0 * state->a1 + 2.0 * state->b0);
        // A zero input removes the b0 term, so the third output depends on history alone.
        const double y2 = filter_biquad_compute(state.get(), 0.0);
        // After the inputs 1, 2 and 0, the newest sits in x1 and the one before it in x2; the 1
        // has dropped out. The outputs shift in the same way.
        QCOMPARE(state->x2, 2.0);
        QCOMPARE(state->x1, 0.0);
        QCOMPARE(state->y2, y1);
        QCOMPARE(state->y1, y2);
        QCOMPARE(y2, 2.0 * state->b1 - y1 * state->a1 + state->b2 * 1.0 - state->a2 * y0);
    }

    void lowPassShortcut_data()
    {
        QTest::addColumn<double>("fc");
        QTest::addColumn<double>("fs");
        QTest::newRow("joystick") << 2.0 << 50.0;
        QTest::newRow("audio") << 1000.0 << 48000.0;
        QTest::newRow("near Nyquist") << 24.0 << 50.0;
    }

    void lowPassShortcut()
    {
        QFETCH(double, fc);
        QFETCH(double, fs);
        const Biquad shortcut(filter_biquad_init_lpf(fc, fs));
        const Biquad general(filter_biquad_init(0, fc, fs, 0.7071067811865475));
        QVERIFY(shortcut);
        QVERIFY(general);
        // The comparison covers every byte of the state, so the shortcut must use exactly this q,
        // down to the last bit, and start with the same empty history.
        QCOMPARE(std::memcmp(shortcut.get(), general.get(), sizeof(filter_biquad_s)), 0);
    }

    void nullState()
    {
        // A null state gives NaN instead of a crash, and freeing null below just has to return.
        QVERIFY(std::isnan(filter_biquad_compute(nullptr, 1.0)));
        filter_biquad_free(nullptr);
    }

    void callerMayStillUseFree()
    {
        // States come from the C allocator, so older callers that free them stay correct.
        filter_biquad_s* state = filter_biquad_init_lpf(5.0, 50.0);
        // A plain pointer is kept here because std::free releases the state at the end; an owning
        // Biquad would release it a second time.
        QVERIFY(state);
        QVERIFY(std::isfinite(filter_biquad_compute(state, 1.0)));
        std::free(state);
    }
};

NORVEX_APPLESS_TEST_MAIN(tst_Biquad)
#include "tst_biquad.moc"
