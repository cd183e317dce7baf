/*
 * Spot-checks the tables of periodic terms against known rows, so that a mistyped, missing or
 * shifted entry shows up. The test joins the longitude, latitude and radius series into one list,
 * and each data row picks a series by its index there, then a term within it. The order of joining
 * therefore has to match the indices in the data.
 */
#include "sun/EarthPeriodicTerms.h"

#include <QTest>

namespace Terms = Zelvorin::Common::EarthPeriodicTerms;

class TestEarthPeriodicTerms : public QObject
{
    Q_OBJECT

private slots:
    void periodicTermTables_data();
    void periodicTermTables();
};

void TestEarthPeriodicTerms::periodicTermTables_data()
{
    QTest::addColumn<int>("series"); // index into L0-L5, B0-B1, R0-R4 in that order
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("row");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("c");
    QTest::newRow("L0 first") << 0 << 64 << 0 << 175347046.0 << 0.0 << 0.0;
    QTest::newRow("L0") << 0 << 64 << 1 << 3341656.0 << 4.6692568 << 6283.07585;
    // Row 63 is the last of 64; checking the end as well as the start reveals a term dropped or
    // added in between.
    QTest::newRow("L0 last") << 0 << 64 << 63 << 25.0 << 3.16 << 4690.48;
    QTest::newRow("L1") << 1 << 34 << 0 << 628331966747.0 << 0.0 << 0.0;
    QTest::newRow("L2") << 2 << 20 << 0 << 52919.0 << 0.0 << 0.0;
    QTest::newRow("L3") << 3 << 7 << 0 << 289.0 << 5.844 << 6283.076;
    QTest::newRow("L4") << 4 << 3 << 0 << 114.0 << 3.142 << 0.0;
    QTest::newRow("L5") << 5 << 1 << 0 << 1.0 << 3.14 << 0.0;
    QTest::newRow("B0") << 6 << 5 << 0 << 280.0 << 3.199 << 84334.662;
    QTest::newRow("B1") << 7 << 2 << 1 << 6.0 << 1.73 << 5223.69;
    QTest::newRow("R0") << 8 << 40 << 0 << 100013989.0 << 0.0 << 0.0;
    QTest::newRow("R1") << 9 << 10 << 0 << 103019.0 << 1.10749 << 6283.07585;
    QTest::newRow("R2") << 10 << 6 << 5 << 3.0 << 5.47 << 18849.23;
    QTest::newRow("R3") << 11 << 2 << 0 << 145.0 << 4.273 << 6283.076;
    QTest::newRow("R4") << 12 << 1 << 0 << 4.0 << 2.56 << 6283.08;
}

void TestEarthPeriodicTerms::periodicTermTables()
{
    QFETCH(int, series);
    QFETCH(int, count);
    QFETCH(int, row);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, c);
    // Longitude fills indices 0 to 5, latitude 6 and 7, radius 8 to 12, so B1 is 7 and R0 is 8.
    QList<Terms::Series> all;
    for (const auto& s : Terms::kLongitude)
        all << s;
    for (const auto& s : Terms::kLatitude)
        all << s;
    for (const auto& s : Terms::kRadius)
        all << s;
    int total = 0;
    for (const auto& s : std::as_const(all))
        total += s.count;
    // 129 longitude, 7 latitude and 59 radius terms. The sum is checked on every data row,
    // whichever series the row picks.
    QCOMPARE(total, 195);

    const Terms::Series& s = all.at(series);
    // Compared before the terms are read: a failure returns here, so a series shorter than
    // expected is not indexed by row.
    QCOMPARE(s.count, count);
    QCOMPARE(s.terms[row][0], a);
    QCOMPARE(s.terms[row][1], b);
    QCOMPARE(s.terms[row][2], c);
}

NORVEX_APPLESS_TEST_MAIN(TestEarthPeriodicTerms)
#include "tst_earthperiodicterms.moc"
