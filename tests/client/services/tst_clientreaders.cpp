/*
 * Checks three small helpers against tables of inputs and expected results: the percentage of a
 * download, the local path for a file name, and the place of a name in a channel list. Each test
 * runs once for each row of its _data function and fetches the columns by name. No call is made
 * and no file is opened, so the directory used need not exist.
 */
#include "services/ClientReaders.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <limits>

using namespace Zelvorin;

class TestClientReaders : public QObject
{
    Q_OBJECT

private slots:
    void progress_data();
    void progress();
    void pathStaysInTheDirectory_data();
    void pathStaysInTheDirectory();
    void channelNames_data();
    void channelNames();
};

void TestClientReaders::progress_data()
{
    QTest::addColumn<qint64>("number");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("expected");
    // This value times 100 does not fit in a qint64, so its row fails if the percentage is formed
    // by multiplying first in integers.
    const qint64 huge = std::numeric_limits<qint64>::max();
    QTest::newRow("1 of 4") << qint64(1) << qint64(4) << 25;
    QTest::newRow("4 of 4") << qint64(4) << qint64(4) << 100;
    QTest::newRow("1 of 3") << qint64(1) << qint64(3) << 33;
    QTest::newRow("2 of 3") << qint64(2) << qint64(3) << 66;
    // 28 is what dividing first gives: 29 / 100.0 times 100 is just under 29 in binary floating
    // point, and the cut to int drops the rest. Integer arithmetic, 29 * 100 / 100, would give 29.
    QTest::newRow("29 of 100") << qint64(29) << qint64(100) << 28;
    QTest::newRow("0 of 10") << qint64(0) << qint64(10) << 0;
    QTest::newRow("total 0") << qint64(3) << qint64(0) << 0;
    QTest::newRow("negative total") << qint64(3) << qint64(-4) << 0;
    // The plain result would be -75; it is held at 0, as the upper end is held at 100.
    QTest::newRow("negative number") << qint64(-3) << qint64(4) << 0;
    QTest::newRow("number far beyond total") << huge << qint64(1) << 100;
}

void TestClientReaders::progress()
{
    QFETCH(qint64, number);
    QFETCH(qint64, total);
    QFETCH(int, expected);
    QCOMPARE(downloadProgress(number, total), expected);
}

void TestClientReaders::pathStaysInTheDirectory_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("plain name") << "Pass 3_20240101.csv" << "Pass 3_20240101.csv";
    // A run of dots shrinks to one and a slash becomes an underscore, so each "../" turns into
    // "._".
    QTest::newRow("parent directory") << "../../etc/passwd" << "._._etc_passwd";
    QTest::newRow("absolute path") << "/etc/passwd" << "_etc_passwd";
    QTest::newRow("backslashes") << "..\\..\\boot.ini" << "._._boot.ini";
    QTest::newRow("drive letter") << "C:boot.ini" << "C_boot.ini";
    QTest::newRow("control characters") << QStringLiteral("a\nb\tc\x01.cdf") << "a_b_c_.cdf";
    // Shrunk to one dot this would name the directory itself, so a fixed name takes its place.
    QTest::newRow("only dots") << ".." << "download";
    QTest::newRow("empty") << "" << "download";
    QTest::newRow("dots inside a name") << "log..2024...csv" << "log.2024.csv";
    // clang-format on
}

void TestClientReaders::pathStaysInTheDirectory()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const QString directory = QStringLiteral("/data/logs");
    const QString path = downloadPath(directory, name);
    QCOMPARE(path, directory + QLatin1Char('/') + expected);
    // cleanPath resolves any ".." by text alone; the parent must still be the directory after
    // that.
    QCOMPARE(QFileInfo(QDir::cleanPath(path)).absolutePath(), directory);
}

void TestClientReaders::channelNames_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("ascending from 0") << QList<int>{0, 1, 2} << QStringList{"n0", "n1", "n2"};
    QTest::newRow("same id twice: the later goes first") << QList<int>{0, 0} << QStringList{"n1", "n0"};
    // n0 goes in at 0, n1 is appended because 7 is past the end, then n2 goes in at 1 and pushes
    // n1 back.
    QTest::newRow("id beyond the list is appended") << QList<int>{0, 7, 1} << QStringList{"n0", "n2", "n1"};
    QTest::newRow("first id beyond the list") << QList<int>{5} << QStringList{"n0"};
    QTest::newRow("negative id is appended") << QList<int>{0, -1} << QStringList{"n0", "n1"};
    // The id is a position at the time of the insert, not a sort key: 2 is past the end of an
    // empty list, 1 is then exactly its end, and 0 puts n2 in front.
    QTest::newRow("descending ids") << QList<int>{2, 1, 0} << QStringList{"n2", "n0", "n1"};
}

void TestClientReaders::channelNames()
{
    QFETCH(QList<int>, ids);
    QFETCH(QStringList, expected);
    QList<QString> channels;
    for (int i = 0; i < ids.size(); ++i)
        insertChannelName(channels, ids[i], QStringLiteral("n%1").arg(i));
    QCOMPARE(channels, expected);
}

NORVEX_APPLESS_TEST_MAIN(TestClientReaders)
#include "tst_clientreaders.moc"
