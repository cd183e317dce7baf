/*
 * Runs the log list model against a scripted controller and checks its size texts, headers, cells,
 * sorting through a proxy and the way its rows follow pushed events. A test scripts the file
 * listing first if it needs one, then starts the streams, which makes the model load, and waits
 * for the rows to land before comparing. Later changes come in as events pushed on the same
 * stream. The bench made in init() holds the controller and the client data, and cleanup() drops
 * it, so no rows or scripts pass from one test to the next.
 */
#include "app/LogListModel.h"
#include "services/LogClientService.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"
#include "TestMain.h"

#include <QSortFilterProxyModel>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using LogEvent = Zelvorin::Norvex::Log::Event;
using Zelvorin::Norvex::Log::GetFilesReply;

namespace {

// Method names are appended directly to this prefix, so its trailing slash is needed.
const std::string LogService = "/Zelvorin.Norvex.Log.GrpcService/";
const std::string LogEvents = LogService + "GetEvents";

// The description is derived from the name, so a file named "Zeta" reads "about Zeta". The time is
// in milliseconds since the epoch, as the comparison with toMSecsSinceEpoch() requires.
GetFilesReply file(const char* id, const char* name, qint64 datetime, qint64 size = 10)
{
    GetFilesReply reply;
    reply.set_id(id);
    reply.set_name(name);
    reply.set_description(std::string("about ") + name);
    reply.set_datetime(datetime);
    reply.set_size(size);
    return reply;
}

LogEvent logEvent(LogEvent::Type type, const GetFilesReply& reply)
{
    LogEvent message;
    message.set_type(type);
    *message.mutable_file() = reply;
    return message;
}

// Takes the abstract model type so that the source model and a sorting proxy can both be read. The
// ids come in the row order of the model passed in.
QStringList ids(const QAbstractItemModel& model)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list << model.index(row, LogListModel::IdColumn).data().toString();
    return list;
}

} // namespace

class TestLogListModel : public QObject
{
    Q_OBJECT

public:
    explicit TestLogListModel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void init();
    void cleanup();
    void fileSizeTexts();
    void loadsColumnsAndSortsByTime();
    void followsTheEvents();

private:
    // Empty when the process was isolated; otherwise the reason given for skipping.
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

// The skip comes first, so no bench is built without isolation. The service is added before
// serving starts, and login comes last. A failed check here keeps the test function from running.
void TestLogListModel::init()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<LogClientService>());
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin());
}

void TestLogListModel::cleanup()
{
    bench.reset();
}

// The rows sit on both sides of the unit limits. 1536 / 1024 gives 1.5 KB, 3 << 29 is 1.5 times
// 2^30, and 5 << 41 is 10 times 2^40. 1048575 is one byte short of a megabyte, so it stays in KB
// and rounds to 1024.0. Negative sizes are not scaled.
void TestLogListModel::fileSizeTexts()
{
    struct Row
    {
        qint64 bytes;
        QString text;
    };
    const QList<Row> rows = {
        {0, QStringLiteral("0 Bytes")},
        {1, QStringLiteral("1 Bytes")},
        {1023, QStringLiteral("1023 Bytes")},
        {1024, QStringLiteral("1.0 KB")},
        {1536, QStringLiteral("1.5 KB")},
        {1048575, QStringLiteral("1024.0 KB")},
        {qint64(1) << 20, QStringLiteral("1.0 MB")},
        {qint64(3) << 29, QStringLiteral("1.5 GB")},
        {qint64(1) << 40, QStringLiteral("1.0 TB")},
        {qint64(5) << 41, QStringLiteral("10.0 TB")},
        {-1, QStringLiteral("-1 Bytes")},
        {-(qint64(1) << 40), QStringLiteral("-1099511627776 Bytes")},
    };
    for (const Row& row : rows)
        QVERIFY2(fileSizeText(row.bytes) == row.text,
                 qPrintable(QString::number(row.bytes) + " -> " + fileSizeText(row.bytes)));
}

void TestLogListModel::loadsColumnsAndSortsByTime()
{
    // Listed out of time order; "b" is the oldest although its name sorts second.
    const qint64 base = 1700000000000;
    // Scripted before the streams start, because the listing is read then. "b" lies one day
    // (86400000 ms) before base, "c" at base and "a" five seconds after it.
    bench->controller->setStreamItems(LogService + "GetFiles",
                                      {std::make_shared<GetFilesReply>(file("a", "Zeta", base + 5000, 1536)),
                                       std::make_shared<GetFilesReply>(file("b", "Alpha", base - 86400000, 0)),
                                       std::make_shared<GetFilesReply>(file("c", "Mid", base, qint64(1) << 20))});
    LogListModel& model = bench->data->logListModel;
    QVERIFY(bench->startStreams(LogEvents));
    QTRY_COMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 5);
    const QStringList headers = {"Id", "Date & Time", "Name", "Description", "Size"};
    for (int column = 0; column < headers.size(); ++column) {
        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), headers.at(column));
        QVERIFY(!model.headerData(column, Qt::Vertical).isValid());
        QVERIFY(!model.headerData(column, Qt::Horizontal, Qt::ToolTipRole).isValid());
    }
    // Unsorted, the model keeps the order in which the controller listed the files.
    QCOMPARE(ids(model), (QStringList{"a", "b", "c"}));
    // The cell holds a QDateTime and not a text, so the proxy below compares times and not their
    // spelling.
    const QVariant when = model.index(0, LogListModel::DateTimeColumn).data();
    QCOMPARE(when.metaType().id(), QMetaType::QDateTime);
    QCOMPARE(when.toDateTime().toMSecsSinceEpoch(), base + 5000);
    QCOMPARE(model.index(0, LogListModel::NameColumn).data().toString(), QStringLiteral("Zeta"));
    QCOMPARE(model.index(0, LogListModel::DescriptionColumn).data().toString(), QStringLiteral("about Zeta"));
    QCOMPARE(model.index(0, LogListModel::SizeColumn).data().toString(), QStringLiteral("1.5 KB"));
    QCOMPARE(model.index(1, LogListModel::SizeColumn).data().toString(), QStringLiteral("0 Bytes"));
    QVERIFY(!model.index(0, 0).data(Qt::EditRole).isValid());
    // Past the three rows a cell reads as invalid, and get() returns a record with an empty id
    // instead of failing.
    QVERIFY(!model.index(5, 0).data().isValid());
    QCOMPARE(model.get(9).id(), std::string());

    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.sort(LogListModel::DateTimeColumn, Qt::AscendingOrder);
    QCOMPARE(ids(proxy), (QStringList{"b", "c", "a"}));
    proxy.sort(LogListModel::DateTimeColumn, Qt::DescendingOrder);
    QCOMPARE(ids(proxy), (QStringList{"a", "c", "b"}));
}

void TestLogListModel::followsTheEvents()
{
    LogListModel& model = bench->data->logListModel;
    QVERIFY(bench->startStreams(LogEvents));
    QTRY_COMPARE(model.rowCount(), 0);
    const GetFilesReply one = file("one", "First", 1000);
    QCOMPARE(bench->controller->push(LogEvents, logEvent(LogEvent::LogStarted, one)), 1);
    QCOMPARE(bench->controller->push(LogEvents, logEvent(LogEvent::LogStopped, one)), 1);
    // One row for two events. A row added by the start as well would also show in the exact id
    // list compared below.
    QTRY_COMPARE(model.rowCount(), 1);
    // Started never listed, a second stop lists again, a deletion takes the upper one.
    QCOMPARE(bench->controller->push(LogEvents, logEvent(LogEvent::LogStopped, file("two", "Second", 2000))), 1);
    QCOMPARE(bench->controller->push(LogEvents, logEvent(LogEvent::LogStopped, one)), 1);
    QTRY_COMPARE(ids(model), (QStringList{"one", "two", "one"}));
    // Only the first match goes: "one", "two", "one" becomes "two", "one". The deletion of an
    // unknown id that follows removes nothing.
    QCOMPARE(bench->controller->push(LogEvents, logEvent(LogEvent::FileDeleted, one)), 1);
    QCOMPARE(bench->controller->push(LogEvents, logEvent(LogEvent::FileDeleted, file("none", "", 0))), 1);
    QTRY_COMPARE(ids(model), (QStringList{"two", "one"}));
    // Stopped streams keep the rows.
    bench->stopStreams();
    QCOMPARE(ids(model), (QStringList{"two", "one"}));
}

NORVEX_ISOLATED_TEST_MAIN(TestLogListModel)
#include "tst_loglistmodel.moc"
