/*
 * Tests the scope recorder dialog against a scripted controller: which controls each recorder
 * state allows, what a start, stop or trigger sends, and how snapshots are deleted and downloaded.
 * The controller's answers are set up first, then the client logs in, then the dialog is built and
 * its reads are left to settle, because the dialog takes its state from those reads. Clicks are
 * followed by a wait for the bench before recorded calls or shown errors are checked. The bench is
 * rebuilt for each test. Some tests run several rows on one bench, and these clear the scripts
 * between rows so that an earlier answer does not linger.
 */
#include "ui/dialogs/ScopeRecorderDialog.h"
#include "services/ScopeRecorderClientService.h"
#include "ui/dialogs/DownloadDialog.h"
#include "ui/widgets/SwitchButton.h"
#include "ui/widgets/UnreadMark.h"

#include "ErrorWatch.h"
#include "LoadChecks.h"
#include "ModelBench.h"
#include "TestMain.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using Norvex::ScopeRecorder::GetSnapshotsReply;

namespace {

const std::string Recorder = "/Zelvorin.Norvex.ScopeRecorder.GrpcService/";

// Scripts the answer of one recorder method. A nonzero code goes into the script as a status code
// beside the reply, so a test can send a refusal that still carries values. A lost call is
// scripted differently, through the script's error.
template <class Reply>
void serve(ModelBench& bench, const std::string& method, const Reply& reply, int code = 0)
{
    CallScript script;
    script.reply = std::make_shared<Reply>(reply);
    if (code)
        script.statusCode = code;
    bench.controller->script(Recorder + method, script);
}

// The controls depend on both reads together, so the two answers are scripted as a pair. Calling
// this again after clearScripts() stands for a recorder that changed its state.
void serveState(ModelBench& bench, bool running, bool ready)
{
    Norvex::ScopeRecorder::IsRunningReply runningReply;
    runningReply.set_running(running);
    serve(bench, "IsRunning", runningReply);
    Norvex::ScopeRecorder::IsTriggerReadyReply readyReply;
    readyReply.set_ready(ready);
    serve(bench, "IsTriggerReady", readyReply);
}

// Id, name and time are what the tests vary; the size is the same for all. With finished set to
// false the snapshot counts as still recording, and the table does not let it be selected.
GetSnapshotsReply snapshot(const char* id, const char* name, qint64 time, bool finished = true)
{
    GetSnapshotsReply reply;
    reply.set_id(id);
    reply.set_name(name);
    reply.set_datetime(time);
    reply.set_size(1536);
    reply.set_status(finished ? GetSnapshotsReply::SS_Finished : GetSnapshotsReply::SS_Recording);
    return reply;
}

// Answers the directory chooser with `directory`, or cancels it for an empty one.
void answerChooser(const QString& directory)
{
    // The chooser blocks inside the click that opens it, so this must be called before that click.
    // The zero timer then fires in the chooser's own event loop, when it is the active modal
    // widget.
    QTimer::singleShot(0, [directory] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(chooser);
        if (directory.isEmpty()) {
            chooser->reject();
            return;
        }
        chooser->setDirectory(directory);
        chooser->selectFile(directory);
        // QFileDialog keeps accept() protected, so it is invoked by name through the meta object.
        QMetaObject::invokeMethod(chooser, "accept");
    });
}

} // namespace

class TestScopeRecorderDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestScopeRecorderDialog(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    // Runs before each test, and unreadSettingsAreNotSent() also calls it by hand to get a new
    // bench for each of its rows.
    void init()
    {
        if (!isolationError.isEmpty())
            QSKIP(qPrintable(isolationError));
        // A native chooser would not be a widget that answerChooser() can find and operate.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        bench = std::make_unique<ModelBench>();
        bench->addService<ScopeRecorderClientService>();
        std::vector<std::shared_ptr<const google::protobuf::Message>> channels;
        // Ids count from 0 and names from 1: id 2 is "Channel 3". The three entries are what
        // stateTable() counts in the channel box.
        for (int id = 0; id < 3; ++id) {
            auto item = std::make_shared<Norvex::ScopeRecorder::GetChannelsReply>();
            item->set_id(id);
            item->set_name("Channel " + std::to_string(id + 1));
            channels.push_back(item);
        }
        // The channel list is in place before serving starts, so even the first dialog of a test
        // can load it.
        bench->controller->setStreamItems(Recorder + "GetChannels", channels, grpc::Status::OK);
        QVERIFY(bench->startServing());
    }
    void cleanup() { bench.reset(); }

    // Checks the controls for each recorder state. The rows share one bench, so the row without a
    // connection has to come first, before any login.
    void stateTable()
    {
        struct Row
        {
            const char* situation;
            bool connected;
            bool running;
            bool ready;
            // Covers the channel box and the pre-trigger field, which may be changed only while
            // the recorder is stopped.
            bool settings;
            bool recorderEnabled;
            // Also the expected checked state, since the trigger switch is on exactly when it can
            // be used.
            bool triggerEnabled;
            // Stands for the download button, which needs a connection but does not depend on the
            // recorder's state.
            bool actions;
        };
        const Row rows[] = {
            {"streams stopped", false, false, false, false, false, false, false},
            {"recorder stopped", true, false, false, true, true, false, true},
            {"running, trigger not ready", true, true, false, false, true, false, true},
            {"running, trigger ready", true, true, true, false, true, true, true},
        };
        for (const Row& row : rows) {
            // Removes the previous row's answers before the new state is scripted.
            bench->controller->clearScripts();
            serveState(*bench, row.running, row.ready);
            if (row.connected)
                QVERIFY(bench->connectAndLogin());
            ScopeRecorderDialog dialog(*bench->data);
            QVERIFY(loadsSettle(dialog));
            auto* trigger = dialog.findChild<SwitchButton*>(QStringLiteral("triggerSwitch"));
            QVERIFY2(dialog.findChild<QComboBox*>(QStringLiteral("channel"))->isEnabled() == row.settings,
                     row.situation);
            QVERIFY2(dialog.findChild<QSpinBox*>(QStringLiteral("preTrigger"))->isEnabled() == row.settings,
                     row.situation);
            QVERIFY2(dialog.findChild<SwitchButton*>(QStringLiteral("recorderSwitch"))->isEnabled()
                         == row.recorderEnabled,
                     row.situation);
            QVERIFY2(trigger->isEnabled() == row.triggerEnabled, row.situation);
            QVERIFY2(trigger->isChecked() == row.triggerEnabled, row.situation);
            QVERIFY2(dialog.findChild<QPushButton*>(QStringLiteral("downloadButton"))->isEnabled() == row.actions,
                     row.situation);
            // Checked for connected rows only; the first row has no service to read channels from.
            if (row.connected)
                QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("channel"))->count(), 3);
            // Ends this row's streams before the next row logs in again.
            bench->stopStreams();
        }
    }

    // Switching on sends channel, both times and the start, in that order, even past a refusal;
    // the refusal is shown.
    void enableSendsInOrder()
    {
        serveState(*bench, false, false);
        // Refuses just the second of the four calls, so the test can see whether the remaining two
        // still go out.
        serve(*bench, "SetPreTriggerTime", Zelvorin::StatusReply(), 10);
        QVERIFY(bench->connectAndLogin());
        ScopeRecorderDialog dialog(*bench->data);
        QVERIFY(loadsSettle(dialog));
        dialog.findChild<QComboBox*>(QStringLiteral("channel"))->setCurrentIndex(2);
        dialog.findChild<QSpinBox*>(QStringLiteral("preTrigger"))->setValue(0);
        // Remembers how many calls loading made, so that only those after the click are looked at.
        const std::size_t before = bench->controller->calls().size();
        // Must exist before the click to count the message it causes.
        ErrorWatch errors;
        dialog.findChild<SwitchButton*>(QStringLiteral("recorderSwitch"))->click();
        QVERIFY(bench->settle());
        QCOMPARE(errors.seen.shown, 1);
        // The line is made of the name of the setting and the refusal's code, here 10.
        QCOMPARE(errors.seen.errors, QStringLiteral("Pre-trigger Time - Unknown Error (10)"));
        std::vector<std::string> sent;
        const auto calls = bench->controller->calls();
        for (std::size_t i = before; i < calls.size(); ++i) {
            // The click may also cause reads, which do not matter here. Setters and the start are
            // kept, with the service path cut off, so the path ending in /SetActiveChannel becomes
            // SetActiveChannel.
            if (calls[i].method.find("/Set") != std::string::npos
                || calls[i].method.find("/Start") != std::string::npos)
                sent.push_back(calls[i].method.substr(Recorder.size()));
        }
        QCOMPARE(sent,
                 (std::vector<std::string>{"SetActiveChannel", "SetPreTriggerTime", "SetPostTriggerTime", "Start"}));
        // The post-trigger time cannot be set below 1.
        QCOMPARE(dialog.findChild<QSpinBox*>(QStringLiteral("postTrigger"))->minimum(), 1);
    }

    // A channel or time the controller refused to read is marked and, left as it is, not sent with
    // the start: the field's guess is not the controller's. Set by the operator, it goes out.
    void unreadSettingsAreNotSent()
    {
        struct Row
        {
            const char* name;
            bool edited;
            std::vector<std::string> sent;
        };
        const Row rows[] = {
            {"left unread", false, {"SetPostTriggerTime", "Start"}},
            {"set by the operator", true, {"SetActiveChannel", "SetPreTriggerTime", "SetPostTriggerTime", "Start"}},
        };
        for (const Row& row : rows) {
            // Each row needs its own login and its own unread fields, so the fixture is torn down
            // and built again by hand.
            cleanup();
            init();
            serveState(*bench, false, false);
            // The channel and the pre-trigger time are refused, while the post-trigger time is
            // read as 7. That field is the contrast: it carries no mark and is sent in both rows.
            serve(*bench, "GetActiveChannel", Norvex::ScopeRecorder::GetActiveChannelReply(), 10);
            serve(*bench, "GetPreTriggerTime", Norvex::ScopeRecorder::GetPreTriggerTimeReply(), 10);
            Norvex::ScopeRecorder::GetPostTriggerTimeReply post;
            post.set_time(7);
            serve(*bench, "GetPostTriggerTime", post);
            QVERIFY(bench->connectAndLogin());
            ScopeRecorderDialog dialog(*bench->data);
            QVERIFY(loadsSettle(dialog));
            auto* channel = dialog.findChild<QComboBox*>(QStringLiteral("channel"));
            auto* pre = dialog.findChild<QSpinBox*>(QStringLiteral("preTrigger"));
            auto* postField = dialog.findChild<QSpinBox*>(QStringLiteral("postTrigger"));
            QVERIFY2(isMarkedUnread(channel) && isMarkedUnread(pre), row.name);
            QVERIFY2(!isMarkedUnread(postField) && postField->value() == 7, row.name);
            // Setting a value takes the mark away, and with it the reason to hold the setting
            // back.
            if (row.edited) {
                channel->setCurrentIndex(1);
                pre->setValue(3);
                QVERIFY2(!isMarkedUnread(channel) && !isMarkedUnread(pre), row.name);
            }
            const std::size_t before = bench->controller->calls().size();
            dialog.findChild<SwitchButton*>(QStringLiteral("recorderSwitch"))->click();
            QVERIFY(bench->settle());
            std::vector<std::string> sent;
            const auto calls = bench->controller->calls();
            for (std::size_t i = before; i < calls.size(); ++i) {
                if (calls[i].method.find("/Set") != std::string::npos
                    || calls[i].method.find("/Start") != std::string::npos)
                    sent.push_back(calls[i].method.substr(Recorder.size()));
            }
            // The left row expects two calls, the edited row all four, in the order a normal start
            // uses.
            QVERIFY2(sent == row.sent, row.name);
        }
    }

    // Each call of a start or a stop that the controller refuses is shown; the switch then shows
    // what the controller says.
    void refusalsAreShown()
    {
        struct Row
        {
            const char* method;
            bool running;
            const char* shown;
        };
        // The running column decides what the click does: from a stopped recorder it starts, from
        // a running one it stops. Stop therefore needs true, and the other three need false.
        const Row rows[] = {
            {"SetActiveChannel", false, "Channel - Unknown Error (3)"},
            {"SetPostTriggerTime", false, "Post-trigger Time - Unknown Error (3)"},
            {"Start", false, "Start - Unknown Error (3)"},
            {"Stop", true, "Stop - Unknown Error (3)"},
        };
        // One login serves all rows; only the scripts and the dialog are new for each.
        QVERIFY(bench->connectAndLogin());
        for (const Row& row : rows) {
            bench->controller->clearScripts();
            serveState(*bench, row.running, false);
            serve(*bench, row.method, Zelvorin::StatusReply(), 3);
            ScopeRecorderDialog dialog(*bench->data);
            QVERIFY(loadsSettle(dialog));
            auto* recorderSwitch = dialog.findChild<SwitchButton*>(QStringLiteral("recorderSwitch"));
            // Confirms the starting point, since a switch in the wrong position would make the
            // click send the opposite command.
            QCOMPARE(recorderSwitch->isChecked(), row.running);
            ErrorWatch errors;
            recorderSwitch->click();
            QVERIFY(bench->settle());
            // One refused call gives one message, even when the other calls of the same start went
            // through.
            QCOMPARE(errors.seen.shown, 1);
            QCOMPARE(errors.seen.errors, QString::fromLatin1(row.shown));
            // The scripted state did not change, so the switch goes back to it. That holds in the
            // first row too, where only the channel was refused and the start itself was accepted.
            QCOMPARE(recorderSwitch->isChecked(), row.running);
        }
    }

    // A state read that fails leaves every control as it was, since the recorder may be running,
    // and says so; the next read that gets through sets them again.
    void failedStateReadKeepsTheControls()
    {
        // Starts from a running recorder, so that wrongly falling back to a stopped state would be
        // visible: the switch would go off and the channel box would open up.
        serveState(*bench, true, false);
        QVERIFY(bench->connectAndLogin());
        ScopeRecorderDialog dialog(*bench->data);
        QVERIFY(loadsSettle(dialog));
        auto* recorderSwitch = dialog.findChild<SwitchButton*>(QStringLiteral("recorderSwitch"));
        auto* channel = dialog.findChild<QComboBox*>(QStringLiteral("channel"));
        auto* notice = dialog.findChild<QLabel*>(QStringLiteral("stateNotice"));
        QVERIFY(notice);
        QVERIFY(recorderSwitch->isChecked());
        QVERIFY(!channel->isEnabled());
        // The notice stays hidden while the state reads succeed.
        QVERIFY(notice->isHidden());

        // Loses one of the two state reads at a time, because either one alone must be enough to
        // keep the controls as they were.
        for (const char* method : {"IsRunning", "IsTriggerReady"}) {
            CallScript lost;
            // A gRPC error means that no answer arrived at all, unlike a refusal with a status
            // code.
            lost.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone");
            bench->controller->clearScripts();
            // The running state read, but not the trigger's: still nothing changes.
            if (std::string(method) == "IsTriggerReady") {
                Norvex::ScopeRecorder::IsRunningReply running;
                // The opposite of what the dialog shows. If the half that was read were applied,
                // the switch would go off.
                running.set_running(false);
                serve(*bench, "IsRunning", running);
            }
            bench->controller->script(Recorder + method, lost);
            // As the recorder's running event makes it.
            dialog.reloadState();
            QVERIFY2(loadsSettle(dialog), method);
            QVERIFY2(recorderSwitch->isChecked(), method);
            QVERIFY2(!channel->isEnabled(), method);
            QVERIFY2(!dialog.findChild<QSpinBox*>(QStringLiteral("preTrigger"))->isEnabled(), method);
            // The notice tells the operator that the controls may be out of date.
            QVERIFY2(!notice->isHidden(), method);
        }
        // None of the failed reads may lead to a setting being sent.
        QCOMPARE(bench->controller->calls(Recorder + "SetActiveChannel").size(), std::size_t(0));

        // Both reads answer again, now with a stopped recorder. The switch goes off, the channel
        // box opens up and the notice disappears, without a new dialog.
        bench->controller->clearScripts();
        serveState(*bench, false, false);
        dialog.reloadState();
        QVERIFY(loadsSettle(dialog));
        QVERIFY(!recorderSwitch->isChecked());
        QVERIFY(channel->isEnabled());
        QVERIFY(notice->isHidden());
    }

    // A getter that fails leaves the control as it was, not at a value nobody read.
    void failedGetterKeepsTheControl()
    {
        serveState(*bench, false, false);
        Norvex::ScopeRecorder::GetPreTriggerTimeReply pre;
        pre.set_time(4);
        // The refusal carries the value 4, so a dialog that looked at the value but not at the
        // code would show 4.
        serve(*bench, "GetPreTriggerTime", pre, 10);
        QVERIFY(bench->connectAndLogin());
        ScopeRecorderDialog dialog(*bench->data);
        QVERIFY(loadsSettle(dialog));
        // The value the field holds when no read has filled it.
        QCOMPARE(dialog.findChild<QSpinBox*>(QStringLiteral("preTrigger"))->value(), 15);
    }

    // The script goes on saying that the trigger is ready, yet after an accepted trigger the
    // switch must be off and disabled. The dialog therefore has to do this itself and not wait for
    // the controller to report it.
    void triggerTurnsItselfOff()
    {
        serveState(*bench, true, true);
        QVERIFY(bench->connectAndLogin());
        ScopeRecorderDialog dialog(*bench->data);
        QVERIFY(loadsSettle(dialog));
        auto* trigger = dialog.findChild<SwitchButton*>(QStringLiteral("triggerSwitch"));
        QVERIFY(trigger->isEnabled());
        // The switch is on while the trigger is ready, so the click turns it off, and that sends
        // the trigger.
        trigger->click();
        QVERIFY(bench->settle());
        QCOMPARE(bench->controller->calls(Recorder + "Trigger").size(), std::size_t(1));
        QVERIFY(!trigger->isEnabled());
        QVERIFY(!trigger->isChecked());
    }

    void triggerClickedWhileOut_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("taken") << false;
        QTest::newRow("refused") << true;
    }

    // A second click of the trigger switch while the first trigger is out is not lost: it goes out
    // once the first landed, and the switch then shows what the last answer left (off after a
    // trigger taken, the recorder's state read again after a refusal).
    void triggerClickedWhileOut()
    {
        QFETCH(bool, refused);
        serveState(*bench, true, true);
        CallScript late;
        // Keeps the first trigger unanswered long enough for the second click to land while it is
        // out.
        late.delay = std::chrono::milliseconds(400);
        if (refused)
            late.statusCode = 10;
        bench->controller->script(Recorder + "Trigger", late);
        QVERIFY(bench->connectAndLogin());
        ScopeRecorderDialog dialog(*bench->data);
        QVERIFY(loadsSettle(dialog));
        auto* trigger = dialog.findChild<SwitchButton*>(QStringLiteral("triggerSwitch"));
        ErrorWatch errors;
        // The two clicks toggle the switch off and on again at once, before any answer has come.
        trigger->click();
        QVERIFY(!trigger->isChecked());
        trigger->click();
        QVERIFY(trigger->isChecked());
        // The second goes out from the GUI thread once the first landed there.
        QTRY_COMPARE_WITH_TIMEOUT(bench->controller->calls(Recorder + "Trigger").size(), std::size_t(2), 20000);
        // Waits for the message of a refusal as well as for the calls and reads that follow it,
        // since the switch has its final state only after those.
        QTRY_VERIFY_WITH_TIMEOUT(errors.seen.shown >= (refused ? 1 : 0) && bench->settle() && loadsSettle(dialog),
                                 20000);
        // Counted again after everything settled, to show that the second click did not lead to a
        // third trigger.
        QCOMPARE(bench->controller->calls(Recorder + "Trigger").size(), std::size_t(2));
        // After a refusal the state is read again, and the script still says running and ready, so
        // the switch is enabled and on. After a trigger that was taken it is disabled and off.
        QCOMPARE(trigger->isEnabled(), refused);
        QCOMPARE(trigger->isChecked(), refused);
        if (!refused)
            QCOMPARE(errors.seen.shown, 0);
    }

    // Deleting maps the sorted rows back to the model's.
    void deleteThroughTheSortedView()
    {
        serveState(*bench, false, false);
        // The later snapshot is delivered first, so arrival order and sorted order differ. Using
        // the view's row 0 directly on the model would risk deleting "late" in place of "early".
        bench->controller->setStreamItems(Recorder + "GetSnapshots",
                                          {std::make_shared<GetSnapshotsReply>(snapshot("late", "b", 2000)),
                                           std::make_shared<GetSnapshotsReply>(snapshot("early", "a", 1000))},
                                          grpc::Status::OK);
        QVERIFY(bench->connectAndLogin());
        // Started before the dialog is built, so that the snapshot list is there for its table.
        bench->data->clientChannel.startAsyncStreams();
        ScopeRecorderDialog dialog(*bench->data);
        QVERIFY(loadsSettle(dialog));
        auto* table = dialog.findChild<QTableView*>(QStringLiteral("snapshots"));
        QCOMPARE(table->model()->rowCount(), 2);
        table->selectRow(0); // sorted by time: "early"
        dialog.findChild<QPushButton*>(QStringLiteral("deleteButton"))->click();
        QVERIFY(bench->settle());
        const auto deletes = bench->controller->calls(Recorder + "DeleteSnapshot");
        QCOMPARE(deletes.size(), std::size_t(1));
        Norvex::ScopeRecorder::DeleteSnapshotRequest expected;
        expected.set_id("early");
        // Compares the serialized bytes, so any other field set in the request would fail the test
        // too.
        QCOMPARE(deletes.front().rawRequests.at(0), expected.SerializeAsString());
    }

    // Downloads several snapshots at once and checks that their names become distinct file names
    // that stay inside the chosen directory.
    void downloadPaths()
    {
        serveState(*bench, false, false);
        // Names that need care: "Run/One?" loses its separator and question mark and becomes
        // runone. "RUNONE" gives the same name in lower case and so gets the suffix -2. The name
        // ".." must not lead out of the directory.
        bench->controller->setStreamItems(Recorder + "GetSnapshots",
                                          {std::make_shared<GetSnapshotsReply>(snapshot("1", "Run/One?", 1000)),
                                           std::make_shared<GetSnapshotsReply>(snapshot("2", "..", 2000)),
                                           std::make_shared<GetSnapshotsReply>(snapshot("3", "", 3000)),
                                           std::make_shared<GetSnapshotsReply>(snapshot("4", "RUNONE", 4000)),
                                           std::make_shared<GetSnapshotsReply>(snapshot("5", "<a>", 5000, false))},
                                          grpc::Status::OK);
        auto chunk = std::make_shared<Norvex::ScopeRecorder::DownloadSnapshotReply>();
        chunk->set_number(3);
        chunk->set_total(3);
        chunk->set_data("cdf");
        // The same chunk answers each download, since the test looks at where files land and not
        // at their contents.
        bench->controller->setStreamItems(Recorder + "DownloadSnapshot", {chunk}, grpc::Status::OK);
        QVERIFY(bench->connectAndLogin());
        bench->data->clientChannel.startAsyncStreams();
        QTemporaryDir target;
        ScopeRecorderDialog dialog(*bench->data);
        QVERIFY(loadsSettle(dialog));
        auto* table = dialog.findChild<QTableView*>(QStringLiteral("snapshots"));
        table->selectAll(); // the recording one cannot be selected
        // Queued before the click, which does not return until the chooser is closed.
        answerChooser(target.path());
        dialog.findChild<QPushButton*>(QStringLiteral("downloadButton"))->click();
        // One download dialog for each finished snapshot: four of the five.
        QCOMPARE(dialog.findChildren<DownloadDialog*>().size(), 4);
        // The chosen directory is kept in the settings.
        QCOMPARE(bench->data->settings.snapshotsDir(), target.path());
        QTRY_COMPARE(bench->controller->calls(Recorder + "DownloadSnapshot").size(), std::size_t(4));
        const QDir dir(target.path());
        // The files appear as the downloads finish, so they are polled for. The third one takes
        // its name from the snapshot's id.
        QTRY_VERIFY(dir.exists(QStringLiteral("runone.cdf")));
        QTRY_VERIFY(dir.exists(QStringLiteral("runone-2.cdf")));
        QTRY_VERIFY(dir.exists(QStringLiteral("3.cdf")));
        // Hidden files are listed too, because a name that starts with a dot would otherwise go
        // unnoticed.
        for (const QString& file : dir.entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(QFileInfo(dir.filePath(file)).absolutePath() == QFileInfo(target.path()).absoluteFilePath(),
                     qPrintable(file));
        // Looks beside the target for a file with a bare extension, which a name of dots could
        // have produced.
        QVERIFY(!QFileInfo::exists(QFileInfo(target.path()).absolutePath() + QStringLiteral("/.cdf")));
    }

    void cancelledChooserDownloadsNothing()
    {
        serveState(*bench, false, false);
        bench->controller->setStreamItems(Recorder + "GetSnapshots",
                                          {std::make_shared<GetSnapshotsReply>(snapshot("1", "a", 1000))},
                                          grpc::Status::OK);
        QVERIFY(bench->connectAndLogin());
        bench->data->clientChannel.startAsyncStreams();
        // A recognisable earlier choice, so that overwriting it on a cancel would show up below.
        bench->data->settings.setSnapshotsDir(QStringLiteral("/kept"));
        ScopeRecorderDialog dialog(*bench->data);
        QVERIFY(loadsSettle(dialog));
        dialog.findChild<QTableView*>(QStringLiteral("snapshots"))->selectAll();
        answerChooser(QString());
        dialog.findChild<QPushButton*>(QStringLiteral("downloadButton"))->click();
        // Cancelling opens no download dialog even though a snapshot was selected, and the
        // remembered directory stays as it was.
        QCOMPARE(dialog.findChildren<DownloadDialog*>().size(), 0);
        QCOMPARE(bench->data->settings.snapshotsDir(), QStringLiteral("/kept"));
    }

private:
    QString isolationError;
    // Owns the controller double and the client data. Each dialog refers to that data and is a
    // local of its test, so it is destroyed before cleanup() resets this.
    std::unique_ptr<ModelBench> bench;
};

NORVEX_ISOLATED_TEST_MAIN(TestScopeRecorderDialog)

#include "tst_scoperecorderdialog.moc"
