/*
 * Drives the feed hardware page against a scripted bench and checks what it shows, what it permits
 * and which requests it sends. A typical test logs a user in, writes known feed values with
 * preload(), builds the page on the bench's data, waits for its loads to settle, and then works
 * its widgets and compares the recorded requests. That order matters: the rights depend on the
 * user and on the enable value read, and preload() clears the record so that the page's own
 * requests stand alone. Band rows do not come from those loads but are put straight into the
 * shared band model.
 */
#include "ui/settings/FeedHardwarePanel.h"

#include "services/FeedClientService.h"
#include "ui/dialogs/FrequencyBandDialog.h"

#include "PressGate.h"
#include "SettingsBench.h"
#include "TestMain.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QStyleOptionHeader>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QTableView>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// The order counts: feedEnabledOf() keeps it, so scanFrequency is the fourth of seven places in
// the strings gates_data() expects.
const QStringList FeedFields = {"enable", "type", "mode", "scanFrequency", "swapLines", "line0Invert", "line1Invert"};
const QStringList ScanWidgets = {"mode",        "modeLabel",       "scanFrequency", "scanFrequencyLabel",
                                 "swapLines",   "swapLinesLabel",  "line0Invert",   "line0InvertLabel",
                                 "line1Invert", "line1InvertLabel"};
// Joined behind scanFrequency this gives the five places compared in adminFollowsTheFeedsEnable().
const QStringList BandWidgets = {"addBandButton", "editBandButton", "deleteBandButton", "bands"};

const QString FeedDenied =
    QStringLiteral("<b><font color='#FF0000'>You do not have permission to edit or change feed settings.</font></b>");
const QString FeedLimited = QStringLiteral("<b><font color='#FF0000'>Permissions Limited - You may only edit the scan "
                                           "rate and detector gain table.</font></b>");

// Gives one place per name, with a dash for a disabled widget, so a failed comparison shows at
// once which widget differs. A widget inside a disabled parent counts as disabled too.
QString feedEnabledOf(const QWidget* page, const QStringList& names)
{
    QStringList result;
    for (const QString& name : names)
        result << (child(page, name)->isEnabled() ? name : QStringLiteral("-"));
    return result.join(QLatin1Char(' '));
}

// Asks isHidden() rather than isVisible(), so the answer tells whether the widget itself was
// hidden and does not depend on its parents being on screen.
QString feedShownOf(const QWidget* page, const QStringList& names)
{
    QStringList result;
    for (const QString& name : names)
        result << (child(page, name)->isHidden() ? QStringLiteral("-") : name);
    return result.join(QLatin1Char(' '));
}

// A dash stands for a page without a notice label, which is what the factory row of gates_data()
// expects; an empty label would give an empty string instead.
QString feedNoticeOf(const QWidget* page)
{
    const QLabel* label = child<QLabel>(page, "notice");
    return label ? label->text() : QStringLiteral("-");
}

// Each band is 10 wide, so the ones from addBands() do not overlap: L-band runs from 1435 to 1445
// and S-band from 2200 to 2210.
FrequencyBand frequencyBand(const QString& id, Feed feed, int channel, const QString& name, double min)
{
    FrequencyBand result;
    result.id = id;
    result.feed = feed;
    result.channel = channel;
    result.name = name;
    result.min = min;
    result.max = min + 10;
    return result;
}

// The names the table shows, top to bottom.
QStringList bandTableNames(const QWidget* page)
{
    // This is the view's own model, so the rows come filtered and sorted as displayed. The name is
    // in column 3.
    const QAbstractItemModel* model = child<QTableView>(page, "bands")->model();
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 3).data().toString();
    return names;
}

// Looks the name up in the view's own model, so the row is the displayed one, and selects the
// whole row in place of any earlier selection. A missing name marks the test as failed, but QFAIL
// returns from this helper only and the caller's next lines still run.
void selectBandName(QWidget* page, const QString& name)
{
    auto* table = child<QTableView>(page, "bands");
    const QAbstractItemModel* model = table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 3).data().toString() == name) {
            table->selectionModel()->select(model->index(row, 3),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no row %1").arg(name)));
}

} // namespace

// The tests share nothing but the bench member, which init() makes anew for each of them. The
// pages are locals of the tests, so they are gone before cleanup() drops the bench whose data they
// were built on.
class TestFeedHardwarePanel : public QObject
{
    Q_OBJECT

public:
    explicit TestFeedHardwarePanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void gates_data();
    void gates();
    void adminFollowsTheFeedsEnable();
    void loadsAndSendsInOrder();
    void lineInverts_data();
    void lineInverts();
    void failedReads_data();
    void failedReads();
    void typeLayout_data();
    void typeLayout();
    void onlyThisFeedSortedByLowerFrequency();
    void refusedDelete();
    void bandPressesGatedAtTheAnswer_data();
    void bandPressesGatedAtTheAnswer();
    void deleteSendsTheSelectedBand();
    void editOpensTheSelectedBand();
    void addUsesTheShownChannel();
    void headersShowWhole();
    void bandsArrivingLaterShowWhole();

private:
    // Looks the service up in the current bench on each call, so it must not be used before init()
    // has added the service or after cleanup().
    FeedClientService* feeds() const { return service<FeedClientService>(*bench->data).get(); }
    void preload(bool enabled, FeedType type);
    void addBands();

    // Any text here means the process could not be isolated, and initTestCase() then skips the run
    // with that text as the reason.
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

// A skip in initTestCase() keeps all the other test functions from running, so one check here
// covers the whole class.
void TestFeedHardwarePanel::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

// Runs before each test function and each data row, so scripted answers, logins and bands from one
// row do not reach the next.
void TestFeedHardwarePanel::init()
{
    bench = settingsBench();
    bench->addService<FeedClientService>();
}

void TestFeedHardwarePanel::cleanup()
{
    bench.reset();
}

// Writes the feed's starting values through the service. It is called after the login, and each
// setter must answer 0 for whichever user that is, since gates() calls it for viewers and
// operators too.
void TestFeedHardwarePanel::preload(bool enabled, FeedType type)
{
    QCOMPARE(feeds()->setEnable(F_Feed1, enabled), 0);
    QCOMPARE(feeds()->setType(F_Feed1, type), 0);
    QCOMPARE(feeds()->setMode(F_Feed1, Norvex::Feed::M_FreezeAz), 0);
    QCOMPARE(feeds()->setScanFrequency(F_Feed1, 400), 0);
    QCOMPARE(feeds()->setLinesSwap(F_Feed1, true), 0);
    // The two lines get different values, so a page that mixed them up would show off and on
    // instead of on and off.
    QCOMPARE(feeds()->setLineInvert(F_Feed1, 0, true), 0);
    QCOMPARE(feeds()->setLineInvert(F_Feed1, 1, false), 0);
    // Forgets the login and the writes above, so that later request lists hold what the page sent.
    bench->controller->clearCalls();
}

// Feed 0 on channels 1 and 2, out of frequency order, and a band of feed 1 below them all.
void TestFeedHardwarePanel::addBands()
{
    // The bands go into the model directly, not through the service. On the first channel they
    // arrive as 4400, 1435, 2200, so a table that kept the order of arrival would show C, L, S
    // instead of L, S, C.
    FrequencyBandModel& model = bench->data->frequencyBandModel;
    model.onBandAdded(frequencyBand("c", F_Feed1, 0, "C-band", 4400));
    model.onBandAdded(frequencyBand("l", F_Feed1, 0, "L-band", 1435));
    model.onBandAdded(frequencyBand("s", F_Feed1, 0, "S-band", 2200));
    model.onBandAdded(frequencyBand("s2", F_Feed1, 1, "S-band two", 2300));
    model.onBandAdded(frequencyBand("p", F_Feed2, 0, "P-band", 400));
}

// The enabled and bandButtons columns hold strings in the form that feedEnabledOf() and
// feedShownOf() build: seven places for the fields and three for the buttons, with a dash for each
// one that is off.
void TestFeedHardwarePanel::gates_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<QString>("bandButtons");
    QTest::addColumn<bool>("tableEnabled");
    QTest::addColumn<bool>("apply");

    const QString none = QStringLiteral("-");
    const QString nothing = QStringLiteral("- - - - - - -");
    const QString hidden = QStringLiteral("- - -");
    QTest::newRow("invalid") << "invalid" << FeedDenied << nothing << hidden << false << false;
    QTest::newRow("view") << "viewer" << FeedDenied << nothing << hidden << false << false;
    QTest::newRow("operate") << "operator" << FeedDenied << nothing << hidden << false << false;
    // An administrator gets one of the seven fields, the scan frequency, together with the band
    // buttons and the table. Apply has to stay usable for that one field.
    QTest::newRow("admin") << "admin" << FeedLimited << "- - - scanFrequency - - -"
                           << "addBandButton editBandButton deleteBandButton" << true << true;
    QTest::newRow("factory") << "factory" << none << FeedFields.join(QLatin1Char(' '))
                             << "addBandButton editBandButton deleteBandButton" << true << true;
    // A user whose role is none of the ones above must end up with the same denied page as a
    // viewer.
    QTest::newRow("role 7") << "odd" << FeedDenied << nothing << hidden << false << false;
}

// The feed reads as enabled; the channel selector stays usable for everyone.
void TestFeedHardwarePanel::gates()
{
    QFETCH(QString, user);
    QFETCH(QString, notice);
    QFETCH(QString, enabled);
    QFETCH(QString, bandButtons);
    QFETCH(bool, tableEnabled);
    QFETCH(bool, apply);

    QVERIFY(bench->connectAndLogin(user));
    preload(true, FT_Conical_Scan);
    FeedHardwarePanel page(*bench->data, F_Feed1);
    page.show();
    // The rights follow the enable value that is read, so nothing about them can be checked until
    // the loads are through.
    QVERIFY(loadsSettled(&page));
    QCOMPARE(feedNoticeOf(&page), notice);
    // The feed was loaded as conical scan, a type whose layout hides the scan rows. Asking for
    // enabled rather than shown keeps this check about rights alone.
    QCOMPARE(feedEnabledOf(&page, FeedFields), enabled);
    QCOMPARE(feedShownOf(&page, {"addBandButton", "editBandButton", "deleteBandButton"}), bandButtons);
    QCOMPARE(child(&page, "bands")->isEnabled(), tableEnabled);
    QPushButton* button = child<QPushButton>(&page, "applyButton");
    // A hidden button and a disabled one both count as no Apply, so the table does not say which
    // of the two the page uses.
    QCOMPARE(!button->isHidden() && button->isEnabled(), apply);
    QVERIFY(child(&page, "channel")->isEnabled());
    QVERIFY(!child(&page, "channel")->isHidden());
    // Values are read for every role.
    QCOMPARE(valuesOf(&page, {"enable", "scanFrequency"}), QStringList({"on", "400"}));
}

// An administrator edits the scan frequency and the bands only while the feed reads enabled;
// the rights follow each load and the notice says what holds now.
void TestFeedHardwarePanel::adminFollowsTheFeedsEnable()
{
    QVERIFY(bench->connectAndLogin("admin"));
    preload(true, FT_Zelvorin_Escan);
    FeedHardwarePanel page(*bench->data, F_Feed1);

    // The widgets text has five places, scanFrequency followed by the four BandWidgets. The steps
    // go on, off and on again, so the rights must come back as well as go.
    struct Step
    {
        bool enabled;
        const char* widgets;
        QString notice;
    };
    const QList<Step> steps = {
        {true, "scanFrequency addBandButton editBandButton deleteBandButton bands", FeedLimited},
        {false, "- - - - -", FeedDenied},
        {true, "scanFrequency addBandButton editBandButton deleteBandButton bands", FeedLimited},
    };
    for (const Step& step : steps) {
        QCOMPARE(feeds()->setEnable(F_Feed1, step.enabled), 0);
        // The enable value was changed through the service and not on the page. Hiding and showing
        // the same page makes it load again and pick the change up.
        page.hide();
        page.show();
        QVERIFY(loadsSettled(&page));
        const QString context = QStringLiteral("enabled=%1").arg(step.enabled);
        QCOMPARE(feedEnabledOf(&page, QStringList{"scanFrequency"} + BandWidgets), QString::fromLatin1(step.widgets));
        QVERIFY2(feedNoticeOf(&page) == step.notice, qPrintable(context));
        // The administrator cannot switch the feed on from here, even in the steps where it reads
        // enabled. Apply stays shown in the disabled step as well.
        QVERIFY(!child(&page, "enable")->isEnabled());
        QVERIFY(!child<QPushButton>(&page, "applyButton")->isHidden());
    }

    // A refused enable read counts as disabled.
    scriptRead(*bench, "Feed", "GetEnable", 0, grpc::StatusCode::PERMISSION_DENIED);
    // The last step left the feed enabled, so the five dashes below come from the refused read and
    // not from a stored value.
    page.hide();
    page.show();
    QVERIFY(loadsSettled(&page));
    QCOMPARE(feedEnabledOf(&page, QStringList{"scanFrequency"} + BandWidgets), QStringLiteral("- - - - -"));
}

// Everything edited goes in the page's order.
void TestFeedHardwarePanel::loadsAndSendsInOrder()
{
    QVERIFY(bench->connectAndLogin("factory"));
    preload(false, FT_Standard_Escan);
    FeedHardwarePanel page(*bench->data, F_Feed1);
    page.show();
    QVERIFY(loadsSettled(&page));
    QCOMPARE(requests(*bench, "Feed", "Get"),
             QStringList({"GetEnable", "GetType", "GetMode", "GetScanFrequency", "GetLinesSwap", "GetLineInvert",
                          "GetLineInvert {line: 1}"}));
    QCOMPARE(valuesOf(&page, {"enable", "scanFrequency", "swapLines", "line0Invert", "line1Invert"}),
             QStringList({"off", "400", "on", "on", "off"}));
    QCOMPARE(child<QComboBox>(&page, "type")->currentText(), QStringLiteral("Standard SCM"));
    QCOMPARE(child<QComboBox>(&page, "mode")->currentText(), QStringLiteral("Freeze Az"));

    bench->controller->clearCalls();
    // The edits are made from the bottom of the page to the top, so the order expected below can
    // be the page's own and not the order of editing.
    edit(child(&page, "line1Invert"), true);
    edit(child(&page, "swapLines"), false);
    edit(child(&page, "scanFrequency"), 1200);
    child<QComboBox>(&page, "mode")->setCurrentIndex(3);
    child<QComboBox>(&page, "type")->setCurrentIndex(0);
    edit(child(&page, "enable"), true);
    QVERIFY(!applyAndRead(child<QPushButton>(&page, "applyButton")).shown);
    QCOMPARE(requests(*bench, "Feed", "Set"),
             QStringList({"SetEnable {enable: true}", "SetType {type: FT_Zelvorin_Escan}", "SetMode {mode: M_FreezeEl}",
                          "SetScanFrequency {frequency: 1200}", "SetLinesSwap", "SetLineInvert {invert: true}",
                          "SetLineInvert {line: 1 invert: true}"}));

    bench->controller->clearCalls();
    // What was just sent has become the page's unchanged state, so a second press with no new edit
    // sends nothing and reports nothing.
    QVERIFY(!applyAndRead(child<QPushButton>(&page, "applyButton")).shown);
    QCOMPARE(requests(*bench, "Feed", "Set"), QStringList());
}

void TestFeedHardwarePanel::lineInverts_data()
{
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("refusedRead");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("errors");

    // clang-format off
    QTest::newRow("line 1 edited: both, line 0 first")
        << "line1Invert" << "" << QStringList({"SetLineInvert {invert: true}", "SetLineInvert {line: 1 invert: true}"})
        << "";
    QTest::newRow("line 0 edited: both")
        << "line0Invert" << "" << QStringList({"SetLineInvert", "SetLineInvert {line: 1}"}) << "";
    QTest::newRow("line 1 edited, line 0 unread: line 1 only")
        << "line1Invert" << "line 0" << QStringList({"SetLineInvert {line: 1 invert: true}"}) << "";
    QTest::newRow("line 0 edited, line 1 unread: line 0 only")
        << "line0Invert" << "line 1" << QStringList({"SetLineInvert {invert: true}"}) << "";
    // clang-format on
}

// The two lines go together, but a partner that could not be read is not written back.
void TestFeedHardwarePanel::lineInverts()
{
    QFETCH(QString, edited);
    QFETCH(QString, refusedRead);
    QFETCH(QStringList, sent);
    QFETCH(QString, errors);

    QVERIFY(bench->connectAndLogin("factory"));
    preload(true, FT_Zelvorin_Escan);
    if (refusedRead == QLatin1String("line 1")) {
        // The first read is line 0's, answered as not inverted.
        scriptRead(*bench, "Feed", "GetLineInvert", 0);
        scriptRead(*bench, "Feed", "GetLineInvert", 0, grpc::StatusCode::PERMISSION_DENIED);
    } else if (refusedRead == QLatin1String("line 0")) {
        scriptRead(*bench, "Feed", "GetLineInvert", 0, grpc::StatusCode::PERMISSION_DENIED);
    }
    FeedHardwarePanel page(*bench->data, F_Feed1);
    page.show();
    QVERIFY(loadsSettled(&page));
    // A click flips whatever was loaded, so the value sent depends on the answers scripted above.
    child<SwitchButton>(&page, edited)->click();
    const ErrorSeen seen = applyAndRead(child<QPushButton>(&page, "applyButton"));
    QCOMPARE(seen.shown, !errors.isEmpty());
    QCOMPARE(requests(*bench, "Feed", "Set"), sent);
}

// In each row the field is touched but ends with the value it had. The page must then name it in
// the error text as not sent.
void TestFeedHardwarePanel::failedReads_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("refusal");

    // clang-format off
    QTest::newRow("scan frequency refused, shown as 100") << "GetScanFrequency" << "scanFrequency"
                                                          << "Scan Frequency not sent";
    QTest::newRow("scan frequency clamped") << "GetScanFrequency" << "scanFrequency" << "Scan Frequency not sent";
    QTest::newRow("enable refused") << "GetEnable" << "enable" << "Enable not sent";
    // clang-format on
}

// A value that could not be read is not sent unless the operator changed it.
void TestFeedHardwarePanel::failedReads()
{
    QFETCH(QString, method);
    QFETCH(QString, field);
    QFETCH(QString, refusal);

    QVERIFY(bench->connectAndLogin("factory"));
    preload(false, FT_Zelvorin_Escan);
    // Here the read succeeds, but with 5000, which the field cannot hold. Writing back the value
    // shown would silently change the feed, so this must be held back just like a refused read.
    if (QTest::currentDataTag() == QLatin1String("scan frequency clamped")) {
        auto reply = std::make_shared<Norvex::Feed::GetScanFrequencyReply>();
        reply->set_frequency(5000);
        scriptRead(*bench, "Feed", method, 0, grpc::StatusCode::OK, reply);
    } else {
        scriptRead(*bench, "Feed", method, 0, grpc::StatusCode::PERMISSION_DENIED);
    }
    FeedHardwarePanel page(*bench->data, F_Feed1);
    page.show();
    QVERIFY(loadsSettled(&page));
    QWidget* target = child(&page, field);
    // A value outside the field's range is marked as clamped, not as unread.
    const bool clamped = QTest::currentDataTag() == QLatin1String("scan frequency clamped");
    QCOMPARE(target->property("valid").toString(), clamped ? QStringLiteral("clamped") : QStringLiteral("false"));
    // Two clicks bring the switch back to where it was, so it has been handled without being
    // changed. Other fields get the same through touch().
    if (auto* toggle = qobject_cast<SwitchButton*>(target)) {
        toggle->click();
        toggle->click();
    } else {
        touch(target);
    }
    const ErrorSeen seen = applyAndRead(child<QPushButton>(&page, "applyButton"));
    // Holding a value back is not silent: the press must show an error and still send no Set
    // request at all.
    QVERIFY(seen.shown);
    QVERIFY2(seen.errors.contains(refusal), qPrintable(seen.errors));
    QCOMPARE(requests(*bench, "Feed", "Set"), QStringList());
}

// A chosenIndex of -1 leaves the type as it was read; any other value is picked in the type box
// after the load. The names are the rows expected in the table, in sorted order.
void TestFeedHardwarePanel::typeLayout_data()
{
    QTest::addColumn<int>("readType");
    QTest::addColumn<int>("chosenIndex");
    QTest::addColumn<bool>("scanRows");
    QTest::addColumn<bool>("channelColumn");
    QTest::addColumn<QStringList>("names");

    const QStringList channel1 = {"L-band", "S-band", "C-band"};
    const QStringList channel2 = {"S-band two"};
    // The selector names channel 2 before the type is chosen.
    QTest::newRow("read conical") << int(FT_Conical_Scan) << -1 << false << true << channel2;
    QTest::newRow("read zelvorin") << int(FT_Zelvorin_Escan) << -1 << true << false << channel1;
    QTest::newRow("read standard") << int(FT_Standard_Escan) << -1 << true << false << channel1;
    // The unused type ends up with the layout and rows of FT_Zelvorin_Escan, the first entry of
    // the type box.
    QTest::newRow("read unused shows the first") << int(FT_Unused) << -1 << true << false << channel1;
    // The last two rows start from a type with the opposite layout, so the change has to come from
    // the choice itself and not from the load.
    QTest::newRow("conical chosen") << int(FT_Zelvorin_Escan) << 2 << false << true << channel2;
    QTest::newRow("standard chosen") << int(FT_Conical_Scan) << 1 << true << false << channel1;
}

// The type shows the scan rows or the channel selector and column, and filters the table.
void TestFeedHardwarePanel::typeLayout()
{
    QFETCH(int, readType);
    QFETCH(int, chosenIndex);
    QFETCH(bool, scanRows);
    QFETCH(bool, channelColumn);
    QFETCH(QStringList, names);

    QVERIFY(bench->connectAndLogin("factory"));
    preload(true, FeedType(readType));
    addBands();
    FeedHardwarePanel page(*bench->data, F_Feed1);
    // The selector stands on the second channel in all rows. The rows that expect L, S and C thus
    // show that the types with scan rows disregard it and list the first channel.
    child<QComboBox>(&page, "channel")->setCurrentIndex(1);
    page.show();
    QVERIFY(loadsSettled(&page));
    if (chosenIndex >= 0)
        child<QComboBox>(&page, "type")->setCurrentIndex(chosenIndex);
    QCOMPARE(feedShownOf(&page, ScanWidgets), scanRows ? ScanWidgets.join(QLatin1Char(' '))
                                                       : QStringList(ScanWidgets.size(), "-").join(QLatin1Char(' ')));
    // The selector and the scan rows exclude each other: one is hidden exactly when the other is
    // shown.
    QCOMPARE(child(&page, "channel")->isHidden(), scanRows);
    QCOMPARE(!child<QTableView>(&page, "bands")->isColumnHidden(2), channelColumn);
    QCOMPARE(bandTableNames(&page), names);
}

// Feed 0's bands only, sorted by their lower frequency as they come and go.
void TestFeedHardwarePanel::onlyThisFeedSortedByLowerFrequency()
{
    // A viewer may not use the table, yet it must still be filled and kept up to date.
    QVERIFY(bench->connectAndLogin("viewer"));
    preload(true, FT_Zelvorin_Escan);
    addBands();
    FeedHardwarePanel page(*bench->data, F_Feed1);
    page.show();
    QVERIFY(loadsSettled(&page));
    QCOMPARE(bandTableNames(&page), QStringList({"L-band", "S-band", "C-band"}));
    FrequencyBandModel& model = bench->data->frequencyBandModel;
    model.onBandAdded(frequencyBand("x", F_Feed1, 0, "X-band", 8000));
    model.onBandAdded(frequencyBand("u", F_Feed1, 0, "UHF", 300));
    // With a lower frequency of 1000 this band would sit between UHF and L-band if the table let
    // other feeds through.
    model.onBandAdded(frequencyBand("q", Feed(10), 0, "Feed ten", 1000));
    // The deletion carries an empty name and no frequency, so the band has to be found by its id.
    // Left are 300, 1435, 4400 and 8000, in that order.
    model.onBandDeleted(frequencyBand("s", F_Feed1, 0, "", 0));
    QCOMPARE(bandTableNames(&page), QStringList({"UHF", "L-band", "C-band", "X-band"}));
    // Column 2 is the channel column, which the conical scan type would show; with this type all
    // three leading columns are hidden.
    for (int column : {0, 1, 2})
        QVERIFY(child<QTableView>(&page, "bands")->isColumnHidden(column));
}

// A refused deletion shows one line; the band stays.
void TestFeedHardwarePanel::refusedDelete()
{
    QVERIFY(bench->connectAndLogin("admin"));
    preload(true, FT_Zelvorin_Escan);
    addBands();
    // The answer is scripted before the press, because the press in applyAndRead() is what uses
    // it.
    scriptRead(*bench, "Feed", "DeleteFrequencyBand", 7);
    FeedHardwarePanel page(*bench->data, F_Feed1);
    page.show();
    QVERIFY(loadsSettled(&page));
    selectBandName(&page, "S-band");
    const ErrorSeen seen = applyAndRead(child<QPushButton>(&page, "deleteBandButton"));
    QVERIFY(seen.shown);
    QCOMPARE(seen.message, QStringLiteral("Failed to delete frequency band. The following error occurred: <br>"));
    // One band was to be deleted, so the list has a single entry without a line break, and it
    // opens with the band's name as shown in the table, not with its id.
    QCOMPARE(seen.errors.count(QStringLiteral("<br")), 0);
    QVERIFY2(seen.errors.startsWith(QStringLiteral("S-band - ")), qPrintable(seen.errors));
    // The page does send the request; the refusal comes from the answer.
    QCOMPARE(requests(*bench, "Feed", "Delete"), QStringList({"DeleteFrequencyBand {id: \"s\"}"}));
    QCOMPARE(bandTableNames(&page), QStringList({"L-band", "S-band", "C-band"}));
}

// The meanwhile user logs in while the request is still open. Logging in as administrator again
// must give the button back, while an operator must find it disabled although it was enabled when
// pressed.
void TestFeedHardwarePanel::bandPressesGatedAtTheAnswer_data()
{
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("enabledAfter");

    QTest::newRow("delete, admin again") << false << "admin" << true;
    QTest::newRow("delete, operator now") << false << "operator" << false;
    QTest::newRow("edit dialog, admin again") << true << "admin" << true;
    QTest::newRow("edit dialog, operator now") << true << "operator" << false;
}

// A refused delete, and a refused save of the band dialog the page opened, leave their buttons as
// the page's rights say for the user logged in when the answer lands.
void TestFeedHardwarePanel::bandPressesGatedAtTheAnswer()
{
    QFETCH(bool, dialog);
    QFETCH(QString, meanwhile);
    QFETCH(bool, enabledAfter);

    QVERIFY(bench->connectAndLogin("admin"));
    preload(true, FT_Zelvorin_Escan);
    addBands();
    FeedHardwarePanel page(*bench->data, F_Feed1);
    page.show();
    QVERIFY(loadsSettled(&page));
    selectBandName(&page, "S-band");
    // The delete rows press a button of the page itself; the dialog rows replace both the button
    // and the method with those of the edit dialog.
    QPushButton* button = child<QPushButton>(&page, "deleteBandButton");
    std::string method = "/Zelvorin.Norvex.Feed.GrpcService/DeleteFrequencyBand";
    // A QPointer turns null if the dialog is destroyed, so the check after the answer can tell a
    // closed dialog from one that is still there.
    QPointer<FrequencyBandDialog> opened;
    if (dialog) {
        child<QPushButton>(&page, "editBandButton")->click();
        opened = page.findChild<FrequencyBandDialog*>();
        QVERIFY(opened);
        button = child<QPushButton>(opened, "actionButton");
        method = "/Zelvorin.Norvex.Feed.GrpcService/UpdateFrequencyBand";
    }
    CallScript refusal;
    refusal.statusCode = 7;
    const PressGateSeen seen = pressWhileTheGateChanges(*bench, button, method, loginAs(*bench, meanwhile), refusal);
    QVERIFY2(seen.problem.isEmpty(), qPrintable(seen.problem));
    QCOMPARE(seen.enabledAfter, enabledAfter);
    if (dialog) {
        // A refused save must leave the dialog open, so that the operator's entries are not lost.
        QVERIFY(opened && opened->isVisible());
        // The warning boxes are children of the dialog and are removed before it. The list is a
        // copy, so deleting while going through it does no harm to the loop.
        for (QMessageBox* warning : opened->findChildren<QMessageBox*>())
            delete warning;
        delete opened.data();
    } else {
        // For a delete the page itself reports the refusal, and it must do so exactly once.
        QCOMPARE(seen.report.shown, 1);
    }
}

// The selected row of the sorted, filtered table names the band that is deleted; without a
// selection nothing goes.
void TestFeedHardwarePanel::deleteSendsTheSelectedBand()
{
    QVERIFY(bench->connectAndLogin("factory"));
    preload(true, FT_Conical_Scan);
    addBands();
    FeedHardwarePanel page(*bench->data, F_Feed1);
    page.show();
    QVERIFY(loadsSettled(&page));
    // Nothing is selected yet, so this press must end without a request, even though the table has
    // a row.
    child<QPushButton>(&page, "deleteBandButton")->click();
    QCOMPARE(requests(*bench, "Feed", "Delete"), QStringList());

    child<QComboBox>(&page, "channel")->setCurrentIndex(1);
    selectBandName(&page, "S-band two");
    QVERIFY(child(&page, "deleteBandButton")->isEnabled());
    const ErrorSeen seen = applyAndRead(child<QPushButton>(&page, "deleteBandButton"));
    QVERIFY(!seen.shown);
    // Back on the first channel, C-band is the last row although it was the first band added. A
    // request for id c shows that the displayed row was traced back to its band.
    child<QComboBox>(&page, "channel")->setCurrentIndex(0);
    selectBandName(&page, "C-band");
    applyAndRead(child<QPushButton>(&page, "deleteBandButton"));
    // The record was not cleared between the presses, so it lists both deletions in the order they
    // were made.
    QCOMPARE(requests(*bench, "Feed", "Delete"),
             QStringList({"DeleteFrequencyBand {id: \"s2\"}", "DeleteFrequencyBand {id: \"c\"}"}));
}

// Edit on a row of the sorted, filtered table opens that band; the update names it, and the
// dialog is gone once it finished.
void TestFeedHardwarePanel::editOpensTheSelectedBand()
{
    QVERIFY(bench->connectAndLogin("admin"));
    preload(true, FT_Zelvorin_Escan);
    addBands();
    FeedHardwarePanel page(*bench->data, F_Feed1);
    page.show();
    QVERIFY(loadsSettled(&page));
    // Enabled after the load, but nothing is selected: nothing opens.
    QVERIFY(child(&page, "editBandButton")->isEnabled());
    child<QPushButton>(&page, "editBandButton")->click();
    QVERIFY(page.findChildren<FrequencyBandDialog*>().isEmpty());

    selectBandName(&page, "S-band");
    child<QPushButton>(&page, "editBandButton")->click();
    const QList<FrequencyBandDialog*> open = page.findChildren<FrequencyBandDialog*>();
    QCOMPARE(open.size(), 1);
    FrequencyBandDialog* dialog = open.first();
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Edit Frequency Band"));
    // The dialog has to open with the band's own values, since they are what goes back if nothing
    // is edited.
    QCOMPARE(valuesOf(dialog, {"name", "minFrequency"}), QStringList({"S-band", "2200"}));
    // Nothing was changed in the dialog, and the update is sent all the same.
    child<QPushButton>(dialog, "actionButton")->click();
    QVERIFY(bench->settle());
    const QStringList updates = requests(*bench, "Feed", "Update");
    QCOMPARE(updates.size(), 1);
    QVERIFY2(updates.first().contains(QStringLiteral("id: \"s\"")), qPrintable(updates.first()));
    // The dialog goes once the event loop has run, so this polls for a while instead of checking
    // at once.
    QTRY_VERIFY(page.findChildren<FrequencyBandDialog*>().isEmpty());
}

// A new band is for this feed and the channel the table shows; a cancelled dialog goes too.
void TestFeedHardwarePanel::addUsesTheShownChannel()
{
    QVERIFY(bench->connectAndLogin("factory"));
    preload(true, FT_Conical_Scan);
    FeedHardwarePanel page(*bench->data, F_Feed1);
    page.show();
    QVERIFY(loadsSettled(&page));
    // Index 2 of the selector must arrive as channel: 2 in the request. It differs from the
    // default 0, which would be left out of the text and prove nothing.
    child<QComboBox>(&page, "channel")->setCurrentIndex(2);
    child<QPushButton>(&page, "addBandButton")->click();
    QList<FrequencyBandDialog*> open = page.findChildren<FrequencyBandDialog*>();
    QCOMPARE(open.size(), 1);
    QCOMPARE(open.first()->windowTitle(), QStringLiteral("Add Frequency Band"));
    // Cancelling has to remove the dialog; otherwise the search after the second press would find
    // two and the size check would fail.
    child<QPushButton>(open.first(), "cancelButton")->click();
    QTRY_VERIFY(page.findChildren<FrequencyBandDialog*>().isEmpty());
    QCOMPARE(requests(*bench, "Feed", "Add"), QStringList());

    child<QPushButton>(&page, "addBandButton")->click();
    open = page.findChildren<FrequencyBandDialog*>();
    QCOMPARE(open.size(), 1);
    edit(child(open.first(), "name"), QStringLiteral("K-band"));
    child<QPushButton>(open.first(), "actionButton")->click();
    QVERIFY(bench->settle());
    const QStringList adds = requests(*bench, "Feed", "Add");
    QCOMPARE(adds.size(), 1);
    // The text must not name a feed: feed 0 is the default value and is left out, so its absence
    // says that the band is for this page's feed.
    QVERIFY2(adds.first().contains(QStringLiteral("channel: 2")) && adds.first().contains(QStringLiteral("K-band"))
                 && !adds.first().contains(QStringLiteral("feed:")),
             qPrintable(adds.first()));
    QTRY_VERIFY(page.findChildren<FrequencyBandDialog*>().isEmpty());
}

// Every caption of the band table shows whole at the page's opening size when its column is the
// sorted one (the sort arrow takes room) and a row is selected (the captions turn bold), with the
// program's style sheet and without.
void TestFeedHardwarePanel::headersShowWhole()
{
    QVERIFY(bench->connectAndLogin("admin"));
    preload(true, FT_Zelvorin_Escan);
    addBands();
    QFile sheet(QStringLiteral(":/themes/standard/standard.qss"));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    const QString styled = QString::fromUtf8(sheet.readAll());
    // The plain look comes first and the program's style second. The style is set before the page
    // is built, so the columns are sized under it.
    for (const QString& style : {QString(), styled}) {
        qApp->setStyleSheet(style);
        FeedHardwarePanel page(*bench->data, F_Feed1);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        selectBandName(&page, "S-band");
        QHeaderView* header = child<QTableView>(&page, "bands")->horizontalHeader();
        QFont bold = header->font();
        // The width needed is measured in bold, the widest state a caption gets, while the room is
        // asked from the style.
        bold.setBold(true);
        int shown = 0;
        for (int section = 0; section < header->count(); ++section) {
            if (header->isSectionHidden(section))
                continue;
            // Counts the captions that were really checked, so a table with all columns hidden
            // cannot pass the test.
            ++shown;
            QStyleOptionHeader option;
            option.initFrom(header);
            option.state |= QStyle::State_Horizontal | QStyle::State_On;
            option.rect = QRect(0, 0, header->sectionSize(section), header->height());
            option.section = section;
            option.text = header->model()->headerData(section, Qt::Horizontal).toString();
            // With a sort arrow set, the style keeps space for it and the label rectangle gets
            // narrower. This is done for each column, as any of them may be the sorted one.
            option.sortIndicator = QStyleOptionHeader::SortDown;
            const int room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header).width();
            const int needed = QFontMetrics(bold).horizontalAdvance(option.text);
            QVERIFY2(needed <= room, qPrintable(QStringLiteral("%1: %2 > %3").arg(option.text).arg(needed).arg(room)));
        }
        QVERIFY(shown > 0);
    }
    // The style sheet belongs to the whole application and would otherwise stay in force for the
    // tests that follow.
    qApp->setStyleSheet(QString());
}

// Bands that arrive after the page was built widen their columns, so a long name is not cut.
void TestFeedHardwarePanel::bandsArrivingLaterShowWhole()
{
    QVERIFY(bench->connectAndLogin("admin"));
    preload(true, FT_Zelvorin_Escan);
    FeedHardwarePanel page(*bench->data, F_Feed1);
    // A wide page leaves room for the long name, so a cut name would be due to the column and not
    // to a lack of space.
    page.resize(1400, 600);
    page.show();
    QVERIFY(loadsSettled(&page));
    // The page has finished loading with an empty table, so the widths must react to the rows
    // added now.
    FrequencyBandModel& model = bench->data->frequencyBandModel;
    model.onBandAdded(frequencyBand("l", F_Feed1, 0, "L-band telemetry, lower", 1435));
    model.onBandAdded(frequencyBand("s", F_Feed1, 0, "S-band", 2200));
    auto* view = child<QTableView>(&page, "bands");
    QHeaderView* header = view->horizontalHeader();
    int last = -1;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        last = column;
        // Gives the width of the widest cell in the column. It is worked out again at each poll,
        // so the comparison holds for the rows present at that moment.
        const auto needed = [view, column] {
            int widest = 0;
            for (int row = 0; row < view->model()->rowCount(); ++row)
                widest = qMax(widest, view->sizeHintForIndex(view->model()->index(row, column)).width());
            return widest;
        };
        QTRY_VERIFY2(view->columnWidth(column) >= needed(), qPrintable(QString::number(column)));
    }
    QVERIFY(last >= 0);
    // The right edge of the last visible column must meet the edge of the view: widening the
    // columns may leave neither a gap nor a part that has to be scrolled to.
    QCOMPARE(header->sectionViewportPosition(last) + header->sectionSize(last), header->viewport()->width());
}

NORVEX_ISOLATED_TEST_MAIN(TestFeedHardwarePanel)
#include "tst_feedhardwarepanel.moc"
