/*
 * Exercises a single-bin frequency detector written as C-style functions around a goertzel_s
 * record. The order of use is init, then one execute per sample, then the real and imaginary
 * results; init has to come first because it sets the coefficients and clears what earlier samples
 * left. Helpers feed a cosine and combine the two results into a magnitude, so most signal checks
 * compare amplitudes. Other cases look straight into the record, pass null pointers and try
 * settings for which no bin exists.
 */
#include "filters/Goertzel.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {


// The sample index restarts at 0 on each call, so a block has to be fed in one call; two calls
// would put a phase jump between the halves unless the first held whole cycles.
void feedTone(goertzel_s& state, int samples, double amplitude, double frequency, double phase, double fs)
{
    for (int n = 0; n < samples; ++n)
        goertzel_execute(&state, amplitude * std::cos(2.0 * M_PI * frequency * n / fs + phase));
}

double magnitude(goertzel_s& state)
{
    // The length of the (real, imaginary) pair does not depend on the phase of the tone, which
    // lets the shifted row expect its plain amplitude.
    return std::hypot(goertzel_real(&state), goertzel_imag(&state));
}

} // namespace

class tst_Goertzel : public QObject
{
    Q_OBJECT

private slots:
    void binSelection_data()
    {
        QTest::addColumn<double>("N");
        QTest::addColumn<double>("f");
        QTest::addColumn<double>("fs");
        QTest::addColumn<int>("bin");
        // The bin is N * f / fs rounded to the nearest whole number: 100 * 1000 / 8000 = 12.5
        // becomes 13. The rows below give 12.875 and 13.125, both 13, and 13.5, which goes up to
        // 14.
        QTest::newRow("half rounds up") << 100.0 << 1000.0 << 8000.0 << 13;
        QTest::newRow("exact") << 100.0 << 800.0 << 8000.0 << 10;
        QTest::newRow("below half") << 100.0 << 1030.0 << 8000.0 << 13;
        QTest::newRow("above half") << 100.0 << 1050.0 << 8000.0 << 13;
        QTest::newRow("next bin") << 100.0 << 1080.0 << 8000.0 << 14;
        QTest::newRow("DC") << 64.0 << 0.0 << 1000.0 << 0;
    }

    void binSelection()
    {
        QFETCH(double, N);
        QFETCH(double, f);
        QFETCH(double, fs);
        QFETCH(int, bin);
        goertzel_s state{};
        goertzel_init(&state, N, f, fs);
        // The angle comes from the whole bin and not from f, so 1000 Hz in the first row is
        // measured at bin 13, which is 1040 Hz.
        const double w = bin * 6.283185307179586 / N;
        QCOMPARE(state.cosine, std::cos(w));
        QCOMPARE(state.sine, std::sin(w));
        QCOMPARE(state.coefficient, std::cos(w) + std::cos(w));
        // The record keeps the requested frequency, not that of the rounded bin.
        QCOMPARE(state.frequency, f);
        QCOMPARE(state.sample_rate, fs);
        QCOMPARE(state.block_length, N);
        // A full block of a tone on the bin sums to amplitude * N / 2, so this scale brings the
        // result back to the amplitude.
        QCOMPARE(state.scale, N * 0.5);
    }

    void toneAmplitude_data()
    {
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<double>("phase");
        QTest::addColumn<double>("toneFrequency");
        QTest::addColumn<double>("expected");
        // N = 100, fs = 8000, bin frequency 1000 Hz (bin 12.5 -> 13 is 1040 Hz).
        QTest::newRow("on bin") << 1.0 << 0.0 << 1040.0 << 1.0;
        // 1040 Hz makes exactly 13 cycles in 100 samples at 8000 Hz, so nothing leaks and the
        // amplitude comes back to within rounding.
        QTest::newRow("on bin, scaled") << 2.5 << 0.0 << 1040.0 << 2.5;
        QTest::newRow("on bin, shifted") << 0.75 << 1.0 << 1040.0 << 0.75;
        // 800 Hz makes exactly 10 cycles in the block, and whole-cycle tones on different bins
        // cancel over it. A constant input cancels in the same way.
        QTest::newRow("other bin") << 1.0 << 0.0 << 800.0 << 0.0;
        QTest::newRow("DC") << 3.0 << 0.0 << 0.0 << 0.0;
    }

    void toneAmplitude()
    {
        QFETCH(double, amplitude);
        QFETCH(double, phase);
        QFETCH(double, toneFrequency);
        QFETCH(double, expected);
        goertzel_s state{};
        goertzel_init(&state, 100.0, 1000.0, 8000.0);
        feedTone(state, 100, amplitude, toneFrequency, phase, 8000.0);
        QVERIFY2(std::fabs(magnitude(state) - expected) < 1e-9, qPrintable(QString::number(magnitude(state))));
    }

    void reinitialisedRecordStartsClean()
    {
        goertzel_s fresh{};
        goertzel_init(&fresh, 100.0, 1000.0, 8000.0);
        feedTone(fresh, 100, 1.0, 1040.0, 0.0, 8000.0);

        goertzel_s reused{};
        goertzel_init(&reused, 50.0, 500.0, 8000.0);
        // Stops at 37 of 50 samples with an unrelated tone, so the record holds leftovers that
        // would spoil the next block if init kept them.
        feedTone(reused, 37, 4.0, 321.0, 0.3, 8000.0);
        goertzel_init(&reused, 100.0, 1000.0, 8000.0);
        QCOMPARE(reused.q0, 0.0);
        QCOMPARE(reused.q1, 0.0);
        QCOMPARE(reused.q2, 0.0);
        feedTone(reused, 100, 1.0, 1040.0, 0.0, 8000.0);

        QCOMPARE(goertzel_real(&reused), goertzel_real(&fresh));
        QCOMPARE(goertzel_imag(&reused), goertzel_imag(&fresh));
    }

    void recurrence()
    {
        goertzel_s state{};
        // N * f / fs is 1, so the angle is 45 degrees and the coefficient 2 cos(45°), about 1.414.
        // That differs from both inputs, so a swapped value would show.
        goertzel_init(&state, 8.0, 1.0, 8.0);
        goertzel_execute(&state, 1.0);
        QCOMPARE(state.q1, 1.0);
        QCOMPARE(state.q0, 1.0);
        QCOMPARE(state.q2, 0.0);
        goertzel_execute(&state, 0.0);
        QCOMPARE(state.q2, 1.0);
        // The second input is 0, so the new value is coefficient * 1 - 0 + 0, the coefficient
        // alone.
        QCOMPARE(state.q1, state.coefficient);
        QCOMPARE(state.q0, state.q1);
    }

    void nullState()
    {
        goertzel_init(nullptr, 100.0, 1000.0, 8000.0);
        goertzel_execute(nullptr, 1.0);
        QCOMPARE(goertzel_real(nullptr), 0.0);
        QCOMPARE(goertzel_imag(nullptr), 0.0);
    }

    void unusableConfiguration_data()
    {
        QTest::addColumn<double>("N");
        QTest::addColumn<double>("f");
        QTest::addColumn<double>("fs");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("zero sample rate") << 100.0 << 1000.0 << 0.0;
        // 1e12 * 1000 / 8000 is 1.25e11, far above the largest 32-bit int of about 2.1e9.
        QTest::newRow("bin beyond int") << 1e12 << 1000.0 << 8000.0;
        QTest::newRow("NaN frequency") << 100.0 << nan << 8000.0;
        QTest::newRow("empty block") << 0.0 << 1000.0 << 8000.0;
    }

    void unusableConfiguration()
    {
        QFETCH(double, N);
        QFETCH(double, f);
        QFETCH(double, fs);
        goertzel_s state{};
        goertzel_init(&state, N, f, fs);
        // Samples are still fed after the failed setup, to show that they do not turn the result
        // into a finite number.
        feedTone(state, 10, 1.0, 1000.0, 0.0, 8000.0);
        // No bin to measure: the result says so instead of a plausible number.
        QVERIFY(!std::isfinite(goertzel_real(&state)) || !std::isfinite(goertzel_imag(&state)));
    }
};

NORVEX_APPLESS_TEST_MAIN(tst_Goertzel)
#include "tst_goertzel.moc"
