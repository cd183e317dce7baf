#include "ui/panels/SlavePanel.h"
#include "services/SlaveClientService.h"

#include "ModelBench.h"
#include "RecordedCommands.h"
#include "TestMain.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using Zelvorin::Norvex::Slave::Source;

namespace {

const std::string SlaveService = "/Zelvorin.Norvex.Slave.GrpcService/";
const std::string SlaveEvents = SlaveService + "GetEvents";

template <class Message>
std::shared_ptr<const google::protobuf::Message> sharedSlaveReply(const Message& message)
{
    return std::make_shared<Message>(message);
}

// Sources named after their ids, and the active one.
void serveSources(ControllerDouble& controller, const std::vector<std::string>& ids, const std::string& active)
{
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    for (const std::string& id : ids) {
        Norvex::Slave::GetSourcesReply reply;
        reply.mutable_source()->set_id(id);
        reply.mutable_source()->set_name("source " + id);
        items.push_back(sharedSlaveReply(reply));
    }
    controller.setStreamItems(SlaveService + "GetSources", items);
    // A list stream without items would stay open and hold the load.
    controller.setStreamItems(SlaveService + "GetProviders", {});
    Norvex::Slave::GetActiveSourceReply reply;
    reply.mutable_source()->set_id(active);
    CallScript script;
    script.reply = sharedSlaveReply(reply);
    controller.clearScripts();
    controller.script(SlaveService + "GetActiveSource", script);
}

bool reconnect(ModelBench& bench)
{
    return bench.connectAndLogin() && bench.startStreams(SlaveEvents);
}

// The controller comes back after a loss; the channel reconnects by itself, then logs in again.
bool comeBack(ModelBench& bench)
{
    if (!bench.controller->start()
        || !QTest::qWaitFor([&bench] { return bench.data->clientChannel.isConnected(); },
                            int(ModelBench::Timeout.count())))
        return false;
    return bench.auth->login(QStringLiteral("operator"), QStringLiteral("secret")) == 0
           && bench.startStreams(SlaveEvents);
}

} // namespace

class TestSlavePanel : public QObject
{
    Q_OBJECT

public:
    explicit TestSlavePanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void form();
    void followingTheControllerSendsNothing();
    void operatorChoiceSendsOnce();
    void richTextNamesShownAsText();

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestSlavePanel::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestSlavePanel::init()
{
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<SlaveClientService>());
}

void TestSlavePanel::cleanup()
{
    bench.reset();
}

void TestSlavePanel::form()
{
    SlavePanel panel(*bench->data);
    QCOMPARE(panel.findChild<QGroupBox*>()->title(), QStringLiteral("Slave"));
    QCOMPARE(panel.findChild<QLabel*>()->text(), QStringLiteral("Slave Source:"));
    auto* combo = panel.findChild<QComboBox*>(QStringLiteral("source"));
    QCOMPARE(combo->model(), &bench->data->slaveModel);
    QCOMPARE(combo->property("align").toString(), QStringLiteral("right"));
}

// Built over a filled model, reloads, announcements and a change of controller move the combo
// but never send the active source back.
void TestSlavePanel::followingTheControllerSendsNothing()
{
    serveSources(*bench->controller, {"a", "b", "c"}, "b");
    QVERIFY(reconnect(*bench));
    SlavePanel panel(*bench->data);
    auto* combo = panel.findChild<QComboBox*>(QStringLiteral("source"));
    QCOMPARE(combo->currentIndex(), 1);

    // A lost channel and its reload.
    serveSources(*bench->controller, {"c", "a"}, "a");
    QVERIFY(bench->loseController());
    QVERIFY(comeBack(*bench));
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->currentIndex(), 1);

    // The controller announces another active source.
    Norvex::Slave::Event event;
    event.set_type(Norvex::Slave::Event::ActiveSourceChanged);
    event.mutable_source()->set_id("c");
    QCOMPARE(bench->controller->push(SlaveEvents, event), 1);
    QTRY_COMPARE_WITH_TIMEOUT(combo->currentIndex(), 0, int(ModelBench::Timeout.count()));

    // Back to server selection: the last sources stay until the next load replaces them.
    bench->data->clientChannel.disconnectFromHost();
    QCOMPARE(combo->count(), 2);
    serveSources(*bench->controller, {"x", "y"}, "y");
    QVERIFY(reconnect(*bench));
    QCOMPARE(combo->currentIndex(), 1);
    // A second panel built after login, as on each return to the Standard view.
    SlavePanel again(*bench->data);
    QCOMPARE(again.findChild<QComboBox*>(QStringLiteral("source"))->currentIndex(), 1);

    QVERIFY(recordedCommands(*bench->controller, SlaveService).isEmpty());
}

// The operator's pick of another source sends it once; picking the active one sends nothing.
void TestSlavePanel::operatorChoiceSendsOnce()
{
    serveSources(*bench->controller, {"a", "b", "c"}, "b");
    SlavePanel panel(*bench->data);
    QVERIFY(reconnect(*bench));
    auto* combo = panel.findChild<QComboBox*>(QStringLiteral("source"));
    QCOMPARE(combo->currentIndex(), 1);
    combo->setFocus();

    QTest::keyClick(combo, Qt::Key_Down);
    QVERIFY(bench->settle());
    QCOMPARE(combo->currentIndex(), 2);
    QCOMPARE(recordedCommands(*bench->controller, SlaveService), QStringList({"SetActiveSource id: \"c\""}));

    // Back to the active one: the controller already has it.
    QTest::keyClick(combo, Qt::Key_Up);
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(recordedCommands(*bench->controller, SlaveService).size(), 1);
}

void TestSlavePanel::richTextNamesShownAsText()
{
    Norvex::Slave::GetSourcesReply reply;
    reply.mutable_source()->set_id("a");
    reply.mutable_source()->set_name("<b>GPS</b> feed");
    serveSources(*bench->controller, {}, "a");
    bench->controller->setStreamItems(SlaveService + "GetSources", {sharedSlaveReply(reply)});
    SlavePanel panel(*bench->data);
    QVERIFY(reconnect(*bench));
    auto* combo = panel.findChild<QComboBox*>(QStringLiteral("source"));
    QCOMPARE(combo->currentText(), QStringLiteral("<b>GPS</b> feed"));
    QVERIFY(recordedCommands(*bench->controller, SlaveService).isEmpty());
}

NORVEX_ISOLATED_TEST_MAIN(TestSlavePanel)

#include "tst_slavepanel.moc"
