/*
 * Runs the designate client service against a scripted controller and compares the results as
 * text. Single calls and pushed events come from tables whose rows hold the input and the text
 * expected for it; the data slot and the test slot read the same table, so a row means the same
 * case in both. The list call has its own test, because it reads a stream and appends to a list
 * the caller already holds.
 */
#include "services/DesignateClientService.h"

#include "CallOutcomes.h"
#include "ClientServiceFixture.h"
#include "SignalChecks.h"
#include "designate.pb.h"

#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
namespace DesignateRpc = Norvex::Designate;

namespace {

using DesignateCall = TextCall<DesignateClientService>;

// The one sample used as request, reply and expected value, so that only the guid differs between
// cases. Each angle, distance and coordinate has its own value, so two swapped fields would change
// the text.
DesignateRpc::Designate designate(const char* guid)
{
    DesignateRpc::Designate des;
    des.set_guid(guid);
    des.set_name("Mast Æ");
    des.set_desc("survey mast");
    des.mutable_look()->set_az(101.5);
    des.mutable_look()->set_el(3.25);
    des.mutable_look()->set_range(1200);
    des.mutable_gps()->set_lat(-33.95);
    des.mutable_gps()->set_lon(18.47);
    des.mutable_gps()->set_alt(35);
    return des;
}

// Passes out the text of the caller's own object after the call, not of the reply, because that is
// where createDesignate() leaves the new guid.
Core::Status runCreateDesignate(DesignateClientService& s, QString& out)
{
    DesignateRpc::Designate des = designate("");
    const Core::Status result = s.createDesignate(des);
    out = text(des);
    return result;
}

Core::Status sun(DesignateClientService& s, QString& out)
{
    // No reply in the table carries -1 or -2, so "-1 -2" shows that the call wrote nothing, while
    // "0 0" shows that it wrote zeros.
    double az = -1;
    double el = -2;
    const Core::Status result = s.getSunPosition(az, el);
    out = QString("%1 %2").arg(az).arg(el);
    return result;
}

const std::vector<DesignateCall>& designateCalls()
{
    // clang-format off
    static const std::vector<DesignateCall> table = {
        // The caller's designate takes the guid only from an accepted create; the rest stays as sent.
        {"createDesignate", "Create", runCreateDesignate, shared(designate("")),
         shared<DesignateRpc::CreateReply>([](auto& r) {
             *r.mutable_designate() = designate("{guid-1}");
             // The expected text below has no hcs, so copying the whole reply over the caller's
             // designate, instead of just the guid, would fail this row.
             r.mutable_designate()->mutable_hcs()->set_az(5);
         }),
         text(designate("{guid-1}")), text(designate("")), false},
        {"updateDesignate sends it whole", "Update",
         [](DesignateClientService& s, QString&) { return s.updateDesignate(designate("{guid-1}")); },
         shared(designate("{guid-1}")), nullptr, "", ""},
        {"removeDesignate sends it whole", "Remove",
         [](DesignateClientService& s, QString&) { return s.removeDesignate(designate("{guid-1}")); },
         shared(designate("{guid-1}")), nullptr, "", ""},
        // The reply has no status, so a refusal cannot reach it: the angles are written.
        {"getSunPosition", "GetSunPosition", sun, nullptr,
         shared<CoordHcs>([](auto& r) {
             r.set_az(135.25);
             r.set_el(41.5);
             // getSunPosition() hands back only az and el, so this range must leave no trace in
             // the result.
             r.set_range(1.5e11);
         }),
         "135.25 41.5", "-1 -2", true, false},
        {"getSunPosition all zero", "GetSunPosition", sun, nullptr, nullptr, "0 0", "-1 -2", true, false},
    };
    // clang-format on
    return table;
}

// Fixes the message type once, so that a row needs only a lambda that fills in its member.
std::shared_ptr<const google::protobuf::Message> designateEvent(std::function<void(DesignateRpc::Event&)> fill)
{
    return shared<DesignateRpc::Event>(std::move(fill));
}

// Pairs each pushed event with the signal lines it must cause; an empty list means that the event
// must emit nothing.
const std::vector<EventCase>& designateEventCases()
{
    // Has to match the "name(text)" form that record() writes in events(), since the lines are
    // compared as strings.
    const QString des = "(" + text(designate("{guid-1}")) + ")";
    static const std::vector<EventCase> table = {
        {"reloaded", designateEvent([](DesignateRpc::Event& e) { e.mutable_reloaded(); }), {"onReloaded()"}},
        {"created",
         designateEvent([](DesignateRpc::Event& e) { *e.mutable_created() = designate("{guid-1}"); }),
         {"onCreated" + des}},
        {"updated",
         designateEvent([](DesignateRpc::Event& e) { *e.mutable_updated() = designate("{guid-1}"); }),
         {"onUpdate" + des}},
        {"removed",
         designateEvent([](DesignateRpc::Event& e) { *e.mutable_removed() = designate("{guid-1}"); }),
         {"onRemoved" + des}},
        {"look is an update",
         designateEvent([](DesignateRpc::Event& e) { *e.mutable_look() = designate("{guid-1}"); }),
         {"onUpdate" + des}},
        {"sun without range",
         designateEvent([](DesignateRpc::Event& e) {
             e.mutable_sun()->set_az(200.5);
             e.mutable_sun()->set_el(-4);
             // The signal has no argument for the range, so the 9 must not turn up in the line.
             e.mutable_sun()->set_range(9);
         }),
         {"sunPositionChanged(200.5,-4)"}},
        {"no member set", designateEvent([](DesignateRpc::Event&) {}), {}},
    };
    return table;
}

} // namespace

// Qt Test runs init() and cleanup() around each data row, and takes the rows for a slot from the
// slot of the same name ending in _data.
class TestDesignateClientService : public QObject
{
    Q_OBJECT

private slots:
    // If this fails, Qt Test runs none of the test functions.
    void initTestCase() { QVERIFY(subject.start()); }
    void init() { subject.renew(); }
    void cleanup() { subject.finish(); }

    void identity();
    void calls_data();
    void calls();
    void getDesignates_data();
    void getDesignates();
    void events_data();
    void events();

private:
    // getDesignates() calls the service without connecting first, so it depends on the Connected
    // start given here.
    ServiceUnderTest<DesignateClientService> subject{"Zelvorin.Norvex.Designate.GrpcService", RowStart::Connected};
};

void TestDesignateClientService::identity()
{
    QCOMPARE(subject->id(), QString("{0B774E8D-2995-49C4-9A6A-DE810A29637F}"));
    QCOMPARE(subject->name(), QString("Designate Client Service"));
    // fromName() finds a type only if it was registered under exactly this name, namespaces
    // included.
    QVERIFY(QMetaType::fromName("Zelvorin::Norvex::Designate::Designate").isValid());
    QVERIFY(QMetaType::fromName("Zelvorin::Norvex::Designate::Event").isValid());
}

void TestDesignateClientService::calls_data()
{
    addOutcomeRows(outcomeCases(designateCalls()));
}

void TestDesignateClientService::calls()
{
    checkOutcomeRow(subject, outcomeCases(designateCalls()));
}

void TestDesignateClientService::getDesignates_data()
{
    QTest::addColumn<QStringList>("served");
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<int>("expectedCode");
    QTest::newRow("none") << QStringList{} << QStringList{} << false << 0;
    // Held x and served b, a must give x, b, a: new items go to the end in order of arrival,
    // unsorted.
    QTest::newRow("appends after what is held") << QStringList{"b", "a"} << QStringList{"x"} << false << 0;
    // The 8 is the client's own code for a lost controller; the gRPC number of UNAVAILABLE is 14.
    QTest::newRow("cut keeps what came") << QStringList{"a"} << QStringList{} << true << 8;
}

void TestDesignateClientService::getDesignates()
{
    QFETCH(QStringList, served);
    QFETCH(QStringList, held);
    QFETCH(bool, cut);
    QFETCH(int, expectedCode);
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    // The pointer from qPrintable() lives only until the end of the statement, which is enough
    // because the message copies the text.
    for (const QString& guid : served)
        items.push_back(shared(designate(qPrintable(guid))));
    subject.controller->setStreamItems(subject.path("GetDesignates"), items,
                                       cut ? grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone") : grpc::Status::OK);
    QList<DesignateRpc::Designate> designates;
    for (const QString& guid : held)
        designates << designate(qPrintable(guid));

    const Core::Status result = subject->getDesignates(designates);

    QCOMPARE(transportCode(result), expectedCode);
    const QStringList expected = held + served;
    // Compared before the loop, which indexes designates up to the expected size; a failed
    // QCOMPARE leaves the function.
    QCOMPARE(designates.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(text(designates[i]), text(designate(qPrintable(expected[i]))));
}

void TestDesignateClientService::events_data()
{
    addEventRows(designateEventCases());
}

void TestDesignateClientService::events()
{
    QFETCH(int, row);
    SignalLog log;
    // Makes one handler per signal name. The handlers keep a reference to the log, so they must
    // not run after it is gone.
    const auto record = [&log](const char* name) {
        return [&log, name](const DesignateRpc::Designate& des) { log.add(QString("%1(%2)").arg(name, text(des))); };
    };
    DesignateClientService* s = subject.get();
    connect(s, &DesignateClientService::onReloaded, [&] { log.add("onReloaded()"); });
    connect(s, &DesignateClientService::onCreated, record("onCreated"));
    connect(s, &DesignateClientService::onUpdate, record("onUpdate"));
    connect(s, &DesignateClientService::onRemoved, record("onRemoved"));
    connect(s, &DesignateClientService::sunPositionChanged,
            [&](double az, double el) { log.add(QString("sunPositionChanged(%1,%2)").arg(az).arg(el)); });
    // Started only once the signals are connected, so that no early event goes unheard.
    subject->startAsyncStreams(subject.queue());
    // The marker's line differs from that of every row, so a row that expects no signal can be
    // told from an event that has not arrived yet.
    DesignateRpc::Event marker;
    marker.mutable_created()->set_guid("marker");
    checkEvent(subject, log, designateEventCases()[size_t(row)], marker, "onCreated(guid: \"marker\")");
}

NORVEX_GUILESS_TEST_MAIN(TestDesignateClientService)
#include "tst_designateclientservice.moc"
