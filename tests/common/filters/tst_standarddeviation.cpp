/*
 * Checks a sliding deviation built from two moving averages, one of the samples and one of their
 * squares. The expected output is sqrt((mean of squares - mean²) / (k - 1)) for k samples held,
 * with both averages divided by the full count even while filling, and 0 as long as there is only
 * one sample. The cases also cover the square root's edge, where rounding can push the difference
 * below 0, and which calls keep or drop the history.
 */
#include "filters/StandardDeviation.h"

#include <QTest>

#include <cmath>

using Zelvorin::Common::StandardDeviation;

class TestStandardDeviation : public QObject
{
    Q_OBJECT

private slots:
    void update_data();
    void update();
    void roundingNeverGivesNaN_data();
    void roundingNeverGivesNaN();
    void nanSampleStaysVisible();
    void sampleCount_data();
    void sampleCount();
    void setSampleCountRestarts();
};

void TestStandardDeviation::update_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<double>>("inputs");
    QTest::addColumn<QList<double>>("outputs");
    // Filling: both averages divide by 10, so k ones give variance k(10 - k) / (100 (k - 1)).
    QList<double> ones(10, 1.0);
    // The first output is listed by hand because k - 1 is 0 for one sample and the formula has no
    // value there.
    QList<double> filling{0.0};
    for (int k = 2; k <= 10; ++k)
        filling << std::sqrt(k * (10.0 - k) / (100.0 * (k - 1)));
    QTest::newRow("ten ones") << 10 << ones << filling;
    // Both averages are 0.2, so the variance is (0.2 - 0.04) / 1 = 0.16 and its root 0.4.
    QTest::newRow("after two samples") << 10 << QList<double>{1, 1} << QList<double>{0, 0.4};
    // Full ring of two: 1, 3 then 3, 5: mean 2 and 4, mean of squares 5 and 17.
    QTest::newRow("window of two") << 2 << QList<double>{1, 3, 5} << QList<double>{0, 1, 1};
    // A window of one sample does not get past k = 1, so the output stays 0 however much the input
    // jumps.
    QTest::newRow("count 1 stays 0") << 1 << QList<double>{1, 5, 9} << QList<double>{0, 0, 0};
    QTest::newRow("count 0 acts as 1") << 0 << QList<double>{1, 5} << QList<double>{0, 0};
}

void TestStandardDeviation::update()
{
    QFETCH(int, count);
    QFETCH(QList<double>, inputs);
    QFETCH(QList<double>, outputs);
    StandardDeviation deviation(count);
    for (int i = 0; i < inputs.size(); ++i) {
        const double result = deviation.update(inputs.at(i));
        // An absolute tolerance is used because many expected values are 0, where a relative one
        // would allow no error.
        QVERIFY2(qAbs(result - outputs.at(i)) < 1e-12,
                 qPrintable(QStringLiteral("sample %1: %2 != %3").arg(i).arg(result).arg(outputs.at(i))));
        QCOMPARE(deviation.output(), result);
    }
}

void TestStandardDeviation::roundingNeverGivesNaN_data()
{
    // Constant inputs whose mean of squares rounds just below the squared mean.
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("value");
    QTest::newRow("3 x 0.1") << 3 << 0.1;
    QTest::newRow("3 x 0.2") << 3 << 0.2;
    QTest::newRow("10 x 0.7") << 10 << 0.7;
    QTest::newRow("10 x 12.7") << 10 << 12.7;
    QTest::newRow("10 x 1000.1") << 10 << 1000.1;
}

void TestStandardDeviation::roundingNeverGivesNaN()
{
    QFETCH(int, count);
    QFETCH(double, value);
    StandardDeviation deviation(count);
    // Twice the count fills the window and then replaces each sample once, so rounding is also met
    // while the ring slides.
    for (int i = 0; i < 2 * count; ++i)
        deviation.update(value);
    // A difference slightly below 0 has to count as 0; its square root would be NaN, which also
    // fails this comparison.
    QCOMPARE(deviation.output(), 0.0);
}

void TestStandardDeviation::nanSampleStaysVisible()
{
    StandardDeviation deviation(3);
    deviation.update(1);
    // Guards the handling of negative differences: a clamp written as std::max(0.0, x) returns 0
    // for a NaN x and would hide the bad sample. The NaN comes second because a single sample
    // gives 0 in the other cases.
    QVERIFY(std::isnan(deviation.update(std::nan(""))));
}

void TestStandardDeviation::sampleCount_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("expected");
    QTest::newRow("zero") << 0 << 1;
    QTest::newRow("negative") << -4 << 1;
    QTest::newRow("six") << 6 << 6;
}

void TestStandardDeviation::sampleCount()
{
    QFETCH(int, given);
    QFETCH(int, expected);
    QCOMPARE(StandardDeviation(given).sampleCount(), expected);
    StandardDeviation deviation;
    QCOMPARE(deviation.sampleCount(), 10);
    deviation.setSampleCount(given);
    QCOMPARE(deviation.sampleCount(), expected);
}

void TestStandardDeviation::setSampleCountRestarts()
{
    StandardDeviation deviation(2);
    deviation.update(1);
    deviation.update(3);
    deviation.setSampleCount(2); // unchanged: history kept
    QCOMPARE(deviation.output(), 1.0);
    // The window is now 3, 5, with mean 4 and mean of squares 17. A dropped history would give 0
    // here.
    QCOMPARE(deviation.update(5), 1.0);
    deviation.setSampleCount(3);
    QCOMPARE(deviation.output(), 0.0);
    // Carried-over samples 3 and 5 would give about 1.15 instead.
    QCOMPARE(deviation.update(7), 0.0); // one sample only after the restart
    deviation.reset();
    // Without the reset the window would hold 7 twice out of three, giving about 3.3, so 0 shows
    // that the first 7 is gone.
    QCOMPARE(deviation.update(7), 0.0);
}

NORVEX_APPLESS_TEST_MAIN(TestStandardDeviation)
#include "tst_standarddeviation.moc"
