/*
 * Checks how models load when the streams start: the reads of one model go out together, and an
 * active record shows over its rows whichever of the two replies lands first. Both tests walk a
 * table of cases and start the streams once the replies are scripted. The first hands its cases to
 * a shared check, the second delays one reply of a pair and looks at the row the model marks as
 * active. The cases of a test share one bench, so the second test clears scripts and recorded
 * calls before a case and stops the streams after it.
 */
#include "app/AppData.h"
#include "app/SearchModel.h"
#include "app/SlaveModel.h"
#include "services/DehydratorClientService.h"
#include "services/LocationClientService.h"
#include "services/ScopeClientService.h"
#include "services/SearchClientService.h"
#include "services/SlaveClientService.h"

#include "LoadChecks.h"
#include "ModelBench.h"
#include "NetworkNamespace.h"

#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string ModelLoadsScope = "/Zelvorin.Norvex.Scope.GrpcService/";
const std::string ModelLoadsSlave = "/Zelvorin.Norvex.Slave.GrpcService/";
const std::string ModelLoadsSearch = "/Zelvorin.Norvex.Search.GrpcService/";
const std::string ModelLoadsLocation = "/Zelvorin.Norvex.Location.GrpcService/";
const std::string ModelLoadsDehydrator = "/Zelvorin.Norvex.Dehydrator.GrpcService/";

// The models load when the streams start.
std::unique_ptr<QObject> startModelStreams(AppData& data)
{
    // The streams belong to the channel inside `data`, so there is no object for the caller to
    // keep and the result is null.
    data.clientChannel.startAsyncStreams();
    return nullptr;
}

// Builds a Message, lets `fill` set its fields and returns it as a pointer to the const base type
// that the scripts take. Callers must name Message, since it cannot be deduced from a lambda.
template <class Message>
std::shared_ptr<const google::protobuf::Message> modelReply(std::function<void(Message&)> fill)
{
    auto message = std::make_shared<Message>();
    fill(*message);
    return message;
}

// A list model whose active record is read beside its rows: the rows (or the active record, unless
// `rowsLate`) come a second after the other, and the active record still shows over the rows.
struct ActiveBesideRow
{
    // Names the case in failure messages, as the cases run in a loop and not as data rows.
    const char* tag;
    std::string rowsMethod;
    std::shared_ptr<const google::protobuf::Message> rows; // one record, "a"
    std::string activeMethod;
    std::shared_ptr<const google::protobuf::Message> active; // names "a"
    bool rowsLate;
    // Reads the row that the model marks as active; 0 is expected, since the listing has one
    // record.
    std::function<int(AppData&)> activeRow;
};

} // namespace

class TestModelLoads : public QObject
{
    Q_OBJECT

public:
    explicit TestModelLoads(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    // A skip here skips the test functions of the whole class, so init() need not look at the
    // isolation again.
    void initTestCase()
    {
        if (!isolationError.isEmpty())
            QSKIP(qPrintable(isolationError));
    }

    // All five services are registered before serving starts, because the tests start the streams
    // of the whole client at once.
    void init()
    {
        bench = std::make_unique<ModelBench>();
        QVERIFY(bench->addService<ScopeClientService>());
        QVERIFY(bench->addService<SlaveClientService>());
        QVERIFY(bench->addService<SearchClientService>());
        QVERIFY(bench->addService<LocationClientService>());
        QVERIFY(bench->addService<DehydratorClientService>());
        QVERIFY(bench->startServing());
        QVERIFY(bench->connectAndLogin());
    }

    void cleanup() { bench.reset(); }

    void readsGoOutSideBySide();
    void activeShowsOverTheRowsWhicheverLandsFirst();

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

// What a model reads when the streams start does not wait for another of its reads: over a slow
// link each costs one round trip, not one per read.
void TestModelLoads::readsGoOutSideBySide()
{
    // An entry gives the methods whose calls must overlap and the function that sets them off.
    const SideBySideReads rows[] = {
        {"scope",
         {ModelLoadsScope + "GetChannels", ModelLoadsScope + "IsRunning", ModelLoadsScope + "GetActiveChannel"},
         startModelStreams},
        {"slave", {ModelLoadsSlave + "GetProviders", ModelLoadsSlave + "GetActiveSource"}, startModelStreams},
        {"search", {ModelLoadsSearch + "GetAllSearches", ModelLoadsSearch + "GetActiveSearch"}, startModelStreams},
        {"location", {ModelLoadsLocation + "GetLocation", ModelLoadsLocation + "GetAttitude"}, startModelStreams},
        {"dehydrator", {ModelLoadsDehydrator + "GetCurrentStatus", ModelLoadsDehydrator + "GetEnable"},
         startModelStreams},
    };
    for (const SideBySideReads& row : rows) {
        // The qualifier is needed: inside this member function the plain name finds the member
        // itself and hides the shared check.
        Testing::readsGoOutSideBySide(*bench, row);
        // A failed check inside a called function returns only from that function, so the failure
        // has to be asked for here to stop the loop.
        if (QTest::currentTestFailed())
            return;
    }
}

void TestModelLoads::activeShowsOverTheRowsWhicheverLandsFirst()
{
    // The listed record and the active one are separate messages that share nothing but the id
    // "a", by which the model has to match them.
    const auto source = modelReply<Norvex::Slave::GetSourcesReply>([](auto& r) { r.mutable_source()->set_id("a"); });
    const auto activeSource =
        modelReply<Norvex::Slave::GetActiveSourceReply>([](auto& r) { r.mutable_source()->set_id("a"); });
    const auto search = modelReply<Norvex::Search::Search>([](auto& r) { r.set_uid("a"); });
    const auto activeSearch = modelReply<Norvex::Search::SearchReply>([](auto& r) { r.mutable_search()->set_uid("a"); });
    const auto slaveRow = [](AppData& data) { return data.slaveModel.activeSourceRow(); };
    const auto searchRow = [](AppData& data) { return data.searchModel.activeSearchRow(); };
    const ActiveBesideRow rows[] = {
        {"slave, rows late", ModelLoadsSlave + "GetSources", source, ModelLoadsSlave + "GetActiveSource", activeSource,
         true, slaveRow},
        {"slave, active late", ModelLoadsSlave + "GetSources", source, ModelLoadsSlave + "GetActiveSource",
         activeSource, false, slaveRow},
        {"search, rows late", ModelLoadsSearch + "GetAllSearches", search, ModelLoadsSearch + "GetActiveSearch",
         activeSearch, true, searchRow},
        {"search, active late", ModelLoadsSearch + "GetAllSearches", search, ModelLoadsSearch + "GetActiveSearch",
         activeSearch, false, searchRow},
    };
    for (const ActiveBesideRow& row : rows) {
        // Without this, a call recorded for the case before would satisfy waitForCalls() at once.
        bench->controller->clearScripts();
        bench->controller->clearCalls();
        // With `rowsLate` set, the rows take 1000 ms and the active record 0; otherwise the two
        // delays are swapped.
        const std::chrono::milliseconds late(1000);
        bench->controller->setStreamItems(row.rowsMethod, {row.rows}, grpc::Status::OK,
                                          row.rowsLate ? late : std::chrono::milliseconds(0));
        CallScript activeScript;
        activeScript.reply = row.active;
        activeScript.delay = row.rowsLate ? std::chrono::milliseconds(0) : late;
        bench->controller->script(row.activeMethod, activeScript);
        bench->data->clientChannel.startAsyncStreams();
        // These waits prove only that both reads were made. The late reply may still be on its
        // way, so the row is read after settle().
        QVERIFY2(bench->controller->waitForCalls(row.rowsMethod, 1, ModelBench::Timeout), row.tag);
        QVERIFY2(bench->controller->waitForCalls(row.activeMethod, 1, ModelBench::Timeout), row.tag);
        QVERIFY2(bench->settle(), row.tag);
        // The message adds the row counts of both models, which tells missing rows from an active
        // record that was not matched.
        QVERIFY2(row.activeRow(*bench->data) == 0,
                 qPrintable(QStringLiteral("%1: %2 of %3 %4").arg(row.tag).arg(row.activeRow(*bench->data)).arg(bench->data->slaveModel.rowCount()).arg(bench->data->searchModel.rowCount())));
        // Lets the next case start the streams, and with them the loads, afresh on the same
        // connection.
        bench->data->clientChannel.stopAsyncStreams();
    }
}

NORVEX_ISOLATED_TEST_MAIN(TestModelLoads)
#include "tst_modelloads.moc"
