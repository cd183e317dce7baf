/*
 * Checks HelpDialog against a scripted controller: how versions are written, what the labels show
 * for answered and refused version requests, a firmware update from choosing the image to its end,
 * and the loss of the connection while the file chooser is open. Each test gets a freshly served
 * and logged-in ModelBench, so scripted replies and a stopped controller do not reach the next
 * test. A test places its scripts before it builds the dialog or starts the update that uses them.
 */
#include "ui/dialogs/HelpDialog.h"
#include "services/SystemClientService.h"

#include "LoadChecks.h"
#include "ModelBench.h"
#include "NetworkNamespace.h"
#include "TestMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace Zelvorin::Norvex::System;

namespace {

const std::string HelpSystemService = "/Zelvorin.Norvex.System.GrpcService/";

Version version(int major, int minor, int patch, const char* commit)
{
    Version v;
    v.set_imajor(major);
    v.set_iminor(minor);
    v.set_ipatch(patch);
    v.set_commit(commit);
    return v;
}

QString text(QWidget& dialog, const char* name)
{
    auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
    // A missing label yields a text with its name in it, so the comparison fails readably instead
    // of dereferencing null.
    return label ? label->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

} // namespace

class TestHelpDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestHelpDialog(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void init();
    void cleanup();
    void versionTexts();
    void versionsOfTheController();
    void firmwareUpdateRunsAndEnds();
    void disconnectWhileChoosing();

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
    QTemporaryDir directory;
};

void TestHelpDialog::init()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<SystemClientService>());
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin());
}

void TestHelpDialog::cleanup()
{
    bench.reset();
}

void TestHelpDialog::versionTexts()
{
    // The numbers decide first: 0.0.0 is unknown even with a commit, while a single non-zero part,
    // as in 0.0.1, is enough. A commit follows after a hyphen, as in 1.12.7-beef; without one
    // there is no trailing hyphen.
    struct Row
    {
        Version version;
        QString text;
    };
    // clang-format off
    const QList<Row> rows = {
        {version(0, 0, 0, ""), QStringLiteral("UNKOWN")},
        {version(0, 0, 0, "abc123"), QStringLiteral("UNKOWN")},
        {version(2, 0, 3, ""), QStringLiteral("2.0.3")},
        {version(1, 12, 7, "beef"), QStringLiteral("1.12.7-beef")},
        {version(0, 0, 1, ""), QStringLiteral("0.0.1")},
    };
    // clang-format on
    for (const Row& row : rows)
        QCOMPARE(HelpDialog::versionText(row.version), row.text);
    const Version client = HelpDialog::clientVersion();
    QCOMPARE(client.imajor(), 2);
    QCOMPARE(client.iminor(), 0);
    QCOMPARE(client.ipatch(), 3);
    // Only the start is compared, since a commit may follow the numbers.
    QVERIFY(HelpDialog::versionText(client).startsWith(QStringLiteral("2.0.3")));
}

void TestHelpDialog::versionsOfTheController()
{
    struct Row
    {
        const char* what;
        bool refuse;
        Version software;
        const char* fpga;
        QString softwareText;
        QString fpgaText;
    };
    // The markup in the first row must come out letter for letter. The refused row carries good
    // values too, so any of them on a label would show that the reply was used despite the error.
    const QList<Row> rows = {
        {"answered", false, version(4, 5, 6, "<b>x</b>"), "<i>fpga</i>", "4.5.6-<b>x</b>", "<i>fpga</i>"},
        {"zero version, empty builds", false, version(0, 0, 0, "c"), "", "UNKOWN", "UNKOWN"},
        {"refused", true, version(4, 5, 6, ""), "fpga", "UNKOWN", "UNKOWN"},
    };
    for (const Row& row : rows) {
        auto reply = std::make_shared<GetVersionReply>();
        *reply->mutable_kmcsoftware() = row.software;
        reply->set_kmcfpgabuild(row.fpga);
        reply->set_kmmcpldbuild("kmm");
        CallScript script;
        script.reply = reply;
        script.times = 1;
        if (row.refuse)
            script.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone");
        bench->controller->script(HelpSystemService + "GetVersion", script);
        HelpDialog dialog(*bench->data);
        QVERIFY(loadsSettle(dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Help"));
        auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("tabs"));
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Contact"));
        QCOMPARE(tabs->currentIndex(), 0);
        QVERIFY2(text(dialog, "softwareVersion") == row.softwareText, row.what);
        QVERIFY2(text(dialog, "kmcFpgaBuild") == row.fpgaText, row.what);
        // No row sets this build, so it stands for a field the controller left out.
        QCOMPARE(text(dialog, "kmcCpldBuild"), QStringLiteral("UNKOWN"));
        QCOMPARE(text(dialog, "kmmCpldBuild"), row.refuse ? QStringLiteral("UNKOWN") : QStringLiteral("kmm"));
        for (const char* name : {"softwareVersion", "kmcFpgaBuild", "clientVersion"})
            QCOMPARE(dialog.findChild<QLabel*>(QString::fromLatin1(name))->textFormat(), Qt::PlainText);
    }
}

void TestHelpDialog::firmwareUpdateRunsAndEnds()
{
    HelpDialog dialog(*bench->data);
    auto* update = dialog.findChild<QPushButton*>(QStringLiteral("updateButton"));
    auto* browse = dialog.findChild<QPushButton*>(QStringLiteral("browseButton"));
    auto* close = dialog.findChild<QPushButton*>(QStringLiteral("closeButton"));
    auto* path = dialog.findChild<QLineEdit*>(QStringLiteral("imagePath"));
    auto* log = dialog.findChild<QTextEdit*>(QStringLiteral("log"));
    auto* progressText = dialog.findChild<QLabel*>(QStringLiteral("progressText"));
    QVERIFY(!update->isEnabled());

    const QString image = QDir(directory.path()).filePath(QStringLiteral("fw.img"));
    {
        // The inner block ends the QFile's life, which flushes and closes the image before the
        // dialog needs it.
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(20000, 'f'));
    }
    QString answer = image;
    // Replaces the file chooser, so no modal dialog opens. It captures answer by reference, which
    // lets later steps change what the next click on browse returns.
    dialog.chooseImage = [&answer](QWidget*) { return answer; };
    browse->click();
    QCOMPARE(path->text(), image);
    QVERIFY(update->isEnabled());
    answer.clear(); // a cancelled chooser keeps the path
    browse->click();
    QCOMPARE(path->text(), image);
    QVERIFY(update->isEnabled());

    // Success: steps and log lines as plain text, then the path is cleared.
    auto step = std::make_shared<UpdateFirmwareReply>();
    // This step has to set both the progress text and the bar, which are compared with its name
    // and its 40 after the run.
    step->mutable_task()->set_number(1);
    step->mutable_task()->set_name("Transfer <b>now</b>");
    step->mutable_task()->set_complete(40);
    CallScript script;
    script.reply = step;
    script.times = 2;
    bench->controller->script(HelpSystemService + "UpdateFirmware", script);
    bench->controller->setFirmwareChunks(2);
    auto logLine = std::make_shared<UpdateFirmwareReply>();
    logLine->mutable_log()->set_message("Installed <script>x</script>");
    auto empty = std::make_shared<UpdateFirmwareReply>();
    // A log message without text must add nothing, not even a line break: the log is compared with
    // the first message alone.
    empty->mutable_log()->set_message("");
    bench->controller->setFirmwareEpilogue({logLine, empty});
    update->click();
    // Checked straight after the click, so the click itself has to lock the buttons; a later click
    // can then neither start a second update nor close the dialog during the run.
    QVERIFY(!update->isEnabled() && !browse->isEnabled() && !close->isEnabled());
    // Close being enabled again marks the end of the run, here and in the failing run below.
    QTRY_VERIFY_WITH_TIMEOUT(close->isEnabled(), 10000);
    QCOMPARE(progressText->text(), QStringLiteral("Transfer <b>now</b>"));
    QCOMPARE(progressText->textFormat(), Qt::PlainText);
    QCOMPARE(dialog.findChild<QProgressBar*>(QStringLiteral("progress"))->value(), 40);
    QCOMPARE(log->toPlainText(), QStringLiteral("Installed <script>x</script>"));
    QVERIFY(path->text().isEmpty());
    QVERIFY(!update->isEnabled());
    QVERIFY(browse->isEnabled());

    // Failure: the code and the message are shown; the path is cleared all the same.
    answer = image;
    // The first run cleared the path and left update disabled, so the image has to be chosen again
    // before a click on update can do anything.
    browse->click();
    CallScript refused;
    refused.statusCode = 7;
    refused.description = "bad <i>signature</i>";
    bench->controller->script(HelpSystemService + "UpdateFirmware", refused);
    bench->controller->setFirmwareChunks(2);
    bench->controller->setFirmwareEpilogue({});
    update->click();
    QTRY_VERIFY_WITH_TIMEOUT(close->isEnabled(), 10000);
    QVERIFY2(progressText->text().contains(QStringLiteral("7")), qPrintable(progressText->text()));
    QVERIFY2(progressText->text().contains(QStringLiteral("bad <i>signature</i>")), qPrintable(progressText->text()));
    // The same dialog showed a log line after the first run, so an empty log also proves that old
    // lines do not survive into the next run.
    QVERIFY(log->toPlainText().isEmpty());
    QVERIFY(!update->isEnabled());
}

// The channel drops while the firmware image is being chosen: the help dialog closes and, shown
// as the control window shows it, is deleted from inside the chooser's loop. The chooser goes with
// it and nothing of the dialog is touched afterwards.
void TestHelpDialog::disconnectWhileChoosing()
{
    // With Qt's own dialog the chooser is an ordinary widget, which the checks below can find.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QWidget window;
    window.show();
    QPointer<HelpDialog> dialog = new HelpDialog(*bench->data, &window);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->show();

    bool chooserShown = false;
    // A zero timer fires only once an event loop runs, which here is the chooser's own loop inside
    // click(). So the connection is cut while the chooser is up, and chooserShown records that it
    // really was.
    QTimer::singleShot(0, this, [this, &chooserShown] {
        chooserShown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr;
        bench->controller->stop();
    });
    // Returns only after the chooser's loop has ended. From here on the dialog is looked at only
    // through the QPointer, as it may already be deleted.
    dialog->findChild<QPushButton*>(QStringLiteral("browseButton"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 15000);
    QVERIFY(chooserShown);
    QVERIFY(window.findChildren<QFileDialog*>().isEmpty());
    QVERIFY(!qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
}

NORVEX_ISOLATED_TEST_MAIN(TestHelpDialog)
#include "tst_helpdialog.moc"
