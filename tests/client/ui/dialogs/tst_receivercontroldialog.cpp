/*
 * Tests the receiver control dialog for one channel against a controller double. serveReceiver()
 * stores the receiver's values before the login, the dialog loads them, and tests edit fields by
 * object name before pressing Save or Zero AGC. What went out is compared as a list of command
 * lines, so wrong order, extra commands and missing ones all fail. An edited field is marked, Save
 * sends the marked fields and then ApplySettings, and the marks survive a failed Save. Further
 * tests cover a lost receiver or connection, a user without the right to edit, and the opening
 * width.
 */
#include "ui/dialogs/ReceiverControlDialog.h"
#include "services/ReceiverClientService.h"
#include "services/StatusClientService.h"
#include "ui/widgets/FormBuilder.h"

#include "ErrorWatch.h"
#include "LoadChecks.h"
#include "ModelBench.h"
#include "RecordedCommands.h"
#include "TestMain.h"

#include <QComboBox>
#include <QLabel>
#include <QDoubleSpinBox>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string ReceiverControlService = "/Zelvorin.Norvex.Receiver.GrpcService/";
// Counted from zero: the dialog's title shows this channel as "Channel 5", while the commands
// carry 4.
constexpr int ControlledChannel = 4;

// Copies the message to the heap as its protobuf base type, the form a CallScript reply takes. The
// script can then hold it after the caller's local message is gone.
template <class Message>
std::shared_ptr<const google::protobuf::Message> sharedReceiverReply(const Message& message)
{
    return std::make_shared<Message>(message);
}

// The receiver of channel 4: manual IF filter of 1.5 MHz among three, pcm/fm trellis.
void serveReceiver(ControllerDouble& controller, int ifMode, double bandwidth)
{
    // The double keeps a receiver's state as the request of the matching setter, stored under that
    // setter's path. Filling in SetFrequency here is therefore what makes 2245.5 appear in the
    // dialog's frequency field.
    Norvex::Receiver::SetFrequencyRequest frequency;
    frequency.set_channel(ControlledChannel);
    frequency.set_frequency(2245.5);
    controller.setValues(ReceiverControlService + "SetFrequency", frequency);
    Norvex::Receiver::SetModulationRequest modulation;
    modulation.set_channel(ControlledChannel);
    modulation.set_modulation(Norvex::Receiver::M_PcmFmTrellis);
    controller.setValues(ReceiverControlService + "SetModulation", modulation);
    Norvex::Receiver::SetIfFilterModeRequest mode;
    mode.set_channel(ControlledChannel);
    mode.set_mode(Norvex::Receiver::IfFilterMode(ifMode));
    controller.setValues(ReceiverControlService + "SetIfFilterMode", mode);
    Norvex::Receiver::SetIfFilterBandwidthRequest current;
    current.set_channel(ControlledChannel);
    current.set_bandwidth(bandwidth);
    controller.setValues(ReceiverControlService + "SetIfFilterBandwidth", current);
    Norvex::Receiver::GetSupportedIfFilterBandwidthsReply supported;
    // The order decides the items of the bandwidth box: index 0 is 500 Hz, 1 is 250 kHz and 2 is
    // 1.5 MHz. Tests pick bandwidths by these indexes.
    for (double hertz : {500.0, 250000.0, 1500000.0})
        supported.add_bandwidths(hertz);
    CallScript script;
    script.reply = sharedReceiverReply(supported);
    controller.script(ReceiverControlService + "GetSupportedIfFilterBandwidths", script);
}

// An edit of one field; the setter's line and applySettings follow.
struct ReceiverMarkRow
{
    const char* tag;
    // The object name of the editor widget.
    const char* field;
    // A number for a spin box, but an item index for a combo box: 1 for the IF filter means its
    // second bandwidth, not 1 Hz.
    QVariant value;
    // The setter lines expected ahead of ApplySettings, which eachMark() appends itself.
    QStringList sent;
};

// Changes a field from code, which works on a disabled widget too; the viewer test depends on
// that. An editor that is neither a double spin box nor a combo box is left unchanged.
void editReceiverField(ReceiverControlDialog& dialog, const char* field, const QVariant& value)
{
    QWidget* editor = dialog.findChild<QWidget*>(QString::fromLatin1(field));
    QVERIFY(editor);
    if (auto* box = qobject_cast<QDoubleSpinBox*>(editor)) {
        box->setValue(value.toDouble());
        // setValue() does not emit editingFinished, so it is emitted by hand to stand for the user
        // leaving the field.
        emit box->editingFinished();
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // Choosing the index that is already current emits no change signal, so a row meant to
        // mark a combo box has to pick a different item.
        combo->setCurrentIndex(value.toInt());
    }
}

} // namespace

class TestReceiverControlDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestReceiverControlDialog(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void bandwidthTexts();
    void load();
    void unknownValuesShowTheFirstItem();
    void eachMark();
    void ifFilterGating();
    void noEditSendsNothing();
    void failuresAndRetry();
    void receiverOrChannelGone();
    void zeroAgc();
    void channelLossUnderTheWaitBox();
    void viewerCannotChangeTheReceiver();
    void opensWideEnoughForItsTitle();

private:
    // Kept out of init() so that a test can store receiver values or script replies before the
    // client connects.
    bool login() { return bench->connectAndLogin(); }

    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestReceiverControlDialog::initTestCase()
{
    // Skipping here, rather than in init(), skips the whole class at once.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestReceiverControlDialog::init()
{
    bench = std::make_unique<ModelBench>();
    // Both services are added before serving starts, and so before a test logs in.
    QVERIFY(bench->addService<StatusClientService>());
    QVERIFY(bench->addService<ReceiverClientService>());
    QVERIFY(bench->startServing());
}

void TestReceiverControlDialog::cleanup()
{
    bench.reset();
}

void TestReceiverControlDialog::bandwidthTexts()
{
    struct Row
    {
        double hertz;
        QString text;
    };
    // The values lie on both sides of each change of unit: 999 stays in Hz and 1000 becomes 1 kHz;
    // 999999 is still 999.999 kHz and 1000000 becomes 1 MHz. 1234567 gives 1.23457 MHz, rounded to
    // six significant digits.
    const Row rows[] = {{500, "500 Hz"},         {999, "999 Hz"},    {1000, "1 kHz"},      {250000, "250 kHz"},
                        {999999, "999.999 kHz"}, {1000000, "1 MHz"}, {1500000, "1.5 MHz"}, {1234567, "1.23457 MHz"}};
    for (const Row& row : rows)
        QCOMPARE(ReceiverControlDialog::bandwidthText(row.hertz), row.text);
}

void TestReceiverControlDialog::load()
{
    serveReceiver(*bench->controller, Norvex::Receiver::IFM_Manual, 1500000);
    QVERIFY(login());
    // Forgets the login traffic, so the final check sees just what the dialog caused.
    bench->controller->clearCalls();
    ReceiverControlDialog dialog(*bench->data, ControlledChannel, nullptr);
    // The fields hold the receiver's values once the loads are done; checks made earlier would
    // read the initial contents.
    QVERIFY(loadsSettle(dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Channel 5 Receiver Control"));
    QCOMPARE(dialog.frequencyBox()->value(), 2245.5);
    QCOMPARE(dialog.modulationBox()->currentText(), QStringLiteral("pcm/fm trellis"));
    QCOMPARE(dialog.modulationBox()->count(), 14);
    QCOMPARE(dialog.ifFilterModeBox()->currentText(), QStringLiteral("manual"));
    QCOMPARE(dialog.ifFilterBox()->count(), 3);
    QCOMPARE(dialog.ifFilterBox()->itemText(1), QStringLiteral("250 kHz"));
    QCOMPARE(dialog.ifFilterBox()->currentText(), QStringLiteral("1.5 MHz"));
    QVERIFY(dialog.ifFilterBox()->isEnabled());
    for (QObject* editor :
         {static_cast<QObject*>(dialog.modulationBox()), static_cast<QObject*>(dialog.ifFilterModeBox()),
          static_cast<QObject*>(dialog.ifFilterBox())})
        QVERIFY(!dialog.isMarked(editor));
    // Loading sets the same widgets a user edits. It must neither mark them nor send a setter back
    // to the receiver.
    QCOMPARE(recordedCommands(*bench->controller, ReceiverControlService), QStringList());
}

// Modulation and mode 0 and a bandwidth that is not offered show the first items, unmarked.
void TestReceiverControlDialog::unknownValuesShowTheFirstItem()
{
    // 777 is not among the three bandwidths serveReceiver() offers, so the box has no matching
    // item to select.
    serveReceiver(*bench->controller, Norvex::Receiver::IFM_Unknown, 777);
    Norvex::Receiver::SetModulationRequest modulation;
    modulation.set_channel(ControlledChannel);
    modulation.set_modulation(Norvex::Receiver::M_Unknown);
    // Stored under the same path as the value from serveReceiver(), so it takes the place of the
    // trellis modulation.
    bench->controller->setValues(ReceiverControlService + "SetModulation", modulation);
    QVERIFY(login());
    ReceiverControlDialog dialog(*bench->data, ControlledChannel, nullptr);
    QVERIFY(loadsSettle(dialog));
    QCOMPARE(dialog.modulationBox()->currentText(), QStringLiteral("bpsk"));
    QCOMPARE(dialog.ifFilterModeBox()->currentText(), QStringLiteral("auto"));
    QCOMPARE(dialog.ifFilterBox()->currentText(), QStringLiteral("500 Hz"));
    // The unknown mode is shown as "auto", and the bandwidth box is locked just as for a real auto
    // mode.
    QVERIFY(!dialog.ifFilterBox()->isEnabled());
    QVERIFY(!dialog.isMarked(dialog.ifFilterBox()));
    QVERIFY(!dialog.isMarked(dialog.modulationBox()));
}

void TestReceiverControlDialog::eachMark()
{
    // One edit per row, with the line it must produce. Index 4 of the modulation box goes out as
    // M_SoqpskTg, and index 1 of the bandwidth box as 250000, the value in hertz behind "250 kHz".
    const ReceiverMarkRow rows[] = {
        {"frequency", "frequency", 2210.5, {"SetFrequency channel: 4 frequency: 2210.5"}},
        {"modulation", "modulation", 4, {"SetModulation channel: 4 modulation: M_SoqpskTg"}},
        {"bit rate", "bitRate", 5000000.5, {"SetBitRate channel: 4 rate: 5000000.5"}},
        {"agc scale", "agcScale", -12.5, {"SetAgcScale channel: 4 scale: -12.5"}},
        {"if filter", "ifFilter", 1, {"SetIfFilterBandwidth channel: 4 bandwidth: 250000"}},
        // Last: the double keeps the mode, and auto would hold the bandwidth back.
        {"if filter mode", "ifFilterMode", 0, {"SetIfFilterMode channel: 4 mode: IFM_Auto"}},
    };
    serveReceiver(*bench->controller, Norvex::Receiver::IFM_Manual, 1500000);
    QVERIFY(login());
    for (const ReceiverMarkRow& row : rows) {
        ReceiverControlDialog dialog(*bench->data, ControlledChannel, nullptr);
        QVERIFY(loadsSettle(dialog));
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        // Cleared after the load and before the edit, so the comparison covers the edit and the
        // Save.
        bench->controller->clearCalls();
        editReceiverField(dialog, row.field, row.value);
        dialog.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
        QVERIFY(bench->settle());
        // The whole list is compared: the one edited field, then ApplySettings. A setter for an
        // untouched field or a commit ahead of the setter fails the row.
        QVERIFY2(recordedCommands(*bench->controller, ReceiverControlService)
                     == row.sent + QStringList{"ApplySettings channel: 4"},
                 qPrintable(QStringLiteral("%1: %2").arg(
                     QLatin1String(row.tag),
                     recordedCommands(*bench->controller, ReceiverControlService).join(QStringLiteral(" | ")))));
        QVERIFY2(accepted.count() == 1, row.tag);
    }
}

// "auto" locks the bandwidth; "manual" frees it at once; a bandwidth picked under auto is not sent.
void TestReceiverControlDialog::ifFilterGating()
{
    serveReceiver(*bench->controller, Norvex::Receiver::IFM_Auto, 500);
    QVERIFY(login());
    ReceiverControlDialog dialog(*bench->data, ControlledChannel, nullptr);
    QVERIFY(loadsSettle(dialog));
    QVERIFY(!dialog.ifFilterBox()->isEnabled());
    // Index 0 of the mode box is auto and index 1 is manual.
    dialog.ifFilterModeBox()->setCurrentIndex(1);
    QVERIFY(dialog.ifFilterBox()->isEnabled());
    // Marks the bandwidth while manual is chosen, so that the return to auto below has an edit to
    // hold back.
    dialog.ifFilterBox()->setCurrentIndex(2);
    dialog.ifFilterModeBox()->setCurrentIndex(0);
    QVERIFY(!dialog.ifFilterBox()->isEnabled());
    bench->controller->clearCalls();
    dialog.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    QVERIFY(bench->settle());
    // The mode is back at its loaded value but is still sent, because a mark records that the
    // field was touched and not that it differs. The bandwidth was touched as well, but auto keeps
    // it out.
    QCOMPARE(recordedCommands(*bench->controller, ReceiverControlService),
             QStringList({"SetIfFilterMode channel: 4 mode: IFM_Auto", "ApplySettings channel: 4"}));
}

void TestReceiverControlDialog::noEditSendsNothing()
{
    serveReceiver(*bench->controller, Norvex::Receiver::IFM_Manual, 1500000);
    QVERIFY(login());
    ReceiverControlDialog dialog(*bench->data, ControlledChannel, nullptr);
    QVERIFY(loadsSettle(dialog));
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    bench->controller->clearCalls();
    dialog.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    QVERIFY(bench->settle());
    // With nothing marked, even ApplySettings is left out, yet the dialog still closes as
    // accepted.
    QCOMPARE(recordedCommands(*bench->controller, ReceiverControlService), QStringList());
    QCOMPARE(accepted.count(), 1);
}

// Failed setters and a failed commit: one line each, the dialog stays, and the next Save sends
// every field marked so far again.
void TestReceiverControlDialog::failuresAndRetry()
{
    serveReceiver(*bench->controller, Norvex::Receiver::IFM_Manual, 1500000);
    QVERIFY(login());
    CallScript refusal;
    refusal.statusCode = 10;
    refusal.description = "<b>out of band</b>";
    // Both failures apply to one call, so the second Save meets neither.
    refusal.times = 1;
    bench->controller->script(ReceiverControlService + "SetFrequency", refusal);
    CallScript failed;
    failed.statusCode = 12;
    failed.times = 1;
    bench->controller->script(ReceiverControlService + "ApplySettings", failed);
    ReceiverControlDialog dialog(*bench->data, ControlledChannel, nullptr);
    QVERIFY(loadsSettle(dialog));
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    // Above the frequency box's limit: the box holds 6000, and that is what the retry below sends.
    editReceiverField(dialog, "frequency", 9999.0);
    editReceiverField(dialog, "agcScale", 3.5);
    bench->controller->clearCalls();
    {
        ErrorWatch errors;
        dialog.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
        QVERIFY(bench->settle());
        // The setter and the commit both fail, but their errors are collected into one box.
        QCOMPARE(errors.seen.shown, 1);
        // The setter's line is led by the field's label and has its markup escaped. The line for
        // ApplySettings shows that the commit is tried even after a setter has failed.
        QCOMPARE(errors.seen.errors,
                 QStringLiteral("Frequency - &lt;b&gt;out of band&lt;/b&gt;<br/> Unknown Error (12)"));
    }
    QCOMPARE(accepted.count(), 0);
    // The wait box may still exist as a child of the dialog, so either its absence or its being
    // hidden will do.
    QVERIFY(!dialog.findChild<QMessageBox*>(QStringLiteral("applyWaitBox"), Qt::FindDirectChildrenOnly)
            || !dialog.findChild<QMessageBox*>(QStringLiteral("applyWaitBox"))->isVisible());
    bench->controller->clearCalls();
    dialog.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    QVERIFY(bench->settle());
    // The AGC scale was accepted the first time but goes out again, because a failed Save clears
    // no marks.
    QCOMPARE(recordedCommands(*bench->controller, ReceiverControlService),
             QStringList({"SetFrequency channel: 4 frequency: 6000", "SetAgcScale channel: 4 scale: 3.5",
                          "ApplySettings channel: 4"}));
    QCOMPARE(accepted.count(), 1);
}

void TestReceiverControlDialog::receiverOrChannelGone()
{
    QVERIFY(login());
    {
        ReceiverControlDialog dialog(*bench->data, ControlledChannel, nullptr);
        QVERIFY(loadsSettle(dialog));
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        // Another channel's loss and this channel's connection must both be ignored; the loss of
        // the receiver on this channel is what closes the dialog.
        dialog.onReceiverConnectedChanged(ControlledChannel + 1, false);
        dialog.onReceiverConnectedChanged(ControlledChannel, true);
        QCOMPARE(rejected.count(), 0);
        dialog.onReceiverConnectedChanged(ControlledChannel, false);
        QCOMPARE(rejected.count(), 1);
    }
    // The first dialog has already been rejected, so the lost connection needs a new one, this
    // time visible.
    ReceiverControlDialog dialog(*bench->data, ControlledChannel, nullptr);
    QVERIFY(loadsSettle(dialog));
    dialog.show();
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    bench->data->clientChannel.disconnectFromHost();
    // Checked without waiting: the dialog has to be rejected within the disconnect call itself.
    QCOMPARE(rejected.count(), 1);
    QVERIFY(!dialog.isVisible());
}

void TestReceiverControlDialog::zeroAgc()
{
    QVERIFY(login());
    ReceiverControlDialog dialog(*bench->data, ControlledChannel, nullptr);
    QVERIFY(loadsSettle(dialog));
    QSignalSpy finished(&dialog, &QDialog::finished);
    bench->controller->clearCalls();
    {
        ErrorWatch errors;
        dialog.findChild<QPushButton*>(QStringLiteral("zeroAgcButton"))->click();
        QVERIFY(bench->settle());
        QCOMPARE(errors.seen.shown, 0);
    }
    // Zeroing is a command of its own: no setter and no ApplySettings go with it.
    QCOMPARE(recordedCommands(*bench->controller, ReceiverControlService), QStringList{"ZeroAgc channel: 4"});

    CallScript refusal;
    refusal.statusCode = 10;
    refusal.description = "no receiver";
    bench->controller->script(ReceiverControlService + "ZeroAgc", refusal);
    {
        ErrorWatch errors;
        dialog.findChild<QPushButton*>(QStringLiteral("zeroAgcButton"))->click();
        QVERIFY(bench->settle());
        QCOMPARE(errors.seen.shown, 1);
        QCOMPARE(errors.seen.message, QStringLiteral("Failed to zero AGC. The following errors occurred: <br>"));
        QCOMPARE(errors.seen.errors, QStringLiteral(" no receiver"));
    }
    // The dialog stays open after the successful zeroing as well as after the refused one.
    QCOMPARE(finished.count(), 0);
}

// The connection goes while "Please Wait." is up: the dialog is rejected and deleted as its
// opener does, and Save stops there.
void TestReceiverControlDialog::channelLossUnderTheWaitBox()
{
    serveReceiver(*bench->controller, Norvex::Receiver::IFM_Manual, 1500000);
    QVERIFY(login());
    // Whatever the calls after the loss report is read and closed.
    ErrorWatch errors;
    for (const char* button : {"applyButton", "zeroAgcButton"}) {
        // The previous pass ended with the connection dropped, so the next button needs a new
        // login.
        QVERIFY(bench->connectAndLogin());
        // On the heap because deleteLater() will destroy it; the QPointer turns null at that
        // moment, which is how the test notices.
        QPointer<ReceiverControlDialog> dialog = new ReceiverControlDialog(*bench->data, ControlledChannel, nullptr);
        QVERIFY(loadsSettle(*dialog));
        connect(dialog.data(), &QDialog::rejected, dialog.data(), &QObject::deleteLater);
        dialog->show();
        editReceiverField(*dialog, "bitRate", 42.0);
        // A zero timer fires when events are next processed. The click follows directly, so the
        // disconnect lands inside the wait that the click starts. Run before the click, it would
        // reject the dialog too early.
        QTimer::singleShot(0, &bench->data->clientChannel, &ClientChannel::disconnectFromHost);
        dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        QVERIFY(bench->settle());
        // A deferred delete needs the event loop, so this polls until the pointer is null.
        QTRY_VERIFY2(!dialog, button);
    }
}

// The channel dialog's gate holds here too: a viewer sees the receiver, with the notice, and
// nothing goes out whatever is pressed.
void TestReceiverControlDialog::viewerCannotChangeTheReceiver()
{
    // The first bench goes before the next one changes into its own directory.
    bench.reset();
    // The bench from init() is already serving, so a new one is built with both accounts in place
    // before it starts.
    bench = std::make_unique<ModelBench>();
    // The last value is what separates the two: the account with 2 may edit the receiver here, the
    // one with 1 may not.
    bench->serveAccounts({{"operator", "secret", 2}, {"viewer", "secret", 1}});
    QVERIFY(bench->addService<StatusClientService>());
    QVERIFY(bench->addService<ReceiverClientService>());
    QVERIFY(bench->startServing());
    serveReceiver(*bench->controller, 2, 1500000);

    struct Row
    {
        const char* user;
        bool allowed;
    };
    for (const Row row : {Row{"viewer", false}, Row{"operator", true}}) {
        QVERIFY(bench->connectAndLogin(QString::fromLatin1(row.user)));
        ReceiverControlDialog dialog(*bench->data, ControlledChannel, nullptr);
        QVERIFY(loadsSettle(dialog));
        dialog.show();
        auto* notice = dialog.findChild<QLabel*>(QStringLiteral("notice"));
        // The notice label is created just for a user without the right to edit, so its presence
        // has to be the opposite of allowed.
        QVERIFY2(bool(notice) == !row.allowed, row.user);
        if (notice)
            QCOMPARE(notice->text(), QStringLiteral("<b><font color='#FF0000'>You do not have permission to edit or "
                                                    "change receiver settings.</font></b>"));
        for (const char* name : {"applyButton", "zeroAgcButton"})
            QVERIFY2(dialog.findChild<QPushButton*>(QLatin1String(name))->isVisible() == row.allowed, name);
        for (QWidget* editor :
             {static_cast<QWidget*>(dialog.frequencyBox()), static_cast<QWidget*>(dialog.modulationBox()),
              static_cast<QWidget*>(dialog.bitRateBox()), static_cast<QWidget*>(dialog.agcScaleBox()),
              static_cast<QWidget*>(dialog.ifFilterModeBox()), static_cast<QWidget*>(dialog.ifFilterBox())})
            QVERIFY2(editor->isEnabled() == row.allowed, qPrintable(editor->objectName()));
        // Values that reach the fields another way still stay here.
        bench->controller->clearCalls();
        // Setting values from code gets past the disabled state of the editors, so fields can be
        // changed here even for the viewer.
        editReceiverField(dialog, "frequency", 2250.5);
        editReceiverField(dialog, "modulation", 3);
        ErrorWatch errors;
        // Calls the slots directly, past the hidden buttons. For the viewer nothing may be sent,
        // so hiding the buttons is not enough: the slots have to check the right themselves.
        dialog.onSave();
        QVERIFY(bench->settle());
        dialog.onZeroAgc();
        QVERIFY(bench->settle());
        const QStringList sent = recordedCommands(*bench->controller, ReceiverControlService);
        if (row.allowed)
            QVERIFY2(!sent.isEmpty(), row.user);
        else
            QCOMPARE(sent, QStringList());
        // Ends this user's session so that the next pass can log in as the other one.
        bench->data->clientChannel.disconnectFromHost();
    }
}

// The title bar shows the whole title beside its icon and buttons at the opening size, with the
// program's style sheet and without.
void TestReceiverControlDialog::opensWideEnoughForItsTitle()
{
    QVERIFY(login());
    QFile sheet(QStringLiteral(":/themes/standard/standard.qss"));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    const QString styled = QString::fromUtf8(sheet.readAll());
    // The application's plain look comes first, then the program's style sheet, since a sheet can
    // change fonts and sizes and with them the width needed.
    for (const QString& style : {QString(), styled}) {
        qApp->setStyleSheet(style);
        // The titles read "Channel 1" and "Channel 16", so both a one-digit and a two-digit number
        // are measured.
        for (int channel : {0, 15}) {
            ReceiverControlDialog dialog(*bench->data, channel, nullptr);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // The width of the title in the dialog's font plus an allowance for the icon and
            // buttons, compared with the width the dialog opened at.
            const int needed = dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + TitleBarRoom;
            QVERIFY2(
                dialog.width() >= needed,
                qPrintable(QStringLiteral("%1: %2 < %3").arg(dialog.windowTitle()).arg(dialog.width()).arg(needed)));
        }
    }
    // The style sheet belongs to the whole application, so it is taken off again once the loop is
    // done.
    qApp->setStyleSheet(QString());
}

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
NORVEX_ISOLATED_TEST_MAIN(TestReceiverControlDialog)
#include "tst_receivercontroldialog.moc"
