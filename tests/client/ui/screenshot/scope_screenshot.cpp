// Renders the scope view with five traces, the status window (also with the dehydrator's and the
// location device's reads refused) and the scope recorder with a few snapshots against the
// controller double, for the docs: scope_screenshot DIRECTORY.
#include "services/DehydratorClientService.h"
#include "services/LocationClientService.h"
#include "services/MotionClientService.h"
#include "services/ScopeClientService.h"
#include "services/ScopeRecorderClientService.h"
#include "services/StatusClientService.h"
#include "ui/dialogs/ScopeRecorderDialog.h"
#include "ui/dialogs/StatusDialog.h"
#include "ui/views/ScopeView.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"

#include <QApplication>
#include <QFile>
#include <QTableView>
#include <QTextStream>

#include <cmath>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// Each prefix ends in a slash, so adding a method name gives the full gRPC path that scripts and
// pushes are matched by: Scope + "GetData" is "/Zelvorin.Norvex.Scope.GrpcService/GetData".
const std::string Scope = "/Zelvorin.Norvex.Scope.GrpcService/";
const std::string Recorder = "/Zelvorin.Norvex.ScopeRecorder.GrpcService/";
const std::string Dehydrator = "/Zelvorin.Norvex.Dehydrator.GrpcService/";
const std::string Location = "/Zelvorin.Norvex.Location.GrpcService/";

// Always returns 1, so main can print the reason and exit with a failure code in one statement.
int fail(const QString& why)
{
    QTextStream(stderr) << why << Qt::endl;
    return 1;
}

// The theme is read from the Qt resources. If it cannot be opened the result is an empty string,
// and the pictures are drawn in Qt's own style instead of the run failing.
QString styleSheet()
{
    QFile file(QStringLiteral(":/themes/standard/standard.qss"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Copies each message into its own shared pointer to the protobuf base class, the form
// setStreamItems() is given. The caller's vector may therefore be changed or dropped afterwards.
template <class Message>
std::vector<std::shared_ptr<const google::protobuf::Message>> items(const std::vector<Message>& messages)
{
    std::vector<std::shared_ptr<const google::protobuf::Message>> result;
    for (const Message& message : messages)
        result.push_back(std::make_shared<Message>(message));
    return result;
}

// Copies the reply into a script and leaves the script's other fields at their defaults. Reply is
// deduced from the argument, so it has to be the exact reply type of the method named.
template <class Reply>
void serve(ModelBench& bench, const std::string& method, const Reply& reply)
{
    CallScript script;
    script.reply = std::make_shared<Reply>(reply);
    bench.controller->script(method, script);
}

// Runs twice: before login, and again after clearScripts() has removed the refusals, so that the
// recorder dialog finds its replies. Keep it free of anything that may happen only once.
void serveScope(ModelBench& bench)
{
    std::vector<Norvex::Scope::GetChannelsReply> channels(3);
    const char* names[] = {"Receiver 1", "Receiver 2", "Receiver 3"};
    for (int id = 0; id < 3; ++id) {
        channels[id].set_id(id);
        channels[id].set_name(names[id]);
    }
    bench.controller->setStreamItems(Scope + "GetChannels", items(channels), grpc::Status::OK);
    // The recorder lists the same ids and names as the scope, so both windows label a channel
    // alike.
    std::vector<Norvex::ScopeRecorder::GetChannelsReply> recorderChannels(3);
    for (int id = 0; id < 3; ++id) {
        recorderChannels[id].set_id(id);
        recorderChannels[id].set_name(names[id]);
    }
    bench.controller->setStreamItems(Recorder + "GetChannels", items(recorderChannels), grpc::Status::OK);
    using Snapshot = Norvex::ScopeRecorder::GetSnapshotsReply;
    std::vector<Snapshot> snapshots(3);
    const char* snapshotNames[] = {"Pass 0412 acquisition", "Pass 0413 fade", "Boresight check"};
    for (int i = 0; i < 3; ++i) {
        snapshots[i].set_id(std::to_string(100 + i));
        snapshots[i].set_name(snapshotNames[i]);
        // The entries are 3600000 apart, so the third is 1781700000000 + 7200000 = 1781707200000.
        // The sizes differ as well, running 2400000, 2912000 and 3424000, which gives each row its
        // own values.
        snapshots[i].set_datetime(1781700000000 + i * 3600000LL);
        snapshots[i].set_size(2400000 + i * 512000);
        // Only the last snapshot is still recording, so the picture shows both states.
        snapshots[i].set_status(i == 2 ? Snapshot::SS_Recording : Snapshot::SS_Finished);
    }
    bench.controller->setStreamItems(Recorder + "GetSnapshots", items(snapshots), grpc::Status::OK);
    // The lambda is called on the spot: it fills the reply in place and hands serve() the finished
    // message, not a function.
    serve(bench, Recorder + "GetPreTriggerTime", [] {
        Norvex::ScopeRecorder::GetPreTriggerTimeReply reply;
        reply.set_time(5);
        return reply;
    }());
    serve(bench, Recorder + "GetPostTriggerTime", [] {
        Norvex::ScopeRecorder::GetPostTriggerTimeReply reply;
        reply.set_time(10);
        return reply;
    }());
    // A controller with a dehydrator and a GPS/IMU device, so the status window shows every group.
    serve(bench, "/Zelvorin.Norvex.Dehydrator.GrpcService/GetEnable", [] {
        Norvex::Dehydrator::GetEnableReply reply;
        reply.set_enable(true);
        return reply;
    }());
    serve(bench, "/Zelvorin.Norvex.Location.GrpcService/GetDeviceFeatures", [] {
        Norvex::Location::GetDeviceFeaturesReply reply;
        reply.add_features(Norvex::Location::DF_Location);
        reply.add_features(Norvex::Location::DF_Attitude);
        return reply;
    }());
}

// One block with 1000 samples per trace, which at this rate covers 10 ms.
Norvex::Scope::GetDataReply traces()
{
    Norvex::Scope::GetDataReply block;
    // A double, so that i / rate below is not an integer division, which would give 0 for every
    // sample.
    const double rate = 100000;
    for (int trace = 0; trace < ScopeView::TraceCount; ++trace) {
        auto* channel = block.add_channel();
        channel->set_id(trace);
        channel->set_rate(rate);
        for (int i = 0; i < 1000; ++i) {
            const double t = i / rate;
            // Each trace lies 1.6 below the one before and swings 0.6 either way, so neighbours
            // stay 0.4 apart. Trace 0 is centred on 3.5 at 200 Hz and completes two cycles in the
            // block; trace 4 is centred on -2.9 at 800 Hz and completes eight.
            channel->add_samples(3.5 - trace * 1.6 + 0.6 * std::sin(2 * M_PI * (200 + 150 * trace) * t + trace));
        }
    }
    return block;
}

// What the status window shows of a dehydrator and a GPS/IMU device at work.
void pushDevices(ModelBench& bench)
{
    Norvex::Dehydrator::Status dehydrator;
    dehydrator.set_connected(true);
    dehydrator.set_system(true);
    dehydrator.set_compressor(true);
    dehydrator.set_tankpressure(42.5);
    dehydrator.set_outletpressure(7.2);
    dehydrator.set_flow(3.1);
    dehydrator.set_temperature(68.4);
    dehydrator.set_humidity(4.5);
    bench.controller->push(Dehydrator + "GetStatus", dehydrator);
    // Position and attitude go out as two events on the same stream, each with only its own part
    // filled in. Heading and yaw are both 12.4, so the two groups agree.
    Norvex::Location::Event location;
    Norvex::Location::Location* fix = location.mutable_location();
    fix->set_deviceconnected(true);
    fix->set_posvalid(true);
    fix->set_headingvalid(true);
    fix->mutable_pos()->set_lat(-25.8902134);
    fix->mutable_pos()->set_lon(27.6853912);
    fix->mutable_pos()->set_alt(1415.2);
    fix->mutable_posacc()->set_lat(0.8);
    fix->mutable_posacc()->set_lon(0.9);
    fix->mutable_posacc()->set_alt(1.6);
    fix->set_heading(12.4);
    fix->set_headingacc(0.3);
    bench.controller->push(Location + "GetEvents", location);
    Norvex::Location::Event attitude;
    Norvex::Location::Attitude* level = attitude.mutable_attitude();
    level->set_deviceconnected(true);
    level->set_valid(true);
    level->mutable_euler()->set_yaw(12.4);
    level->mutable_euler()->set_pitch(-0.35);
    level->mutable_euler()->set_roll(0.12);
    bench.controller->push(Location + "GetEvents", attitude);
}

// Leaves the widget shown. The wait keeps the event loop running, so layout, painting and pending
// replies get their turn before the grab. The result is false if the file cannot be written, for
// example when the directory does not exist.
bool save(QWidget& widget, const QString& path)
{
    widget.show();
    QTest::qWait(400);
    return widget.grab().save(path);
}

} // namespace

int main(int argc, char** argv)
{
    // Runs before QApplication is created, while Qt has not yet started anything in the process. A
    // non-empty result is the reason it failed, reported once the arguments have been checked.
    const QString isolation = NetworkNamespace::isolateProcess();
    QApplication app(argc, argv);
    if (argc != 2)
        return fail(QStringLiteral("usage: scope_screenshot DIRECTORY"));
    if (!isolation.isEmpty())
        return fail(isolation);
    const QString directory = QString::fromLocal8Bit(argv[1]);

    ModelBench bench;
    bench.addService<StatusClientService>();
    bench.addService<DehydratorClientService>();
    bench.addService<LocationClientService>();
    bench.addService<MotionClientService>();
    bench.addService<ScopeClientService>();
    bench.addService<ScopeRecorderClientService>();
    // The lists have to be in place before login and the start of the streams, when the client may
    // first ask for them.
    serveScope(bench);
    if (!bench.connectAndLogin())
        return fail(QStringLiteral("could not log in to the controller double"));
    // The traces are pushed into this stream further down, so it has to be open first.
    if (!bench.startStreams(Scope + "GetData"))
        return fail(QStringLiteral("the scope data stream did not open"));
    bench.controller->runAntenna(20.0);
    app.setStyleSheet(styleSheet());

    // The view is built and shown before the block is pushed, so it is there to take the data when
    // it arrives.
    ScopeView scope(*bench.data);
    scope.resize(1100, 640);
    scope.show();
    bench.controller->push(Scope + "GetData", traces());
    QTest::qWait(500);
    if (!save(scope, directory + QStringLiteral("/scope-view.png")))
        return fail(QStringLiteral("could not write the scope view"));

    // The same window is used for both status pictures, so the second can show earlier values
    // marked as unread.
    StatusDialog status(*bench.data);
    if (!save(status, directory + QStringLiteral("/status-window.png")))
        return fail(QStringLiteral("could not write the status window"));

    // The streams start again and the controller refuses the dehydrator's status and the
    // device's reports: the groups keep what they showed, marked unread.
    pushDevices(bench);
    // Lets the pushed reports reach the models before the reads are refused; otherwise there would
    // be no values to keep.
    QTest::qWait(500);
    CallScript refused;
    refused.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "The controller is not answering");
    // Only these three single reads are refused; the GetStatus and GetEvents streams used by
    // pushDevices() are not scripted here.
    for (const std::string& method :
         {Dehydrator + "GetCurrentStatus", Location + "GetLocation", Location + "GetAttitude"})
        bench.controller->script(method, refused);
    // Emitted by hand, so the listeners act as after a restart although the streams themselves
    // were not reopened.
    emit bench.data->clientChannel.streamsStarted();
    if (!bench.settle())
        return fail(QStringLiteral("the reads of the status window did not land"));
    // Checked on the models before the grab, so a window without the marks ends the run instead of
    // being saved as the unread picture.
    if (!bench.data->dehydratorModel.isUnread() || !bench.data->locationModel.isLocationUnread()
        || !bench.data->locationModel.isAttitudeUnread())
        return fail(QStringLiteral("the refused reads were not marked unread"));
    if (!save(status, directory + QStringLiteral("/status-window-unread.png")))
        return fail(QStringLiteral("could not write the unread status window"));
    bench.controller->clearScripts();
    serveScope(bench);

    ScopeRecorderDialog recorder(*bench.data);
    recorder.resize(640, 420);
    if (!save(recorder, directory + QStringLiteral("/scope-recorder.png")))
        return fail(QStringLiteral("could not write the scope recorder"));
    bench.controller->stopAntenna();
    return 0;
}
