// A reply larger than the channel takes fails the call with a text that names the call, on the
// program's own channel (ClientChannel), for a unary call and for a list read.
#include "services/DesignateClientService.h"
#include "services/SystemClientService.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"

#include "designate.pb.h"
#include "system.pb.h"

#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// gRPC's default receive limit is 4 MiB.
constexpr int OverLimit = 5 * 1024 * 1024;
// Each reply is one text of this many one-byte characters, so the few bytes that protobuf adds
// leave it well below 4 MiB.
constexpr int UnderLimit = 1024 * 1024;

// The full gRPC method paths, under which the bench's controller is given what to answer; each
// must match the method that the client service calls below.
const std::string SystemName = "/Zelvorin.Norvex.System.GrpcService/GetSystemName";
const std::string DesignateList = "/Zelvorin.Norvex.Designate.GrpcService/GetDesignates";

struct ReplyLimitCase
{
    const char* tag;
    bool list; // the designate list, else the system name
    int size;  // of the one text in the reply
    // 0 for a call that goes through; 8 is gRPC's RESOURCE_EXHAUSTED, the status for a message
    // over the receive limit.
    int code;
    const char* named; // what the failure's text names; none for a call that goes through
};

const ReplyLimitCase ReplyLimitCases[] = {
    {"unary call over the limit", false, OverLimit, 8, "System GetSystemName"},
    {"list read over the limit", true, OverLimit, 8, "Designate GetDesignates"},
    {"unary call under the limit", false, UnderLimit, 0, nullptr},
    {"list read under the limit", true, UnderLimit, 0, nullptr},
};

} // namespace

class TestReplyLimit : public QObject
{
    Q_OBJECT

public:
    explicit TestReplyLimit(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips the whole class, so no row is run or counted as failed.
        if (!isolationError.isEmpty())
            QSKIP(qPrintable(isolationError));
    }

    void namesTheCall_data()
    {
        // The rows carry only an index into the table, which spares the struct a registration with
        // Qt's meta-type system.
        QTest::addColumn<int>("row");
        for (int row = 0; row < int(std::size(ReplyLimitCases)); ++row)
            QTest::newRow(ReplyLimitCases[row].tag) << row;
    }

    void namesTheCall()
    {
        QFETCH(int, row);
        const ReplyLimitCase& c = ReplyLimitCases[row];
        ModelBench bench;
        auto* system = bench.addService<SystemClientService>();
        auto* designates = bench.addService<DesignateClientService>();
        QVERIFY(system && designates);
        QVERIFY(bench.startServing());
        QVERIFY(bench.connectAndLogin());
        // Parentheses matter here: with braces the compiler would take the size and 'x' as a list
        // of characters.
        const std::string text(std::size_t(c.size), 'x');

        Core::Status result;
        if (c.list) {
            auto item = std::make_shared<Norvex::Designate::Designate>();
            item->set_guid("g1");
            item->set_name(text);
            // The whole text sits in a single item because gRPC applies its limit to each message,
            // not to the sum of a list.
            bench.controller->setStreamItems(DesignateList, {item});
            QList<Norvex::Designate::Designate> read;
            result = designates->getDesignates(read);
            // A null `named` marks a row that must succeed. A failed read has to leave the list
            // empty, a good one holds the single item.
            QCOMPARE(read.size(), c.named ? 0 : 1);
        } else {
            auto reply = std::make_shared<Norvex::System::GetSystemNameReply>();
            reply->set_name(text);
            CallScript script;
            script.reply = reply;
            bench.controller->script(SystemName, script);
            QString name;
            result = system->getSystemName(name);
            // Each 'x' becomes one QChar, so the length equals the byte count: 1048576 under the
            // limit, 0 after a failure.
            QCOMPARE(name.size(), c.named ? 0 : c.size);
        }
        QCOMPARE(result.code(), c.code);
        if (c.named) {
            QVERIFY2(result.message().contains(QString::fromLatin1(c.named)), qPrintable(result.message()));
            QVERIFY2(result.message().contains(QStringLiteral("larger than the client accepts")),
                     qPrintable(result.message()));
            // The text must also give the limit in bytes, as 4194304.
            QVERIFY2(result.message().contains(QString::number(4 * 1024 * 1024)), qPrintable(result.message()));
        }
        bench.stopStreams();
    }

private:
    const QString isolationError;
};

NORVEX_TEST_ENTRY(TestReplyLimit)
{
    // Isolation comes before the application object exists. Its error is handed to the test
    // instead of ending the program, so a failure shows up as a skip.
    const QString isolation = NetworkNamespace::isolateProcess();
    QCoreApplication app(argc, argv);
    TestReplyLimit test(isolation);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_replylimit.moc"
