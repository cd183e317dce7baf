#include "services/MotionClientService.h"

#include "ClientServiceFixture.h"
#include "motion.pb.h"
#include "service/ServiceManager.h"

#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace Zelvorin::Norvex::Motion;
using namespace std::chrono_literals;

namespace {

using MessagePtr = std::shared_ptr<const google::protobuf::Message>;
// Runs one operation with the caller's values: its arguments, then its out-parameters, which
// come back as the call left them.
using Run = std::function<Core::Status(MotionClientService&, QVariantList&)>;

const std::string Service = "/Zelvorin.Norvex.Motion.GrpcService/";
const std::string EventsPath = Service + "GetEvents";
const double NaN = std::numeric_limits<double>::quiet_NaN();

template <class Message, class Fill>
MessagePtr message(Fill fill)
{
    auto result = std::make_shared<Message>();
    fill(*result);
    return result;
}

template <class Message>
MessagePtr empty()
{
    return std::make_shared<Message>();
}

Axis axisAt(const QVariantList& values, int index)
{
    return static_cast<Axis>(values.at(index).toInt());
}

double numberAt(const QVariantList& values, int index)
{
    return values.at(index).toDouble();
}

quint16 wordAt(const QVariantList& values, int index)
{
    return static_cast<quint16>(values.at(index).toUInt());
}

// Out-parameters of one kind, read from and written back to the caller's values.
template <class Value>
struct Out
{
    QVariantList& values;
    int index;
    Value value = values.at(index).value<Value>();
    ~Out() { values[index] = QVariant::fromValue(value); }
};

// One operation: what it sends, what the double answers, and the caller's values before the
// call and after one that got through.
struct MotionOperation
{
    const char* tag;
    Run run;
    std::string rpc;
    MessagePtr request;
    MessagePtr reply;
    QVariantList before;
    QVariantList after;
};

const std::vector<MotionOperation>& motionOperations()
{
    using M = MotionClientService;
    static const std::vector<MotionOperation> operations = {
        {"clearFaults", [](M& s, QVariantList&) { return s.clearFaults(); }, "ClearFaults",
         empty<ClearFaultsRequest>(), empty<StatusReply>(), {}, {}},
        {"enableServoPower", [](M& s, QVariantList& v) { return s.enableServoPower(v.at(0).toBool()); },
         "EnableServoPower", message<EnableServoPowerRequest>([](auto& m) { m.set_enable(true); }),
         empty<StatusReply>(), {true}, {true}},
        {"setOpMode", [](M& s, QVariantList& v) { return s.setOpMode(axisAt(v, 0), AxisOpMode(v.at(1).toInt())); },
         "SetOpMode",
         message<SetOpModeRequest>([](auto& m) {
             m.set_axis(El);
             m.set_mode(AOM_Track);
         }),
         empty<StatusReply>(), {El, AOM_Track}, {El, AOM_Track}},
        // The reply repeats an axis; only the offset comes back.
        {"getOffset",
         [](M& s, QVariantList& v) {
             Out<double> offset{v, 1};
             return s.getOffset(axisAt(v, 0), offset.value);
         },
         "GetOffset", message<GetOffsetRequest>([](auto& m) { m.set_axis(El); }),
         message<GetOffsetReply>([](auto& m) {
             m.set_axis(Az);
             m.set_offset(-3.25);
         }),
         {El, 1.5}, {El, -3.25}},
        {"setOffset", [](M& s, QVariantList& v) { return s.setOffset(axisAt(v, 0), numberAt(v, 1)); }, "SetOffset",
         message<SetOffsetRequest>([](auto& m) {
             m.set_axis(El);
             m.set_offset(12.5);
         }),
         empty<StatusReply>(), {El, 12.5}, {El, 12.5}},
        {"getStowPosition",
         [](M& s, QVariantList& v) {
             Out<double> az{v, 0};
             Out<double> el{v, 1};
             return s.getStowPosition(az.value, el.value);
         },
         "GetStowPosition", empty<GetStowPositionRequest>(),
         message<GetStowPositionReply>([](auto& m) {
             m.set_az(180.0);
             m.set_el(88.5);
         }),
         {1.0, 2.0}, {180.0, 88.5}},
        {"setStowPosition", [](M& s, QVariantList& v) { return s.setStowPosition(numberAt(v, 0), numberAt(v, 1)); },
         "SetStowPosition",
         message<SetStowPositionRequest>([](auto& m) {
             m.set_az(90.0);
             m.set_el(-0.0);
         }),
         empty<StatusReply>(), {90.0, -0.0}, {90.0, -0.0}},
        {"getLimitsEnable",
         [](M& s, QVariantList& v) {
             Out<bool> enable{v, 1};
             return s.getLimitsEnable(axisAt(v, 0), enable.value);
         },
         "GetLimitsEnable", message<GetPositionLimitsEnableRequest>([](auto& m) { m.set_axis(El); }),
         message<GetPositionLimitsEnableReply>([](auto& m) { m.set_enable(true); }), {El, false}, {El, true}},
        {"getUserPositionLimitsEnable",
         [](M& s, QVariantList& v) {
             Out<bool> enable{v, 1};
             return s.getUserPositionLimitsEnable(axisAt(v, 0), enable.value);
         },
         "GetUserPositionLimitsEnable", message<GetPositionLimitsEnableRequest>([](auto& m) { m.set_axis(AllAxes); }),
         message<GetPositionLimitsEnableReply>([](auto& m) { m.set_enable(true); }), {AllAxes, false},
         {AllAxes, true}},
        {"setUserPositionLimitsEnable",
         [](M& s, QVariantList& v) { return s.setUserPositionLimitsEnable(axisAt(v, 0), v.at(1).toBool()); },
         "SetUserPositionLimitsEnable",
         message<SetPositionLimitsEnableRequest>([](auto& m) {
             m.set_axis(El);
             m.set_enable(true);
         }),
         empty<StatusReply>(), {El, true}, {El, true}},
        {"getSystemPositionLimitsEnable",
         [](M& s, QVariantList& v) {
             Out<bool> enable{v, 1};
             return s.getSystemPositionLimitsEnable(axisAt(v, 0), enable.value);
         },
         "GetSystemPositionLimitsEnable", message<GetPositionLimitsEnableRequest>([](auto& m) { m.set_axis(El); }),
         message<GetPositionLimitsEnableReply>([](auto& m) {
             m.set_axis(Az);
             m.set_enable(false);
         }),
         {El, true}, {El, false}},
        {"setSystemPositionLimitsEnable",
         [](M& s, QVariantList& v) { return s.setSystemPositionLimitsEnable(axisAt(v, 0), v.at(1).toBool()); },
         "SetSystemPositionLimitsEnable",
         message<SetPositionLimitsEnableRequest>([](auto& m) { m.set_axis(El); }), empty<StatusReply>(),
         {El, false}, {El, false}},
        // The reply's own type and axis are not returned.
        {"getLimit",
         [](M& s, QVariantList& v) {
             Out<double> value{v, 2};
             return s.getLimit(axisAt(v, 0), LimitType(v.at(1).toInt()), value.value);
         },
         "GetLimit", message<GetLimitRequest>([](auto& m) { m.set_type(SoftPositionNegative); }),
         message<GetLimitReply>([](auto& m) {
             m.set_type(HardPositionPositive);
             m.set_axis(El);
             m.set_value(-5.5);
         }),
         {Az, SoftPositionNegative, 0.0}, {Az, SoftPositionNegative, -5.5}},
        {"setLimit",
         [](M& s, QVariantList& v) { return s.setLimit(axisAt(v, 0), LimitType(v.at(1).toInt()), numberAt(v, 2)); },
         "SetLimit",
         message<SetLimitRequest>([](auto& m) {
             m.set_type(AxisMaxVelocity);
             m.set_axis(El);
             m.set_value(7.5);
         }),
         empty<StatusReply>(), {El, AxisMaxVelocity, 7.5}, {El, AxisMaxVelocity, 7.5}},
        // Values outside the enums go out as they are; the controller decides.
        {"setLimit outside the enums",
         [](M& s, QVariantList& v) { return s.setLimit(axisAt(v, 0), LimitType(v.at(1).toInt()), numberAt(v, 2)); },
         "SetLimit",
         message<SetLimitRequest>([](auto& m) {
             m.set_type(LimitType(99));
             m.set_axis(Axis(-1));
             m.set_value(1.0);
         }),
         empty<StatusReply>(), {-1, 99, 1.0}, {-1, 99, 1.0}},
        {"setAutoAcquire", [](M& s, QVariantList& v) { return s.setAutoAcquire(axisAt(v, 0), v.at(1).toBool()); },
         "SetAutoAcquire",
         message<SetAutoAcquireRequest>([](auto& m) {
             m.set_axis(El);
             m.set_enable(true);
         }),
         empty<StatusReply>(), {El, true}, {El, true}},
        {"movePositionAbsolute",
         [](M& s, QVariantList& v) {
             return s.movePositionAbsolute(axisAt(v, 0), numberAt(v, 1), numberAt(v, 2), numberAt(v, 3),
                                           numberAt(v, 4));
         },
         "MovePosition",
         message<MovePositionRequest>([](auto& m) {
             m.set_type(MovePositionRequest::Absolute);
             m.set_axis(El);
             m.set_position(45.0);
             m.set_velocity(2.0);
             m.set_accel(1.0);
             m.set_decel(1.0);
         }),
         empty<StatusReply>(), {El, 45.0, 2.0, 1.0, 1.0}, {El, 45.0, 2.0, 1.0, 1.0}},
        {"movePositionRelative",
         [](M& s, QVariantList& v) {
             return s.movePositionRelative(axisAt(v, 0), numberAt(v, 1), numberAt(v, 2), numberAt(v, 3),
                                           numberAt(v, 4));
         },
         "MovePosition",
         message<MovePositionRequest>([](auto& m) {
             m.set_type(MovePositionRequest::Relative);
             m.set_axis(El);
             m.set_position(45.0);
             m.set_velocity(2.0);
             m.set_accel(1.0);
             m.set_decel(1.0);
         }),
         empty<StatusReply>(), {El, 45.0, 2.0, 1.0, 1.0}, {El, 45.0, 2.0, 1.0, 1.0}},
        // How the callers stop an axis: an empty request.
        {"moveVelocity stop",
         [](M& s, QVariantList& v) {
             return s.moveVelocity(axisAt(v, 0), numberAt(v, 1), numberAt(v, 2), numberAt(v, 3));
         },
         "MoveVelocity", empty<MoveVelocityRequest>(), empty<StatusReply>(), {Az, 0.0, 0.0, 0.0},
         {Az, 0.0, 0.0, 0.0}},
        {"moveVelocity",
         [](M& s, QVariantList& v) {
             return s.moveVelocity(axisAt(v, 0), numberAt(v, 1), numberAt(v, 2), numberAt(v, 3));
         },
         "MoveVelocity",
         message<MoveVelocityRequest>([](auto& m) {
             m.set_axis(El);
             m.set_velocity(-1.5);
             m.set_accel(0.5);
             m.set_decel(NaN);
         }),
         empty<StatusReply>(), {El, -1.5, 0.5, NaN}, {El, -1.5, 0.5, NaN}},
        {"getPositionerCommSettings",
         [](M& s, QVariantList& v) {
             Out<QString> ip{v, 0};
             Out<quint16> port{v, 1};
             return s.getPositionerCommSettings(ip.value, port.value);
         },
         "GetPositionerCommSettings", empty<GetPositionerCommSettingsRequest>(),
         message<GetPositionerCommSettingsReply>([](auto& m) {
             m.set_ip("10.1.2.3");
             m.set_port(70000);
         }),
         {QStringLiteral("kept"), quint16(1)}, {QStringLiteral("10.1.2.3"), quint16(4464)}},
        {"setPositionerCommSettings",
         [](M& s, QVariantList& v) { return s.setPositionerCommSettings(v.at(0).toString(), wordAt(v, 1)); },
         "SetPositionerCommSettings",
         message<SetPositionerCommSettingsRequest>([](auto& m) {
             m.set_ip("pos\xc3\xadtioner");
             m.set_port(65535);
         }),
         empty<StatusReply>(), {QString::fromUtf8("pos\xc3\xadtioner"), quint16(65535)},
         {QString::fromUtf8("pos\xc3\xadtioner"), quint16(65535)}},
        {"getPositionerParams",
         [](M& s, QVariantList& v) {
             Out<double> maxVelocity{v, 1};
             Out<quint16> start{v, 2};
             Out<quint16> accel{v, 3};
             Out<quint16> ramp{v, 4};
             return s.getPositionerParams(axisAt(v, 0), maxVelocity.value, start.value, accel.value, ramp.value);
         },
         "GetPositionerParams", message<GetPositionerParamsRequest>([](auto& m) { m.set_axis(El); }),
         message<GetPositionerParamsReply>([](auto& m) {
             m.set_axis(Az);
             m.set_maxvelocity(12.5);
             m.set_start(65535);
             m.set_accel(-1);
             m.set_ramp(70000);
         }),
         {El, 0.0, quint16(1), quint16(2), quint16(3)}, {El, 12.5, quint16(65535), quint16(65535), quint16(4464)}},
        {"setPositionerParams",
         [](M& s, QVariantList& v) {
             return s.setPositionerParams(axisAt(v, 0), numberAt(v, 1), wordAt(v, 2), wordAt(v, 3), wordAt(v, 4));
         },
         "SetPositionerParams",
         message<SetPositionerParamsRequest>([](auto& m) {
             m.set_axis(El);
             m.set_maxvelocity(12.5);
             m.set_start(65535);
             m.set_accel(1000);
             m.set_ramp(3);
         }),
         empty<StatusReply>(), {El, 12.5, quint16(65535), quint16(1000), quint16(3)},
         {El, 12.5, quint16(65535), quint16(1000), quint16(3)}},
        {"getPositionerPid",
         [](M& s, QVariantList& v) {
             Out<double> kp{v, 1};
             Out<double> ki{v, 2};
             Out<double> il{v, 3};
             Out<double> kvff{v, 4};
             return s.getPositionerPid(axisAt(v, 0), kp.value, ki.value, il.value, kvff.value);
         },
         "GetPositionerPid", message<GetPositionerPidRequest>([](auto& m) { m.set_axis(El); }),
         message<GetPositionerPidReply>([](auto& m) {
             m.set_axis(Az);
             m.set_kp(1.5);
             m.set_ki(0.25);
             m.set_il(10.0);
             m.set_kvff(0.75);
         }),
         {El, 9.0, 9.0, 9.0, 9.0}, {El, 1.5, 0.25, 10.0, 0.75}},
        {"setPositionerPid",
         [](M& s, QVariantList& v) {
             return s.setPositionerPid(axisAt(v, 0), numberAt(v, 1), numberAt(v, 2), numberAt(v, 3), numberAt(v, 4));
         },
         "SetPositionerPid",
         message<SetPositionerPidRequest>([](auto& m) {
             m.set_axis(El);
             m.set_kp(1.0);
             m.set_ki(2.0);
             m.set_il(3.0);
             m.set_kvff(4.0);
         }),
         empty<StatusReply>(), {El, 1.0, 2.0, 3.0, 4.0}, {El, 1.0, 2.0, 3.0, 4.0}},
    };
    return operations;
}

const MotionOperation& motionOperation(const QString& tag)
{
    for (const MotionOperation& operation : motionOperations()) {
        if (tag == QLatin1String(operation.tag))
            return operation;
    }
    qFatal("unknown operation");
}

// Equal values, with NaN equal to NaN and 0.0 told apart from -0.0, as the wire tells them apart.
bool sameValues(const QVariantList& left, const QVariantList& right)
{
    if (left.size() != right.size())
        return false;
    for (int index = 0; index < left.size(); ++index) {
        const QVariant& a = left.at(index);
        const QVariant& b = right.at(index);
        if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double) {
            const double x = a.toDouble();
            const double y = b.toDouble();
            if (!(std::isnan(x) && std::isnan(y)) && !(x == y && std::signbit(x) == std::signbit(y)))
                return false;
        } else if (a != b) {
            return false;
        }
    }
    return true;
}

QByteArray describe(const QVariantList& values)
{
    QStringList parts;
    for (const QVariant& value : values)
        parts << value.toString();
    return parts.join(", ").toUtf8();
}

// A motion event with one member set; the status every member carries is filled when asked.
struct MotionEventCase
{
    const char* tag;
    std::function<void(Event&)> fill;
    QString signal;
    QVariantList arguments;
};

const std::vector<MotionEventCase>& eventCases()
{
    static const std::vector<MotionEventCase> cases = {
        {"offset",
         [](Event& e) {
             e.mutable_offset()->set_axis(El);
             e.mutable_offset()->set_offset(-2.5);
         },
         "offsetChanged", {El, -2.5}},
        {"limits enable",
         [](Event& e) {
             e.mutable_limitsenable()->set_axis(El);
             e.mutable_limitsenable()->set_enable(true);
         },
         "positionLimitsEnableChanged", {El, true}},
        {"user limits enable",
         [](Event& e) {
             e.mutable_userlimitsenable()->set_axis(Az);
             e.mutable_userlimitsenable()->set_enable(true);
         },
         "userLimitsEnableChanged", {Az, true}},
        {"system limits enable",
         [](Event& e) {
             e.mutable_systemlimitsenable()->set_axis(El);
             e.mutable_systemlimitsenable()->set_enable(false);
         },
         "systemLimitsEnableChanged", {El, false}},
        {"limit",
         [](Event& e) {
             e.mutable_limit()->set_axis(El);
             e.mutable_limit()->set_type(UserSoftPositionNegative);
             e.mutable_limit()->set_value(-1.25);
         },
         "limitChanged", {El, UserSoftPositionNegative, -1.25}},
        {"stow",
         [](Event& e) {
             e.mutable_stow()->set_az(180.0);
             e.mutable_stow()->set_el(90.0);
         },
         "stowPositionChanged", {180.0, 90.0}},
        {"positioner comm",
         [](Event& e) {
             e.mutable_positionercomm()->set_ip("10.0.0.9");
             e.mutable_positionercomm()->set_port(70000);
         },
         "positionerCommSettingsChanged", {QStringLiteral("10.0.0.9"), quint16(4464)}},
        {"positioner params",
         [](Event& e) {
             auto* params = e.mutable_positionerparams();
             params->set_axis(El);
             params->set_maxvelocity(6.5);
             params->set_start(-1);
             params->set_accel(200);
             params->set_ramp(65536 + 7);
         },
         "positionerParamsChanged", {El, 6.5, quint16(65535), quint16(200), quint16(7)}},
        {"positioner pid",
         [](Event& e) {
             auto* pid = e.mutable_positionerpid();
             pid->set_axis(Az);
             pid->set_kp(1.0);
             pid->set_ki(0.5);
             pid->set_il(20.0);
             pid->set_kvff(0.125);
         },
         "positionerPidChanged", {Az, 1.0, 0.5, 20.0, 0.125}},
        {"empty member", [](Event& e) { e.mutable_stow(); }, "stowPositionChanged", {0.0, 0.0}},
        {"nothing set", [](Event&) {}, QString(), {}},
    };
    return cases;
}

} // namespace

class TestMotionClientService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void identity();
    void operations_data();
    void operations();
    void events_data();
    void events();
    void streamStartsOnceAndStops_data();
    void streamStartsOnceAndStops();

private:
    void connectService();
    void record(const char* signal, QVariantList arguments) { seen << qMakePair(QString::fromLatin1(signal), arguments); }
    void startEvents();
    void sendAndSettle(const Event& event);

    std::unique_ptr<ClientServiceFixture> bench;
    std::unique_ptr<Common::ServiceManager> manager;
    std::unique_ptr<MotionClientService> service;
    QList<QPair<QString, QVariantList>> seen;
};

// One double and one queue thread for the whole run; each test gets a fresh service.
void TestMotionClientService::initTestCase()
{
    bench = std::make_unique<ClientServiceFixture>();
    QVERIFY(bench->start());
}

void TestMotionClientService::cleanupTestCase()
{
    bench.reset();
}

void TestMotionClientService::init()
{
    bench->controller->clearScripts();
    bench->controller->clearCalls();
    manager = std::make_unique<Common::ServiceManager>();
    service = std::make_unique<MotionClientService>(manager.get());
    seen.clear();
    // Queued to this thread, so the types the signals carry must be registered.
    MotionClientService* s = service.get();
    connect(s, &MotionClientService::offsetChanged, this,
            [this](Axis axis, double offset) { record("offsetChanged", {axis, offset}); });
    connect(s, &MotionClientService::positionLimitsEnableChanged, this,
            [this](Axis axis, bool enable) { record("positionLimitsEnableChanged", {axis, enable}); });
    connect(s, &MotionClientService::userLimitsEnableChanged, this,
            [this](Axis axis, bool enable) { record("userLimitsEnableChanged", {axis, enable}); });
    connect(s, &MotionClientService::systemLimitsEnableChanged, this,
            [this](Axis axis, bool enable) { record("systemLimitsEnableChanged", {axis, enable}); });
    connect(s, &MotionClientService::limitChanged, this,
            [this](Axis axis, LimitType type, double value) { record("limitChanged", {axis, type, value}); });
    connect(s, &MotionClientService::stowPositionChanged, this,
            [this](double az, double el) { record("stowPositionChanged", {az, el}); });
    connect(s, &MotionClientService::positionerCommSettingsChanged, this,
            [this](const QString& ip, quint16 port) { record("positionerCommSettingsChanged", {ip, port}); });
    connect(s, &MotionClientService::positionerParamsChanged, this,
            [this](Axis axis, double maxVelocity, quint16 start, quint16 accel, quint16 ramp) {
                record("positionerParamsChanged", {axis, maxVelocity, start, accel, ramp});
            });
    connect(s, &MotionClientService::positionerPidChanged, this,
            [this](Axis axis, double kp, double ki, double il, double kvff) {
                record("positionerPidChanged", {axis, kp, ki, il, kvff});
            });
}

void TestMotionClientService::cleanup()
{
    service.reset();
    manager.reset();
    // The next test counts open streams from zero.
    QTRY_COMPARE(bench->controller->openStreams(EventsPath), 0);
}

void TestMotionClientService::connectService()
{
    const std::shared_ptr<grpc::Channel> channel = bench->loggedInChannel();
    QVERIFY(channel);
    service->setChannel(channel);
}

void TestMotionClientService::startEvents()
{
    connectService();
    service->startAsyncStreams(bench->queue());
    QVERIFY(bench->controller->waitForOpenStreams(EventsPath, 1, 5s));
}

// Sends the event and a marker after it; once the marker is seen, the event has been handled.
void TestMotionClientService::sendAndSettle(const Event& event)
{
    Event marker;
    marker.mutable_stow()->set_az(-999.0);
    QCOMPARE(bench->controller->push(EventsPath, event), 1);
    QCOMPARE(bench->controller->push(EventsPath, marker), 1);
    QTRY_VERIFY(!seen.isEmpty() && seen.last().second == QVariantList({-999.0, 0.0}));
    seen.removeLast();
}

void TestMotionClientService::identity()
{
    QCOMPARE(service->id(), QStringLiteral("{234DA63F-BEB1-458B-BBEF-E0F53662CE39}"));
    QCOMPARE(service->name(), QStringLiteral("Motion Client Service"));
    QVERIFY(service->dependencies().isEmpty());
    QCOMPARE(service->startupType(), Common::Service::Automatic);
    QVERIFY(!service->isRunning());
    for (const char* type : {"Zelvorin::Axis", "Zelvorin::StatusCode", "Zelvorin::Norvex::Motion::LimitType"})
        QVERIFY2(QMetaType::fromName(type).isValid(), type);
}

void TestMotionClientService::operations_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    for (const MotionOperation& operation : motionOperations()) {
        const auto row = [&](const char* outcome, int code, const char* message) {
            QTest::addRow("%s, %s", operation.tag, outcome) << operation.tag << outcome << code << message;
        };
        row("accepted", 0, "");
        row("refused", 12, "Axis in fault \xc2\xb0");
        row("unavailable", 8, "controller away");
        row("denied", 9, "Permission Denied!");
        row("no channel", 1, "");
        row("channel dropped", 1, "");
    }
}

// Each operation sends its request and returns the controller's answer; getters write their
// values from the reply when the call got through, even when the controller refused.
void TestMotionClientService::operations()
{
    QFETCH(QString, operation);
    QFETCH(QString, outcome);
    QFETCH(int, code);
    QFETCH(QString, message);
    const MotionOperation& entry = motionOperation(operation);
    const std::string path = Service + entry.rpc;

    if (outcome != "no channel")
        connectService();
    if (outcome == "channel dropped")
        service->setChannel(nullptr);
    CallScript script;
    script.reply = entry.reply;
    if (outcome == "refused") {
        script.statusCode = 12;
        script.description = "Axis in fault \xc2\xb0";
    } else if (outcome == "unavailable") {
        script.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "controller away");
    } else if (outcome == "denied") {
        script.error = grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "operators only");
    }
    bench->controller->script(path, script);

    QVariantList values = entry.before;
    const Core::Status result = entry.run(*service, values);
    QCOMPARE(result.code(), code);
    QCOMPARE(result.message(), message);

    if (code == 1) {
        QCOMPARE(int(bench->controller->calls().size()), 0);
        QVERIFY2(sameValues(values, entry.before), describe(values));
        return;
    }
    const std::vector<RecordedCall> calls = bench->controller->calls(path);
    QCOMPARE(int(calls.size()), 1);
    QCOMPARE(calls.front().requests.at(0)->ShortDebugString(), entry.request->ShortDebugString());
    QCOMPARE(calls.front().rawRequests.at(0), entry.request->SerializeAsString());
    const QVariantList& expected = (code == 8 || code == 9) ? entry.before : entry.after;
    QVERIFY2(sameValues(values, expected), describe(values) + " <> " + describe(expected));
}

void TestMotionClientService::events_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("withStatus");
    for (const MotionEventCase& event : eventCases()) {
        QTest::addRow("%s", event.tag) << event.tag << false;
        if (!event.signal.isEmpty())
            QTest::addRow("%s, member refused", event.tag) << event.tag << true;
    }
}

// Each member of the event emits its own signal once with its values; the status it carries
// is not read, and an event with no member emits nothing.
void TestMotionClientService::events()
{
    QFETCH(QString, event);
    QFETCH(bool, withStatus);
    const MotionEventCase* found = nullptr;
    for (const MotionEventCase& candidate : eventCases())
        found = event == QLatin1String(candidate.tag) ? &candidate : found;
    QVERIFY(found);
    Event message;
    found->fill(message);
    if (withStatus) {
        const auto* field = message.GetReflection()->GetOneofFieldDescriptor(
            message, message.GetDescriptor()->FindOneofByName("Msg"));
        google::protobuf::Message* member = message.GetReflection()->MutableMessage(&message, field);
        auto* status = static_cast<StatusReply*>(
            member->GetReflection()->MutableMessage(member, member->GetDescriptor()->FindFieldByName("status")));
        status->set_code(ErrorUnknown);
        status->set_description("stale");
    }

    startEvents();
    sendAndSettle(message);
    if (found->signal.isEmpty()) {
        QCOMPARE(seen.size(), 0);
        return;
    }
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().first, found->signal);
    QVERIFY2(sameValues(seen.first().second, found->arguments), describe(seen.first().second));
}

void TestMotionClientService::streamStartsOnceAndStops_data()
{
    QTest::addColumn<bool>("channel");
    QTest::addColumn<bool>("queue");
    QTest::addColumn<bool>("opens");
    QTest::newRow("channel and queue") << true << true << true;
    QTest::newRow("no queue") << true << false << false;
    QTest::newRow("no channel") << false << true << false;
}

// A second start while the stream runs opens nothing; after a stop no event arrives, and a
// start after the stop opens a new stream.
void TestMotionClientService::streamStartsOnceAndStops()
{
    QFETCH(bool, channel);
    QFETCH(bool, queue);
    QFETCH(bool, opens);
    service->stopAsyncStreams();
    if (channel)
        connectService();
    grpc::CompletionQueue* completionQueue = queue ? bench->queue() : nullptr;
    service->startAsyncStreams(completionQueue);
    service->startAsyncStreams(completionQueue);
    if (!opens) {
        QCOMPARE(int(bench->controller->calls(EventsPath).size()), 0);
        return;
    }
    QVERIFY(bench->controller->waitForOpenStreams(EventsPath, 1, 5s));
    QCOMPARE(int(bench->controller->calls(EventsPath).size()), 1);
    QCOMPARE(int(bench->controller->calls(EventsPath).front().requests.at(0)->ByteSizeLong()), 0);
    Event offset;
    offset.mutable_offset()->set_offset(1.0);
    sendAndSettle(offset);
    QCOMPARE(seen.size(), 1);

    service->stopAsyncStreams();
    service->stopAsyncStreams();
    QTRY_COMPARE(bench->controller->openStreams(EventsPath), 0);
    QCOMPARE(bench->controller->push(EventsPath, offset), 0);

    service->startAsyncStreams(completionQueue);
    QVERIFY(bench->controller->waitForOpenStreams(EventsPath, 1, 5s));
    QCOMPARE(int(bench->controller->calls(EventsPath).size()), 2);
    offset.mutable_offset()->set_offset(2.0);
    sendAndSettle(offset);
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.last().second, QVariantList({Az, 2.0}));
}

QTEST_GUILESS_MAIN(TestMotionClientService)
#include "tst_motionclientservice.moc"
