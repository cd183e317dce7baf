#include "SoakRun.h"

#include "NetworkNamespace.h"

#include <QApplication>
#include <QTest>

#include <set>

using namespace Zelvorin::Soak;
using namespace std::chrono_literals;

// The soak run's short form: under a minute of the program against a controller that keeps failing,
// ten faults five seconds apart (a cycle that takes longer starts the next at once; a restart takes
// some four, as a channel out of READY has a grace to come back), sampled every two seconds. Only what must hold is asserted here; the figures are the benchmark's to judge.
class TestSoak : public QObject
{
    Q_OBJECT

public:
    explicit TestSoak(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void everyCycleBringsEveryStreamBack();

private:
    QString isolationError;
};

void TestSoak::everyCycleBringsEveryStreamBack()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable("the application data listens for beacons, so it needs a network namespace of its own, and "
                         + isolationError));
    Options options;
    options.duration = 50s;
    options.cycles = 10;
    options.sampleInterval = 2s;
    options.progress = false;
    const Report report = run(options);
    qInfo().noquote() << '\n' + report.table() + report.verdicts().join('\n');

    QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
    QVERIFY(report.expectedStreams > 1);
    QCOMPARE(int(report.cycles.size()), options.cycles);
    std::set<Fault> faults;
    for (const Cycle& cycle : report.cycles) {
        const QByteArray where =
            QStringLiteral("cycle %1 (%2): %3").arg(cycle.index).arg(faultName(cycle.fault), cycle.note).toUtf8();
        QVERIFY2(cycle.streamsResumed, where.constData());
        QCOMPARE(cycle.streamsOpen, report.expectedStreams);
        QVERIFY2(cycle.statusesFlowed, where.constData());
        QVERIFY2(cycle.faultHandled, where.constData());
        // Cut streams open again alone under the same login; a quick drop needs a login only when
        // the state poll saw it; after the other faults the channel went, and the login with it.
        if (cycle.fault == Fault::CutStreams)
            QVERIFY2(cycle.logins == 0, where.constData());
        else if (cycle.fault != Fault::QuickDrop)
            QVERIFY2(cycle.logins >= 1, where.constData());
        faults.insert(cycle.fault);
    }
    QCOMPARE(int(faults.size()), 5);
    // Every status the stream carried reached the model, those under way at each loss included,
    // or was counted as skipped had the GUI thread fallen a whole batch behind.
    QCOMPARE(report.unseenAtEnd, report.skippedAtEnd);
    // Statuses reached the model between the faults, in every sample after the first.
    QVERIFY(report.samples.size() >= 5);
    for (std::size_t index = 1; index < report.samples.size(); ++index)
        QVERIFY2(report.samples[index].statusesPerSecond > 0.0, qPrintable(QString::number(index)));
}

NORVEX_TEST_ENTRY(TestSoak)
{
    const QString isolation = NetworkNamespace::isolateProcess();
    QApplication application(argc, argv);
    TestSoak test(isolation);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_soak.moc"
