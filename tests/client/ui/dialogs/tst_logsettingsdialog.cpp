/*
 * Checks the log settings dialog against a controller whose answers are scripted: the channel
 * count, the data items and the logging rates. Small helpers install these answers and turn the
 * last item request sent into strings that can be compared. A test scripts the controller, shows
 * the dialog, waits until its loads have settled and only then looks at the widgets or clicks
 * Apply. Scripts must be in place before the dialog is shown, because showing it is what triggers
 * the reads. Each test has its own bench, while rows within a test share one, so recorded calls
 * add up there.
 */
#include "ui/dialogs/LogSettingsDialog.h"
#include "services/LogClientService.h"
#include "services/TrackClientService.h"
#include "ui/widgets/SwitchButton.h"

#include "ErrorWatch.h"
#include "LoadChecks.h"
#include "ModelBench.h"
#include "NetworkNamespace.h"
#include "TestMain.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace Zelvorin::Norvex::Log;

namespace {

const std::string LogSettingsService = "/Zelvorin.Norvex.Log.GrpcService/";
// The channel count comes from the track service, so the bench needs that service besides the log
// service.
const std::string ChannelCount = "/Zelvorin.Norvex.Track.GrpcService/GetChannelCount";

void scriptChannelCount(ModelBench& bench, int count)
{
    auto reply = std::make_shared<Norvex::Track::GetChannelCountReply>();
    reply->set_count(count);
    CallScript script;
    script.reply = reply;
    bench.controller->script(ChannelCount, script);
}

// The controller's items: each id listed with enable = id % 3 == 0, in the given order.
void scriptItems(ModelBench& bench, const QList<int>& ids, bool fail = false)
{
    // The reply keeps the order of the given ids, so a test can hand the items over reversed or in
    // part. By the rule above, 15 is on and 34 is off.
    auto reply = std::make_shared<GetDataItemsReply>();
    for (int id : ids) {
        auto* item = reply->add_items();
        item->set_id(DataItem(id));
        item->set_enable(id % 3 == 0);
    }
    CallScript script;
    script.reply = reply;
    // An error turns the read into a failed call even though a reply is attached.
    if (fail)
        script.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone");
    bench.controller->script(LogSettingsService + "GetDataItems", script);
}

// Supported rates and the current rate are two separate calls. The current one need not be in the
// list, which one test makes use of.
void scriptRates(ModelBench& bench, const QList<int>& rates, int current)
{
    auto supported = std::make_shared<GetSupportedRatesReply>();
    for (int rate : rates)
        supported->add_rate(rate);
    CallScript ratesScript;
    ratesScript.reply = supported;
    bench.controller->script(LogSettingsService + "GetSupportedRates", ratesScript);
    auto rate = std::make_shared<GetRateReply>();
    rate->set_rate(current);
    CallScript rateScript;
    rateScript.reply = rate;
    bench.controller->script(LogSettingsService + "GetRate", rateScript);
}

// The ids 0 to 36, the full set of items used in these tests.
QList<int> allIds()
{
    QList<int> ids;
    for (int id = 0; id < 37; ++id)
        ids << id;
    return ids;
}

// The items of the last SetDataItems request, as "id:0/1" in the order sent.
QStringList sentItems(ModelBench& bench)
{
    const auto calls = bench.controller->calls(LogSettingsService + "SetDataItems");
    // A marker instead of an empty list keeps "no request was sent" apart from "a request without
    // items was sent".
    if (calls.empty())
        return {QStringLiteral("<none>")};
    const auto* request = dynamic_cast<const SetDataItemsRequest*>(calls.back().requests.at(0).get());
    QStringList items;
    for (const auto& item : request->items())
        items << QStringLiteral("%1:%2").arg(int(item.id())).arg(item.enable() ? 1 : 0);
    return items;
}

// Builds the strings in ascending id order, because the dialog sends items that way however they
// arrived. A changed entry overrides the scripted state: ids 34, 0, 15, 33 with 34 turned on give
// 0:1, 15:1, 33:1, 34:1.
QStringList expectedItems(const QList<int>& ids, const QMap<int, bool>& changed = {})
{
    QList<int> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    QStringList items;
    for (int id : sorted)
        items << QStringLiteral("%1:%2").arg(id).arg(changed.value(id, id % 3 == 0) ? 1 : 0);
    return items;
}

} // namespace

class TestLogSettingsDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestLogSettingsDialog(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void init();
    void cleanup();
    void channelSwitchesFollowTheCount();
    void itemRepliesAndApply();
    void ratesAndTheirApply();
    void failuresAreShownAndTheDialogStays();
    void readsAgainAtEveryShow();
    void unreadStateShownOnOpen();

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestLogSettingsDialog::init()
{
    // Skipping here leaves before the bench is created.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<LogClientService>());
    QVERIFY(bench->addService<TrackClientService>());
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin());
}

void TestLogSettingsDialog::cleanup()
{
    bench.reset();
}

void TestLogSettingsDialog::channelSwitchesFollowTheCount()
{
    struct Row
    {
        int count;
        int switches;
    };
    // Covers no channels, some channels and more than there are switches for: a count of 20 still
    // gives 16.
    for (const Row& row : QList<Row>{{0, 0}, {4, 4}, {20, 16}}) {
        bench->controller->clearScripts();
        scriptChannelCount(*bench, row.count);
        scriptItems(*bench, allIds());
        LogSettingsDialog dialog(*bench->data);
        dialog.show();
        QVERIFY(loadsSettle(dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Log Settings"));
        for (int channel = 1; channel <= 16; ++channel) {
            SwitchButton* button = dialog.itemSwitch(DI_TRACK_CHANNEL1 + channel - 1);
            // Checks both directions: a switch exists up to the expected number, and none beyond
            // it.
            QVERIFY2((button != nullptr) == (channel <= row.switches), qPrintable(QString::number(channel)));
            if (!button)
                continue;
            QCOMPARE(button->text(), QStringLiteral("Channel %1").arg(channel));
            auto* grid = qobject_cast<QGridLayout*>(button->parentWidget()->layout());
            int r = 0, c = 0, rs = 0, cs = 0;
            grid->getItemPosition(grid->indexOf(button), &r, &c, &rs, &cs);
            // Channels fill two columns from left to right, starting in grid row 1. Channel 4 sits
            // in row 2, column 1, and channel 5 in row 3, column 0.
            QCOMPARE(r, (channel - 1) / 2 + 1);
            QCOMPARE(c, (channel - 1) % 2);
        }
        QCOMPARE(dialog.itemSwitch(DI_TRACK_CHANNEL)->text(), QStringLiteral("Active Channel"));
        QCOMPARE(dialog.itemSwitch(DI_POS_CMD_EL)->text(), QStringLiteral("El Position, Command"));
        QCOMPARE(dialog.itemSwitch(DI_SLAVE_AZ)->text(), QStringLiteral("Az Slave Position"));
        // These items are read and sent back but have no switch of their own.
        for (int switchless : {10, 11, 32, 33, 36})
            QVERIFY(!dialog.itemSwitch(switchless));
        // Switchless items, channels beyond the count among them, go back as read.
        dialog.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
        QVERIFY(bench->settle());
        // All 37 items must come back unchanged, including those the operator cannot see; sending
        // just the visible ones would lose the rest.
        QCOMPARE(sentItems(*bench), expectedItems(allIds()));
    }
}

void TestLogSettingsDialog::itemRepliesAndApply()
{
    struct Row
    {
        const char* what;
        QList<int> ids;
    };
    // The reversed list shows that replies are matched to switches by id and not by position.
    QList<int> reversed = allIds();
    std::reverse(reversed.begin(), reversed.end());
    const QList<Row> rows = {
        {"in order", allIds()},
        {"reordered", reversed},
        {"short", {34, 0, 15, 33}},
    };
    for (const Row& row : rows) {
        bench->controller->clearScripts();
        scriptChannelCount(*bench, 4);
        scriptItems(*bench, row.ids);
        LogSettingsDialog dialog(*bench->data);
        dialog.show();
        QVERIFY(loadsSettle(dialog));
        for (int id = 0; id < 37; ++id) {
            // Null for items without a switch, which includes the channels above the scripted
            // count of 4.
            SwitchButton* button = dialog.itemSwitch(id);
            if (!button)
                continue;
            const bool read = row.ids.contains(id);
            // An item missing from the reply has its switch off and disabled. In the short row
            // item 0 is on and enabled, while item 14 was not read and can't be operated.
            QVERIFY2(button->isChecked() == (read && id % 3 == 0),
                     qPrintable(QStringLiteral("%1 item %2").arg(row.what).arg(id)));
            QVERIFY2(button->isEnabled() == read, qPrintable(QStringLiteral("%1 item %2").arg(row.what).arg(id)));
        }
        // The operator turns Status Flags (34, read off) on.
        dialog.itemSwitch(DI_STATUS_FLAGS)->click();
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
        QVERIFY(bench->settle());
        // A successful Apply closes the dialog.
        QCOMPARE(finished.size(), 1);
        // Just the items that were read are sent. The short row sends four, with 34 changed to on,
        // and nothing is made up for the other ids.
        QVERIFY2(sentItems(*bench) == expectedItems(row.ids, {{34, true}}), qPrintable(sentItems(*bench).join(' ')));
    }
}

void TestLogSettingsDialog::ratesAndTheirApply()
{
    struct Row
    {
        const char* what;
        QList<int> rates;
        int current;
        QStringList texts;
        int sent; // -1: no SetRate
    };
    // If the current rate is not among the supported ones, the first entry is what Apply sends:
    // with 5 and 20 listed and 7 current, that is 5. With no rates listed, no rate is sent.
    const QList<Row> rows = {
        {"current listed", {1, 10, 50}, 10, {"1 Hz", "10 Hz", "50 Hz"}, 10},
        {"current not listed", {5, 20}, 7, {"5 Hz", "20 Hz"}, 5},
        {"no rates", {}, 10, {}, -1},
    };
    for (const Row& row : rows) {
        bench->controller->clearScripts();
        scriptRates(*bench, row.rates, row.current);
        scriptItems(*bench, allIds());
        LogSettingsDialog dialog(*bench->data);
        dialog.show();
        QVERIFY(loadsSettle(dialog));
        auto* rate = dialog.findChild<QComboBox*>(QStringLiteral("rate"));
        QStringList texts;
        for (int i = 0; i < rate->count(); ++i)
            texts << rate->itemText(i);
        QCOMPARE(texts, row.texts);
        // Calls add up over the rows because they share a bench, so each row compares with the
        // count taken just before its Apply.
        const std::size_t before = bench->controller->calls(LogSettingsService + "SetRate").size();
        dialog.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
        QVERIFY(bench->settle());
        const auto calls = bench->controller->calls(LogSettingsService + "SetRate");
        if (row.sent < 0) {
            QVERIFY2(calls.size() == before, row.what);
        } else {
            QVERIFY2(calls.size() == before + 1, row.what);
            QCOMPARE(dynamic_cast<const SetRateRequest*>(calls.back().requests.at(0).get())->rate(), row.sent);
        }
    }
}

void TestLogSettingsDialog::failuresAreShownAndTheDialogStays()
{
    // A failed item read sends no items and says so; a refused rate is listed.
    scriptRates(*bench, {10}, 10);
    // The item read fails while the rates are readable, so Apply can still send a rate.
    scriptItems(*bench, allIds(), true);
    LogSettingsDialog dialog(*bench->data);
    dialog.show();
    QVERIFY(loadsSettle(dialog));
    for (int id : {0, 14, 34, 35})
        QVERIFY(!dialog.itemSwitch(id)->isEnabled() && !dialog.itemSwitch(id)->isChecked());
    // The refusal comes as a status code and description in the script and not as a failed call.
    // Its markup is there to show that the text is escaped.
    CallScript refused;
    refused.statusCode = 4;
    refused.description = "logging <i>running</i>";
    bench->controller->script(LogSettingsService + "SetRate", refused);
    QSignalSpy finished(&dialog, &QDialog::finished);
    // Must exist before the click, so that it sees the error being shown.
    ErrorWatch watch;
    dialog.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    // Both problems, the refused rate and the unread items, are reported in a single message.
    QTRY_COMPARE(watch.seen.shown, 1);
    // After a failure the dialog stays open, so the operator's settings are not lost.
    QCOMPARE(finished.size(), 0);
    QVERIFY(dialog.isVisible());
    QCOMPARE(bench->controller->calls(LogSettingsService + "SetDataItems").size(), std::size_t(0));
    QVERIFY2(watch.seen.errors.contains(QStringLiteral("Rate - logging &lt;i&gt;running&lt;/i&gt;")),
             qPrintable(watch.seen.errors));
    QVERIFY2(watch.seen.errors.contains(QStringLiteral("Data Items")), qPrintable(watch.seen.errors));
}

void TestLogSettingsDialog::readsAgainAtEveryShow()
{
    scriptChannelCount(*bench, 2);
    scriptRates(*bench, {10}, 10);
    scriptItems(*bench, allIds());
    LogSettingsDialog dialog(*bench->data);
    dialog.show();
    QVERIFY(loadsSettle(dialog));
    QVERIFY(dialog.itemSwitch(DI_TRACK_CHANNEL2) && !dialog.itemSwitch(DI_TRACK_CHANNEL3));
    dialog.hide();
    // The controller changed meanwhile (or another one answers now).
    bench->controller->clearScripts();
    // All three answers differ from the first read, so a channel switch, rate or item kept from
    // the earlier show would be noticed.
    scriptChannelCount(*bench, 6);
    scriptRates(*bench, {1, 2}, 2);
    scriptItems(*bench, {16, 20});
    dialog.show();
    QVERIFY(loadsSettle(dialog));
    QVERIFY(dialog.itemSwitch(DI_TRACK_CHANNEL6) && !dialog.itemSwitch(DI_TRACK_CHANNEL7));
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("rate"))->currentText(), QStringLiteral("2 Hz"));
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("rate"))->count(), 2);
    dialog.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    QVERIFY(bench->settle());
    // Just the two items of the second read are sent; leftovers from the 37 read first would make
    // the list longer.
    QCOMPARE(sentItems(*bench), expectedItems({16, 20}));
    // The streams stop: the dialog hides with result 0.
    dialog.show();
    QVERIFY(loadsSettle(dialog));
    QSignalSpy finished(&dialog, &QDialog::finished);
    // Stopping the streams must end the open dialog by itself, with no button pressed.
    bench->stopStreams();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
}

// What could not be read is said as the dialog opens: its switches or the rate list disabled with
// a notice, and Apply off when nothing at all could be sent.
void TestLogSettingsDialog::unreadStateShownOnOpen()
{
    struct Row
    {
        const char* what;
        bool ratesRead;
        bool itemsRead;
        // A short code, not the text itself: "items", "rates" or "both" is translated into the
        // expected wording in the loop.
        const char* notice; // empty: hidden
        bool applyEnabled;
    };
    const QString ratesText = QStringLiteral("The logging rates could not be read from the controller.");
    const QString itemsText =
        QStringLiteral("The data items could not be read from the controller, so they cannot be changed.");
    // clang-format off
    const Row rows[] = {
        {"everything read", true, true, "", true},
        {"items unread", true, false, "items", true},
        {"rates unread", false, true, "rates", true},
        {"nothing read", false, false, "both", false},
    };
    // clang-format on
    for (const Row& row : rows) {
        bench->controller->clearScripts();
        if (row.ratesRead)
            scriptRates(*bench, {1, 10}, 10);
        else {
            // Failing the list of supported rates is enough to make the rates count as unread.
            CallScript lost;
            lost.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone");
            bench->controller->script(LogSettingsService + "GetSupportedRates", lost);
        }
        scriptItems(*bench, allIds(), !row.itemsRead);
        LogSettingsDialog dialog(*bench->data);
        dialog.show();
        QVERIFY(loadsSettle(dialog));
        auto* notice = dialog.findChild<QLabel*>(QStringLiteral("notice"));
        QVERIFY(notice);
        QString expected;
        // Wrapped in QByteArray so that the characters are compared and not the pointers.
        if (QByteArray(row.notice) == "items")
            expected = itemsText;
        else if (QByteArray(row.notice) == "rates")
            expected = ratesText;
        else if (QByteArray(row.notice) == "both")
            expected = ratesText + QLatin1Char('\n') + itemsText;
        // The notice is hidden when there is nothing to report, so it takes part in the layout
        // just when something could not be read.
        QVERIFY2(notice->isVisible() == !expected.isEmpty(), row.what);
        QCOMPARE(notice->text(), expected);
        // Plain text is also what makes the newline between the two sentences show as a line
        // break.
        QCOMPARE(notice->textFormat(), Qt::PlainText);
        for (int id : {0, 14, 34, 35})
            QVERIFY2(dialog.itemSwitch(id)->isEnabled() == row.itemsRead, row.what);
        QVERIFY2(dialog.findChild<QComboBox*>(QStringLiteral("rate"))->isEnabled() == row.ratesRead, row.what);
        // One successful read is enough to keep Apply on, since the part that was read can still
        // be sent.
        QVERIFY2(dialog.findChild<QPushButton*>(QStringLiteral("applyButton"))->isEnabled() == row.applyEnabled,
                 row.what);
    }
}

NORVEX_ISOLATED_TEST_MAIN(TestLogSettingsDialog)
#include "tst_logsettingsdialog.moc"
