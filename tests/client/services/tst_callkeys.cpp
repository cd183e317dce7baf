/*
 * Checks which calls change or read the same setting, as CallKeys works it out from a service
 * name, a request and a reply type. Small builders fill a request and pack it into a Call, keys()
 * turns that into CallKeys, and the tests ask of two such results whether one changes what the
 * other changes or reads. The expectations stand in tables, with a tag that is printed when a row
 * fails. Nothing is sent: only messages and their descriptors are used, so no channel or
 * controller has to run.
 */
#include "services/CallKeys.h"

#include "location.pb.h"
#include "motion.pb.h"
#include "search.pb.h"

#include "TestSuite.h"

#include <QTest>

#include <functional>
#include <memory>
#include <vector>

using namespace Zelvorin;
namespace MotionRpc = Norvex::Motion;
namespace LocationRpc = Norvex::Location;
namespace SearchRpc = Norvex::Search;

namespace {

constexpr const char* Motion = "Zelvorin.Norvex.Motion.GrpcService";

// A call as the stub gives it: its service, request and reply, and its name where two share them.
struct Call
{
    // Not owned, like the method name: both point to string literals here, so a Call can be copied
    // into a table without a lifetime to watch.
    const char* service;
    // Held as the base message, so that one Call type fits the requests of three services; shared,
    // so copying a row copies no message.
    std::shared_ptr<google::protobuf::Message> request;
    const google::protobuf::Descriptor* reply;
    const char* method = nullptr;

    CallKeys keys() const { return CallKeys::of(service, *request, reply, method); }
};

// Makes an empty Request, lets fill set its fields and adds the Motion service name. Request
// cannot be deduced from a lambda passed as a std::function, so each builder has to name it.
template <class Request>
Call motionCall(std::function<void(Request&)> fill, const google::protobuf::Descriptor* reply,
                const char* method = nullptr)
{
    auto request = std::make_shared<Request>();
    fill(*request);
    return {Motion, request, reply, method};
}

// The mode is fixed because the rows turn on the axis alone: AllAxes has to meet a move of El,
// while Az must not.
Call setOpMode(Axis axis)
{
    return motionCall<MotionRpc::SetOpModeRequest>(
        [axis](auto& request) {
            request.set_axis(axis);
            request.set_mode(AOM_Standby);
        },
        StatusReply::descriptor());
}

// Sets the axis only; the other fields keep their protobuf defaults. The rows use this as a stop.
Call moveVelocity(Axis axis)
{
    return motionCall<MotionRpc::MoveVelocityRequest>([axis](auto& request) { request.set_axis(axis); },
                                                      StatusReply::descriptor());
}

Call movePosition(Axis axis)
{
    return motionCall<MotionRpc::MovePositionRequest>(
        [axis](auto& request) {
            request.set_axis(axis);
            request.set_position(20);
        },
        StatusReply::descriptor());
}

// Names no axis, so its key has to cover both: switching the power must meet a move of El.
Call servoPower(bool on)
{
    return motionCall<MotionRpc::EnableServoPowerRequest>([on](auto& request) { request.set_enable(on); },
                                                          StatusReply::descriptor());
}

// Takes the offset as a parameter so that a row can send two values: 12.5 and -3 for Az have to
// meet, since the value is no part of the key.
Call setOffset(Axis axis, double offset)
{
    return motionCall<MotionRpc::SetOffsetRequest>(
        [axis, offset](auto& request) {
            request.set_axis(axis);
            request.set_offset(offset);
        },
        StatusReply::descriptor());
}

// Has another request and reply type than setOffset, yet both must come to the same key for the
// same axis.
Call getOffset(Axis axis)
{
    return motionCall<MotionRpc::GetOffsetRequest>([axis](auto& request) { request.set_axis(axis); },
                                                   MotionRpc::GetOffsetReply::descriptor());
}

Call getOpMode(Axis axis)
{
    return motionCall<MotionRpc::GetOpModeRequest>([axis](auto& request) { request.set_axis(axis); },
                                                   MotionRpc::GetOpModeReply::descriptor());
}

// Two setters share this request and reply type, so only the method name can tell the system
// limits from the user limits.
Call limitsEnable(const char* method, Axis axis)
{
    return motionCall<MotionRpc::SetPositionLimitsEnableRequest>(
        [axis](auto& request) {
            request.set_axis(axis);
            request.set_enable(true);
        },
        StatusReply::descriptor(), method);
}

Call setLocation(double latitude)
{
    auto request = std::make_shared<LocationRpc::SetLocationRequest>();
    request->mutable_location()->set_lat(latitude);
    return {"Zelvorin.Norvex.Location.GrpcService", request, StatusReply::descriptor()};
}

// The uid and the axis pick the item and the radius is its value: north with 3 and north with 5
// meet, south and north do not.
Call searchRadius(const char* uid, Axis axis, double radius)
{
    auto request = std::make_shared<SearchRpc::SetSearchRadiusRequest>();
    request->set_uid(uid);
    request->set_axis(axis);
    request->set_radius(radius);
    return {"Zelvorin.Norvex.Search.GrpcService", request, StatusReply::descriptor()};
}

} // namespace

class TestCallKeys : public QObject
{
    Q_OBJECT

private slots:
    // A later call overtakes an earlier one only where both change the same: the mode or motion
    // of one axis (both axes change each), or one setting for the keys it is sent for, whatever
    // values they send; a read changes nothing.
    void laterCallsChangeWhatEarlierOnesChange()
    {
        struct Row
        {
            const char* tag;
            Call later;
            Call earlier;
            bool overtakes;
        };
        const std::vector<Row> rows = {
            {"a stop of the axis a move moves", moveVelocity(El), movePosition(El), true},
            {"a stop of the other axis", moveVelocity(Az), movePosition(El), false},
            {"a mode of both axes", setOpMode(AllAxes), movePosition(El), true},
            {"a mode of the other axis", setOpMode(Az), movePosition(El), false},
            {"servo power, of the positioner as a whole", servoPower(false), movePosition(El), true},
            {"the same setting, another value", setOffset(Az, 12.5), setOffset(Az, -3), true},
            {"the setting of the other axis", setOffset(El, 12.5), setOffset(Az, -3), false},
            {"a setting and a move", setOffset(Az, 1), movePosition(Az), false},
            {"a read", getOffset(Az), setOffset(Az, 1), false},
            {"the same calls of two names", limitsEnable("SetUserPositionLimitsEnable", Az),
             limitsEnable("SetUserPositionLimitsEnable", Az), true},
            {"calls of the same types and another name", limitsEnable("SetSystemPositionLimitsEnable", Az),
             limitsEnable("SetUserPositionLimitsEnable", Az), false},
            {"a setting of no keys", setLocation(47), setLocation(12), true},
            {"a setter with no read: its keys but the value", searchRadius("north", Az, 3),
             searchRadius("north", Az, 5), true},
            {"a setter with no read, another item", searchRadius("south", Az, 3), searchRadius("north", Az, 5),
             false},
        };
        for (const Row& row : rows) {
            const CallKeys later = row.later.keys();
            const CallKeys earlier = row.earlier.keys();
            QVERIFY2(later.changesWhat(earlier) == row.overtakes, row.tag);
            // The expectation holds with the two swapped as well. In the read row that means
            // setOffset does not overtake getOffset: changesWhat compares changes with changes,
            // and reads are matched by changesWhatIsRead in the next test.
            QVERIFY2(earlier.changesWhat(later) == row.overtakes, row.tag);
        }
    }

    // What a read reads is what a setter or a mode changes, for the same keys only.
    void readsMeetWhatChangesThem()
    {
        struct Row
        {
            const char* tag;
            Call change;
            Call read;
            bool meets;
        };
        const std::vector<Row> rows = {
            {"the offset set and read", setOffset(Az, 4), getOffset(Az), true},
            {"the offset of the other axis", setOffset(El, 4), getOffset(Az), false},
            {"a mode and its read", setOpMode(AllAxes), getOpMode(El), true},
            {"a move and the mode's read of the other axis", movePosition(Az), getOpMode(El), false},
            {"a read does not change what it reads", getOffset(Az), getOffset(Az), false},
        };
        for (const Row& row : rows) {
            const CallKeys read = row.read.keys();
            // Checked first so that a row expecting no match cannot pass merely because the read
            // came out with empty keys.
            QVERIFY2(read.readsAnything() && !read.changesAnything(), row.tag);
            QVERIFY2(row.change.keys().changesWhatIsRead(read) == row.meets, row.tag);
        }
        // A read is a call whose every namesake by types is a Get; a setter is none.
        QVERIFY(CallKeys::isRead(Motion, MotionRpc::GetOffsetRequest::descriptor(),
                                 MotionRpc::GetOffsetReply::descriptor()));
        QVERIFY(!CallKeys::isRead(Motion, MotionRpc::SetOffsetRequest::descriptor(), StatusReply::descriptor()));
        // A call the schema does not know changes nothing.
        const auto unknown = std::make_shared<MotionRpc::SetOffsetRequest>();
        // The request and reply types are real and only the service name is unknown. Such a call
        // must give empty keys, so that it overtakes nothing and matches no read.
        const CallKeys none = CallKeys::of("Zelvorin.Norvex.Nowhere.GrpcService", *unknown, StatusReply::descriptor());
        QVERIFY(!none.changesAnything() && !none.readsAnything());
    }
};

NORVEX_GUILESS_TEST_MAIN(TestCallKeys)
#include "tst_callkeys.moc"
