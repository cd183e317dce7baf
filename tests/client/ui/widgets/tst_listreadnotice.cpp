/*
 * Cuts a streamed list short for four list-owning widgets and checks the notice each one shows. A
 * table row gives the client service, the gRPC method that streams the list, one item to send, the
 * widget and the sentence expected. For each row a new bench logs in against a controller double,
 * gets short stream limits, creates the widget and only then starts the streams. The notice has to
 * appear after the cut and go again after a restart.
 */
#include "ui/widgets/ListReadNotice.h"

#include "app/RecordListModel.h"
#include "connection/ControllerWatch.h"
#include "services/FeedClientService.h"
#include "services/ReceiverClientService.h"
#include "services/SearchClientService.h"
#include "services/SlaveClientService.h"
#include "ui/panels/SearchPanel.h"
#include "ui/panels/SlavePanel.h"
#include "ui/settings/FeedHardwarePanel.h"
#include "ui/settings/ReceiverMissionPanel.h"

#include "ModelBench.h"
#include "TestMain.h"

#include "feed.pb.h"
#include "receiver.pb.h"
#include "search.pb.h"
#include "slave.pb.h"

#include <QTest>

#include <functional>
#include <memory>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

// Every owner of a list the controller sends item by item says so when the list stops before its
// end, and says nothing while it is whole.
class TestListReadNotice : public QObject
{
    Q_OBJECT

public:
    explicit TestListReadNotice(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, so no bench is built when there is an
        // isolation error.
        if (!isolationError.isEmpty())
            QSKIP(qPrintable(isolationError));
    }
    void listCutShortIsSaidByItsOwner();

private:
    QString isolationError;
};

namespace {

// The notice of `owner` that is shown, if any (also on a tab not in front).
const ListReadNotice* shownNotice(const QWidget* owner)
{
    // The search is recursive, so nested notices are found too. isHidden() tells whether the
    // notice itself was hidden; isVisible() would also be false for a shown notice whose tab is
    // behind another.
    for (const ListReadNotice* notice : owner->findChildren<ListReadNotice*>())
        if (!notice->isHidden())
            return notice;
    return nullptr;
}

} // namespace

void TestListReadNotice::listCutShortIsSaidByItsOwner()
{
    // The items have different protobuf types, so they are held by their common base. The service
    // and the widget are functions because both need a bench that exists only once the loop runs.
    struct Row
    {
        const char* tag;
        std::function<bool(ModelBench&)> addService;
        std::string list;
        std::shared_ptr<const google::protobuf::Message> item;
        std::function<QWidget*(AppData&)> owner;
        QString text;
    };
    const std::vector<Row> rows = {
        {"feed page's bands", [](ModelBench& bench) { return bench.addService<FeedClientService>(); },
         "/Zelvorin.Norvex.Feed.GrpcService/GetFrequencyBands",
         std::make_shared<Norvex::Feed::GetFrequencyBandsReply>(),
         [](AppData& data) -> QWidget* { return new FeedHardwarePanel(data, F_Feed1); },
         QStringLiteral("The list of frequency bands could not be read completely.")},
        {"receiver page's channel map", [](ModelBench& bench) { return bench.addService<ReceiverClientService>(); },
         "/Zelvorin.Norvex.Receiver.GrpcService/GetAllChannelMappings",
         std::make_shared<Norvex::Receiver::GetChannelMappingReply>(),
         [](AppData& data) -> QWidget* { return new ReceiverMissionPanel(data); },
         QStringLiteral("The list of channel mappings could not be read completely.")},
        {"search panel's patterns", [](ModelBench& bench) { return bench.addService<SearchClientService>(); },
         "/Zelvorin.Norvex.Search.GrpcService/GetAllSearches", std::make_shared<Norvex::Search::Search>(),
         [](AppData& data) -> QWidget* { return new SearchPanel(data); },
         QStringLiteral("The list of search patterns could not be read completely.")},
        {"slave panel's sources", [](ModelBench& bench) { return bench.addService<SlaveClientService>(); },
         "/Zelvorin.Norvex.Slave.GrpcService/GetSources", std::make_shared<Norvex::Slave::GetSourcesReply>(),
         [](AppData& data) -> QWidget* { return new SlavePanel(data); },
         QStringLiteral("The list of slave sources could not be read completely.")},
    };
    for (const Row& row : rows) {
        // A new bench per row keeps recorded calls and limits from leaking into the next one. It
        // is declared before the owner and so destroyed after it, as the owner is built on the
        // bench's data.
        auto bench = std::make_unique<ModelBench>();
        bench->serveAccounts({{"factory", "secret", 4}});
        QVERIFY2(row.addService(*bench), row.tag);
        QVERIFY2(bench->connectAndLogin(QStringLiteral("factory")), row.tag);
        CallLimits limits;
        // Short limits let the cut and the retries fit into the 15-second waits; listTries keeps
        // its default.
        limits.streamIdle = std::chrono::milliseconds(800);
        limits.streamRetryFirst = std::chrono::milliseconds(200);
        bench->data->clientChannel.watch()->setLimits(limits);
        const std::unique_ptr<QWidget> owner(row.owner(*bench->data));
        owner->show();
        // A notice already up here would let the wait below succeed without a cut.
        QVERIFY2(!shownNotice(owner.get()), row.tag);
        // One item, then silence until the idle limit, at every try.
        bench->controller->setStreamItemsFor(limits.listTries, row.list, {row.item}, std::nullopt);
        bench->data->clientChannel.startAsyncStreams();
        QVERIFY2(QTest::qWaitFor([&] { return shownNotice(owner.get()) != nullptr; }, 15000), row.tag);
        QCOMPARE(shownNotice(owner.get())->text(), row.text);
        // Once the tries are spent the next start reads the list whole, and the notice goes.
        const ControllerDouble& controller = *bench->controller;
        // The notice may show before the last try is made. A restart at that point could still
        // receive one of the scripted short replies, so the call count has to reach listTries
        // first.
        QVERIFY2(QTest::qWaitFor(
                     [&] { return int(controller.calls(row.list).size()) >= limits.listTries; }, 15000),
                 row.tag);
        bench->data->clientChannel.restartAsyncStreams();
        QVERIFY2(QTest::qWaitFor([&] { return shownNotice(owner.get()) == nullptr; }, 15000), row.tag);
    }
}

NORVEX_ISOLATED_TEST_MAIN(TestListReadNotice)
#include "tst_listreadnotice.moc"
