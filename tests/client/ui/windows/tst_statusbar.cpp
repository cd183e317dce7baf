#include "ui/windows/StatusBar.h"
#include "ui/widgets/UnreadMark.h"
#include "connection/ControllerWatch.h"
#include "connection/LivenessCheck.h"
#include "services/StatusClientService.h"
#include "services/SystemClientService.h"
#include "ui/widgets/SvgPushButton.h"

#include "LoadChecks.h"
#include "ModelBench.h"
#include "TestMain.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using Zelvorin::Norvex::Status::Status;

namespace {

const std::string StatusBarStatusStream = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";
const std::string SystemName = "/Zelvorin.Norvex.System.GrpcService/GetSystemName";

void serveName(ModelBench& bench, const QString& name)
{
    Norvex::System::GetSystemNameReply reply;
    reply.set_name(name.toStdString());
    CallScript script;
    script.reply = std::make_shared<Norvex::System::GetSystemNameReply>(reply);
    bench.controller->script(SystemName, script);
}

// What the operator reads in a label, markup taken away.
QString shown(const StatusBar& bar, const char* name)
{
    const auto* label = bar.findChild<QLabel*>(QLatin1String(name));
    if (!label)
        return QStringLiteral("<no label %1>").arg(QLatin1String(name));
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

Status timeStatus(qint64 time, bool synced = false, bool valid = false)
{
    Status status;
    status.set_time(time);
    status.set_timesynchronized(synced);
    status.set_timevalid(valid);
    return status;
}

QColor clockColour(const StatusBar& bar)
{
    const auto* clock = bar.findChild<SvgPushButton*>(QStringLiteral("clock"));
    return clock ? clock->palette().color(QPalette::ButtonText) : QColor();
}

} // namespace

class TestStatusBar : public QObject
{
    Q_OBJECT

public:
    explicit TestStatusBar(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void clockFollowsTheStatus_data();
    void clockFollowsTheStatus();
    void clockColours_data();
    void clockColours();
    void clockRunsOnTheControllersStream();
    void noClockAfterDisconnect();
    void namesShownAsPlainText_data();
    void namesShownAsPlainText();
    void namesFollowTheStreams();
    void systemNameFailures_data();
    void systemNameFailures();
    void notAnsweringWhileTheKeepAliveFindsItSilent();

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestStatusBar::initTestCase()
{
    // AppData's server model listens for beacons, so the test keeps to a namespace of its own.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
    QFile file(QStringLiteral(":/themes/standard/standard.qss"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
}

void TestStatusBar::init()
{
    bench = std::make_unique<ModelBench>();
    // Its stream is the one the bench waits for when the streams start.
    QVERIFY(bench->addService<StatusClientService>());
}

void TestStatusBar::cleanup()
{
    bench.reset();
}

void TestStatusBar::clockFollowsTheStatus_data()
{
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<QString>("label");

    // clang-format off
    QTest::newRow("nothing received") << QList<qint64>{} << "";
    QTest::newRow("first second") << QList<qint64>{1000} << "01-01-1970 00:00:01 UTC";
    QTest::newRow("afternoon, 24-hour")
        << QList<qint64>{1781705045250} << "06-17-2026 14:04:05 UTC";
    QTest::newRow("last instant of a year") << QList<qint64>{1798761599999} << "12-31-2026 23:59:59 UTC";
    QTest::newRow("same second keeps the first instant")
        << QList<qint64>{1781705045250, 1781705045900} << "06-17-2026 14:04:05 UTC";
    QTest::newRow("clock set back") << QList<qint64>{1781705045250, 946684800000} << "01-01-2000 00:00:00 UTC";
    QTest::newRow("a status without a time") << QList<qint64>{5000, 0} << "";
    QTest::newRow("time again after none") << QList<qint64>{5000, 0, 1781705045250} << "06-17-2026 14:04:05 UTC";
    QTest::newRow("leap day") << QList<qint64>{1709164800000} << "02-29-2024 00:00:00 UTC";
    // clang-format on
}

// The label shows the controller's time of the newest second the status model ticked, in UTC.
void TestStatusBar::clockFollowsTheStatus()
{
    QFETCH(QList<qint64>, times);
    QFETCH(QString, label);

    StatusBar bar(*bench->data);
    for (qint64 time : times)
        bench->data->statusModel.onStatus(timeStatus(time));
    QCoreApplication::sendPostedEvents(&bar);
    QCOMPARE(shown(bar, "time"), label);
}

void TestStatusBar::clockColours_data()
{
    QTest::addColumn<bool>("synced");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("beforeBar");
    QTest::addColumn<QColor>("colour");

    const QColor red(0xcc, 0x00, 0x00), yellow(0xe2, 0xe2, 0x00), green(0x00, 0xc1, 0x00);
    for (bool beforeBar : {false, true}) {
        const char* when = beforeBar ? "read at the start" : "followed";
        QTest::addRow("%s: not synchronized", when) << false << false << beforeBar << red;
        QTest::addRow("%s: valid, not synchronized", when) << false << true << beforeBar << red;
        QTest::addRow("%s: synchronized, not valid", when) << true << false << beforeBar << yellow;
        QTest::addRow("%s: synchronized and valid", when) << true << true << beforeBar << green;
    }
}

// The style sheet colours the clock by the two flags, whether they change while the bar
// shows or were in the last status when the streams start.
void TestStatusBar::clockColours()
{
    QFETCH(bool, synced);
    QFETCH(bool, valid);
    QFETCH(bool, beforeBar);
    QFETCH(QColor, colour);

    const QColor red(0xcc, 0x00, 0x00);
    StatusModel& model = bench->data->statusModel;
    if (beforeBar) {
        // Changed and back, so only the start of the streams can bring the flags in.
        model.onStatus(timeStatus(5000, synced, valid));
        StatusBar bar(*bench->data);
        bar.ensurePolished();
        QCOMPARE(clockColour(bar), red);
        bar.onStreamsStarted();
        QCOMPARE(clockColour(bar), colour);
        return;
    }
    StatusBar bar(*bench->data);
    bar.ensurePolished();
    QCOMPARE(clockColour(bar), red);
    bar.onStreamsStarted();
    model.onStatus(timeStatus(5000, synced, valid));
    QCOMPARE(clockColour(bar), colour);
    model.onStatus(timeStatus(6000));
    QCOMPARE(clockColour(bar), red);
}

// Statuses pushed by the controller move the clock and its colour.
void TestStatusBar::clockRunsOnTheControllersStream()
{
    StatusBar bar(*bench->data);
    bar.ensurePolished();
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(StatusBarStatusStream));

    QCOMPARE(bench->controller->push(StatusBarStatusStream, timeStatus(1781705045250, true, true)), 1);
    QTRY_COMPARE_WITH_TIMEOUT(shown(bar, "time"), QStringLiteral("06-17-2026 14:04:05 UTC"),
                              int(ModelBench::Timeout.count()));
    QCOMPARE(clockColour(bar), QColor(0x00, 0xc1, 0x00));

    QCOMPARE(bench->controller->push(StatusBarStatusStream, timeStatus(1781705046000, true, false)), 1);
    QTRY_COMPARE_WITH_TIMEOUT(shown(bar, "time"), QStringLiteral("06-17-2026 14:04:06 UTC"),
                              int(ModelBench::Timeout.count()));
    QCOMPARE(clockColour(bar), QColor(0xe2, 0xe2, 0x00));

    QSignalSpy clicked(&bar, &StatusBar::timeStatusClicked);
    bar.findChild<SvgPushButton*>(QStringLiteral("clock"))->click();
    QCOMPARE(clicked.count(), 1);
}

// A disconnect resets the status, which has no time: the bar shows none (not the epoch) until
// the controller's status brings a time again.
void TestStatusBar::noClockAfterDisconnect()
{
    StatusBar bar(*bench->data);
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(StatusBarStatusStream));
    QCOMPARE(bench->controller->push(StatusBarStatusStream, timeStatus(1781705045250, true, true)), 1);
    QTRY_COMPARE_WITH_TIMEOUT(shown(bar, "time"), QStringLiteral("06-17-2026 14:04:05 UTC"),
                              int(ModelBench::Timeout.count()));

    bench->stopStreams();
    QCoreApplication::sendPostedEvents(&bar);
    QCoreApplication::processEvents();
    QCOMPARE(shown(bar, "time"), QString());

    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(StatusBarStatusStream));
    QCoreApplication::sendPostedEvents(&bar);
    QCOMPARE(shown(bar, "time"), QString());
    QCOMPARE(bench->controller->push(StatusBarStatusStream, timeStatus(1781705047000, true, true)), 1);
    QTRY_COMPARE_WITH_TIMEOUT(shown(bar, "time"), QStringLiteral("06-17-2026 14:04:07 UTC"),
                              int(ModelBench::Timeout.count()));
}

void TestStatusBar::namesShownAsPlainText_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("user");

    // clang-format off
    QTest::newRow("plain") << "Antenna 3" << "operator";
    QTest::newRow("markup") << "<b>Big</b> <img src=x>" << "<i>eve</i>";
    QTest::newRow("entities and ampersands") << "R&D &amp; test" << "a&b";
    QTest::newRow("non-ASCII") << QStringLiteral("Ålesund \u00e9t\u00e9 \u4e2d") << QStringLiteral("j\u00fcrgen");
    QTest::newRow("empty name") << "" << "op";
    // clang-format on
}

// Whatever the controller names its system or its user, the operator reads it as sent.
void TestStatusBar::namesShownAsPlainText()
{
    QFETCH(QString, system);
    QFETCH(QString, user);

    bench->serveAccounts({{user.toStdString(), "secret", 2}});
    QVERIFY(bench->addService<SystemClientService>());
    serveName(*bench, system);
    StatusBar bar(*bench->data);
    QVERIFY(bench->connectAndLogin(user));
    QVERIFY(bench->startStreams(StatusBarStatusStream));
    QVERIFY(loadsSettle(bar));

    const QString host = QString::fromStdString(bench->controller->target());
    QCOMPARE(shown(bar, "system"), QStringLiteral("System:%1 (%2)").arg(system, host));
    QCOMPARE(shown(bar, "user"), QStringLiteral("User:") + user);
    const auto* label = bar.findChild<QLabel*>(QStringLiteral("system"));
    QVERIFY(!label->text().contains(QLatin1String("<img")));
}

// A bar built while logged in fills at once; a stop clears the names but not the time; a name
// change follows the controller's event, and a new login shows its own user.
void TestStatusBar::namesFollowTheStreams()
{
    bench->serveAccounts({{"first", "secret", 2}, {"second", "secret", 1}});
    auto* system = bench->addService<SystemClientService>();
    QVERIFY(system);
    serveName(*bench, QStringLiteral("North"));
    QVERIFY(bench->connectAndLogin(QStringLiteral("first")));
    QVERIFY(bench->startStreams(StatusBarStatusStream));

    StatusBar bar(*bench->data);
    QVERIFY(loadsSettle(bar));
    bench->data->statusModel.onStatus(timeStatus(1000, true, true));
    const QString host = QString::fromStdString(bench->controller->target());
    QCOMPARE(shown(bar, "system"), QStringLiteral("System:North (%1)").arg(host));
    QCOMPARE(shown(bar, "user"), QStringLiteral("User:first"));

    emit system->systemNameChanged(QStringLiteral("South"));
    QCoreApplication::sendPostedEvents(&bar);
    QCOMPARE(shown(bar, "system"), QStringLiteral("System:South (%1)").arg(host));

    QCoreApplication::sendPostedEvents(&bar);
    const QString clock = shown(bar, "time");
    QCOMPARE(clock, QStringLiteral("01-01-1970 00:00:01 UTC"));
    bench->stopStreams();
    QCOMPARE(shown(bar, "system"), QString());
    QCOMPARE(shown(bar, "user"), QString());
    QCOMPARE(shown(bar, "time"), clock);

    bar.onNameChanged(QStringLiteral("West"));
    QCOMPARE(shown(bar, "system"), QStringLiteral("System: "));

    QVERIFY(bench->connectAndLogin(QStringLiteral("second")));
    QVERIFY(bench->startStreams(StatusBarStatusStream));
    QCOMPARE(shown(bar, "user"), QStringLiteral("User:second"));
}

void TestStatusBar::systemNameFailures_data()
{
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QString>("label");

    QTest::newRow("no system service") << false << "";
    QTest::newRow("name read refused") << true << "System:name not read (%1)";
}

// Without the system service the system label stays empty; a refused read says the name is not
// read, marked as an unread settings field, never an empty name as the controller's.
void TestStatusBar::systemNameFailures()
{
    QFETCH(bool, registered);
    QFETCH(QString, label);

    if (registered) {
        QVERIFY(bench->addService<SystemClientService>());
        CallScript refusal;
        refusal.error = grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "denied");
        bench->controller->script(SystemName, refusal);
    }
    StatusBar bar(*bench->data);
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(StatusBarStatusStream));
    QVERIFY(loadsSettle(bar));
    if (label.contains(QLatin1String("%1")))
        label = label.arg(QString::fromStdString(bench->controller->target()));
    QCOMPARE(shown(bar, "system"), label);
    QCOMPARE(isMarkedUnread(bar.findChild<QLabel*>(QStringLiteral("system"))), registered);
    QCOMPARE(shown(bar, "user"), QStringLiteral("User:operator"));
}

// While the keep-alive finds the controller silent (it keeps the connection but answers nothing),
// the bar says so; the first keep-alive answered again takes the notice away, and so does the end
// of what was expected of the controller.
void TestStatusBar::notAnsweringWhileTheKeepAliveFindsItSilent()
{
    StatusBar bar(*bench->data);
    auto* notice = bar.findChild<QLabel*>(QStringLiteral("notAnswering"));
    QVERIFY(notice);
    QVERIFY(!notice->isVisibleTo(&bar));
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(StatusBarStatusStream));
    const std::string keepAlive = "/Zelvorin.Norvex.Auth.GrpcService/KeepAlive";
    QTRY_VERIFY_WITH_TIMEOUT(!bench->controller->calls(keepAlive).empty(), int(ModelBench::Timeout.count()));
    QVERIFY(!notice->isVisibleTo(&bar));

    CallScript silent;
    silent.neverAnswer = true;
    bench->controller->script(keepAlive, silent);
    bench->controller->script(LivenessCheck::ProbeMethod, silent);
    const std::shared_ptr<ControllerWatch> watch = bench->data->clientChannel.watch();
    QTRY_VERIFY_WITH_TIMEOUT(watch->isNotAnswering(), int(ModelBench::Timeout.count()));
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisibleTo(&bar), int(ModelBench::Timeout.count()));
    QCOMPARE(notice->text(), QStringLiteral("The controller is not answering"));
    QCOMPARE(notice->textFormat(), Qt::PlainText);

    bench->controller->clearScripts();
    QTRY_VERIFY_WITH_TIMEOUT(!watch->isNotAnswering(), int(ModelBench::Timeout.count()));
    QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisibleTo(&bar), int(ModelBench::Timeout.count()));

    // Marked again, then the streams stop, as when the login is asked for again or the channel is
    // given up: nothing is expected of the controller, and the notice does not stand over the
    // Login or the connecting dialog.
    bench->controller->script(keepAlive, silent);
    bench->controller->script(LivenessCheck::ProbeMethod, silent);
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisibleTo(&bar), int(ModelBench::Timeout.count()));
    bench->data->clientChannel.stopAsyncStreams();
    QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisibleTo(&bar), int(ModelBench::Timeout.count()));
    QVERIFY(!watch->isNotAnswering());
    bench->controller->clearScripts();
}

NORVEX_ISOLATED_TEST_MAIN(TestStatusBar)

#include "tst_statusbar.moc"
