/*
 * Opens client dialogs against a scripted controller and checks that they appear with start
 * values, fill in when answers land, keep what the operator typed, and can be closed in the middle
 * of a read. Rows drive the checks: each names a dialog, how to open it and how to read a field
 * back as text. A new bench with a logged-in client serves each test function. Dialogs start
 * reading as they open, so a reply has to be scripted or held before the opener runs, and the
 * calls are counted or the edit made only after that.
 */
#include "services/LogClientService.h"
#include "services/ReceiverClientService.h"
#include "services/ScopeRecorderClientService.h"
#include "services/StatusClientService.h"
#include "services/SystemClientService.h"
#include "services/TimeClientService.h"
#include "services/TrackClientService.h"
#include "ui/dialogs/ChannelDialog.h"
#include "ui/dialogs/HelpDialog.h"
#include "ui/dialogs/LogSettingsDialog.h"
#include "ui/dialogs/ReceiverControlDialog.h"
#include "ui/dialogs/RssiZeroDialog.h"
#include "ui/dialogs/ScopeRecorderDialog.h"
#include "ui/dialogs/TimeStatusDialog.h"
#include "ui/widgets/SettingsForm.h"
#include "ui/widgets/SwitchButton.h"

#include "LoadChecks.h"
#include "ModelBench.h"
#include "TestMain.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// The prefixes end in a slash, so a method name can be appended directly and a starts-with test
// matches the methods of one service only.
const std::string DialogLoadsTrack = "/Zelvorin.Norvex.Track.GrpcService/";
const std::string DialogLoadsLog = "/Zelvorin.Norvex.Log.GrpcService/";
const std::string DialogLoadsReceiver = "/Zelvorin.Norvex.Receiver.GrpcService/";
const std::string DialogLoadsRecorder = "/Zelvorin.Norvex.ScopeRecorder.GrpcService/";
constexpr int DialogLoadsChannel = 2;

// Creates the message, lets the callback set its fields, and hands it out as a pointer to the
// const protobuf base, so replies of different types fit in one table column. The callers name the
// message type explicitly, because it can't be deduced from a lambda; the generic lambda then
// takes that type.
template <class Message>
std::shared_ptr<const google::protobuf::Message> dialogReply(const std::function<void(Message&)>& fill)
{
    auto message = std::make_shared<Message>();
    fill(*message);
    return message;
}

// The data items the controller reports: item 0 and item 1, each on or off.
std::shared_ptr<const google::protobuf::Message> dialogItems(bool first, bool second)
{
    // Capturing by reference is fine here, as the lambda runs before dialogReply returns.
    return dialogReply<Norvex::Log::GetDataItemsReply>([&](auto& reply) {
        auto* item = reply.add_items();
        // The reply owns the entry that add_items returns, so nothing here is deleted; the pointer
        // is simply moved on to the second entry.
        item->set_id(Norvex::Log::DataItem(0));
        item->set_enable(first);
        item = reply.add_items();
        item->set_id(Norvex::Log::DataItem(1));
        item->set_enable(second);
    });
}

// Finds the label by object name anywhere below the dialog. The name must match one, because the
// result is used at once.
QString labelShown(QWidget* dialog, const char* name)
{
    return dialog->findChild<QLabel*>(QLatin1String(name))->text();
}

// Builds one row for each dialog: tag, the read to hold, its answer, the opener, a reader for one
// field, and that field's text before and after the answer. In each row the two texts differ, such
// as 1480 and 2245.5 for the frequency; if they were equal, a check could not tell a late answer
// from one that never landed. A new dialog needs such a visible difference too.
std::vector<HeldRead> dialogLoadRows()
{
    return {
        {"channel dialog", DialogLoadsTrack + "GetName",
         dialogReply<Norvex::Track::GetNameReply>([](auto& r) { r.set_name("West"); }),
         [](AppData& data) { return new ChannelDialog(data, DialogLoadsChannel, nullptr); },
         [](QWidget* w) {
             // The channel dialog hands its fields out by enum value, so the editor has to be cast
             // to its real type; Name must stay a line edit for this row to work.
             return qobject_cast<QLineEdit*>(static_cast<ChannelDialog*>(w)->field(ChannelDialog::Name))->text();
         },
         "", "West"},
        {"log settings", DialogLoadsLog + "GetDataItems", dialogItems(true, false),
         [](AppData& data) {
             // This opener shows the dialog itself, because its reads go with being shown; the
             // shown-again row of the edit test relies on the same. The row looks at whether
             // switch 0 can be used, not at whether it is on: it starts disabled and the answer
             // enables it.
             auto* dialog = new LogSettingsDialog(data);
             dialog->show();
             return dialog;
         },
         [](QWidget* w) { return yesNo(static_cast<LogSettingsDialog*>(w)->itemSwitch(0)->isEnabled()); }, "no", "yes"},
        {"receiver control", DialogLoadsReceiver + "GetFrequency",
         dialogReply<Norvex::Receiver::GetFrequencyReply>([](auto& r) { r.set_frequency(2245.5); }),
         [](AppData& data) { return new ReceiverControlDialog(data, DialogLoadsChannel, nullptr); },
         [](QWidget* w) { return QString::number(static_cast<ReceiverControlDialog*>(w)->frequencyBox()->value()); },
         "1480", "2245.5"},
        {"rssi zero", DialogLoadsTrack + "GetRssiZeroMode",
         dialogReply<Norvex::Track::GetRssiZeroModeReply>([](auto& r) { r.set_mode(Norvex::Track::RZM_Hold); }),
         [](AppData& data) { return new RssiZeroDialog(data, nullptr); },
         [](QWidget* w) { return static_cast<RssiZeroDialog*>(w)->modeCombo()->currentText(); }, "Manual", "Hold"},
        {"scope recorder", DialogLoadsRecorder + "IsRunning",
         dialogReply<Norvex::ScopeRecorder::IsRunningReply>([](auto& r) { r.set_running(true); }),
         [](AppData& data) { return new ScopeRecorderDialog(data); },
         [](QWidget* w) { return yesNo(w->findChild<SwitchButton*>(QStringLiteral("recorderSwitch"))->isChecked()); },
         "no", "yes"},
        {"time status", "/Zelvorin.Norvex.Time.GrpcService/GetTimeStatus",
         dialogReply<Norvex::Time::GetTimeStatusReply>([](auto& r) { r.set_tracking("locked"); }),
         [](AppData& data) { return new TimeStatusDialog(data); }, [](QWidget* w) { return labelShown(w, "tracking"); },
         "", "locked"},
        {"help", "/Zelvorin.Norvex.System.GrpcService/GetVersion",
         dialogReply<Norvex::System::GetVersionReply>([](auto& r) {
             // Three different numbers, so that parts shown in the wrong order would not give the
             // expected 4.5.6.
             r.mutable_kmcsoftware()->set_imajor(4);
             r.mutable_kmcsoftware()->set_iminor(5);
             r.mutable_kmcsoftware()->set_ipatch(6);
         }),
         [](AppData& data) { return new HelpDialog(data); },
         [](QWidget* w) { return labelShown(w, "softwareVersion"); }, "", "4.5.6"},
    };
}

// A dialog field the operator edits while a read is out; the read lands later with what the
// controller held before, and another field shows that the read did land.
struct DialogEditRow
{
    const char* tag;
    std::function<void(ControllerDouble&)> firstRead; // what an earlier opening reads; null: none
    // Full path of the read that is held while the operator edits.
    std::string method;
    // The answer the held read gives in the end. Where it also covers the edited field, it carries
    // another value than the operator's, so an overwrite would show.
    std::shared_ptr<const google::protobuf::Message> reply;
    // Returns a new dialog that the test owns and deletes.
    std::function<QWidget*(AppData&)> open;
    // The opening that reads again, after the controller changed; null: the first one reads.
    std::function<void(QWidget*, ControllerDouble&)> readAgain;
    // Changes one field the way an operator would; it runs while the read is still out.
    std::function<void(QWidget*)> edit;
    // Reads the edited field back as text, to be compared with operatorValue after the read has
    // landed.
    std::function<QString(QWidget*)> edited;
    QString operatorValue;
    // Reads a different field, which must show the loaded text; without it, a read that never
    // landed would look like an edit that survived.
    std::function<QString(QWidget*)> landed;
    QString loaded;
    std::function<bool(QWidget*)> stillMarked; // null: the dialog keeps no marks
};

// Gives null when the field is edited by something other than a double spin box, so it suits the
// numeric fields only.
QDoubleSpinBox* channelBox(QWidget* dialog, ChannelDialog::Field field)
{
    return qobject_cast<QDoubleSpinBox*>(static_cast<ChannelDialog*>(dialog)->field(field));
}

} // namespace

// Holds one bench at a time: init() builds it, cleanup() drops it, and the test functions share
// nothing else. Qt Test calls the private slots by itself, with initTestCase() once at the start
// and init() and cleanup() around each test function.
class TestDialogLoads : public QObject
{
    Q_OBJECT

public:
    explicit TestDialogLoads(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windowDoesNotWait();
    void goneWhileReading();
    void editedFieldSurvivesALateRead();
    void readsGoOutSideBySide();

private:
    // Empty when the tests may run; otherwise the text given as the reason for skipping them.
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

// A skip in this slot skips all test functions of the class, so no bench is ever built when there
// is an isolation error.
void TestDialogLoads::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

// The order counts: the services are added before the controller starts serving, and the client
// connects and logs in only once it serves. The status stream comes last, on the logged-in
// connection. If a step fails, Qt Test does not run the test function, so the tests can use the
// bench without checking it.
void TestDialogLoads::init()
{
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<StatusClientService>());
    QVERIFY(bench->addService<SystemClientService>());
    QVERIFY(bench->addService<TrackClientService>());
    QVERIFY(bench->addService<LogClientService>());
    QVERIFY(bench->addService<ReceiverClientService>());
    QVERIFY(bench->addService<ScopeRecorderClientService>());
    QVERIFY(bench->addService<TimeClientService>());
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams("/Zelvorin.Norvex.Status.GrpcService/GetStatus"));
}

// Runs after a failed test too. The dialogs are local to the test functions and are gone by now,
// so none outlives the data it was opened with.
void TestDialogLoads::cleanup()
{
    bench.reset();
}

// Opened while the controller is slow to answer, a dialog is there at once with its start values;
// what the controller answers lands later.
void TestDialogLoads::windowDoesNotWait()
{
    ownersDoNotWait(*bench, dialogLoadRows());
}

// A dialog closed while the controller holds its read ends the read with it; nothing lands on
// what is gone (ASan sees any use after free).
void TestDialogLoads::goneWhileReading()
{
    ownersGoneWhileReading(*bench, dialogLoadRows());
}

// What the operator edits while the dialog's read is out keeps the operator's value (and, where
// the dialog sends only marked fields, its mark); the other fields take what was read.
void TestDialogLoads::editedFieldSurvivesALateRead()
{
    // Rows without readAgain hold the read of the first opening. The others let the first opening
    // load normally and hold the read of the second round.
    const DialogEditRow rows[] = {
        {"channel dialog", nullptr, DialogLoadsTrack + "GetName",
         dialogReply<Norvex::Track::GetNameReply>([](auto& r) { r.set_name("West"); }),
         [](AppData& data) { return new ChannelDialog(data, DialogLoadsChannel, nullptr); }, nullptr,
         [](QWidget* w) {
             QDoubleSpinBox* box = channelBox(w, ChannelDialog::AcquireThreshold);
             // setValue alone does not emit editingFinished, which a spin box sends when the
             // operator leaves the field or presses Enter, so the next line emits it by hand.
             box->setValue(40.5);
             emit box->editingFinished();
         },
         [](QWidget* w) { return QString::number(channelBox(w, ChannelDialog::AcquireThreshold)->value()); }, "40.5",
         [](QWidget* w) {
             return qobject_cast<QLineEdit*>(static_cast<ChannelDialog*>(w)->field(ChannelDialog::Name))->text();
         },
         "West",
         [](QWidget* w) {
             // The late answer must leave the mark in place as well as the value, or the
             // operator's change would be missing when the marked fields are sent.
             auto* dialog = static_cast<ChannelDialog*>(w);
             return dialog->form()->isMarked(dialog->field(ChannelDialog::AcquireThreshold));
         }},
        {"receiver control", nullptr, DialogLoadsReceiver + "GetFrequency",
         dialogReply<Norvex::Receiver::GetFrequencyReply>([](auto& r) { r.set_frequency(2245.5); }),
         [](AppData& data) { return new ReceiverControlDialog(data, DialogLoadsChannel, nullptr); }, nullptr,
         [](QWidget* w) {
             QDoubleSpinBox* box = static_cast<ReceiverControlDialog*>(w)->bitRateBox();
             // Seven digits and a fraction: QString::number with its default format keeps six
             // significant digits and would give 5e+06, so the reader below asks for one fixed
             // decimal and gets 5000000.5.
             box->setValue(5000000.5);
             emit box->editingFinished();
         },
         [](QWidget* w) {
             return QString::number(static_cast<ReceiverControlDialog*>(w)->bitRateBox()->value(), 'f', 1);
         },
         "5000000.5",
         [](QWidget* w) { return QString::number(static_cast<ReceiverControlDialog*>(w)->frequencyBox()->value()); },
         "2245.5",
         [](QWidget* w) {
             auto* dialog = static_cast<ReceiverControlDialog*>(w);
             return dialog->isMarked(dialog->bitRateBox());
         }},
        {"log settings shown again",
         [](ControllerDouble& controller) {
             // The first opening finds both items off. The held read then reports item 0 off and
             // item 1 on, while the operator has clicked item 0 on: item 0 must stay yes against
             // the reply's off, and item 1 turning to yes proves that the reply landed.
             CallScript items;
             items.reply = dialogItems(false, false);
             controller.script(DialogLoadsLog + "GetDataItems", items);
         },
         DialogLoadsLog + "GetDataItems", dialogItems(false, true),
         [](AppData& data) {
             auto* dialog = new LogSettingsDialog(data);
             dialog->show();
             return dialog;
         },
         [](QWidget* w, ControllerDouble&) {
             // Hiding and showing the same dialog makes it read again without being built anew, so
             // its switches still have the state of the first read.
             w->hide();
             w->show();
         },
         [](QWidget* w) { static_cast<LogSettingsDialog*>(w)->itemSwitch(0)->click(); },
         [](QWidget* w) { return yesNo(static_cast<LogSettingsDialog*>(w)->itemSwitch(0)->isChecked()); }, "yes",
         [](QWidget* w) { return yesNo(static_cast<LogSettingsDialog*>(w)->itemSwitch(1)->isChecked()); }, "yes",
         nullptr},
        {"scope recorder started again", nullptr, DialogLoadsRecorder + "IsRunning",
         dialogReply<Norvex::ScopeRecorder::IsRunningReply>([](auto& r) { r.set_running(false); }),
         [](AppData& data) { return new ScopeRecorderDialog(data); },
         [](QWidget* w, ControllerDouble& controller) {
             // The held read is IsRunning, but the proof of landing is another value of the same
             // round: the post-trigger time is set to 7 on the controller before the dialog is
             // told to read again. The operator's edit goes to the pre-trigger time, which has to
             // stay 9.
             Norvex::ScopeRecorder::SetPostTriggerTimeRequest post;
             post.set_time(7);
             controller.setValues(DialogLoadsRecorder + "SetPostTriggerTime", post);
             static_cast<ScopeRecorderDialog*>(w)->onStreamsStarted();
         },
         [](QWidget* w) { w->findChild<QSpinBox*>(QStringLiteral("preTrigger"))->setValue(9); },
         [](QWidget* w) { return QString::number(w->findChild<QSpinBox*>(QStringLiteral("preTrigger"))->value()); },
         "9",
         [](QWidget* w) { return QString::number(w->findChild<QSpinBox*>(QStringLiteral("postTrigger"))->value()); },
         "7", nullptr},
        {"rssi zero mode",
         [](ControllerDouble& controller) {
             // Naming channel 0 gives the dialog a second value that shows the load. Channels
             // count from 0 in the messages and from 1 on the screen, so the switch reads 1 - Sat.
             // The late mode reply says Manual, against the operator's Hold & Save.
             Norvex::Track::SetNameRequest name;
             name.set_channel(0);
             name.set_name("Sat");
             controller.setValues(DialogLoadsTrack + "SetName", name);
         },
         DialogLoadsTrack + "GetRssiZeroMode",
         dialogReply<Norvex::Track::GetRssiZeroModeReply>([](auto& r) { r.set_mode(Norvex::Track::RZM_Manual); }),
         [](AppData& data) { return new RssiZeroDialog(data, nullptr); }, nullptr,
         [](QWidget* w) { static_cast<RssiZeroDialog*>(w)->modeCombo()->setCurrentIndex(2); },
         [](QWidget* w) { return static_cast<RssiZeroDialog*>(w)->modeCombo()->currentText(); }, "Hold & Save",
         [](QWidget* w) { return static_cast<RssiZeroDialog*>(w)->channelSwitch(0)->text(); }, "1 - Sat", nullptr},
    };
    for (const DialogEditRow& row : rows) {
        // Scripts and recorded calls of the row before must go first, or its held read and its
        // calls would count for this row.
        bench->controller->clearScripts();
        bench->controller->clearCalls();
        if (row.firstRead)
            row.firstRead(*bench->controller);
        // A dialog that reads on its first opening needs the hold in place before it is created.
        if (!row.readAgain)
            holdRead(*bench->controller, row.method, row.reply);
        // The pointer deletes the dialog at the end of the row, and also when a failed check
        // returns early.
        std::unique_ptr<QWidget> dialog(row.open(*bench->data));
        if (row.readAgain) {
            // The first round has to finish before the hold is set; otherwise the hold would catch
            // the first opening and there would be no loaded state to read over.
            QVERIFY2(loadsSettle(*dialog), row.tag);
            holdRead(*bench->controller, row.method, row.reply);
            row.readAgain(dialog.get(), *bench->controller);
        }
        QVERIFY2(bench->controller->waitForCalls(row.method, 1, ModelBench::Timeout), row.tag);
        // A load must still be out at this point. If it had already landed, the edit would simply
        // come after it and the row would prove nothing.
        QVERIFY2(pendingLoads(*dialog) > 0, row.tag);
        row.edit(dialog.get());
        QVERIFY2(loadsSettle(*dialog), row.tag);
        // Checked before the edited field: only when the other field shows the loaded text does an
        // unchanged edit mean that it survived a read.
        QVERIFY2(row.landed(dialog.get()) == row.loaded,
                 qPrintable(QStringLiteral("%1: %2").arg(row.tag, row.landed(dialog.get()))));
        QVERIFY2(row.edited(dialog.get()) == row.operatorValue,
                 qPrintable(QStringLiteral("%1: %2").arg(row.tag, row.edited(dialog.get()))));
        if (row.stillMarked)
            QVERIFY2(row.stillMarked(dialog.get()), row.tag);
    }
}

// A dialog that reads many values sends its reads side by side: one after another, each a round
// trip to a far controller, they took many seconds to fill it. The controller holds every read it
// gets; had the dialog waited for one answer before the next read, only the first would arrive.
void TestDialogLoads::readsGoOutSideBySide()
{
    const struct
    {
        const char* tag;
        std::function<QWidget*(AppData&)> open;
        int atLeast; // reads the dialog makes on opening
    } rows[] = {
        {"channel", [](AppData& data) { return new ChannelDialog(data, DialogLoadsChannel, nullptr); },
         ChannelDialog::FieldCount},
        {"rssi zero", [](AppData& data) { return new RssiZeroDialog(data, nullptr); },
         2 * RssiZeroDialog::Channels + 4},
    };
    // Adds up the calls of the Track service only. A search with rfind from position 0 is a
    // starts-with test, so calls to other services, such as the status stream, stay out of the
    // count.
    const auto trackCalls = [this] {
        int count = 0;
        for (const auto& [method, calls] : bench->controller->callsByMethod())
            if (method.rfind(DialogLoadsTrack, 0) == 0)
                count += calls;
        return count;
    };
    // Each dialog opens twice: once with answers, to learn how many reads it makes and by which
    // methods, and once with those methods silent, to see how many go out without an answer.
    for (const auto& row : rows) {
        // What the dialog reads, answered.
        bench->controller->clearScripts();
        bench->controller->clearCalls();
        std::unique_ptr<QWidget> dialog(row.open(*bench->data));
        QVERIFY2(loadsSettle(*dialog), row.tag);
        // The count is taken after the loads have settled, so it covers all the reads of one
        // opening. The lower limit keeps a dialog that stopped reading from passing with a tiny
        // count.
        const int reads = trackCalls();
        QVERIFY2(reads >= row.atLeast, qPrintable(QStringLiteral("%1: %2 reads").arg(row.tag).arg(reads)));
        // The first dialog goes before anything is held, so that no call of its own mixes with
        // those of the second.
        dialog.reset();

        // The same, none answered.
        CallScript held;
        held.neverAnswer = true;
        // Silences just the methods the first pass recorded. This needs the recorded calls, so
        // they are cleared only afterwards.
        for (const auto& [method, calls] : bench->controller->callsByMethod())
            if (method.rfind(DialogLoadsTrack, 0) == 0)
                bench->controller->script(method, held);
        bench->controller->clearCalls();
        dialog.reset(row.open(*bench->data));
        // However many threads the loads have, most of the reads are out at once.
        QTRY_VERIFY_WITH_TIMEOUT(trackCalls() >= (reads + 1) / 2, int(ModelBench::Timeout.count()));
        // No call may have ended. Together with the count above this shows that the reads were out
        // at the same time and not one after another.
        for (const RecordedCall& call : bench->controller->calls())
            QVERIFY2(!call.ended,
                     qPrintable(QStringLiteral("%1: %2").arg(row.tag, QString::fromStdString(call.method))));
        dialog.reset();
        // Closing the dialog with its reads out leaves tasks to wind down. Asking with a wait of 0
        // returns at once, so the event loop keeps running between the tries.
        QTRY_VERIFY_WITH_TIMEOUT(bench->data->tasks.waitForDone(0), int(ModelBench::Timeout.count()));
        // Delivers what the finished tasks have posted before the next row starts counting calls.
        QCoreApplication::sendPostedEvents();
    }
}

// The moc output is included below because the class with Q_OBJECT is declared in this source file
// and the generated code needs its full definition.
NORVEX_ISOLATED_TEST_MAIN(TestDialogLoads)
#include "tst_dialogloads.moc"
