/*
 * Checks the search client against a scripted controller in three ways: single calls from a table
 * of outcomes, the streamed list of all searches, and events that become signals. Scripted
 * replies, starting values and expectations are mostly built by one function from a uid and
 * compared as text. The uid therefore tells who supplied a value: "old" and "x" are what the
 * caller held, "p2" is what the controller sends. The tables are used twice, once to make the rows
 * and once to look up the case that a row runs.
 */
#include "services/SearchClientService.h"

#include "CallOutcomes.h"
#include "ClientServiceFixture.h"
#include "SignalChecks.h"
#include "search.pb.h"

#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
namespace SearchRpc = Norvex::Search;

namespace {

using SearchCall = TextCall<SearchClientService>;

// Only the uid and the name derived from it vary, for example "p2" and "Spiral p2", so two
// patterns are equal exactly when their uids are. Most nested messages get just one axis, which
// makes a value copied to the wrong axis visible in the text.
SearchRpc::Search pattern(const char* uid)
{
    SearchRpc::Search search;
    search.set_uid(uid);
    search.set_name(std::string("Spiral ") + uid);
    search.set_desc("Ä widening spiral");
    search.mutable_version()->set_imajor(1);
    search.mutable_radius()->set_az(2.5);
    search.mutable_velocity()->set_el(0.5);
    search.mutable_steps()->set_az(8);
    search.mutable_center()->set_az(120);
    search.mutable_position()->set_el(12);
    // Two az entries and one el entry, so the lists differ in length as well as in content.
    search.mutable_allowablesteps()->add_az(4);
    search.mutable_allowablesteps()->add_az(8);
    search.mutable_allowablesteps()->add_el(2);
    return search;
}

// An entry gives the row name, the rpc, the client call, the request expected, the reply to
// script, and the output text after an accepted and after a failed call. Calls that return only a
// status have empty texts.
const std::vector<SearchCall>& searchCalls()
{
    static const std::vector<SearchCall> table = {
        {"getActiveSearch", "GetActiveSearch",
         [](SearchClientService& s, QString& out) {
             // Starting from "old" shows what the call did to its argument: "p2" after an accepted
             // reply, still "old" after a failure.
             SearchRpc::Search search = pattern("old");
             const Core::Status result = s.getActiveSearch(search);
             out = text(search);
             return result;
         },
         nullptr, shared<SearchRpc::SearchReply>([](auto& r) { *r.mutable_search() = pattern("p2"); }),
         text(pattern("p2")), text(pattern("old"))},
        {"getActiveSearch without pattern", "GetActiveSearch",
         [](SearchClientService& s, QString& out) {
             // An accepted reply without a pattern must leave an empty search, whose text is "",
             // and not the "old" one. Only a failed call keeps the caller's value.
             SearchRpc::Search search = pattern("old");
             const Core::Status result = s.getActiveSearch(search);
             out = text(search);
             return result;
         },
         nullptr, nullptr, "", text(pattern("old"))},
        {"setActiveSearch", "SetActiveSearch",
         [](SearchClientService& s, QString&) { return s.setActiveSearch("p2-ß"); },
         shared<SearchRpc::SetActiveSearchRequest>([](auto& r) { r.set_uid("p2-ß"); }), nullptr, "", ""},
        {"setSearchRadius", "SetSearchRadius",
         [](SearchClientService& s, QString&) { return s.setSearchRadius("p2", Az, 2.5); },
         shared<SearchRpc::SetSearchRadiusRequest>([](auto& r) {
             // The call passes Az, but no axis is set in this request, unlike the two El entries
             // below, which set theirs.
             r.set_uid("p2");
             r.set_radius(2.5);
         }),
         nullptr, "", ""},
        {"setSearchVelocity", "SetSearchVelocity",
         [](SearchClientService& s, QString&) { return s.setSearchVelocity("p2", El, 0.75); },
         shared<SearchRpc::SetSearchVelocityRequest>([](auto& r) {
             // 0.75, like 2.5 above, has an exact binary form, so the comparison does not hang on
             // rounding.
             r.set_uid("p2");
             r.set_axis(El);
             r.set_velocity(0.75);
         }),
         nullptr, "", ""},
        {"setSearchSteps for El", "SetSearchSteps",
         [](SearchClientService& s, QString&) { return s.setSearchSteps("p2", El, 16); },
         shared<SearchRpc::SetSearchStepsRequest>([](auto& r) {
             r.set_uid("p2");
             r.set_axis(El);
             r.set_steps(16);
         }),
         nullptr, "", ""},
    };
    return table;
}

// Takes the type as a plain number so that a case can also send a value for which no signal is
// expected.
std::shared_ptr<const google::protobuf::Message> searchEvent(int type, bool withPattern)
{
    return shared<SearchRpc::Event>([=](SearchRpc::Event& e) {
        e.set_type(SearchRpc::Event::Type(type));
        if (withPattern)
            *e.mutable_search() = pattern("p2");
    });
}

// Type 0 raises onActiveSearchChanged, types 1 to 4 share onSearchChanged, and 5 raises nothing
// although it carries a pattern. A missing pattern does not suppress the signal: it arrives with
// an empty search, logged as "()".
const std::vector<EventCase>& searchEventCases()
{
    const QString p2 = text(pattern("p2"));
    static const std::vector<EventCase> table = {
        {"active search changed", searchEvent(0, true), {"onActiveSearchChanged(" + p2 + ")"}},
        {"active search changed without pattern", searchEvent(0, false), {"onActiveSearchChanged()"}},
        {"centre changed", searchEvent(1, true), {"onSearchChanged(" + p2 + ")"}},
        {"radius changed", searchEvent(2, true), {"onSearchChanged(" + p2 + ")"}},
        {"velocity changed", searchEvent(3, true), {"onSearchChanged(" + p2 + ")"}},
        {"steps changed", searchEvent(4, true), {"onSearchChanged(" + p2 + ")"}},
        {"unknown type", searchEvent(5, true), {}},
    };
    return table;
}

} // namespace

class TestSearchClientService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(subject.start()); }
    void init() { subject.renew(); }
    void cleanup() { subject.finish(); }

    void identity();
    void calls_data();
    void calls();
    void getAllSearches_data();
    void getAllSearches();
    void events_data();
    void events();

private:
    ServiceUnderTest<SearchClientService> subject{"Zelvorin.Norvex.Search.GrpcService", RowStart::Connected};
};

void TestSearchClientService::identity()
{
    QCOMPARE(subject->id(), QString("{B8842FCB-4D6D-4FF3-9782-D5DE466DF849}"));
    QCOMPARE(subject->name(), QString("Search Client Service"));
    // The lookup succeeds only if the type has been registered under exactly this name.
    QVERIFY(QMetaType::fromName("Zelvorin::Norvex::Search::Search").isValid());
}

void TestSearchClientService::calls_data()
{
    // calls() builds its cases from the same table; both slots must go on using the same one, or a
    // row would run a case other than the one it is named after.
    addOutcomeRows(outcomeCases(searchCalls()));
}

void TestSearchClientService::calls()
{
    checkOutcomeRow(subject, outcomeCases(searchCalls()));
}

// served is what the stream delivers, held is what the list contains before the call. cut ends the
// stream with an error, and channel false takes the channel away.
void TestSearchClientService::getAllSearches_data()
{
    QTest::addColumn<QStringList>("served");
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<bool>("channel");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("expectedCode");
    // clang-format off
    QTest::newRow("three in stream order") << QStringList{"c", "a", "b"} << QStringList{} << false << true
                                           << QStringList{"c", "a", "b"} << 0;
    QTest::newRow("none") << QStringList{} << QStringList{} << false << true << QStringList{} << 0;
    // Held "x" and served "a" give x, a, so the call adds to the list without clearing it.
    QTest::newRow("appends after what is held") << QStringList{"a"} << QStringList{"x"} << false << true
                                                << QStringList{"x", "a"} << 0;
    QTest::newRow("cut keeps what came") << QStringList{"a", "b"} << QStringList{} << true << true
                                         << QStringList{"a", "b"} << 8;
    // An item is served here too, so an "a" in the result would show that the stream was read
    // despite the missing channel. Code 1 sets this apart from a lost connection, which gives 8.
    QTest::newRow("no channel") << QStringList{"a"} << QStringList{"x"} << false << false << QStringList{"x"} << 1;
    // clang-format on
}

void TestSearchClientService::getAllSearches()
{
    QFETCH(QStringList, served);
    QFETCH(QStringList, held);
    QFETCH(bool, cut);
    QFETCH(bool, channel);
    QFETCH(QStringList, expected);
    QFETCH(int, expectedCode);
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    // The buffer behind qPrintable lives only to the end of the statement; that is enough, as
    // pattern() copies the uid into the message.
    for (const QString& uid : served)
        items.push_back(shared(pattern(qPrintable(uid))));
    subject.controller->setStreamItems(subject.path("GetAllSearches"), items,
                                       cut ? grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone") : grpc::Status::OK);
    if (!channel)
        subject->setChannel(nullptr);
    QList<SearchRpc::Search> searches;
    for (const QString& uid : held)
        searches << pattern(qPrintable(uid));

    const Core::Status result = subject->getAllSearches(searches);

    QCOMPARE(transportCode(result), expectedCode);
    // A failed QCOMPARE leaves the slot, so a list that is too short is stopped here before the
    // loop indexes past its end.
    QCOMPARE(searches.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(text(searches[i]), text(pattern(qPrintable(expected[i]))));
}

void TestSearchClientService::events_data()
{
    addEventRows(searchEventCases());
}

void TestSearchClientService::events()
{
    QFETCH(int, row);
    SignalLog log;
    // Connected without a context object, the lambda runs directly in the emitting thread. Both
    // connections come before the streams start, so an early event is not lost.
    connect(subject.get(), &SearchClientService::onActiveSearchChanged,
            [&](const SearchRpc::Search& s) { log.add("onActiveSearchChanged(" + text(s) + ")"); });
    connect(subject.get(), &SearchClientService::onSearchChanged,
            [&](const SearchRpc::Search& s) { log.add("onSearchChanged(" + text(s) + ")"); });
    subject->startAsyncStreams(subject.queue());
    // Only the uid is set, which keeps the expected text short, and no case uses "marker" as its
    // uid.
    SearchRpc::Event marker;
    marker.set_type(SearchRpc::Event::SearchCenterChanged);
    marker.mutable_search()->set_uid("marker");
    checkEvent(subject, log, searchEventCases()[size_t(row)], marker, "onSearchChanged(uid: \"marker\")");
}

NORVEX_GUILESS_TEST_MAIN(TestSearchClientService)
#include "tst_searchclientservice.moc"
