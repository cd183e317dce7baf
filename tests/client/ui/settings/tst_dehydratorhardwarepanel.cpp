#include "connection/ControllerWatch.h"
#include "connection/LivenessCheck.h"
#include "ui/settings/DehydratorHardwarePanel.h"

#include "services/ClientStub.h"
#include "services/DehydratorClientService.h"

#include "LogCapture.h"
#include "SettingsBench.h"
#include "TestMain.h"

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const QStringList DehydratorFields = {"enable", "address", "community", "pollRate"};

QList<QWidget*> dehydratorFieldsOf(const QWidget* page)
{
    QList<QWidget*> result;
    for (const QString& name : DehydratorFields)
        result << child(page, name);
    return result;
}

} // namespace

class TestDehydratorHardwarePanel : public QObject
{
    Q_OBJECT

public:
    explicit TestDehydratorHardwarePanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void gates_data();
    void gates();
    void loadsAndSendsInOrder();
    void withoutServiceShowsStartValues();
    void unreadValuesAreNotWrittenBack_data();
    void unreadValuesAreNotWrittenBack();
    void communityFromPreferences();
    void refusedWrite();
    void stalledControllerLeavesTheFieldsUnread();

private:
    void preload();

    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestDehydratorHardwarePanel::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestDehydratorHardwarePanel::init()
{
    bench = settingsBench();
    if (QTest::currentTestFunction() != QLatin1String("withoutServiceShowsStartValues"))
        bench->addService<DehydratorClientService>();
}

void TestDehydratorHardwarePanel::cleanup()
{
    bench.reset();
}

void TestDehydratorHardwarePanel::preload()
{
    const auto dehydrator = service<DehydratorClientService>(*bench->data);
    QCOMPARE(dehydrator->setEnable(true), 0);
    QCOMPARE(dehydrator->setIpAddress(QStringLiteral("10.1.2.3")), 0);
    QCOMPARE(dehydrator->setSnmpCommunity(QStringLiteral("public")), 0);
    QCOMPARE(dehydrator->setPollRate(12), 0);
    bench->controller->clearCalls();
}

void TestDehydratorHardwarePanel::gates_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("gate");

    const QString closed = QStringLiteral("notice=shown enabled=0/4 apply=hidden");
    const QString open = QStringLiteral("notice=none enabled=4/4 apply=shown");
    QTest::newRow("invalid") << "invalid" << closed;
    QTest::newRow("view") << "viewer" << closed;
    QTest::newRow("operate") << "operator" << closed;
    QTest::newRow("admin") << "admin" << open;
    QTest::newRow("factory") << "factory" << open;
    QTest::newRow("role 7") << "odd" << closed;
}

void TestDehydratorHardwarePanel::gates()
{
    QFETCH(QString, user);
    QFETCH(QString, gate);

    QVERIFY(bench->connectAndLogin(user));
    DehydratorHardwarePanel page(*bench->data);
    QCOMPARE(gateOf(&page, dehydratorFieldsOf(&page), child<QPushButton>(&page, "applyButton")), gate);
    if (const QLabel* notice = child<QLabel>(&page, "notice"))
        QCOMPARE(notice->text(), QStringLiteral("<b><font color='#FF0000'>You do not have permission to edit or "
                                                "change dehydrator settings.</font></b>"));
}

void TestDehydratorHardwarePanel::loadsAndSendsInOrder()
{
    QVERIFY(bench->connectAndLogin("admin"));
    preload();
    DehydratorHardwarePanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    QCOMPARE(requests(*bench, "Dehydrator", "Get"),
             QStringList({"GetEnable", "GetIpAddress", "GetSnmpCommunity", "GetPollRate"}));
    QCOMPARE(valuesOf(&page, DehydratorFields), QStringList({"on", "10.1.2.3", "public", "12"}));
    QCOMPARE(child<QLineEdit>(&page, "community")->echoMode(), QLineEdit::Password);

    edit(child(&page, "pollRate"), 30);
    edit(child(&page, "community"), QStringLiteral("private"));
    edit(child(&page, "address"), QStringLiteral("not an address"));
    edit(child(&page, "enable"), false);
    QVERIFY(!applyAndRead(child<QPushButton>(&page, "applyButton")).shown);
    QCOMPARE(requests(*bench, "Dehydrator", "Set"),
             QStringList({"SetEnable", "SetIpAddress {ip: \"not an address\"}",
                          "SetSnmpCommunity {community: \"private\"}", "SetPollRate {rate: 30}"}));
}

void TestDehydratorHardwarePanel::withoutServiceShowsStartValues()
{
    QVERIFY(bench->connectAndLogin("admin"));
    DehydratorHardwarePanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    QCOMPARE(valuesOf(&page, DehydratorFields),
             QStringList({"off", DehydratorHardwarePanel::defaultAddress(), "nadory", "5"}));
    edit(child(&page, "pollRate"), 7);
    QVERIFY(!applyAndRead(child<QPushButton>(&page, "applyButton")).shown);
    QCOMPARE(requests(*bench, "Dehydrator", ""), QStringList());
}

void TestDehydratorHardwarePanel::unreadValuesAreNotWrittenBack_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("line");

    // clang-format off
    QTest::newRow("address refused") << "GetIpAddress" << "address" << -1 << DehydratorHardwarePanel::defaultAddress()
                                     << "IP Address not sent";
    QTest::newRow("community refused") << "GetSnmpCommunity" << "community" << -1 << "nadory"
                                       << "SNMP Community not sent";
    QTest::newRow("rate refused") << "GetPollRate" << "pollRate" << -1 << "5" << "Rate not sent";
    QTest::newRow("rate 0") << "GetPollRate" << "pollRate" << 0 << "1" << "Rate not sent";
    QTest::newRow("rate 100") << "GetPollRate" << "pollRate" << 100 << "60" << "Rate not sent";
    // clang-format on
}

// A start value or a clamped one is shown as not read and goes out only once changed.
void TestDehydratorHardwarePanel::unreadValuesAreNotWrittenBack()
{
    QFETCH(QString, method);
    QFETCH(QString, field);
    QFETCH(int, rate);
    QFETCH(QString, shown);
    QFETCH(QString, line);

    QVERIFY(bench->connectAndLogin("admin"));
    preload();
    if (rate >= 0) {
        auto reply = std::make_shared<Norvex::Dehydrator::GetPollRateReply>();
        reply->set_rate(rate);
        scriptRead(*bench, "Dehydrator", method, 0, grpc::StatusCode::OK, reply);
    } else {
        scriptRead(*bench, "Dehydrator", method, 0, grpc::StatusCode::PERMISSION_DENIED);
    }
    DehydratorHardwarePanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    QCOMPARE(valuesOf(&page, {field}), QStringList({shown}));
    // A rate outside the field's range is marked as clamped, a refused read as unread.
    QCOMPARE(child(&page, field)->property("valid").toString(),
             rate >= 0 ? QStringLiteral("clamped") : QStringLiteral("false"));
    touch(child(&page, field));
    const ErrorSeen seen = applyAndRead(child<QPushButton>(&page, "applyButton"));
    QVERIFY(seen.shown);
    QVERIFY2(seen.errors.contains(line), qPrintable(seen.errors));
    QCOMPARE(requests(*bench, "Dehydrator", "Set"), QStringList());
}

// The community is a preference, not a text of the page, and stays out of the log.
void TestDehydratorHardwarePanel::communityFromPreferences()
{
    bench->data->settings.setDehydratorCommunity(QStringLiteral("fjord-7"));
    bench->data->settings.save();
    QCOMPARE(AppSettings().dehydratorCommunity(), QStringLiteral("fjord-7"));
    QVERIFY(bench->connectAndLogin("admin"));
    scriptRead(*bench, "Dehydrator", "GetSnmpCommunity", 0, grpc::StatusCode::UNAVAILABLE);
    LogCapture::install();
    LogCapture::clear();
    {
        DehydratorHardwarePanel page(*bench->data);
        QCOMPARE(valuesOf(&page, {"community"}), QStringList({"fjord-7"}));
        page.show();
        QVERIFY(loadsSettled(&page));
        QCOMPARE(valuesOf(&page, {"community"}), QStringList({"fjord-7"}));
    }
    const QStringList logged = LogCapture::all();
    LogCapture::uninstall();
    for (const QString& entry : logged)
        QVERIFY2(!entry.contains(QStringLiteral("fjord-7")), qPrintable(entry));
}

void TestDehydratorHardwarePanel::refusedWrite()
{
    QVERIFY(bench->connectAndLogin("factory"));
    preload();
    scriptRead(*bench, "Dehydrator", "SetIpAddress", 4);
    DehydratorHardwarePanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    edit(child(&page, "address"), QStringLiteral("10.1.2.4"));
    edit(child(&page, "pollRate"), 20);
    const ErrorSeen seen = applyAndRead(child<QPushButton>(&page, "applyButton"));
    QVERIFY(seen.shown);
    QCOMPARE(seen.message, QStringLiteral("Failed to set dehydrator settings. The following errors occurred: <br>"));
    QCOMPARE(seen.errors.count(QStringLiteral("<br/>")), 0);
    QVERIFY2(seen.errors.startsWith(QStringLiteral("IP Address -")), qPrintable(seen.errors));
    QCOMPARE(requests(*bench, "Dehydrator", "Set"),
             QStringList({"SetIpAddress {ip: \"10.1.2.4\"}", "SetPollRate {rate: 20}"}));
}

// A controller that keeps the connection but stops answering. The page's reads run off the GUI
// thread: while the first one waits out its deadline the window is the operator's and the page
// shows what it showed. The silence of the keep-alive and the probe marks the controller not
// answering, which ends that read; the other three still go out, each waiting the silence limit
// only, and every field is marked unread; a page shown again while the mark stands reads again;
// once the controller answers again, the page reads all four.
void TestDehydratorHardwarePanel::stalledControllerLeavesTheFieldsUnread()
{
    ControllerWatch& watch = *bench->data->clientChannel.watch();
    // Long enough that the keep-alive is made silent well before the first read gives up.
    watch.setLimits({std::chrono::milliseconds(2000)});
    QVERIFY(bench->connectAndLogin("admin"));
    QVERIFY(bench->startStreams("/Zelvorin.Norvex.Dehydrator.GrpcService/GetEvents"));
    preload();
    const std::string keepAlive = "/Zelvorin.Norvex.Auth.GrpcService/KeepAlive";
    QTRY_VERIFY_WITH_TIMEOUT(!bench->controller->calls(keepAlive).empty(), 5000);
    CallScript silent;
    silent.neverAnswer = true;
    const std::string getEnable = "/Zelvorin.Norvex.Dehydrator.GrpcService/GetEnable";
    for (const char* method : {"GetEnable", "GetIpAddress", "GetSnmpCommunity", "GetPollRate"})
        bench->controller->script(std::string("/Zelvorin.Norvex.Dehydrator.GrpcService/") + method, silent);

    DehydratorHardwarePanel page(*bench->data);
    page.show();
    // The controller holds the first read while this thread goes on.
    QVERIFY(bench->controller->waitForCalls(getEnable, 1, ModelBench::Timeout));
    // From here neither a keep-alive nor a probe tells that the controller answers.
    bench->controller->script(keepAlive, silent);
    bench->controller->script(LivenessCheck::ProbeMethod, silent);
    // What the page showed before: its start values, not yet marked either way.
    QCOMPARE(valuesOf(&page, DehydratorFields),
             QStringList({"off", DehydratorHardwarePanel::defaultAddress(), "nadory", "1"}));
    for (const QString& field : DehydratorFields)
        QVERIFY2(child(&page, field)->property("valid").toString().isEmpty(), qPrintable(field));
    QCOMPARE(pendingLoads(&page), 1);

    QVERIFY(loadsSettled(&page));
    QVERIFY(watch.isNotAnswering());
    QVERIFY2(requests(*bench, "Dehydrator", "Get").contains(QStringLiteral("GetPollRate")),
             qPrintable(requests(*bench, "Dehydrator", "Get").join(QLatin1Char(' '))));
    for (const QString& field : DehydratorFields)
        QCOMPARE(child(&page, field)->property("valid").toString(), QStringLiteral("false"));

    // Shown again while the mark stands: the reads go out again, and are left unanswered.
    page.hide();
    bench->controller->clearCalls();
    page.show();
    QVERIFY(loadsSettled(&page));
    QVERIFY(watch.isNotAnswering());
    QVERIFY(requests(*bench, "Dehydrator", "Get").contains(QStringLiteral("GetEnable")));
    for (const QString& field : DehydratorFields)
        QCOMPARE(child(&page, field)->property("valid").toString(), QStringLiteral("false"));
    page.hide();

    // Answered again: the next keep-alive clears the mark, and the page reads everything.
    bench->controller->clearScripts();
    // A loaded machine must not make the reads miss the deadline.
    watch.setLimits({std::chrono::milliseconds(10000)});
    QTRY_VERIFY_WITH_TIMEOUT(!watch.isNotAnswering(), 10000);
    bench->controller->clearCalls();
    page.show();
    QVERIFY(loadsSettled(&page));
    QCOMPARE(requests(*bench, "Dehydrator", "Get"),
             QStringList({"GetEnable", "GetIpAddress", "GetSnmpCommunity", "GetPollRate"}));
    QCOMPARE(valuesOf(&page, DehydratorFields), QStringList({"on", "10.1.2.3", "public", "12"}));
    for (const QString& field : DehydratorFields)
        QCOMPARE(child(&page, field)->property("valid").toString(), QStringLiteral("true"));
}

NORVEX_ISOLATED_TEST_MAIN(TestDehydratorHardwarePanel)
#include "tst_dehydratorhardwarepanel.moc"
