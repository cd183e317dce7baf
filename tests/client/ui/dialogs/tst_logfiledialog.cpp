/*
 * Drives the log file dialog through its named child widgets against the controller of a
 * ModelBench, then checks the recorded calls, the stored log directory and the files that land in
 * a temporary directory. A fresh bench, dialog and target directory are set up before a test runs,
 * with three files already in the list model. The directory chooser is replaced by a callback that
 * counts its calls and returns a prepared answer, so tests steer it through members. The last test
 * builds a dialog of its own and lets the real chooser open.
 */
#include "ui/dialogs/LogFileDialog.h"
#include "app/LogListModel.h"
#include "services/LogClientService.h"
#include "ui/dialogs/DownloadDialog.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"
#include "TestMain.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QPointer>
#include <QTimer>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace Zelvorin::Norvex::Log;

namespace {

// Ends in a slash, so a bare method name such as "GetFiles" can be appended to form the full call
// path.
const std::string LogFileService = "/Zelvorin.Norvex.Log.GrpcService/";

// The size of 4 matches the content served for downloads: "x,y\n" is four bytes.
GetFilesReply file(const char* id, const char* name, qint64 datetime)
{
    GetFilesReply reply;
    reply.set_id(id);
    reply.set_name(name);
    reply.set_datetime(datetime);
    reply.set_size(4);
    return reply;
}

// Formats in local time, so expected file names follow the time zone of the machine running the
// test. In UTC, 1700000000123 gives "20231114-221320-123".
QString stamp(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs).toLocalTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
}

} // namespace

class TestLogFileDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestLogFileDialog(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void init();
    void cleanup();
    void threeFilesThreeDownloads();
    void actionsHitTheSortedRow();
    void newestFirstSortableByColumn();
    void cancelledChooserDownloadsNothing();
    void windowGoesWhileChoosing();

private:
    void select(const QList<int>& viewRows);

    // Not empty when the tests cannot run isolated; init() then skips with this text as the
    // reason.
    QString isolationError;
    // Declared before the dialog, so member destruction, which runs in reverse order, also takes
    // the dialog down first.
    std::unique_ptr<ModelBench> bench;
    std::unique_ptr<LogFileDialog> dialog;
    std::unique_ptr<QTemporaryDir> target;
    int asked = 0;
    QString startSeen;
    // What the replaced chooser returns. Empty stands for a cancelled choice.
    QString answer;
};

void TestLogFileDialog::init()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<LogClientService>());
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin());
    // The list order differs from the time order: id-c comes last but is the oldest, and id-b is
    // the newest. Two names hold characters such as "/", ":" and "*" to show what becomes of them
    // in a file name.
    bench->controller->setStreamItems(LogFileService + "GetFiles",
                                      {std::make_shared<GetFilesReply>(file("id-a", "Run A", 1700000000123)),
                                       std::make_shared<GetFilesReply>(file("id-b", "../Evil:Name", 1700000100456)),
                                       std::make_shared<GetFilesReply>(file("id-c", "Zed*?<>|", 1600000000789))});
    // One chunk, number 1 of 1, completes a download, and the same chunk serves all three files.
    auto chunk = std::make_shared<DownloadFileReply>();
    chunk->set_number(1);
    chunk->set_total(1);
    chunk->set_data("x,y\n");
    bench->controller->setStreamItems(LogFileService + "DownloadFile", {chunk});
    QVERIFY(bench->startStreams(LogFileService + "GetEvents"));
    // The rows arrive asynchronously, so wait for them before the dialog is built and rows are
    // selected.
    QTRY_COMPARE(bench->data->logListModel.rowCount(), 3);
    dialog = std::make_unique<LogFileDialog>(*bench->data);
    target = std::make_unique<QTemporaryDir>();
    asked = 0;
    answer = target->path();
    // Captures this and reads the answer when called, so a test can still change it after init().
    dialog->chooseDirectory = [this](QWidget*, const QString& start) {
        ++asked;
        startSeen = start;
        return answer;
    };
    dialog->show();
}

void TestLogFileDialog::cleanup()
{
    // The dialog was built on the bench's data, so it must go before the bench.
    dialog.reset();
    bench.reset();
}

// Selects whole rows by their position in the view, after any sorting. Each row is added to the
// selection, so the earlier one is cleared first. Column 1 is used for the index because column 0
// is hidden.
void TestLogFileDialog::select(const QList<int>& viewRows)
{
    auto* table = dialog->findChild<QTableView*>(QStringLiteral("logTable"));
    table->clearSelection();
    for (int row : viewRows)
        table->selectionModel()->select(table->model()->index(row, 1),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TestLogFileDialog::threeFilesThreeDownloads()
{
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Log File Management"));
    auto* download = dialog->findChild<QPushButton*>(QStringLiteral("downloadButton"));
    auto* remove = dialog->findChild<QPushButton*>(QStringLiteral("deleteButton"));
    QVERIFY(!download->isEnabled() && !remove->isEnabled());
    select({0, 1, 2});
    QVERIFY(download->isEnabled() && remove->isEnabled());
    bench->data->settings.setLogDir(QStringLiteral("/start/here"));
    download->click();
    QCOMPARE(asked, 1);
    QCOMPARE(startSeen, QStringLiteral("/start/here"));
    QCOMPARE(bench->data->settings.logDir(), target->path());
    // Checked without running the event loop: the click itself opens one download dialog per
    // selected file, after asking for the directory once.
    QCOMPARE(dialog->findChildren<DownloadDialog*>().size(), 3);
    // A download dialog disappears when its work is done, so a count of zero means the files can
    // be read.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->findChildren<DownloadDialog*>().size(), 0, 10000);
    QStringList files = QDir(target->path()).entryList(QDir::Files, QDir::Name);
    // Names are lowered and lose the characters unfit for a file name: "../Evil:Name" becomes
    // ".evilname", so its slash cannot lead out of the chosen directory, and "Zed*?<>|" becomes
    // "zed".
    QStringList expected = {stamp(1700000000123) + " run a.csv", stamp(1700000100456) + " .evilname.csv",
                            stamp(1600000000789) + " zed.csv"};
    expected.sort();
    QCOMPARE(files, expected);
    for (const QString& name : files) {
        QFile written(QDir(target->path()).filePath(name));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("x,y\n"));
    }
    QStringList ids;
    for (const auto& call : bench->controller->calls(LogFileService + "DownloadFile"))
        ids << QString::fromStdString(dynamic_cast<const DownloadFileRequest*>(call.requests.at(0).get())->id());
    // Sorted because the check is about which files were requested, not in which order the calls
    // came in.
    ids.sort();
    QCOMPARE(ids, (QStringList{"id-a", "id-b", "id-c"}));
}

void TestLogFileDialog::actionsHitTheSortedRow()
{
    auto* table = dialog->findChild<QTableView*>(QStringLiteral("logTable"));
    QVERIFY(table->isColumnHidden(0));
    // Oldest first: id-c, id-a, id-b.
    table->sortByColumn(1, Qt::AscendingOrder);
    // View row 0 is id-c, while the controller listed id-a first. Deleting the wrong file here
    // would mean the view row was used without mapping it through the sort.
    select({0});
    dialog->findChild<QPushButton*>(QStringLiteral("deleteButton"))->click();
    QVERIFY(bench->settle());
    // The list still has three rows after the delete call, so view row 2 is the newest file, id-b.
    select({2});
    dialog->findChild<QPushButton*>(QStringLiteral("downloadButton"))->click();
    const auto deletes = bench->controller->calls(LogFileService + "DeleteLogFile");
    QCOMPARE(deletes.size(), std::size_t(1));
    QCOMPARE(dynamic_cast<const DeleteLogFileRequest*>(deletes.at(0).requests.at(0).get())->id(), std::string("id-c"));
    QTRY_COMPARE_WITH_TIMEOUT(dialog->findChildren<DownloadDialog*>().size(), 0, 10000);
    QCOMPARE(QDir(target->path()).entryList(QDir::Files), QStringList{stamp(1700000100456) + " .evilname.csv"});
}

// The files open newest first with the arrow on the date, and a click on a caption sorts by it.
void TestLogFileDialog::newestFirstSortableByColumn()
{
    auto* table = dialog->findChild<QTableView*>(QStringLiteral("logTable"));
    QHeaderView* header = table->horizontalHeader();
    // Reads the names through the table's own model, top to bottom, so the result is the order on
    // screen.
    const auto names = [table] {
        QStringList shown;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            shown << table->model()->index(row, LogListModel::NameColumn).data().toString();
        return shown;
    };
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), int(LogListModel::DateTimeColumn));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(names(), (QStringList{"../Evil:Name", "Run A", "Zed*?<>|"}));

    struct Row
    {
        int column;
        Qt::SortOrder order;
        QStringList names;
    };
    // clang-format off
    const Row rows[] = {
        {LogListModel::DateTimeColumn, Qt::AscendingOrder, {"Zed*?<>|", "Run A", "../Evil:Name"}},
        {LogListModel::NameColumn, Qt::AscendingOrder, {"../Evil:Name", "Run A", "Zed*?<>|"}},
        {LogListModel::NameColumn, Qt::DescendingOrder, {"Zed*?<>|", "Run A", "../Evil:Name"}},
    };
    // clang-format on
    for (const Row& row : rows) {
        // A click on the caption sorts by it, and a second one turns the order.
        const int x = header->sectionViewportPosition(row.column) + header->sectionSize(row.column) / 2;
        // Clicks at most twice and stops once column and direction match. The first row starts
        // from date descending, so one click turns it to ascending; if two clicks are not enough,
        // the comparisons below fail.
        for (int click = 0;
             click < 2 && (header->sortIndicatorSection() != row.column || header->sortIndicatorOrder() != row.order);
             ++click)
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        QCOMPARE(header->sortIndicatorSection(), row.column);
        QCOMPARE(header->sortIndicatorOrder(), row.order);
        QCOMPARE(names(), row.names);
    }
}

void TestLogFileDialog::cancelledChooserDownloadsNothing()
{
    // A known directory is stored first, so an overwrite by the cancelled choice would show.
    bench->data->settings.setLogDir(QStringLiteral("/kept"));
    answer.clear();
    select({0, 1});
    dialog->findChild<QPushButton*>(QStringLiteral("downloadButton"))->click();
    QCOMPARE(asked, 1);
    QCOMPARE(bench->data->settings.logDir(), QStringLiteral("/kept"));
    QVERIFY(dialog->findChildren<DownloadDialog*>().isEmpty());
    QCOMPARE(bench->controller->calls(LogFileService + "DownloadFile").size(), std::size_t(0));
}

// The control window that keeps the dialog goes while the directory chooser is open: the
// chooser goes with the dialog, and nothing is stored or downloaded.
void TestLogFileDialog::windowGoesWhileChoosing()
{
    // The chooser must be a Qt widget, since a native one would not be found as a QFileDialog
    // through activeModalWidget().
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    bench->data->settings.setLogDir(QStringLiteral("/kept"));
    QPointer<QWidget> window = new QWidget;
    window->show();
    // Owned by the window, so it is deleted along with it. Guarded pointers are used because both
    // objects vanish during the click below.
    QPointer<LogFileDialog> kept = new LogFileDialog(*bench->data, window);
    kept->show();
    auto* table = kept->findChild<QTableView*>(QStringLiteral("logTable"));
    table->selectAll();
    bool chooserShown = false;
    // Queued before the click, because the click blocks in the chooser's own event loop. The timer
    // fires inside that loop, notes that the chooser is open and deletes the window from there.
    QTimer::singleShot(0, this, [&chooserShown, window] {
        chooserShown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr;
        window->deleteLater();
    });
    kept->findChild<QPushButton*>(QStringLiteral("downloadButton"))->click();
    QTRY_VERIFY(kept.isNull());
    QVERIFY(chooserShown);
    QVERIFY(!qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
    QCOMPARE(bench->data->settings.logDir(), QStringLiteral("/kept"));
    QCOMPARE(bench->controller->calls(LogFileService + "DownloadFile").size(), std::size_t(0));
}

NORVEX_ISOLATED_TEST_MAIN(TestLogFileDialog)
#include "tst_logfiledialog.moc"
