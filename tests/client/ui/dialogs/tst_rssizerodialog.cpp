/*
 * Checks the dialog that zeroes or clears RSSI: what it loads, what it sends, how it follows
 * controller events and what it reports once closed. A fresh bench with the status and track
 * services is built for each test and dropped afterwards, so scripts and recorded calls start
 * clean. Tests that need controller data log in before building the dialog and then let its reads
 * settle. The others build it without a login, or call its event slots directly, to see its local
 * behaviour alone. After the dialog ends, the operator's choice is read back from it as a zero or
 * clear request and a list of channel indexes.
 */
#include "ui/dialogs/RssiZeroDialog.h"
#include "services/StatusClientService.h"
#include "services/TrackClientService.h"
#include "ui/widgets/SwitchButton.h"

#include "LoadChecks.h"
#include "ModelBench.h"
#include "RecordedCommands.h"
#include "TestMain.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string RssiZeroTrack = "/Zelvorin.Norvex.Track.GrpcService/";

// Copies the message to the heap behind the const base type that a script stores, so the script
// can outlive the caller's local reply.
template <class Message>
std::shared_ptr<const google::protobuf::Message> sharedZeroReply(const Message& message)
{
    return std::make_shared<Message>(message);
}

// The next three RSSI zero reads answer high, medium and low in that order.
void serveZeros(ControllerDouble& controller, double high, double medium, double low)
{
    for (double zero : {high, medium, low}) {
        Norvex::Track::GetRssiZeroReply reply;
        reply.set_zero(zero);
        CallScript script;
        script.reply = sharedZeroReply(reply);
        // Each script answers one read and then gives way to the next, which ties the values to
        // the order in which the dialog asks. With 7, 8, 9 the high field ends at 7.00 and the low
        // one at 9.00.
        script.times = 1;
        controller.script(RssiZeroTrack + "GetRssiZero", script);
    }
}

// Which switches the operator turns off, which button ends the dialog, and what it then reports.
struct SelectionRow
{
    const char* tag;
    // Indexes counted from 0, so 15 is the switch labelled Ch 16.
    QList<int> off;
    // True presses the zero button, false the clear button.
    bool zero;
    // Expected indexes in ascending order; the comparison depends on that order.
    QList<int> channels;
};

} // namespace

class TestRssiZeroDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestRssiZeroDialog(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loadsAndSendsNothing();
    void notConnected();
    void selection();
    void mode();
    void nameAndZeroEvents();
    void infoChannel();
    void streamsStopping();

private:
    // The streams are started only when the login succeeded, since && stops at the first failure.
    bool login() { return bench->connectAndLogin() && bench->startStreams(RssiZeroTrack + "GetEvents"); }

    QString isolationError;
    // Dialogs are built on this bench's data. They are locals of the test bodies, so they are gone
    // before cleanup() resets it.
    std::unique_ptr<ModelBench> bench;
};

// A skip in initTestCase skips the whole class, so init() need not check the isolation again.
void TestRssiZeroDialog::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestRssiZeroDialog::init()
{
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<StatusClientService>());
    QVERIFY(bench->addService<TrackClientService>());
    QVERIFY(bench->startServing());
}

void TestRssiZeroDialog::cleanup()
{
    bench.reset();
}

void TestRssiZeroDialog::loadsAndSendsNothing()
{
    Norvex::Track::SetNameRequest name;
    name.set_channel(3);
    name.set_name("<b>S</b>");
    // Set requests seed the double here, so the dialog's own reads later find these values.
    QVERIFY(bench->controller->setValues(RssiZeroTrack + "SetName", name));
    Norvex::Track::SetFrequencyRequest frequency;
    frequency.set_channel(15);
    frequency.set_frequency(2251.55);
    QVERIFY(bench->controller->setValues(RssiZeroTrack + "SetFrequency", frequency));
    Norvex::Track::SetRssiZeroModeRequest zeroMode;
    zeroMode.set_mode(Norvex::Track::RZM_Hold);
    QVERIFY(bench->controller->setValues(RssiZeroTrack + "SetRssiZeroMode", zeroMode));
    serveZeros(*bench->controller, 1.234, -2.5, 30);
    QVERIFY(login());
    // Forgets the calls made by the login, so the count of name reads below belongs to the dialog
    // alone.
    bench->controller->clearCalls();

    RssiZeroDialog dialog(*bench->data, nullptr);
    QVERIFY(loadsSettle(dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Zero RSSI"));
    // Index 3 is labelled 4, and the tags in the name must stay in the text unchanged.
    QCOMPARE(dialog.channelSwitch(3)->text(), QStringLiteral("4 - <b>S</b>"));
    // Frequencies are shown with one decimal, so 2251.55 reads 2251.6. The zero values below have
    // two, so 1.234 reads 1.23 and 30 reads 30.00.
    QCOMPARE(dialog.frequencyEdit(15)->text(), QStringLiteral("2251.6 MHz"));
    QCOMPARE(dialog.modeCombo()->currentText(), QStringLiteral("Hold"));
    QCOMPARE(dialog.valueEdit(GM_High)->text(), QStringLiteral("1.23"));
    QCOMPARE(dialog.valueEdit(GM_Medium)->text(), QStringLiteral("-2.50"));
    QCOMPARE(dialog.valueEdit(GM_Low)->text(), QStringLiteral("30.00"));
    // Reads only: building the dialog sets no mode.
    QCOMPARE(recordedCommands(*bench->controller, RssiZeroTrack), QStringList());
    // One name read for each of the 16 channels.
    QCOMPARE(int(bench->controller->calls(RssiZeroTrack + "GetName").size()), 16);
}

// Without a login the dialog shows stand-by texts: channel numbers for names, 1500.0 MHz, and
// dashes for a zero value that was not read. It must not try a call either.
void TestRssiZeroDialog::notConnected()
{
    RssiZeroDialog dialog(*bench->data, nullptr);
    QCOMPARE(dialog.channelSwitch(0)->text(), QStringLiteral("Ch 1"));
    QCOMPARE(dialog.channelSwitch(15)->text(), QStringLiteral("Ch 16"));
    QCOMPARE(dialog.frequencyEdit(7)->text(), QStringLiteral("1500.0 MHz"));
    QCOMPARE(dialog.valueEdit(GM_Low)->text(), QStringLiteral("---.--"));
    QCOMPARE(dialog.modeCombo()->count(), 3);
    QCOMPARE(dialog.modeCombo()->itemText(2), QStringLiteral("Hold & Save"));
    // The entry's data holds the mode number; choosing this entry in mode() sends RZM_HoldAndSave.
    QCOMPARE(dialog.modeCombo()->itemData(2).toInt(), 2);
    QCOMPARE(int(bench->controller->calls().size()), 0);
}

void TestRssiZeroDialog::selection()
{
    // clang-format off
    const SelectionRow rows[] = {
        {"zero, all on", {}, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"clear, some off", {0, 2, 15}, false, {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {"zero, all off",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         true,
         {}},
    };
    // clang-format on
    for (const SelectionRow& row : rows) {
        // A new dialog for each row keeps the switches turned off in one row from carrying into
        // the next.
        RssiZeroDialog dialog(*bench->data, nullptr);
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        // Switches start on, so one click turns a channel off.
        for (int channel : row.off)
            dialog.channelSwitch(channel)->click();
        dialog.findChild<QPushButton*>(row.zero ? QStringLiteral("zeroButton") : QStringLiteral("clearButton"))
            ->click();
        // The dialog accepts even with every channel off; the caller then gets a request with an
        // empty list. The tag names the row that failed.
        QVERIFY2(accepted.count() == 1, row.tag);
        QVERIFY2(dialog.zeroRequested() == row.zero, row.tag);
        QVERIFY2(dialog.clearRequested() == !row.zero, row.tag);
        QVERIFY2(dialog.channels() == row.channels, row.tag);
    }
}

// The operator's choice goes out at once; the controller's own mode moves the box silently.
void TestRssiZeroDialog::mode()
{
    QVERIFY(login());
    RssiZeroDialog dialog(*bench->data, nullptr);
    QVERIFY(loadsSettle(dialog));
    bench->controller->clearCalls();
    dialog.modeCombo()->setCurrentIndex(2);
    // Waits until the double has recorded the set, before the list of commands is compared.
    QVERIFY(bench->controller->waitForRequests(RssiZeroTrack + "SetRssiZeroMode", 1, ModelBench::Timeout));
    QCOMPARE(recordedCommands(*bench->controller, RssiZeroTrack),
             QStringList{QStringLiteral("SetRssiZeroMode mode: RZM_HoldAndSave")});

    // The double answers a set with its event; any further event sends nothing back.
    Norvex::Track::Event event;
    event.set_type(Norvex::Track::Event::RssiZeroModeChanged);
    event.mutable_rssizeromode()->set_mode(Norvex::Track::RZM_Hold);
    QCOMPARE(bench->controller->push(RssiZeroTrack + "GetEvents", event), 1);
    // Hold sits at index 1. The event comes through the stream, so the box is polled.
    QTRY_COMPARE(dialog.modeCombo()->currentIndex(), 1);
    // Mode 7 matches none of the three entries, and the box then goes to index 0 instead of
    // staying at Hold.
    dialog.onRssiZeroModeStatusChanged(Norvex::Track::RssiZeroMode(7));
    QCOMPARE(dialog.modeCombo()->currentIndex(), 0);
    // Leaves time for a stray set to go out. The count must still be the one the operator caused.
    QTest::qWait(50);
    QCOMPARE(recordedCommands(*bench->controller, RssiZeroTrack).size(), 1);
}

void TestRssiZeroDialog::nameAndZeroEvents()
{
    RssiZeroDialog dialog(*bench->data, nullptr);
    dialog.onChannelNameChanged(3, QStringLiteral("East"));
    QCOMPARE(dialog.channelSwitch(3)->text(), QStringLiteral("4 - East"));
    dialog.channelSwitch(3)->click();
    // A channel switched off shows its plain number in place of the name.
    QCOMPARE(dialog.channelSwitch(3)->text(), QStringLiteral("Ch 4"));
    // Indexes 16 and -1 lie just outside the range 0 to 15 and must be survived. The update of
    // index 2 after them still works, with 2200.04 rounded to 2200.0.
    dialog.onChannelNameChanged(16, QStringLiteral("none"));
    dialog.onChannelFrequencyChanged(-1, 1.0);
    dialog.onChannelFrequencyChanged(2, 2200.04);
    QCOMPARE(dialog.frequencyEdit(2)->text(), QStringLiteral("2200.0 MHz"));

    struct Row
    {
        int channel;
        int gainMode;
        QString low, medium, high;
    };
    // The info tab shows channel 1 (index 0).
    const Row rows[] = {{0, GM_Medium, "---.--", "4.50", "---.--"},
                        {1, GM_Low, "---.--", "4.50", "---.--"},
                        {0, 3, "---.--", "4.50", "---.--"},
                        {0, GM_Low, "4.50", "4.50", "---.--"}};
    // The rows act on one dialog and build on each other. The first fills medium, the next two
    // change nothing because the channel is not shown or gain mode 3 has no field, and the last
    // adds low while medium stays.
    for (const Row& row : rows) {
        dialog.onRssiZeroChanged(row.channel, GainMode(row.gainMode), 4.5);
        QCOMPARE(dialog.valueEdit(GM_Low)->text(), row.low);
        QCOMPARE(dialog.valueEdit(GM_Medium)->text(), row.medium);
        QCOMPARE(dialog.valueEdit(GM_High)->text(), row.high);
    }
}

// Another channel in the info tab reads its three values again; a failed read shows 0.00.
void TestRssiZeroDialog::infoChannel()
{
    QVERIFY(login());
    RssiZeroDialog dialog(*bench->data, nullptr);
    QVERIFY(loadsSettle(dialog));
    bench->controller->clearCalls();
    // Scripted after the first load settled, so these three values go to the reads that the
    // channel change causes.
    serveZeros(*bench->controller, 7, 8, 9);
    dialog.infoChannelCombo()->setCurrentIndex(5);
    QVERIFY(loadsSettle(dialog));
    QCOMPARE(dialog.valueEdit(GM_High)->text(), QStringLiteral("7.00"));
    QCOMPARE(dialog.valueEdit(GM_Low)->text(), QStringLiteral("9.00"));
    const auto calls = bench->controller->calls(RssiZeroTrack + "GetRssiZero");
    QCOMPARE(int(calls.size()), 3);
    // Requests are kept as base messages; the cast gives null for another type, which the next
    // check catches. High has to be asked first, as serveZeros assumes.
    const auto* first = dynamic_cast<const Norvex::Track::GetRssiZeroRequest*>(calls.front().requests.front().get());
    QVERIFY(first);
    QCOMPARE(first->channel(), 5);
    QCOMPARE(first->gainmode(), GM_High);

    CallScript refusal;
    refusal.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone");
    // Three refusals, one for each gain mode, so no read of the new channel succeeds.
    refusal.times = 3;
    bench->controller->script(RssiZeroTrack + "GetRssiZero", refusal);
    dialog.infoChannelCombo()->setCurrentIndex(6);
    QVERIFY(loadsSettle(dialog));
    // The previous channel had 8.00 here, so 0.00 also shows that the old number is not kept under
    // the new channel.
    QCOMPARE(dialog.valueEdit(GM_Medium)->text(), QStringLiteral("0.00"));
    QCOMPARE(recordedCommands(*bench->controller, RssiZeroTrack), QStringList());
}

// When the streams stop, the dialog rejects itself. It then reports neither request and no
// channels, although no switch was turned off.
void TestRssiZeroDialog::streamsStopping()
{
    QVERIFY(login());
    RssiZeroDialog dialog(*bench->data, nullptr);
    dialog.show();
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    bench->stopStreams();
    QTRY_COMPARE(rejected.count(), 1);
    QVERIFY(!dialog.zeroRequested() && !dialog.clearRequested());
    QVERIFY(dialog.channels().isEmpty());
}

NORVEX_ISOLATED_TEST_MAIN(TestRssiZeroDialog)
#include "tst_rssizerodialog.moc"
