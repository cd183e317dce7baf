/*
 * Drives ConnectingDialog against the ClientChannel of a ModelBench and checks when the dialog
 * ends, with which result, and what it shows while it stays open. One bench is started for the
 * whole run and shared by the tests; each test or data row begins with resume() and ends with the
 * channel disconnected. Two tests also swap the ca.crt in the working directory, which the channel
 * reads when it connects, and write the trusted one back before they judge the outcome. If the run
 * is not isolated, it is skipped before a bench exists.
 */
#include "ModelBench.h"
#include "TestMain.h"

#include "ui/dialogs/ConnectingDialog.h"

#include "TestCertificates.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>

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
    void showsWhyTheAttemptFailed_data();
    void showsWhyTheAttemptFailed();
    void caCertificateReadAtEachConnect();

private:
    // Empty means the tests can run; otherwise it is the reason that ends the skip message.
    QString isolationError;
    // Stays null when initTestCase() skips. The test functions do not run then, so only
    // cleanupTestCase() meets the null pointer, and reset() accepts it.
    std::unique_ptr<ModelBench> bench;
};

void TestConnectingDialog::initTestCase()
{
    // A skip raised here leaves out all test functions at once, so none of them has to check for a
    // bench.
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
    // Qt Test calls this before each data row too. The row before may have taken the controller
    // away with loseController(), so the shared bench has to be usable again first.
    QVERIFY(bench->resume());
}

void TestConnectingDialog::cleanup()
{
    // Runs even after a failed check, so a channel that is still trying does not carry its target
    // into the next row.
    bench->data->clientChannel.disconnectFromHost();
}

// The target is shown as given, never read as markup.
void TestConnectingDialog::form()
{
    const QString text = QStringLiteral("Connecting to <b>Mast 2</b> 127.0.0.1:1");
    ConnectingDialog dialog(*bench->data, text);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Connecting..."));
    QCOMPARE(dialog.objectName(), QStringLiteral("connectingDialog"));
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("label"));
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    // QLabel's default format, Qt::AutoText, would render the <b> pair as bold. text() returns the
    // same string either way, so only this check tells the two apart.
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
    // True when the channel must end with an empty host, no connection and exactly one
    // hostDisconnected; false when it must stay connected and keep its host.
    QTest::addColumn<bool>("hostDropped");

    QTest::newRow("the controller answers") << "connect" << int(QDialog::Accepted) << false;
    QTest::newRow("cancel while connecting") << "cancel" << int(QDialog::Rejected) << true;
    QTest::newRow("escape while connecting") << "escape" << int(QDialog::Rejected) << true;
    QTest::newRow("the controller is lost") << "lose" << int(QDialog::Rejected) << true;
    // The disconnection the rejection starts must not end the dialog a second time.
    QTest::newRow("cancel once connected") << "cancel connected" << int(QDialog::Rejected) << true;
}

// Each row brings the channel to its starting state before the dialog exists, then acts on the
// shown dialog and waits for it to finish. In the "connect" row nothing touches the dialog: the
// channel's connection alone has to accept it.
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
    // The spies come before show() because waiting for the window already processes events, and
    // the "connect" row may finish during that wait.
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
    // finished may have been emitted already, during the click or the wait for the window. wait()
    // only notices signals that come after it starts, so the spy's count is looked at first.
    QVERIFY(!finished.isEmpty() || finished.wait(int(ModelBench::Timeout.count())));

    QCOMPARE(finished.count(), 1);
    QCOMPARE(dialog.result(), result);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(hostDisconnected.count(), hostDropped ? 1 : 0);
    QCOMPARE(channel.host().isEmpty(), hostDropped);
    QCOMPARE(channel.isConnected(), !hostDropped);
}

namespace {

// A loopback port on which nothing listens.
quint16 closedPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 0;
    // listen() without a port lets the system choose a free one. The number has to be read before
    // close(), since serverPort() returns 0 once the server no longer listens.
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// Replaces the whole content and succeeds only if every byte was taken. The file is closed on
// return, so the channel can read the new content right away.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// An unreadable file and an empty one both give an empty array, so callers check that the result
// is not empty before they keep it for restoring.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestConnectingDialog::showsWhyTheAttemptFailed_data()
{
    QTest::addColumn<QString>("failure");
    // Only the start is compared, because the rest can vary: the refused row goes on with a port
    // picked at run time.
    QTest::addColumn<QString>("reasonStart");

    // clang-format off
    QTest::newRow("untrusted certificate") << "untrusted" << "Not trusted:";
    QTest::newRow("no ca.crt") << "no ca" << "No connection: the authority file ca.crt is missing or unreadable.";
    QTest::newRow("nothing listening") << "closed port" << "Refused: nothing is listening on 127.0.0.1:";
    QTest::newRow("empty address") << "empty" << "Name not found:";
    // clang-format on
}

// The dialog keeps waiting, and says under its text why the last attempt failed, as plain text.
void TestConnectingDialog::showsWhyTheAttemptFailed()
{
    QFETCH(QString, failure);
    QFETCH(QString, reasonStart);
    ClientChannel& channel = bench->data->clientChannel;
    const QString caPath = QStringLiteral("ca.crt");
    // Kept in memory because two of the rows replace or delete the file, and the rows after them
    // need the trusted authority again.
    const QByteArray trusted = readFile(caPath);
    QVERIFY(!trusted.isEmpty());
    QString target = QString::fromStdString(bench->controller->target());
    if (failure == "untrusted") {
        // A newly created set brings a valid authority other than the one the controller's
        // certificate belongs to, so the file reads well and only the trust fails.
        const TestCertificates other = TestCertificates::create();
        QVERIFY(other.isValid());
        QVERIFY(writeFile(caPath, QByteArray::fromStdString(other.caCertificate)));
    } else if (failure == "no ca") {
        QVERIFY(QFile::remove(caPath));
    } else if (failure == "closed port") {
        const quint16 port = closedPort();
        QVERIFY(port != 0);
        target = QStringLiteral("127.0.0.1:%1").arg(port);
    } else if (failure == "empty") {
        target = QStringLiteral(":50051");
    }

    ConnectingDialog dialog(*bench->data, QStringLiteral("Connecting to %1").arg(target));
    QSignalSpy finished(&dialog, &QDialog::finished);
    QSignalSpy failed(&channel, &ClientChannel::connectionFailed);
    dialog.show();
    // Connecting comes after the spies and the dialog, so that a failure reported at once is seen
    // too.
    channel.connectToHost(target);
    auto* reason = dialog.findChild<QLabel*>(QStringLiteral("reasonLabel"));
    QVERIFY(reason);
    // The result is stored instead of checked on the spot, so that ca.crt is put back even when no
    // reason appears within 10 seconds.
    const bool told = QTest::qWaitFor([reason] { return !reason->text().isEmpty(); }, 10000);
    QVERIFY(writeFile(caPath, trusted));
    QVERIFY2(told, "no reason shown");

    QVERIFY2(reason->text().startsWith(reasonStart), qPrintable(reason->text()));
    // Where the file is looked for, so the operator knows where to put it.
    if (failure == "no ca")
        QVERIFY2(reason->text().endsWith(
                     QStringLiteral("It is looked for as %1.").arg(QFileInfo(caPath).absoluteFilePath())),
                 qPrintable(reason->text()));
    QCOMPARE(reason->textFormat(), Qt::PlainText);
    QVERIFY(reason->isVisible());
    // The whole reason fits: the dialog grows taller for it.
    QCoreApplication::processEvents();
    // heightForWidth() is the height the wrapped text needs at the label's present width; a lower
    // label would cut off lines. Processing events first lets the layout take in the new text.
    QVERIFY2(reason->height() >= reason->heightForWidth(reason->width()),
             qPrintable(QStringLiteral("%1 < %2").arg(reason->height()).arg(reason->heightForWidth(reason->width()))));
    QCOMPARE(channel.lastFailure(), reason->text());
    QVERIFY(!failed.isEmpty());
    // Still trying: the dialog stays and the host is kept.
    QVERIFY(dialog.isVisible());
    QVERIFY(finished.isEmpty());
    QVERIFY(!channel.isConnected());
    // The target is kept exactly as given, also ":50051", whose host part is empty.
    QCOMPARE(channel.host(), target);
}

// ca.crt is read at each connection: putting the right one in place needs no restart, and the
// reason of an earlier failure is gone once connected.
void TestConnectingDialog::caCertificateReadAtEachConnect()
{
    ClientChannel& channel = bench->data->clientChannel;
    const QString caPath = QStringLiteral("ca.crt");
    const QByteArray trusted = readFile(caPath);
    QVERIFY(!trusted.isEmpty());
    const TestCertificates other = TestCertificates::create();
    QVERIFY(other.isValid());
    QVERIFY(writeFile(caPath, QByteArray::fromStdString(other.caCertificate)));
    const QString target = QString::fromStdString(bench->controller->target());
    channel.connectToHost(target);
    // This attempt has to fail, or the later success would say nothing about reading the file
    // again. The trusted file goes back before the checks, because a failing check returns from
    // the test.
    const bool failed = QTest::qWaitFor([&channel] { return !channel.lastFailure().isEmpty(); }, 10000);
    QVERIFY(writeFile(caPath, trusted));
    QVERIFY(failed);
    QVERIFY(!channel.isConnected());

    // Same channel and same target as before: only the content of ca.crt has changed, so the
    // connection must come from reading it again.
    channel.connectToHost(target);
    QVERIFY(QTest::qWaitFor([&channel] { return channel.isConnected(); }, 10000));
    QVERIFY(channel.lastFailure().isEmpty());
}

NORVEX_ISOLATED_TEST_MAIN(TestConnectingDialog)

#include "tst_connectingdialog.moc"
