/*
 * Drives the status settings page against a controller double and checks what it shows, who may
 * edit it and which calls Apply sends. Tests that need controller values log in, store them with
 * serveOutput(), show the page and wait for loadsSettled() before they look or edit. Where writes
 * are compared, the calls recorded during the load are cleared first, so what remains comes from
 * the edit and Apply. Shown values are compared as one text list from statusOutputShownOf(), and
 * the apply cases come from the table in outputApplyRows().
 */
#include "ui/settings/StatusMissionPanel.h"

#include "SettingsBench.h"
#include "TestMain.h"

#include <QComboBox>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// The fields whose enabled state gates() counts. The total appears as 0/6 and 6/6 in gates_data(),
// so a field added here changes those strings as well.
const QStringList StatusOutputFields = {"udpEnable", "udpType", "udpIpAddress", "udpPort", "udpRate", "udpEndian"};
// Ends in a slash so that a bare method name can be appended to give the full call path.
const std::string StatusService = "/Zelvorin.Norvex.Status.GrpcService/";

// One edit made between the load and Apply. The switch in applies() turns it into a widget call,
// so a new value needs a case there.
enum class OutputAction {
    None,
    PortArrowUp,
    KeyInAddress,
    AddressFocusLeft,
    EndianOn,
    EnableOff,
    ThirdRate,
};

// What the controller holds before the page shows, what fails, one operator action and Apply.
struct OutputApplyRow
{
    const char* tag;
    // An empty list is a successful answer without rates; a failed read is asked for through
    // failedReads instead. Both leave the box empty.
    QList<int> rates;
    int rate;
    // Bare method names. GetUdpSupportedRates may stand among them, but it is scripted by
    // serveOutput() and not by the loop in applies().
    QStringList failedReads;
    OutputAction action;
    // Taken after the action and before Apply, so an edited value already appears here.
    QStringList shown; // enable, address, port, endian, rate list, selected rate
    // The calls expected after the load, in order. A field at its default value is not printed, so
    // switching the output off reads as a bare SetUdpEnable.
    QStringList sent;
};

// OutputAction::ThirdRate picks index 2, which is 100 here. A shorter or reordered list breaks the
// rows that expect SetUdpRate {rate: 100}.
const QList<int> OfferedRates = {10, 50, 100};

// Built on first use and kept until the program ends, so the reference applies() takes stays
// valid. Some rows differ only in a detail that matters: a stored rate of 25 is not among 10, 50
// and 100, so the box shows 10 Hz, yet Apply sends nothing because the operator changed nothing.
// With no rates offered, switching the output off sends SetUdpEnable alone and no rate.
const std::vector<OutputApplyRow>& outputApplyRows()
{
    // clang-format off
    static const std::vector<OutputApplyRow> rows = {
        {"loaded, nothing edited", OfferedRates, 50, {}, OutputAction::None,
         {"on", "10.1.2.3", "7000", "off", "10 Hz,50 Hz,100 Hz", "50 Hz"}, {}},
        {"failed reads keep the start values", OfferedRates, 50,
         {"GetUdpEnable", "GetUdpIpAddress", "GetUdpPort", "GetUdpRate", "GetUdpEndian"}, OutputAction::None,
         {"off", "", "9999", "off", "10 Hz,50 Hz,100 Hz", "100 Hz"}, {}},
        {"rate not supported shows the first", OfferedRates, 25, {}, OutputAction::None,
         {"on", "10.1.2.3", "7000", "off", "10 Hz,50 Hz,100 Hz", "10 Hz"}, {}},
        {"no supported rates, no rate sent", {}, 50, {}, OutputAction::EnableOff,
         {"off", "10.1.2.3", "7000", "off", "", ""}, {"SetUdpEnable"}},
        {"rates read failed", OfferedRates, 50, {"GetUdpSupportedRates"}, OutputAction::None,
         {"on", "10.1.2.3", "7000", "off", "", ""}, {}},
        {"port by the arrows", OfferedRates, 50, {}, OutputAction::PortArrowUp,
         {"on", "10.1.2.3", "7001", "off", "10 Hz,50 Hz,100 Hz", "50 Hz"}, {"SetUdpPort {port: 7001}"}},
        {"byte order on", OfferedRates, 50, {}, OutputAction::EndianOn,
         {"on", "10.1.2.3", "7000", "on", "10 Hz,50 Hz,100 Hz", "50 Hz"}, {"SetUdpEndian {littleEndian: true}"}},
        {"one key in the address", OfferedRates, 50, {}, OutputAction::KeyInAddress,
         {"on", "10.1.2.34", "7000", "off", "10 Hz,50 Hz,100 Hz", "50 Hz"}, {"SetUdpIpAddress {ip: \"10.1.2.34\"}"}},
        {"focus leaving the address marks nothing", OfferedRates, 50, {}, OutputAction::AddressFocusLeft,
         {"on", "10.1.2.3", "7000", "off", "10 Hz,50 Hz,100 Hz", "50 Hz"}, {}},
        {"another rate", OfferedRates, 50, {}, OutputAction::ThirdRate,
         {"on", "10.1.2.3", "7000", "off", "10 Hz,50 Hz,100 Hz", "100 Hz"}, {"SetUdpRate {rate: 100}"}},
        {"unsupported rate, another chosen", OfferedRates, 25, {}, OutputAction::ThirdRate,
         {"on", "10.1.2.3", "7000", "off", "10 Hz,50 Hz,100 Hz", "100 Hz"}, {"SetUdpRate {rate: 100}"}},
    };
    // clang-format on
    return rows;
}

// Stores a setter's request in the double as the value the matching read will return. Request has
// to be named at the call, as it cannot be deduced from a lambda. A failing QVERIFY leaves only
// this function: the test is marked failed, but the caller runs on.
template <class Request>
void storeOutput(ModelBench& bench, const char* method, const std::function<void(Request&)>& fill)
{
    Request request;
    fill(request);
    QVERIFY(bench.controller->setValues(StatusService + method, request));
}

// The controller's output settings; the rates are offered by a script, as the double has no
// setter for them, or their read fails.
void serveOutput(ModelBench& bench, const QList<int>& rates, int rate, bool ratesFail = false)
{
    // No byte order is stored here, and the tests expect it to be shown as off.
    storeOutput<Norvex::Status::SetUdpEnableRequest>(bench, "SetUdpEnable", [](auto& r) { r.set_enable(true); });
    storeOutput<Norvex::Status::SetUdpIpAddressRequest>(bench, "SetUdpIpAddress",
                                                        [](auto& r) { r.set_ip("10.1.2.3"); });
    storeOutput<Norvex::Status::SetUdpPortRequest>(bench, "SetUdpPort", [](auto& r) { r.set_port(7000); });
    storeOutput<Norvex::Status::SetUdpRateRequest>(bench, "SetUdpRate", [rate](auto& r) { r.set_rate(rate); });
    storeOutput<Norvex::Status::SetUdpTypeRequest>(bench, "SetUdpType",
                                                   [](auto& r) { r.set_type(Norvex::Status::UT_Standard_V1); });
    // Returns before an offer is scripted, so the failure is the one script this read gets.
    if (ratesFail) {
        scriptRead(bench, "Status", "GetUdpSupportedRates", 0, grpc::StatusCode::UNAVAILABLE, nullptr, -1);
        return;
    }
    // With no rates given this still answers OK, only without entries.
    auto offered = std::make_shared<Norvex::Status::GetUdpSupportedRatesReply>();
    for (const int value : rates)
        offered->add_rate(value);
    scriptRead(bench, "Status", "GetUdpSupportedRates", 0, grpc::StatusCode::OK, offered, -1);
}

// Joins the entries in box order, so one comparison covers their number, texts and order. An empty
// box gives an empty string.
QString rateList(const QWidget* page)
{
    const auto* box = child<QComboBox>(page, "udpRate");
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts.join(QLatin1Char(','));
}

// The order is that of OutputApplyRow::shown: four field values, then the rate list, then the
// selected rate. refusedWrites() takes the first four by position, so new values belong at the
// end. The type is not included.
QStringList statusOutputShownOf(const QWidget* page)
{
    return valuesOf(page, {"udpEnable", "udpIpAddress", "udpPort", "udpEndian"})
           << rateList(page) << child<QComboBox>(page, "udpRate")->currentText();
}

QList<QWidget*> statusOutputFieldsOf(const QWidget* page)
{
    QList<QWidget*> result;
    for (const QString& name : StatusOutputFields)
        result << child(page, name);
    return result;
}

} // namespace

// A non-empty isolationError skips the whole run. The bench is rebuilt for each test function and
// each data row, so stored values, scripts and recorded calls do not carry over.
class TestStatusMissionPanel : public QObject
{
    Q_OBJECT

public:
    explicit TestStatusMissionPanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    // Qt Test calls these three by name: initTestCase() once before the tests, init() and
    // cleanup() around each test function or data row.
    void initTestCase();
    void init();
    void cleanup();
    void constructionWithoutService();
    // Qt Test finds the rows of a test by the _data suffix, so the two names have to change
    // together.
    void gates_data();
    void gates();
    void applies_data();
    void applies();
    void leavingDiscardsTheAddress();
    void refusedWrites();

private:
    QString isolationError;
    // The pages refer to its data. They are locals of the test functions and so are gone before
    // cleanup() destroys the bench.
    std::unique_ptr<ModelBench> bench;
};

void TestStatusMissionPanel::initTestCase()
{
    // A skip at this point makes Qt Test skip all test functions, not just this one.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestStatusMissionPanel::init()
{
    bench = settingsBench();
}

void TestStatusMissionPanel::cleanup()
{
    bench.reset();
}

// Shown before any load found the status service: nothing read, the page's own values.
void TestStatusMissionPanel::constructionWithoutService()
{
    // The bench from init() is destroyed before its replacement is built; a plain assignment would
    // have both alive for a moment. The new one is a bare ModelBench, without what settingsBench()
    // sets up.
    bench.reset();
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->connectAndLogin("operator"));
    StatusMissionPanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    // These values differ from those after failed reads in outputApplyRows(), where the address is
    // empty, the port 9999 and the rates are still listed. That tells a missing service from a
    // service that does not answer.
    QCOMPARE(statusOutputShownOf(&page), QStringList({"off", "127.0.0.1", "6535", "off", "", ""}));
    const auto* type = child<QComboBox>(&page, "udpType");
    QCOMPARE(type->count(), 1);
    QCOMPARE(type->itemText(0), QStringLiteral("Standard (Version 1)"));
    // The item's data is 1 while its index is 0, so this check would notice the index being used
    // as the value.
    QCOMPARE(type->itemData(0).toInt(), 1);
    QCOMPARE(child<SwitchButton>(&page, "udpEndian")->text(), QStringLiteral("Big Endian"));
    QCOMPARE(child(&page, "udpPort")->toolTip(), QStringLiteral("Valid Range is 1024 to 65535."));
    // Apply without the service neither sends nor reports.
    edit(child(&page, "udpPort"), 7100);
    QVERIFY(!applyAndRead(child<QPushButton>(&page, "applyButton")).shown);
    QCOMPARE(requests(*bench, "Status", "").size(), 0);
}

void TestStatusMissionPanel::gates_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("gate");

    // The whole gate in one string, as gateOf() writes it: the notice, the enabled fields out of
    // all, and the Apply button. Closed and open differ in all three parts.
    const QString closed = QStringLiteral("notice=shown enabled=0/6 apply=hidden");
    const QString open = QStringLiteral("notice=none enabled=6/6 apply=shown");
    QTest::newRow("invalid") << "invalid" << closed;
    QTest::newRow("view") << "viewer" << closed;
    QTest::newRow("operate") << "operator" << open;
    QTest::newRow("admin") << "admin" << open;
    QTest::newRow("factory") << "factory" << open;
    QTest::newRow("role 7") << "odd" << closed;
}

// Whoever may not edit still sees the controller's values.
void TestStatusMissionPanel::gates()
{
    QFETCH(QString, user);
    QFETCH(QString, gate);

    QVERIFY(bench->connectAndLogin(user));
    serveOutput(*bench, OfferedRates, 50);
    StatusMissionPanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    QCOMPARE(gateOf(&page, statusOutputFieldsOf(&page), child<QPushButton>(&page, "applyButton")), gate);
    const QLabel* notice = page.findChild<QLabel*>(QStringLiteral("notice"));
    // The gate comparison above has already settled whether a notice is due, so passing over a
    // missing one here hides nothing.
    if (notice)
        QCOMPARE(notice->text(), QStringLiteral("<b><font color='#FF0000'>You do not have permission to edit or "
                                                "change status settings.</font></b>"));
    QCOMPARE(statusOutputShownOf(&page), QStringList({"on", "10.1.2.3", "7000", "off", "10 Hz,50 Hz,100 Hz", "50 Hz"}));
}

void TestStatusMissionPanel::applies_data()
{
    QTest::addColumn<int>("index");
    // Only the index goes into the data table, which spares declaring the row struct as a
    // metatype. applies() looks the row up again in the same table. The tag goes through "%s" so
    // that a percent sign in it would not be read as a format.
    for (int i = 0; i < int(outputApplyRows().size()); ++i)
        QTest::addRow("%s", outputApplyRows()[size_t(i)].tag) << i;
}

void TestStatusMissionPanel::applies()
{
    QFETCH(int, index);
    const OutputApplyRow& row = outputApplyRows()[size_t(index)];

    QVERIFY(bench->connectAndLogin("operator"));
    // The rates failure is handed to serveOutput(), which scripts that read in either case; the
    // loop below leaves it out so that it is not scripted twice.
    serveOutput(*bench, row.rates, row.rate, row.failedReads.contains("GetUdpSupportedRates"));
    for (const QString& method : row.failedReads)
        if (method != QLatin1String("GetUdpSupportedRates"))
            scriptRead(*bench, "Status", method, 0, grpc::StatusCode::UNAVAILABLE);
    StatusMissionPanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    // The same list is expected in the rows with failed reads: one failure does not stop the reads
    // after it. The supported rates are asked for before the rate to be selected from them.
    QCOMPARE(requests(*bench, "Status", "Get"),
             QStringList({"GetUdpSupportedRates", "GetUdpEnable", "GetUdpType", "GetUdpIpAddress", "GetUdpPort",
                          "GetUdpRate", "GetUdpEndian"}));
    // Drops the seven reads, so the comparison after Apply sees only what follows.
    bench->controller->clearCalls();

    switch (row.action) {
    case OutputAction::None:
        break;
    case OutputAction::PortArrowUp:
        // One step of the spin box, from 7000 to 7001.
        child<QSpinBox>(&page, "udpPort")->stepUp();
        break;
    case OutputAction::KeyInAddress: {
        auto* address = child<QLineEdit>(&page, "udpIpAddress");
        address->setFocus();
        // Puts the cursor behind the last character without selecting, so the key is appended and
        // gives 10.1.2.34. With the text selected, the key would replace it.
        address->end(false);
        QTest::keyClick(address, Qt::Key_4);
        break;
    }
    case OutputAction::AddressFocusLeft:
        touch(child(&page, "udpIpAddress"));
        break;
    case OutputAction::EndianOn:
        child<SwitchButton>(&page, "udpEndian")->click();
        // The label follows the state: Big Endian when off, Little Endian when on.
        QCOMPARE(child<SwitchButton>(&page, "udpEndian")->text(), QStringLiteral("Little Endian"));
        break;
    case OutputAction::EnableOff:
        child<SwitchButton>(&page, "udpEnable")->click();
        break;
    case OutputAction::ThirdRate:
        child<QComboBox>(&page, "udpRate")->setCurrentIndex(2);
        break;
    }
    // Compared before Apply, so it is the edit itself that shows, not anything Apply may do.
    QCOMPARE(statusOutputShownOf(&page), row.shown);
    QVERIFY(!applyAndRead(child<QPushButton>(&page, "applyButton")).shown);
    QCOMPARE(requests(*bench, "Status", ""), row.sent);
}

// An address typed and left without Apply is read again from the controller on return.
void TestStatusMissionPanel::leavingDiscardsTheAddress()
{
    QVERIFY(bench->connectAndLogin("operator"));
    serveOutput(*bench, OfferedRates, 50);
    StatusMissionPanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    auto* address = child<QLineEdit>(&page, "udpIpAddress");
    address->setFocus();
    address->end(false);
    QTest::keyClick(address, Qt::Key_9);
    QCOMPARE(address->text(), QStringLiteral("10.1.2.39"));
    // Hiding and showing the same page object stands for leaving and coming back. The second show
    // loads again, and that has to settle before the text is read.
    page.hide();
    page.show();
    QVERIFY(loadsSettled(&page));
    QCOMPARE(address->text(), QStringLiteral("10.1.2.3"));
    bench->controller->clearCalls();
    // The reload must drop the changed mark along with the text; otherwise Apply would send an
    // address the operator no longer sees.
    QVERIFY(!applyAndRead(child<QPushButton>(&page, "applyButton")).shown);
    QCOMPARE(requests(*bench, "Status", ""), QStringList());
}

// Every edited setting goes in order; each refusal is one line under the page's heading.
void TestStatusMissionPanel::refusedWrites()
{
    QVERIFY(bench->connectAndLogin("operator"));
    serveOutput(*bench, OfferedRates, 50);
    StatusMissionPanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    bench->controller->clearCalls();
    // Two kinds of failure are set up: the controller answers SetUdpPort with a code and a text,
    // while SetUdpEndian fails as a call. The first reports the controller's own text, the second
    // the lost connection.
    CallScript refused;
    refused.statusCode = 10;
    refused.description = "port in use";
    bench->controller->script(StatusService + "SetUdpPort", refused);
    scriptRead(*bench, "Status", "SetUdpEndian", 0, grpc::StatusCode::UNAVAILABLE);
    child<SwitchButton>(&page, "udpEnable")->click();
    child<QSpinBox>(&page, "udpPort")->stepDown();
    child<SwitchButton>(&page, "udpEndian")->click();
    const ErrorSeen seen = applyAndRead(child<QPushButton>(&page, "applyButton"));
    QVERIFY(seen.shown);
    QVERIFY(seen.windowModal);
    QCOMPARE(seen.message, QStringLiteral("Failed to set status settings. The following errors occurred: <br>"));
    // The lines arrive joined by a break tag. The accepted SetUdpEnable adds none, so two are
    // left.
    QCOMPARE(seen.errors.split(QStringLiteral("<br/>")),
             QStringList({"UDP Port - port in use",
                          "UDP Little Endian - The connection to the controller was lost (refused). Sent, not answered: the "
                          "controller may have carried it out."}));
    // The refused port does not keep the byte order after it from being sent.
    QCOMPARE(requests(*bench, "Status", ""),
             QStringList({"SetUdpEnable", "SetUdpPort {port: 6999}", "SetUdpEndian {littleEndian: true}"}));
    // The refused values stay shown, still changed: the next Apply sends them again, and only them.
    QCOMPARE(statusOutputShownOf(&page).mid(0, 4), QStringList({"off", "10.1.2.3", "6999", "on"}));
    // With the scripts gone the writes succeed. SetUdpEnable was accepted the first time and must
    // not come again.
    bench->controller->clearScripts();
    bench->controller->clearCalls();
    QVERIFY(!applyAndRead(child<QPushButton>(&page, "applyButton")).shown);
    QCOMPARE(requests(*bench, "Status", ""),
             QStringList({"SetUdpPort {port: 6999}", "SetUdpEndian {littleEndian: true}"}));
    bench->controller->clearCalls();
    // A third Apply sends nothing, which shows that the successful second one cleared the changed
    // marks.
    QVERIFY(!applyAndRead(child<QPushButton>(&page, "applyButton")).shown);
    QCOMPARE(requests(*bench, "Status", ""), QStringList());
}

// The moc output is included after this because the Q_OBJECT class is defined in this source file
// and not in a header.
NORVEX_ISOLATED_TEST_MAIN(TestStatusMissionPanel)
#include "tst_statusmissionpanel.moc"
