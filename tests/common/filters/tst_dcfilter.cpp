/*
 * Checks a first-order filter whose expected values follow from w = alpha * state + input, an
 * output of w minus the old state, and w kept as the new state. The cases hold alpha to 0..1,
 * trace short input lists through that rule and separate what reset clears from what setAlpha
 * leaves alone. A _data slot fills the table for the slot named without the suffix, which runs
 * once per row.
 */
#include "filters/DcFilter.h"

#include <QTest>

using Zelvorin::Common::DcFilter;

class TestDcFilter : public QObject
{
    Q_OBJECT

private slots:
    void alphaIsClamped_data();
    void alphaIsClamped();
    void update_data();
    void update();
    void resetKeepsAlpha();
    void setAlphaKeepsState();
};

void TestDcFilter::alphaIsClamped_data()
{
    QTest::addColumn<double>("given");
    QTest::addColumn<double>("expected");
    QTest::newRow("above one") << 1.5 << 1.0;
    QTest::newRow("below zero") << -0.2 << 0.0;
    QTest::newRow("inside") << 0.25 << 0.25;
    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("one") << 1.0 << 1.0;
}

void TestDcFilter::alphaIsClamped()
{
    QFETCH(double, given);
    QFETCH(double, expected);
    // The constructor and the setter are both tried, so neither can let 1.5 or -0.2 through
    // unclamped.
    QCOMPARE(DcFilter(given).alpha(), expected);
    DcFilter filter;
    filter.setAlpha(given);
    QCOMPARE(filter.alpha(), expected);
}

void TestDcFilter::update_data()
{
    QTest::addColumn<double>("alpha");
    QTest::addColumn<QList<double>>("inputs");
    QTest::addColumn<QList<double>>("outputs");
    // clang-format off
    QTest::newRow("constant decays by alpha") << 0.5 << QList<double>{1, 1, 1, 1}
                                              << QList<double>{1, 0.5, 0.25, 0.125};
    // With alpha 0 the state is just the last input: 1 - 0, 3 - 1, 6 - 3, 2 - 6.
    QTest::newRow("alpha 0 differences") << 0.0 << QList<double>{1, 3, 6, 2}
                                         << QList<double>{1, 2, 3, -4};
    // With alpha 1 the state is the running sum 2, 4, 6, so each difference is the input again.
    QTest::newRow("alpha 1 keeps the input") << 1.0 << QList<double>{2, 2, 2}
                                             << QList<double>{2, 2, 2};
    QTest::newRow("default alpha") << 0.9 << QList<double>{10, 10}
                                   << QList<double>{10, 9};
    // clang-format on
}

void TestDcFilter::update()
{
    QFETCH(double, alpha);
    QFETCH(QList<double>, inputs);
    QFETCH(QList<double>, outputs);
    DcFilter filter(alpha);
    for (int i = 0; i < inputs.size(); ++i) {
        QCOMPARE(filter.update(inputs.at(i)), outputs.at(i));
        QCOMPARE(filter.output(), outputs.at(i));
    }
}

void TestDcFilter::resetKeepsAlpha()
{
    DcFilter filter(0.5);
    filter.update(4);
    filter.update(4);
    filter.reset();
    // The tolerance of QCOMPARE for doubles is relative, so an expected 0 has to be met exactly.
    QCOMPARE(filter.output(), 0.0);
    QCOMPARE(filter.alpha(), 0.5);
    QCOMPARE(filter.update(4), 4.0); // a fresh history again
}

void TestDcFilter::setAlphaKeepsState()
{
    DcFilter filter(0.5);
    filter.update(1); // state 1
    filter.setAlpha(0);
    // w = 1 * 0 + 1 = 1, output w - state = 0; a cleared state would give 1.
    QCOMPARE(filter.update(1), 0.0);
}

NORVEX_APPLESS_TEST_MAIN(TestDcFilter)
#include "tst_dcfilter.moc"
