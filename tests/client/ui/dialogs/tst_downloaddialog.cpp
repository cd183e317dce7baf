/*
 * Makes a log download fail with a long reason and checks that the dialog shows all of it by
 * growing in height only. The failure is scripted before the download task exists, and the dialog
 * is measured once on screen and again after the failure has been laid out.
 */
#include "ui/dialogs/DownloadDialog.h"
#include "services/LogClientService.h"
#include "ui/tasks/DownloadFileTask.h"

#include "ModelBench.h"
#include "TestMain.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string DialogLogDownload = "/Zelvorin.Norvex.Log.GrpcService/DownloadFile";

} // namespace

class TestDownloadDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestDownloadDialog(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void init()
    {
        // A skip here comes before the bench is built; cleanup() then resets an empty pointer,
        // which does nothing.
        if (!isolationError.isEmpty())
            QSKIP(qPrintable(isolationError));
        bench = std::make_unique<ModelBench>();
        QVERIFY(bench->addService<LogClientService>());
        QVERIFY(bench->startServing());
        QVERIFY(bench->connectAndLogin());
    }
    void cleanup() { bench.reset(); }
    void failureFitsTheDialog();

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
    // Gives the download a path of its own and removes the directory when the test object goes.
    QTemporaryDir target;
};

// A long reason wraps at the dialog's width, whole (no line cut, none under the Close button),
// and the dialog grows to hold it.
void TestDownloadDialog::failureFitsTheDialog()
{
    const QString reason = QStringLiteral("The controller sent nothing for 30 s; the transfer was stopped.");
    // The stream carries no items, so the first thing the client gets is the failure.
    bench->controller->setStreamItems(DialogLogDownload, {},
                                      grpc::Status(grpc::StatusCode::UNAVAILABLE, reason.toStdString()));
    const QString path = QDir(target.path()).filePath(QStringLiteral("20251216-054000-000 pass 0412.csv"));
    auto* task = new LogFileDownloadTask(*bench->data, QStringLiteral("id"), path);
    // The guarded pointer turns null if the dialog is deleted elsewhere, so the delete at the end
    // works either way.
    QPointer<DownloadDialog> dialog = new DownloadDialog(*bench->data, task);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const QSize before = dialog->size();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->hasFailed(), 10000);
    // Lets pending layout work run, so the sizes below are those the operator sees.
    QCoreApplication::processEvents();

    QCOMPARE(dialog->windowTitle(), QStringLiteral("Download Failed"));
    auto* label = dialog->findChild<QLabel*>(QStringLiteral("label"));
    auto* close = dialog->findChild<QPushButton*>(QStringLiteral("closeButton"));
    QVERIFY(label->text().contains(reason));
    QVERIFY(close->isVisible());
    QCOMPARE(dialog->width(), before.width());
    // heightForWidth is the height the wrapped text needs at the present width; a lower label
    // would cut a line.
    QVERIFY2(label->height() >= label->heightForWidth(label->width()),
             qPrintable(QStringLiteral("%1 < %2").arg(label->height()).arg(label->heightForWidth(label->width()))));
    QVERIFY(dialog->rect().contains(label->geometry()));
    QVERIFY(!label->geometry().intersects(close->geometry()));
    delete dialog;
}

NORVEX_ISOLATED_TEST_MAIN(TestDownloadDialog)

#include "tst_downloaddialog.moc"
