#pragma once

// What the status benchmarks share: a full status as the controller sends it, the double
// serving it to a logged-in operator, and the windowed push that keeps the stream busy.

#include "BenchMain.h"
#include "ControllerDouble.h"
#include "status.pb.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace Zelvorin::Testing {

inline const std::string StatusPath = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";
inline constexpr int MessagesPerIteration = 1000;

// Two axes and three tracking channels; `wobble` moves the values so that a model sees change.
inline Norvex::Status::Status statusSnapshot(double wobble = 0.0)
{
    Norvex::Status::Status status;
    status.set_servomode(Zelvorin::SM_On);
    status.set_timesynchronized(true);
    status.set_timevalid(true);
    for (int axis = 0; axis < 2; ++axis) {
        Norvex::Status::AxisStatus* record = status.add_axis();
        record->set_axis(static_cast<Zelvorin::Axis>(axis));
        record->set_modeactive(Zelvorin::AOM_Track);
        record->set_positioncommand(120.25 + axis + wobble);
        record->set_positionactual(120.5 + axis + wobble);
        record->set_velocityactual(0.75 + wobble);
        record->set_positionencoder(120.4 + axis);
        record->set_servookay(true);
        record->set_connected(true);
    }
    Norvex::Status::TrackStatus* track = status.mutable_track();
    track->set_activechannel(1);
    for (int channel = 0; channel < 3; ++channel) {
        Norvex::Status::TrackChannelStatus* record = track->add_channels();
        record->set_channel(channel);
        record->set_frequencyband("S-Band");
        record->set_frequency(2250.5);
        record->set_rssi(-72.5 + wobble);
        record->mutable_error()->set_az(0.012 + wobble);
        record->mutable_error()->set_el(-0.004);
        record->set_strobesvalid(true);
        record->set_beamwidth(1.2);
    }
    return status;
}

// The double with one logged-in operator; the channel carries the operator's token.
struct BenchController
{
    BenchController()
    {
        ControllerDouble::Options options;
        options.directory = directory.path().toStdString();
        options.accounts = {{"operator", "secret", 2}};
        double_ = std::make_unique<ControllerDouble>(options);
        started = double_->start();
        if (!started)
            return;
        const std::string token = double_->issueToken("operator");
        channel = double_->createChannel([token] { return token; });
    }

    QTemporaryDir directory;
    std::unique_ptr<ControllerDouble> double_;
    std::shared_ptr<grpc::Channel> channel;
    bool started = false;
};

// Pushes one iteration's messages, each from `next`, never more than `window` ahead of what
// has been delivered; false when the stream has gone.
template <class Next, class Delivered, class Wait>
bool pushWindowed(ControllerDouble& controller, int window, Next next, Delivered delivered, Wait wait)
{
    const long long first = delivered();
    long long sent = first;
    while (delivered() < first + MessagesPerIteration) {
        while (sent < first + MessagesPerIteration && sent - delivered() < window) {
            const Norvex::Status::Status& message = next();
            if (controller.push(StatusPath, message) != 1)
                return false;
            ++sent;
        }
        wait();
    }
    return true;
}

} // namespace Zelvorin::Testing
