/*
 * Checks the slave client against a scripted controller: single calls from a table of outcomes,
 * the two streamed lists of sources and providers, and the events that become signals. Sources
 * come from one builder and are compared as text, so the id shows whether a value was sent by the
 * controller or held by the caller. The list tests also fix a difference between the two readers,
 * which treat the status inside each streamed reply in different ways.
 */
#include "services/SlaveClientService.h"

#include "CallOutcomes.h"
#include "ClientServiceFixture.h"
#include "SignalChecks.h"
#include "slave.pb.h"

#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
namespace SlaveRpc = Norvex::Slave;

namespace {

using SlaveCall = TextCall<SlaveClientService>;

// Everything except the id and the name is fixed, and the name contains the id: source("s2") is
// "Tracker s2", while source("") is "Tracker " with a trailing space. The createSource cases
// depend on that.
SlaveRpc::Source source(const char* id)
{
    SlaveRpc::Source item;
    item.set_id(id);
    item.set_providerid("eth");
    item.set_name(std::string("Tracker ") + id);
    item.set_desc("Ö feed");
    item.set_running(true);
    item.mutable_ethernet()->set_srcip("10.1.1.9");
    item.mutable_ethernet()->set_srcipmask("255.255.255.255");
    item.mutable_ethernet()->set_dstport(5005);
    item.mutable_ethernet()->set_timeout(3000);
    return item;
}

// Takes its argument by value and changes the copy. Unlike source(id) it leaves the name alone, so
// withId(source(""), "new-id") is still called "Tracker " and not "Tracker new-id".
SlaveRpc::Source withId(SlaveRpc::Source item, const char* id)
{
    item.set_id(id);
    return item;
}

// Used by both createSource cases. The source goes in with an empty id, and its text is taken
// after the call, so the case sees what the client changed in the caller's object.
Core::Status runCreateSource(SlaveClientService& s, QString& out)
{
    SlaveRpc::Source item = source("");
    const Core::Status result = s.createSource(item);
    out = text(item);
    return result;
}

// The last two texts of an entry are the output after an accepted and after a failed call. Setters
// and the other calls that return only a status leave both empty.
const std::vector<SlaveCall>& slaveCalls()
{
    // clang-format off
    static const std::vector<SlaveCall> table = {
        {"getActiveSource", "GetActiveSource",
         [](SlaveClientService& s, QString& out) {
             // The value held before the call is "old"; it has to be replaced by "s2" on success
             // and kept on failure.
             SlaveRpc::Source item = source("old");
             const Core::Status result = s.getActiveSource(item);
             out = text(item);
             return result;
         },
         nullptr, shared<SlaveRpc::GetActiveSourceReply>([](auto& r) { *r.mutable_source() = source("s2"); }),
         text(source("s2")), text(source("old"))},
        {"setActiveSource sends only the id", "SetActiveSource",
         [](SlaveClientService& s, QString&) { return s.setActiveSource(source("s2")); },
         shared<SlaveRpc::SetActiveSourceRequest>([](auto& r) { r.set_id("s2"); }), nullptr, "", ""},
        // The caller's source takes the new id only from an accepted create; the rest stays as sent.
        {"createSource", "CreateSource", runCreateSource,
         shared<SlaveRpc::CreateSourceRequest>([](auto& r) { *r.mutable_source() = source(""); }),
         shared<SlaveRpc::CreateSourceReply>([](auto& r) {
             *r.mutable_source() = source("new-id");
             // Makes the reply differ from the sent source in its name as well as its id. The
             // expected text has "new-id" but still the name "Tracker ", so a client that copied
             // the whole reply would fail.
             r.mutable_source()->set_name("other name");
         }),
         text(withId(source(""), "new-id")), text(source("")), false},
        {"createSource, reply without source", "CreateSource", runCreateSource,
         shared<SlaveRpc::CreateSourceRequest>([](auto& r) { *r.mutable_source() = source(""); }), nullptr,
         text(source("")), text(source("")), false},
        {"updateSource sends the whole source", "UpdateSource",
         [](SlaveClientService& s, QString&) { return s.updateSource(source("s2")); },
         shared<SlaveRpc::UpdateSourceRequest>([](auto& r) { *r.mutable_source() = source("s2"); }), nullptr, "", ""},
        {"deleteSource sends only the id", "DeleteSource",
         [](SlaveClientService& s, QString&) { return s.deleteSource(source("s2")); },
         shared<SlaveRpc::DeleteSourceRequest>([](auto& r) { r.set_id("s2"); }), nullptr, "", ""},
    };
    // clang-format on
    return table;
}

// The type is a plain number here, so that the case with 6, which has no signal, can be built in
// the same way as the others.
std::shared_ptr<const google::protobuf::Message> slaveEvent(int type, bool withSource)
{
    return shared<SlaveRpc::Event>([=](SlaveRpc::Event& e) {
        e.set_type(SlaveRpc::Event::Type(type));
        if (withSource)
            *e.mutable_source() = source("s2");
    });
}

// Types 0 to 5 each have their own signal, and 6 raises none even though it carries a source. An
// update without a source is still signalled, with an empty source whose text gives "()".
const std::vector<EventCase>& slaveEventCases()
{
    const QString s2 = "(" + text(source("s2")) + ")";
    static const std::vector<EventCase> table = {
        {"active source changed", slaveEvent(0, true), {"activeSourceChanged" + s2}},
        {"created", slaveEvent(1, true), {"sourceCreated" + s2}},
        {"updated", slaveEvent(2, true), {"sourceUpdated" + s2}},
        {"updated without source", slaveEvent(2, false), {"sourceUpdated()"}},
        {"deleted", slaveEvent(3, true), {"sourceDeleted" + s2}},
        {"started", slaveEvent(4, true), {"sourceStarted" + s2}},
        {"stopped", slaveEvent(5, true), {"sourceStopped" + s2}},
        {"unknown type", slaveEvent(6, true), {}},
    };
    return table;
}

using Item = std::pair<QString, int>; // id, status code

} // namespace

class TestSlaveClientService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(subject.start()); }
    void init() { subject.renew(); }
    void cleanup() { subject.finish(); }

    void identity();
    void calls_data();
    void calls();
    void listReaders_data();
    void listReaders();
    void events_data();
    void events();

private:
    ServiceUnderTest<SlaveClientService> subject{"Zelvorin.Norvex.Slave.GrpcService", RowStart::Connected};
};

void TestSlaveClientService::identity()
{
    QCOMPARE(subject->id(), QString("{D2D3A283-0308-41A3-9E8D-7F18A96F9F75}"));
    QCOMPARE(subject->name(), QString("Slave Client Service"));
    QVERIFY(QMetaType::fromName("Zelvorin::Norvex::Slave::Source").isValid());
}

void TestSlaveClientService::calls_data()
{
    // The row order comes from slaveCalls(), and calls() reads its cases from the same table, so
    // the two must stay in step.
    addOutcomeRows(outcomeCases(slaveCalls()));
}

void TestSlaveClientService::calls()
{
    checkOutcomeRow(subject, outcomeCases(slaveCalls()));
}

// One set of rows serves both list calls, and the sources column picks which one runs.
// getSources() is expected to return the status of the last reply, getProviders() to ignore those
// statuses; a broken stream is reported by both.
void TestSlaveClientService::listReaders_data()
{
    QTest::addColumn<bool>("sources");
    QTest::addColumn<QList<Item>>("served");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<QString>("expectedMessage");
    // For sources, codes 0, 0, 2 give 2 with its message, while 2, 0, 0 give 0 with no message:
    // only the final reply counts. For providers even 0, 0, 2 gives 0.
    const QList<Item> lastFails{{"a", 0}, {"b", 0}, {"c", 2}};
    const QList<Item> firstFails{{"a", 2}, {"b", 0}, {"c", 0}};
    QTest::newRow("sources: the last reply's status") << true << lastFails << false << 2 << "not here";
    QTest::newRow("sources: an earlier status is not looked at") << true << firstFails << false << 0 << "";
    QTest::newRow("sources: empty") << true << QList<Item>{} << false << 0 << "";
    // The closing UNAVAILABLE becomes code 8, and its text "gone" ends up in brackets in the
    // message. Item "a" arrived before the cut and stays in the list.
    QTest::newRow("sources: cut keeps what came")
        << true << QList<Item>{{"a", 0}} << true << 8 << "The connection to the controller was lost (gone)";
    QTest::newRow("providers: statuses are not looked at") << false << lastFails << false << 0 << "";
    QTest::newRow("providers: empty") << false << QList<Item>{} << false << 0 << "";
    // The one reply has status 2, but the expected code is 8, which comes from the broken stream.
    QTest::newRow("providers: cut keeps what came")
        << false << QList<Item>{{"a", 2}} << true << 8 << "The connection to the controller was lost (gone)";
}

// Serves the row's items on one of the two rpcs, reads them into a list that already has an entry,
// and compares ids, code and message.
void TestSlaveClientService::listReaders()
{
    QFETCH(bool, sources);
    QFETCH(QList<Item>, served);
    QFETCH(bool, cut);
    QFETCH(int, expectedCode);
    QFETCH(QString, expectedMessage);
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    // The list passed to the client starts with one item called "held", so it is expected first:
    // the readers append and do not clear.
    QStringList expected = {"held"};
    for (const auto& [id, code] : served) {
        StatusReply status;
        // This is the status carried inside a reply, which is separate from the gRPC status that
        // closes the stream further down.
        status.set_code(StatusCode(code));
        status.set_description(code ? "not here" : "");
        if (sources) {
            SlaveRpc::GetSourcesReply reply;
            *reply.mutable_status() = status;
            *reply.mutable_source() = source(qPrintable(id));
            items.push_back(shared(reply));
        } else {
            // Same steps as for sources, but a provider is given only an id and a name here, and
            // only the id is compared later.
            SlaveRpc::GetProvidersReply reply;
            *reply.mutable_status() = status;
            reply.mutable_provider()->set_id(id.toStdString());
            reply.mutable_provider()->set_name("Ethernet");
            items.push_back(shared(reply));
        }
        expected << id;
    }
    // The error comes after the items, so the client has received all of them by the time it
    // learns of the cut.
    const grpc::Status end = cut ? grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone") : grpc::Status::OK;
    subject.controller->setStreamItems(subject.path(sources ? "GetSources" : "GetProviders"), items, end);

    QStringList ids;
    Core::Status result;
    if (sources) {
        QList<SlaveRpc::Source> list = {source("held")};
        result = subject->getSources(list);
        for (const SlaveRpc::Source& item : list) {
            ids << QString::fromStdString(item.id());
            // The expected source is rebuilt from the item's own id, so this checks that the other
            // fields came through. The order and number of items are checked by the ids below.
            QCOMPARE(text(item), text(source(item.id().c_str())));
        }
    } else {
        SlaveRpc::Provider held;
        held.set_id("held");
        QList<SlaveRpc::Provider> list = {held};
        result = subject->getProviders(list);
        for (const SlaveRpc::Provider& item : list)
            ids << QString::fromStdString(item.id());
    }
    QCOMPARE(ids, expected);
    QCOMPARE(transportCode(result), expectedCode);
    QCOMPARE(result.message(), expectedMessage);
}

void TestSlaveClientService::events_data()
{
    addEventRows(slaveEventCases());
}

void TestSlaveClientService::events()
{
    QFETCH(int, row);
    SignalLog log;
    // Returns a slot that logs the signal's name with its source, so the six connections need no
    // lambda each. The name is copied as a pointer, which stays valid because string literals are
    // passed; the log is held by reference and belongs to the calling slot.
    const auto record = [&log](const char* name) {
        // Giving both values to one arg() call replaces them in a single pass, so a percent sign
        // in the source's text cannot be taken for a placeholder.
        return [&log, name](const SlaveRpc::Source& item) { log.add(QString("%1(%2)").arg(name, text(item))); };
    };
    SlaveClientService* s = subject.get();
    connect(s, &SlaveClientService::activeSourceChanged, record("activeSourceChanged"));
    connect(s, &SlaveClientService::sourceCreated, record("sourceCreated"));
    connect(s, &SlaveClientService::sourceUpdated, record("sourceUpdated"));
    connect(s, &SlaveClientService::sourceDeleted, record("sourceDeleted"));
    connect(s, &SlaveClientService::sourceStarted, record("sourceStarted"));
    connect(s, &SlaveClientService::sourceStopped, record("sourceStopped"));
    // Started only after all six signals are connected, so that no event comes in unlogged.
    subject->startAsyncStreams(subject.queue());
    // Shares its type with the "created" case but has the id "marker", where the cases use "s2",
    // so the two log lines stay distinct.
    SlaveRpc::Event marker;
    marker.set_type(SlaveRpc::Event::SourceCreated);
    marker.mutable_source()->set_id("marker");
    checkEvent(subject, log, slaveEventCases()[size_t(row)], marker, "sourceCreated(id: \"marker\")");
}

NORVEX_GUILESS_TEST_MAIN(TestSlaveClientService)
#include "tst_slaveclientservice.moc"
