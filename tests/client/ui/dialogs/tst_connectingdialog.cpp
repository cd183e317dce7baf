#include "ModelBench.h"
#include "TestMain.h"

#include "ui/dialogs/ConnectingDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

class TestConnectingDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestConnectingDialog(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void form();
    void followsTheChannel_data();
    void followsTheChannel();

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestConnectingDialog::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable("the application data listens for beacons, so it needs a network namespace of its own, and "
                         + isolationError));
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->startServing());
}

void TestConnectingDialog::cleanupTestCase()
{
    bench.reset();
}

void TestConnectingDialog::init()
{
    QVERIFY(bench->resume());
}

void TestConnectingDialog::cleanup()
{
    bench->data->clientChannel.disconnectFromHost();
}

// The target is shown as given, never read as markup.
void TestConnectingDialog::form()
{
    const QString text = QStringLiteral("Connecting to <b>Mast 2</b> 127.0.0.1:1");
    ConnectingDialog dialog(*bench->data, text);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Connecting..."));
    QCOMPARE(dialog.objectName(), QStringLiteral("Zelvorin__ConnectingDialog"));
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("label"));
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("cancelButton"));
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(cancel->property("style").toString(), QStringLiteral("primary"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMaximizeButtonHint));
}

void TestConnectingDialog::followsTheChannel_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("hostDropped");

    QTest::newRow("the controller answers") << "connect" << int(QDialog::Accepted) << false;
    QTest::newRow("cancel while connecting") << "cancel" << int(QDialog::Rejected) << true;
    QTest::newRow("escape while connecting") << "escape" << int(QDialog::Rejected) << true;
    QTest::newRow("the controller is lost") << "lose" << int(QDialog::Rejected) << true;
    // The disconnection the rejection starts must not end the dialog a second time.
    QTest::newRow("cancel once connected") << "cancel connected" << int(QDialog::Rejected) << true;
}

void TestConnectingDialog::followsTheChannel()
{
    QFETCH(QString, event);
    QFETCH(int, result);
    QFETCH(bool, hostDropped);
    ClientChannel& channel = bench->data->clientChannel;
    if (event == "lose" || event == "cancel connected") // as while waiting for a lost controller
        QVERIFY(bench->connect());
    else
        channel.connectToHost(QString::fromStdString(bench->controller->target()));

    ConnectingDialog dialog(*bench->data, QStringLiteral("Connecting to %1").arg(channel.host()));
    QSignalSpy finished(&dialog, &QDialog::finished);
    QSignalSpy hostDisconnected(&channel, &ClientChannel::hostDisconnected);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    if (event.startsWith("cancel"))
        dialog.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    else if (event == "escape")
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else if (event == "lose")
        QVERIFY(bench->loseController());
    QVERIFY(!finished.isEmpty() || finished.wait(int(ModelBench::Timeout.count())));

    QCOMPARE(finished.count(), 1);
    QCOMPARE(dialog.result(), result);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(hostDisconnected.count(), hostDropped ? 1 : 0);
    QCOMPARE(channel.host().isEmpty(), hostDropped);
    QCOMPARE(channel.isConnected(), !hostDropped);
}

NORVEX_ISOLATED_TEST_MAIN(TestConnectingDialog)

#include "tst_connectingdialog.moc"
