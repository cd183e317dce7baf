/*
 * Checks the three text tabs of the time status dialog: what they show after a good, an empty, a
 * failed or no read, and how they follow events. Each test gets a fresh bench that is already
 * serving; the test scripts the GetTimeStatus reply, logs in, builds the dialog and waits with
 * loadsSettle before comparing. The last test also opens the event stream, pushes an event and
 * then stops the streams to see the dialog close.
 */
#include "ui/dialogs/TimeStatusDialog.h"
#include "services/TimeClientService.h"

#include "LoadChecks.h"
#include "ModelBench.h"
#include "TestMain.h"

#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string GetTimeStatus = "/Zelvorin.Norvex.Time.GrpcService/GetTimeStatus";
const std::string TimeEvents = "/Zelvorin.Norvex.Time.GrpcService/GetEvents";

// Gives the texts as sources, statistics, tracking. The tabs stand in the reverse order, so the
// expected lists must follow this function and not the screen.
QStringList shown(TimeStatusDialog& dialog)
{
    QStringList texts;
    for (const char* name : {"sources", "sourceStatistics", "tracking"})
        texts << dialog.findChild<QLabel*>(QLatin1String(name))->text();
    return texts;
}

} // namespace

class TestTimeStatusDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestTimeStatusDialog(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void init()
    {
        if (!isolationError.isEmpty())
            QSKIP(qPrintable(isolationError));
        // A new bench for each test means that a script or login does not carry over. The service
        // is added before serving starts.
        bench = std::make_unique<ModelBench>();
        bench->addService<TimeClientService>();
        QVERIFY(bench->startServing());
    }
    // Runs once the test function has returned, so a dialog on its stack is destroyed before the
    // bench data it was built on.
    void cleanup() { bench.reset(); }

    // The controller's texts are shown as they are: markup stays text.
    void textsShownAsText()
    {
        Norvex::Time::GetTimeStatusReply reply;
        reply.set_sources("<b>gps</b> & pps");
        reply.set_sourcestats("<img src=x>");
        reply.set_tracking("Ref time (UTC)");
        CallScript script;
        script.reply = std::make_shared<Norvex::Time::GetTimeStatusReply>(reply);
        // The reply has to be scripted before the dialog is built, because the tests do nothing
        // further to make it read.
        bench->controller->script(GetTimeStatus, script);
        QVERIFY(bench->connectAndLogin());

        TimeStatusDialog dialog(*bench->data);
        QVERIFY(loadsSettle(dialog));
        QCOMPARE(shown(dialog), (QStringList{"<b>gps</b> & pps", "<img src=x>", "Ref time (UTC)"}));
        for (QLabel* label : dialog.findChildren<QLabel*>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        auto* tabs = dialog.findChild<QTabWidget*>();
        QCOMPARE(tabs->tabText(0), QStringLiteral("Tracking"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Source Statistics"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("Sources"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Time Synchronization Status"));
    }

    // No tab stands blank: a failed read says so in each, as does a text the controller left empty.
    void failedReadIsSaid()
    {
        CallScript refusal;
        // An error in place of a reply makes the read fail. The wording expected below differs
        // from that for an empty text, so the user can tell the two cases apart.
        refusal.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone");
        bench->controller->script(GetTimeStatus, refusal);
        QVERIFY(bench->connectAndLogin());
        TimeStatusDialog dialog(*bench->data);
        QVERIFY(loadsSettle(dialog));
        const QString unread = QStringLiteral("The time status could not be read from the controller.");
        QCOMPARE(shown(dialog), (QStringList{unread, unread, unread}));
    }

    void emptyTabsSaySo_data()
    {
        QTest::addColumn<QStringList>("reported"); // sources, statistics, tracking
        QTest::addColumn<QStringList>("expected");
        const QString noSources = QStringLiteral("No time sources reported.");
        const QString noStats = QStringLiteral("No source statistics reported.");
        const QString noTracking = QStringLiteral("No clock tracking reported.");
        // Each text is judged on its own, so a row can mix reported texts with replacement
        // sentences, as "sources only" does.
        QTest::newRow("all empty") << QStringList{"", "", ""} << QStringList{noSources, noStats, noTracking};
        // Spaces, tabs and line breaks alone count as empty; otherwise the tab would look blank.
        QTest::newRow("blank lines only")
            << QStringList{"\n  \n", " ", "\t"} << QStringList{noSources, noStats, noTracking};
        QTest::newRow("sources only") << QStringList{"ntp1", "", ""} << QStringList{"ntp1", noStats, noTracking};
        QTest::newRow("all reported") << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c"};
    }

    void emptyTabsSaySo()
    {
        QFETCH(QStringList, reported);
        QFETCH(QStringList, expected);
        auto reply = std::make_shared<Norvex::Time::GetTimeStatusReply>();
        reply->set_sources(reported[0].toStdString());
        reply->set_sourcestats(reported[1].toStdString());
        reply->set_tracking(reported[2].toStdString());
        CallScript script;
        script.reply = reply;
        bench->controller->script(GetTimeStatus, script);
        QVERIFY(bench->connectAndLogin());
        TimeStatusDialog dialog(*bench->data);
        QVERIFY(loadsSettle(dialog));
        QCOMPARE(shown(dialog), expected);
    }

    void notConnectedUntilTheStreamsStart()
    {
        // Without a login the tabs show the wording for empty texts and not the one for a failed
        // read.
        TimeStatusDialog dialog(*bench->data);
        QVERIFY(loadsSettle(dialog));
        QCOMPARE(shown(dialog), (QStringList{"No time sources reported.", "No source statistics reported.",
                                             "No clock tracking reported."}));
    }

    // Time events refresh the texts; the streams stopping closes (and so deletes) the dialog.
    void followsEventsUntilTheStreamsStop()
    {
        QVERIFY(bench->connectAndLogin());
        QVERIFY(bench->startStreams(TimeEvents));
        // On the heap because WA_DeleteOnClose makes the dialog delete itself, which a dialog on
        // the stack must not do.
        auto* dialog = new TimeStatusDialog(*bench->data);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        // Turns null when the dialog is deleted, which makes it the way to observe the end of the
        // dialog; the plain pointer must not be used after the streams stop.
        QPointer<TimeStatusDialog> watch(dialog);

        Norvex::Time::Event event;
        event.mutable_time()->set_sources("ntp1");
        event.mutable_time()->set_sourcestats("stats");
        event.mutable_time()->set_tracking("tracking");
        QCOMPARE(bench->controller->push(TimeEvents, event), 1);
        // The event arrives over the stream, so the texts change some time after push() returns.
        QTRY_COMPARE(shown(*dialog), (QStringList{"ntp1", "stats", "tracking"}));

        bench->stopStreams();
        QTRY_VERIFY(watch.isNull());
    }

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

NORVEX_ISOLATED_TEST_MAIN(TestTimeStatusDialog)

#include "tst_timestatusdialog.moc"
