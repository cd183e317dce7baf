/*
 * Drives LogStartDialog against a fake server and checks what it stores, what it sends and when it
 * closes. Qt Test calls init before each test, so a test starts with a bench of its own that is
 * already serving and logged in, and cleanup drops it again. The tests find the widgets by object
 * name, click the real start button, then read the recorded calls back from the bench's
 * controller.
 */
#include "ui/dialogs/LogStartDialog.h"
#include "services/LogClientService.h"

#include "ErrorWatch.h"
#include "ModelBench.h"
#include "NetworkNamespace.h"
#include "TestMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace Zelvorin::Norvex::Log;

namespace {

// Prefix of the full method name. With "Start" added it is the key under which the controller both
// scripts replies and records calls.
const std::string LogStartService = "/Zelvorin.Norvex.Log.GrpcService/";

} // namespace

class TestLogStartDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestLogStartDialog(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void init();
    void cleanup();
    void startSavesTheTextsFirst();
    void typingReplacesTheLastName();
    void refusedStartIsShownAndStays();
    void closesWhenTheStreamsStop();

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestLogStartDialog::init()
{
    // A non-empty text means the test environment could not be isolated. QSKIP in init also keeps
    // the test function itself from running.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
    bench = std::make_unique<ModelBench>();
    // The order counts: the log client is added first, then the server starts, and only then is
    // there something to log in to.
    QVERIFY(bench->addService<LogClientService>());
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin());
}

void TestLogStartDialog::cleanup()
{
    bench.reset();
}

void TestLogStartDialog::startSavesTheTextsFirst()
{
    // The settings are filled before the dialog is built, because its fields are compared right
    // after construction.
    bench->data->settings.setLogName(QStringLiteral("Pass 12"));
    bench->data->settings.setLogDescription(QStringLiteral("Before"));
    LogStartDialog dialog(*bench->data);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Start Logging"));
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("name"));
    auto* description = dialog.findChild<QTextEdit*>(QStringLiteral("description"));
    QCOMPARE(name->text(), QStringLiteral("Pass 12"));
    QCOMPARE(description->toPlainText(), QStringLiteral("Before"));
    name->setText(QStringLiteral("Pass 13"));
    // Text that looks like markup and spans two lines shows that the description is stored and
    // sent as plain text, tags and line break included.
    description->setPlainText(QStringLiteral("<b>two</b>\nlines"));
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.findChild<QPushButton*>(QStringLiteral("startButton"))->click();
    QVERIFY(bench->settle());
    QCOMPARE(finished.size(), 1);
    // 1 is QDialog::Accepted.
    QCOMPARE(finished.at(0).at(0).toInt(), 1);
    QSettings stored;
    QCOMPARE(stored.value(QStringLiteral("Client/log/last_name")).toString(), QStringLiteral("Pass 13"));
    QCOMPARE(stored.value(QStringLiteral("Client/log/last_description")).toString(),
             QStringLiteral("<b>two</b>\nlines"));
    const auto calls = bench->controller->calls(LogStartService + "Start");
    QCOMPARE(calls.size(), std::size_t(1));
    const auto* request = dynamic_cast<const StartRequest*>(calls.at(0).requests.at(0).get());
    QCOMPARE(request->name(), std::string("Pass 13"));
    QCOMPARE(request->description(), std::string("<b>two</b>\nlines"));
}

// The dialog opens with the last name selected, so what the operator types is the new name, not
// an addition to the old one.
void TestLogStartDialog::typingReplacesTheLastName()
{
    bench->data->settings.setLogName(QStringLiteral("viewlog"));
    LogStartDialog dialog(*bench->data);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("name"));
    // Focus can arrive after the window has become active, so this polls instead of comparing
    // once.
    QTRY_COMPARE(QApplication::focusWidget(), name);
    QCOMPARE(name->selectedText(), QStringLiteral("viewlog"));
    // The keys go to whatever has the focus, as an operator's would. With the old name selected
    // the result is "oplog1", without the selection it would be "viewlogoplog1".
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("oplog1"));
    dialog.findChild<QPushButton*>(QStringLiteral("startButton"))->click();
    // The start goes out on the command road.
    QTRY_COMPARE(bench->controller->calls(LogStartService + "Start").size(), std::size_t(1));
    const auto calls = bench->controller->calls(LogStartService + "Start");
    QCOMPARE(dynamic_cast<const StartRequest*>(calls.at(0).requests.at(0).get())->name(), std::string("oplog1"));
}

void TestLogStartDialog::refusedStartIsShownAndStays()
{
    CallScript refused;
    refused.statusCode = 4;
    refused.description = "disk full";
    // Refuses one call only, so the second click below gets through.
    refused.times = 1;
    bench->controller->script(LogStartService + "Start", refused);
    LogStartDialog dialog(*bench->data);
    dialog.show();
    QSignalSpy finished(&dialog, &QDialog::finished);
    ErrorWatch watch;
    dialog.findChild<QPushButton*>(QStringLiteral("startButton"))->click();
    QTRY_COMPARE(watch.seen.shown, 1);
    QCOMPARE(watch.seen.errors, QStringLiteral("Start - disk full"));
    QCOMPARE(finished.size(), 0);
    // The same dialog is used again: a refusal must leave it open and its button working. The spy
    // has counted nothing until now, so the total becomes 1.
    dialog.findChild<QPushButton*>(QStringLiteral("startButton"))->click();
    QVERIFY(bench->settle());
    QCOMPARE(finished.size(), 1);
}

void TestLogStartDialog::closesWhenTheStreamsStop()
{
    QVERIFY(bench->startStreams(LogStartService + "GetEvents"));
    LogStartDialog dialog(*bench->data);
    dialog.show();
    QSignalSpy finished(&dialog, &QDialog::finished);
    bench->stopStreams();
    QTRY_COMPARE(finished.size(), 1);
    // 0 is QDialog::Rejected, so a lost connection ends the dialog as a cancel would.
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
}

NORVEX_ISOLATED_TEST_MAIN(TestLogStartDialog)
#include "tst_logstartdialog.moc"
