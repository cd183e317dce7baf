/*
 * Checks a moving average over a ring of recent samples. The sum is divided by the configured
 * count even while the ring is filling, so early outputs ramp up from 0, and length() and valid()
 * tell a caller when the ring is full. A changed sample count or a reset empties the ring and
 * zeroes the output, while setting the same count again keeps the history. The last case checks
 * that a copied object owns its samples.
 */
#include "filters/MovingAverage.h"

#include <QTest>

using Zelvorin::Common::MovingAverage;

class TestMovingAverage : public QObject
{
    Q_OBJECT

private slots:
    void update_data();
    void update();
    void fillLevel_data();
    void fillLevel();
    void sampleCountAtLeastOne_data();
    void sampleCountAtLeastOne();
    void setSampleCount();
    void copiesAreIndependent();
};

void TestMovingAverage::update_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<double>>("inputs");
    QTest::addColumn<QList<double>>("outputs");
    // clang-format off
    QTest::newRow("divides by N while filling") << 4 << QList<double>{4, 4, 4, 4, 8}
                                                << QList<double>{1, 2, 3, 4, 5};
    // With a count of 1 the ring holds only the newest sample. Counts of 0 and below are raised to
    // 1, so the last two rows behave the same way.
    QTest::newRow("one passes through") << 1 << QList<double>{3, -2, 7.25}
                                        << QList<double>{3, -2, 7.25};
    // Eight samples pass through three slots. The last output is (18 + 21 + 0) / 3 = 13, which is
    // right only if each new sample replaced the oldest one.
    QTest::newRow("ring wraps twice") << 3 << QList<double>{3, 6, 9, 12, 15, 18, 21, 0}
                                      << QList<double>{1, 3, 6, 9, 12, 15, 18, 13};
    QTest::newRow("zero acts as one") << 0 << QList<double>{5, 6} << QList<double>{5, 6};
    QTest::newRow("negative acts as one") << -3 << QList<double>{5, 6} << QList<double>{5, 6};
    // clang-format on
}

void TestMovingAverage::update()
{
    QFETCH(int, count);
    QFETCH(QList<double>, inputs);
    QFETCH(QList<double>, outputs);
    MovingAverage average(count);
    for (int i = 0; i < inputs.size(); ++i) {
        QCOMPARE(average.update(inputs.at(i)), outputs.at(i));
        QCOMPARE(average.output(), outputs.at(i));
    }
}

void TestMovingAverage::fillLevel_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("lengths");
    QTest::newRow("four") << 4 << QList<int>{1, 2, 3, 4, 4, 4};
    QTest::newRow("two") << 2 << QList<int>{1, 2, 2};
    QTest::newRow("one") << 1 << QList<int>{1, 1};
}

void TestMovingAverage::fillLevel()
{
    QFETCH(int, count);
    QFETCH(QList<int>, lengths);
    MovingAverage average(count);
    QCOMPARE(average.length(), 0);
    // Even a count of 1 is not valid before its first sample.
    QVERIFY(!average.valid());
    for (const int expected : lengths) {
        average.update(1);
        QCOMPARE(average.length(), expected);
        // The length stops at the count, so once reached, valid stays true for the remaining
        // samples.
        QCOMPARE(average.valid(), expected == count);
    }
    average.reset();
    QCOMPARE(average.length(), 0);
    QVERIFY(!average.valid());
    QCOMPARE(average.output(), 0.0);
}

void TestMovingAverage::sampleCountAtLeastOne_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("expected");
    QTest::newRow("zero") << 0 << 1;
    QTest::newRow("negative") << -10 << 1;
    QTest::newRow("five") << 5 << 5;
}

void TestMovingAverage::sampleCountAtLeastOne()
{
    QFETCH(int, given);
    QFETCH(int, expected);
    QCOMPARE(MovingAverage(given).sampleCount(), expected);
    MovingAverage average(3);
    average.setSampleCount(given);
    QCOMPARE(average.sampleCount(), expected);
    // Shows that the raised count is also the divisor: 2 / 1 for the zero and negative rows, 2 / 5
    // = 0.4 for five.
    QCOMPARE(average.update(2), 2.0 / expected);
}

void TestMovingAverage::setSampleCount()
{
    MovingAverage average(2);
    average.update(2);
    average.setSampleCount(2); // unchanged: history kept
    // (2 + 4) / 2 = 3 needs the earlier 2; an emptied ring would give 2.
    QCOMPARE(average.update(4), 3.0);
    average.setSampleCount(4); // changed: starts afresh
    QCOMPARE(average.length(), 0);
    QCOMPARE(average.output(), 0.0);
    // 4 / 4 = 1. With the old samples carried over it would be (2 + 4 + 4) / 4 = 2.5.
    QCOMPARE(average.update(4), 1.0);
}

void TestMovingAverage::copiesAreIndependent()
{
    MovingAverage first(2);
    first.update(2);
    // Copied half full, so both objects have a free slot and would write to the same place if they
    // shared storage.
    MovingAverage second = first;
    QCOMPARE(second.update(4), 3.0);
    // (2 + 6) / 2 = 4. Shared storage would put the 4 fed to the copy in the window and give 5.
    QCOMPARE(first.update(6), 4.0); // the copy's sample did not reach the original
    QCOMPARE(second.length(), 2);
}

NORVEX_APPLESS_TEST_MAIN(TestMovingAverage)
#include "tst_movingaverage.moc"
