/*
 * Checks a sliding-window filter that tempers outliers. The expected output is mean + (above -
 * below) * D / n², where n is the number of samples now in the window, above and below count the
 * samples on each side of the mean, and D sums the distances of those above it. The cases cover
 * the lower limit of the window length, filling and sliding, and the difference between a length
 * change, which keeps the last output, and a reset, which zeroes it.
 */
#include "filters/ImpulseFilter.h"

#include <QTest>

using Zelvorin::Common::ImpulseFilter;

class TestImpulseFilter : public QObject
{
    Q_OBJECT

private slots:
    void windowLength_data();
    void windowLength();
    void update_data();
    void update();
    void setWindowLengthEmptiesWindow();
    void reset();
};

void TestImpulseFilter::windowLength_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("expected");
    QTest::newRow("zero") << 0 << 1;
    QTest::newRow("negative") << -5 << 1;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("seven") << 7 << 7;
}

void TestImpulseFilter::windowLength()
{
    QFETCH(int, given);
    QFETCH(int, expected);
    QCOMPARE(ImpulseFilter(given).windowLength(), expected);
    ImpulseFilter filter(3);
    filter.setWindowLength(given);
    QCOMPARE(filter.windowLength(), expected);
    // The length used when none is given; it does not depend on the row.
    QCOMPARE(ImpulseFilter().windowLength(), 48);
}

void TestImpulseFilter::update_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<double>>("inputs");
    QTest::addColumn<QList<double>>("outputs");
    // Window 1, 1, 10: mean 4, one sample 6 above, two below.
    // clang-format off
    QTest::newRow("outlier above") << 3 << QList<double>{1, 1, 1, 10}
                                   << QList<double>{1, 1, 1, (1 - 2) * 6.0 / 9 + 4};
    // Window 1, 10, 10: mean 7, two samples 3 above each, one below.
    QTest::newRow("oldest drops out") << 3 << QList<double>{1, 1, 1, 10, 10}
                                      << QList<double>{1, 1, 1, (1 - 2) * 6.0 / 9 + 4, (2 - 1) * 6.0 / 9 + 7};
    // Window 0, 2 while filling: mean 1, one above by 1, one below: output the mean.
    QTest::newRow("filling") << 4 << QList<double>{0, 2} << QList<double>{0, 1};
    // Length 0 acts as 1: a lone sample is its own mean with nothing on either side, so the output
    // equals the input.
    QTest::newRow("length 0 passes through") << 0 << QList<double>{3, -7, 2.5}
                                             << QList<double>{3, -7, 2.5};
    // clang-format on
}

void TestImpulseFilter::update()
{
    QFETCH(int, length);
    QFETCH(QList<double>, inputs);
    QFETCH(QList<double>, outputs);
    ImpulseFilter filter(length);
    for (int i = 0; i < inputs.size(); ++i) {
        QCOMPARE(filter.update(inputs.at(i)), outputs.at(i));
        QCOMPARE(filter.output(), outputs.at(i));
    }
}

void TestImpulseFilter::setWindowLengthEmptiesWindow()
{
    ImpulseFilter filter(3);
    filter.update(1);
    filter.update(1);
    filter.setWindowLength(3); // unchanged: the window stays
    // Window 1, 1, 4: mean 2, one sample 2 above and two below, hence 2 - 2/9. Had the window been
    // emptied, the result would be 4.
    QCOMPARE(filter.update(4), 2.0 + (1 - 2) * 2.0 / 9);
    filter.setWindowLength(2);
    QCOMPARE(filter.output(), 2.0 + (1 - 2) * 2.0 / 9); // kept until the next sample
    // If the 4 had survived the change, window 4, 5 would give 4.5.
    QCOMPARE(filter.update(5), 5.0);                    // only the new sample is in the window
}

void TestImpulseFilter::reset()
{
    ImpulseFilter filter(3);
    filter.update(9);
    filter.update(3);
    filter.reset();
    QCOMPARE(filter.output(), 0.0);
    // With 9 and 3 still in the window the result would be about 4.19, so 2 shows that reset
    // dropped the samples and not just the output.
    QCOMPARE(filter.update(2), 2.0);
    QCOMPARE(filter.windowLength(), 3);
}

NORVEX_APPLESS_TEST_MAIN(TestImpulseFilter)
#include "tst_impulsefilter.moc"
