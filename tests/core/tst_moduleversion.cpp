/*
 * Checks how ModuleVersion turns its build stamps into a QDate and a QTime, and that it hands back
 * the numbers and texts given to its constructor. stamps_data() supplies the rows that stamps()
 * runs through one at a time, while fields() checks a single fixed object.
 */
#include "Zelvorin/Core/ModuleVersion.h"

#include <QTest>

using Zelvorin::Core::ModuleVersion;

class tst_ModuleVersion : public QObject
{
    Q_OBJECT

private slots:
    void stamps_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QDate>("expectedDate");
        QTest::addColumn<QTime>("expectedTime");
        // clang-format off
        QTest::newRow("utc suffix") << "07-30-2025" << "12:29:17Z" << QDate(2025, 7, 30) << QTime(12, 29, 17);
        QTest::newRow("no suffix") << "12-31-1999" << "23:59:59" << QDate(1999, 12, 31) << QTime(23, 59, 59);
        // The year comes first in this date and the time is a word, so neither fits the stamp
        // format; both must then equal a null QDate and QTime.
        QTest::newRow("garbage") << "2025-07-30" << "noon" << QDate() << QTime();
        // clang-format on
    }

    void stamps()
    {
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QDate, expectedDate);
        QFETCH(QTime, expectedTime);
        const ModuleVersion version(2, 0, 2, "2.0.2", "2.0.2-abcdef0", "abcdef0", date, time);
        QCOMPARE(version.buildDate(), expectedDate);
        QCOMPARE(version.buildTime(), expectedTime);
    }

    void fields()
    {
        // 513 needs more than eight bits and would come back as 1 if cut down to them; 255 is the
        // largest std::uint8_t.
        const ModuleVersion version(513, 7, 255, "513.7.255", "513.7.255-1234567", "1234567", "01-02-2026",
                                    "03:04:05Z");
        QCOMPARE(version.major(), std::uint16_t(513));
        QCOMPARE(version.minor(), std::uint8_t(7));
        QCOMPARE(version.patch(), std::uint8_t(255));
        QCOMPARE(version.version(), QStringLiteral("513.7.255"));
        QCOMPARE(version.longVersion(), QStringLiteral("513.7.255-1234567"));
        QCOMPARE(version.commit(), QStringLiteral("1234567"));
    }
};

NORVEX_APPLESS_TEST_MAIN(tst_ModuleVersion)
#include "tst_moduleversion.moc"
