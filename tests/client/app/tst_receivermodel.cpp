#include "app/ReceiverModel.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using Zelvorin::Norvex::Receiver::GetReceiversReply;

namespace {

GetReceiversReply receiver(const std::string& id, const std::string& name, const std::string& ip = "10.0.0.1")
{
    GetReceiversReply result;
    result.set_id(id);
    result.set_name(name);
    result.set_ip(ip);
    return result;
}

} // namespace

class TestReceiverModel : public QObject
{
    Q_OBJECT

public:
    explicit TestReceiverModel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void eventsByIdAndCells();

private:
    QString isolationError;
};

void TestReceiverModel::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

// A second add of a listed receiver keeps one row; unknown ids change nothing; nothing is editable.
void TestReceiverModel::eventsByIdAndCells()
{
    ModelBench bench;
    ReceiverModel& model = bench.data->receiverModel;
    model.onReceiverAdded(receiver("r1", "one"));
    model.onReceiverAdded(receiver("r1", "again"));
    model.onReceiverAdded(receiver("r2", "two", "10.0.0.2"));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("one"));

    model.onReceiverUpdated(receiver("x", "ghost"));
    model.onReceiverRemoved(receiver("x", "ghost"));
    QCOMPARE(model.rowCount(), 2);
    model.onReceiverUpdated(receiver("r2", "renamed", "10.0.0.9"));
    QCOMPARE(model.data(model.index(1, 1), Qt::EditRole).toString(), QStringLiteral("renamed"));
    QCOMPARE(model.data(model.index(1, 2)).toString(), QStringLiteral("10.0.0.9"));
    QCOMPARE(model.data(model.index(1, 0)).toString(), QStringLiteral("r2"));
    QCOMPARE(model.data(model.index(0, 0), Qt::TextAlignmentRole),
             QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter)));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Address"));

    QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("edited")));
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("one"));
    QCOMPARE(model.get(2).id(), std::string());
    QCOMPARE(model.get(-1).name(), std::string());

    model.onReceiverRemoved(receiver("r1", ""));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.get(0).id(), std::string("r2"));

    // Another controller never sees these rows.
    QVERIFY(bench.connect());
    QCOMPARE(model.rowCount(), 1);
    bench.data->clientChannel.disconnectFromHost();
    QCOMPARE(model.rowCount(), 0);
}

int main(int argc, char** argv)
{
    const QString isolation = NetworkNamespace::isolateProcess();
    QCoreApplication app(argc, argv);
    TestReceiverModel test(isolation);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_receivermodel.moc"
