// Renders the standard, tracking and motion tuning views against the controller double, with
// the antenna moving and 30 seconds of history, into PNGs for the docs; the charts also with a
// status every 2 ms and a receiver's noise, many to a pixel column.
#include "services/MotionClientService.h"
#include "services/StatusClientService.h"
#include "services/SystemClientService.h"
#include "services/TrackClientService.h"
#include "ui/windows/ControlWindow.h"

#include "LoadChecks.h"
#include "ModelBench.h"
#include "NetworkNamespace.h"
#include "TwoAxisAntenna.h"

#include "motion.pb.h"
#include "track.pb.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cmath>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string StatusStream = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";
const std::string SetLimit = "/Zelvorin.Norvex.Motion.GrpcService/SetLimit";
const std::string GetLimitsEnable = "/Zelvorin.Norvex.Motion.GrpcService/GetLimitsEnable";

int fail(const QString& why)
{
    QTextStream(stderr) << why << Qt::endl;
    return 1;
}

QString styleSheet()
{
    QFile file(QStringLiteral(":/themes/standard/standard.qss"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void serveLimits(ControllerDouble& controller)
{
    auto enabled = std::make_shared<Norvex::Motion::GetPositionLimitsEnableReply>();
    enabled->set_enable(true);
    CallScript script;
    script.reply = enabled;
    controller.script(GetLimitsEnable, script);
    struct Limit
    {
        Axis axis;
        Norvex::Motion::LimitType type;
        double value;
    };
    const Limit limits[] = {{Az, Norvex::Motion::SoftPositionNegative, -170},
                            {Az, Norvex::Motion::SoftPositionPositive, 170},
                            {El, Norvex::Motion::SoftPositionNegative, -5},
                            {El, Norvex::Motion::SoftPositionPositive, 185}};
    for (const Limit& limit : limits) {
        Norvex::Motion::SetLimitRequest request;
        request.set_axis(limit.axis);
        request.set_type(limit.type);
        request.set_value(limit.value);
        controller.setValues(SetLimit, request);
    }
}

// Sixteen named channels on the tracking service.
void serveChannels(ControllerDouble& controller)
{
    auto count = std::make_shared<Norvex::Track::GetChannelCountReply>();
    count->set_count(16);
    CallScript script;
    script.reply = count;
    controller.script("/Zelvorin.Norvex.Track.GrpcService/GetChannelCount", script);
    const char* names[] = {"TM1", "TM2", "S-Lo", "S-Hi", "L-Band", "C-Band", "Beacon", "Aux"};
    for (int channel = 0; channel < 16; ++channel) {
        Norvex::Track::SetNameRequest name;
        name.set_channel(channel);
        name.set_name(names[channel % 8]);
        controller.setValues("/Zelvorin.Norvex.Track.GrpcService/SetName", name);
        Norvex::Track::SetFrequencyRequest frequency;
        frequency.set_channel(channel);
        frequency.set_frequency(2200.5 + 12.5 * channel);
        controller.setValues("/Zelvorin.Norvex.Track.GrpcService/SetFrequency", frequency);
    }
}

void move(TwoAxisAntenna& antenna, Axis axis, double position, double speed)
{
    Norvex::Motion::MovePositionRequest request;
    request.set_axis(axis);
    request.set_position(position);
    request.set_velocity(speed);
    antenna.command(request);
}

// 30 seconds of an antenna still moving at the end, stamped across the last 30 seconds, a status
// every `stepMs` and every so often a jitter of the errors and levels as a receiver's noise: pushed
// at once, a batch at a time the model takes before the next.
bool pushHistory(ModelBench& bench, int stepMs, double noise)
{
    TwoAxisAntenna antenna;
    antenna.setTrackChannels(16);
    move(antenna, Az, 150.0, 4.0);
    move(antenna, El, 60.0, 1.5);
    const qint64 end = QDateTime::currentMSecsSinceEpoch();
    const int Steps = 30000 / stepMs;
    qint64 last = 0;
    for (int step = 0; step <= Steps; ++step) {
        if (step == Steps / 2)
            move(antenna, Az, 140.0, 3.0);
        Norvex::Status::Status status = antenna.step(std::chrono::milliseconds(stepMs));
        last = end - qint64(Steps - step) * stepMs;
        status.set_time(last);
        status.set_timesynchronized(true);
        status.set_timevalid(true);
        auto* azimuth = status.mutable_axis(0);
        azimuth->set_slavevalid(true);
        azimuth->set_slaveposition(azimuth->positionactual() + 6.5);
        // Auto-acquire on, so the bars tell their states: the active channel acquired, one
        // saturated, one in hysteresis and the rest below threshold, levels spread.
        for (int axis = 0; axis < 2; ++axis)
            status.mutable_axis(axis)->set_autoacquireenabled(true);
        auto* track = status.mutable_track();
        track->set_activechannel(2);
        for (int channel = 0; channel < track->channels_size(); ++channel) {
            auto* entry = track->mutable_channels(channel);
            entry->set_rssi(entry->rssi() + 70.0 + 12.0 + 5.0 * ((channel * 7) % 9));
            entry->set_isacquired(channel == 2);
            entry->set_issaturated(channel == 3);
            entry->set_inhysteresis(channel == 1);
            // Deterministic jitter: the same picture at every run.
            const double jitter = noise * std::sin(step * 2.3 + channel) * std::cos(step * 0.71);
            entry->mutable_error()->set_az(0.18 + entry->error().az() + jitter * 0.02);
            entry->mutable_error()->set_el(-0.1 + entry->error().el() - jitter * 0.015);
            entry->set_rssi(entry->rssi() + jitter);
        }
        auto* clip = status.mutable_track()->mutable_multipathclip();
        clip->set_enabled(true);
        clip->set_angle(5.0);
        if (bench.controller->push(StatusStream, status) != 1)
            return false;
        if (step % 500 == 499
            && !QTest::qWaitFor([&] { return bench.data->statusModel.status().time() == last; }, 10000))
            return false;
    }
    return QTest::qWaitFor([&] { return bench.data->statusModel.status().time() == last; }, 10000);
}

} // namespace

int main(int argc, char** argv)
{
    // The application data listens for beacons: keep to a network namespace of our own.
    const QString isolation = NetworkNamespace::isolateProcess();
    QApplication app(argc, argv);
    if (argc != 2)
        return fail(QStringLiteral("usage: views_screenshot OUTPUT-DIRECTORY"));
    if (!isolation.isEmpty())
        return fail(isolation);
    // Made absolute now: the bench changes the working directory.
    const QDir output(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());

    ModelBench bench;
    bench.addService<StatusClientService>();
    bench.addService<SystemClientService>();
    bench.addService<MotionClientService>();
    bench.addService<TrackClientService>();
    if (!bench.startServing())
        return fail(QStringLiteral("the controller double did not start"));
    serveLimits(*bench.controller);
    serveChannels(*bench.controller);
    if (!bench.connectAndLogin())
        return fail(QStringLiteral("could not log in to the controller double"));
    if (!bench.startStreams(StatusStream))
        return fail(QStringLiteral("the status stream did not open"));
    app.setStyleSheet(styleSheet());
    struct Shot
    {
        int view;
        const char* file;
        // A status every so many milliseconds, with this much noise.
        int stepMs;
        double noise;
        // The window's size; empty: the size a new control window opens at.
        QSize size = {1400, 900};
    };
    // clang-format off
    const Shot shots[] = {
        {0, "standard-view.png", 50, 0.0},
        {0, "standard-view-new-window.png", 50, 0.0, QSize()},
        {0, "standard-view-968x603.png", 50, 0.0, {968, 603}},
        {1, "tracking-view.png", 50, 0.0},
        {2, "motion-tuning-view.png", 50, 0.0},
        // Many statuses to a pixel column: the dense lines.
        {1, "tracking-view-dense.png", 2, 1.5},
        {2, "motion-tuning-view-dense.png", 2, 1.5},
    };
    // clang-format on
    int historyStep = 0;
    for (const Shot& shot : shots) {
        if (shot.stepMs != historyStep) {
            // Once the connection went, the model's series are empty for the new history.
            if (historyStep != 0) {
                bench.stopStreams();
                if (!bench.connectAndLogin() || !bench.startStreams(StatusStream))
                    return fail(QStringLiteral("the status stream did not open again"));
            }
            historyStep = shot.stepMs;
            if (!pushHistory(bench, shot.stepMs, shot.noise))
                return fail(QStringLiteral("the history did not reach the client"));
        }
        ControlWindow window(*bench.data, shot.view);
        window.resize(shot.size.isEmpty() ? window.sizeHint() : shot.size);
        window.show();
        // What the views read lands first, then the window is drawn.
        if (!loadsSettle(window))
            return fail(QStringLiteral("the reads of %1 did not land").arg(QLatin1String(shot.file)));
        QTest::qWait(600);
        const QString path = output.filePath(QLatin1String(shot.file));
        if (!window.grab().save(path))
            return fail(QStringLiteral("could not write %1").arg(path));
    }
    return 0;
}
