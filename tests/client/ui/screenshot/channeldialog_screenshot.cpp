// Renders the channel settings dialog of a channel whose receiver is connected, the receiver's
// control dialog and the RSSI zero dialog against the controller double, into PNGs for the docs.
#include "services/ReceiverClientService.h"
#include "services/StatusClientService.h"
#include "services/SystemClientService.h"
#include "services/TrackClientService.h"
#include "ui/dialogs/ChannelDialog.h"
#include "ui/dialogs/ReceiverControlDialog.h"
#include "ui/dialogs/RssiZeroDialog.h"

#include "LoadChecks.h"
#include "ModelBench.h"
#include "NetworkNamespace.h"

#include "receiver.pb.h"
#include "track.pb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string StatusStream = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";
const std::string Track = "/Zelvorin.Norvex.Track.GrpcService/";
const std::string Receiver = "/Zelvorin.Norvex.Receiver.GrpcService/";
// Counted from 0, so this is the channel the dialogs call channel 3.
constexpr int Channel = 2;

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

// Files a Set request under its own method, from whose fields the double answers the matching Get.
// This works only where request and reply name the field alike; other reads need a script.
template <class Request>
void store(ControllerDouble& controller, const std::string& method, Request request)
{
    controller.setValues(method, request);
}

// Channel 3 "S-Lo" with settings away from the start values; its receiver tuned and filtered.
void serveChannel(ControllerDouble& controller)
{
    // Eight names for sixteen channels, so they repeat: channel index 2 and index 10 are both
    // "S-Lo".
    const char* names[] = {"TM1", "TM2", "S-Lo", "S-Hi", "L-Band", "C-Band", "Beacon", "Aux"};
    for (int channel = 0; channel < 16; ++channel) {
        Norvex::Track::SetNameRequest name;
        name.set_channel(channel);
        name.set_name(names[channel % 8]);
        store(controller, Track + "SetName", name);
        Norvex::Track::SetFrequencyRequest frequency;
        frequency.set_channel(channel);
        // Gives index 2 a frequency of 2200.5 + 25 = 2225.5, the same value its receiver is tuned
        // to below. Change both together.
        frequency.set_frequency(2200.5 + 12.5 * channel);
        store(controller, Track + "SetFrequency", frequency);
    }
    Norvex::Track::SetInputTypeRequest input;
    input.set_channel(Channel);
    input.set_type(Norvex::Track::IT_Analog);
    store(controller, Track + "SetInputType", input);
    Norvex::Track::SetSourceRequest source;
    source.set_channel(Channel);
    source.set_source(Norvex::Track::S_Input3);
    store(controller, Track + "SetSource", source);
    Norvex::Track::SetDynamicBwEnableRequest dynamic;
    dynamic.set_channel(Channel);
    dynamic.set_enable(true);
    store(controller, Track + "SetDynamicBwEnable", dynamic);
    // The reply spells its field differently from the request, so the read is scripted.
    auto saturation = std::make_shared<Norvex::Track::GetSaturationThresholdReply>();
    // The setter's spelling comes from the generated message, so correcting it here alone would
    // not compile.
    saturation->set_threhold(95.0);
    CallScript saturationRead;
    saturationRead.reply = saturation;
    controller.script(Track + "GetSaturationThreshold", saturationRead);
    Norvex::Track::SetAcquireThresholdRequest acquire;
    acquire.set_channel(Channel);
    acquire.set_threshold(42.5);
    store(controller, Track + "SetAcquireThreshold", acquire);
    Norvex::Track::SetAcquireHysteresisRequest hysteresis;
    hysteresis.set_channel(Channel);
    hysteresis.set_hysteresis(3.0);
    store(controller, Track + "SetAcquireHysteresis", hysteresis);
    // The noise bandwidth differs between the axes, 2.5 for Az and 2.0 for El, so mixed-up fields
    // would show in the picture. The damping is the same for both.
    for (Axis axis : {Az, El}) {
        Norvex::Track::SetNoiseBandwidthRequest bandwidth;
        bandwidth.set_channel(Channel);
        bandwidth.set_axis(axis);
        bandwidth.set_value(axis == Az ? 2.5 : 2.0);
        store(controller, Track + "SetNoiseBandwidth", bandwidth);
        Norvex::Track::SetDampingFactorRequest damping;
        damping.set_channel(Channel);
        damping.set_axis(axis);
        damping.set_value(0.7);
        store(controller, Track + "SetDampingFactor", damping);
    }
    Norvex::Track::SetStrobeDelayRequest strobe;
    strobe.set_channel(Channel);
    strobe.set_delay(20);
    store(controller, Track + "SetStrobeDelay", strobe);
    Norvex::Track::SetAgcScaleRequest scale;
    scale.set_channel(Channel);
    // Equal to the receiver's own AGC scale further down, so that the channel dialog and the
    // receiver dialog agree.
    scale.set_scale(22.5);
    store(controller, Track + "SetAgcScale", scale);
    Norvex::Track::SetAgcZeroRequest zero;
    zero.set_channel(Channel);
    zero.set_rssi(-98.5);
    store(controller, Track + "SetAgcZero", zero);
    Norvex::Track::SetAmSourceImpedanceRequest amImpedance;
    amImpedance.set_channel(Channel);
    amImpedance.set_impedance(50.0);
    store(controller, Track + "SetAmSourceImpedance", amImpedance);
    Norvex::Track::SetAgcSourceImpedanceRequest agcImpedance;
    agcImpedance.set_channel(Channel);
    agcImpedance.set_impedance(600.0);
    store(controller, Track + "SetAgcSourceImpedance", agcImpedance);
    Norvex::Track::SetAmOffsetVoltageRequest amOffset;
    amOffset.set_channel(Channel);
    amOffset.set_offset(0.25);
    store(controller, Track + "SetAmOffsetVoltage", amOffset);

    // From here on the messages are the receiver's. Several share their name with a track message,
    // such as SetFrequencyRequest, so the namespace and the method prefix have to be changed
    // together.
    Norvex::Receiver::SetFrequencyRequest tuned;
    tuned.set_channel(Channel);
    tuned.set_frequency(2225.5);
    store(controller, Receiver + "SetFrequency", tuned);
    Norvex::Receiver::SetModulationRequest modulation;
    modulation.set_channel(Channel);
    modulation.set_modulation(Norvex::Receiver::M_SoqpskTg);
    store(controller, Receiver + "SetModulation", modulation);
    Norvex::Receiver::SetBitRateRequest rate;
    rate.set_channel(Channel);
    rate.set_rate(10000000);
    store(controller, Receiver + "SetBitRate", rate);
    Norvex::Receiver::SetAgcScaleRequest receiverScale;
    receiverScale.set_channel(Channel);
    receiverScale.set_scale(22.5);
    store(controller, Receiver + "SetAgcScale", receiverScale);
    Norvex::Receiver::SetIfFilterModeRequest mode;
    mode.set_channel(Channel);
    // Manual mode goes with the bandwidth stored next, which is a fixed choice.
    mode.set_mode(Norvex::Receiver::IFM_Manual);
    store(controller, Receiver + "SetIfFilterMode", mode);
    Norvex::Receiver::SetIfFilterBandwidthRequest bandwidth;
    bandwidth.set_channel(Channel);
    // Has to be one of the supported bandwidths listed below; 1500000 is the third of the five.
    bandwidth.set_bandwidth(1500000);
    store(controller, Receiver + "SetIfFilterBandwidth", bandwidth);
    // A list with no Set request to take it from, so this read is scripted as well.
    auto supported = std::make_shared<Norvex::Receiver::GetSupportedIfFilterBandwidthsReply>();
    for (double hertz : {500000.0, 1000000.0, 1500000.0, 3000000.0, 6000000.0})
        supported->add_bandwidths(hertz);
    CallScript script;
    script.reply = supported;
    controller.script(Receiver + "GetSupportedIfFilterBandwidths", script);
}

// Sixteen channels, channel 3's receiver connected.
bool pushStatus(ModelBench& bench)
{
    Norvex::Status::Status status;
    // Marks this status. A status that was never filled has time 0, so seeing 1 in the model
    // proves that this one has arrived.
    status.set_time(1);
    for (int channel = 0; channel < 16; ++channel) {
        auto* entry = status.mutable_track()->add_channels();
        entry->set_channel(channel);
        // True for index 2 only; the other fifteen channels are sent as not connected.
        entry->set_receiverconnected(channel == Channel);
    }
    // Exactly one stream is expected to take the status, the client's own. It has to be open
    // already, so startStreams comes first in main.
    if (bench.controller->push(StatusStream, status) != 1)
        return false;
    // The push returns before the client has handled the status. The wait runs the event loop
    // until the model holds it, for 10 s at most.
    return QTest::qWaitFor([&] { return bench.data->statusModel.status().time() == 1; }, 10000);
}

// Returns false if the reads do not settle or the file cannot be written. The directory has to
// exist, as saving does not create it.
bool save(QWidget& widget, const QDir& output, const char* file)
{
    widget.show();
    // The dialog's reads land first, then it is drawn.
    if (!loadsSettle(widget))
        return false;
    // Leaves time for layout and repaints after the last reply, so that the grab shows the
    // finished dialog.
    QTest::qWait(300);
    return widget.grab().save(output.filePath(QLatin1String(file)));
}

} // namespace

int main(int argc, char** argv)
{
    // The application data listens for beacons: keep to a network namespace of our own.
    const QString isolation = NetworkNamespace::isolateProcess();
    QApplication app(argc, argv);
    // QApplication has already removed Qt's own options from the arguments, so only the output
    // directory should be left.
    if (argc != 2)
        return fail(QStringLiteral("usage: channeldialog_screenshot OUTPUT-DIRECTORY"));
    if (!isolation.isEmpty())
        return fail(isolation);
    // Made absolute once, so the pictures go to the same place whatever happens to the working
    // directory later.
    const QDir output(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());

    ModelBench bench;
    bench.addService<StatusClientService>();
    bench.addService<SystemClientService>();
    bench.addService<TrackClientService>();
    bench.addService<ReceiverClientService>();
    if (!bench.startServing())
        return fail(QStringLiteral("the controller double did not start"));
    // Stored before the login, so that each later read, including those the dialogs make as they
    // open, finds these values.
    serveChannel(*bench.controller);
    if (!bench.connectAndLogin())
        return fail(QStringLiteral("could not log in to the controller double"));
    // The order matters: the short circuit pushes the status only once the stream is open. The
    // dialogs are built after this, so they find the receiver connected from the start.
    if (!bench.startStreams(StatusStream) || !pushStatus(bench))
        return fail(QStringLiteral("the status did not reach the client"));

    // Set before the first dialog is built, so all three are laid out with the theme from the
    // start.
    app.setStyleSheet(styleSheet());
    auto* channel = new ChannelDialog(*bench.data, Channel, nullptr);
    // The first picture that fails ends the run, and the message names it.
    if (!save(*channel, output, "channel-dialog.png"))
        return fail(QStringLiteral("could not write channel-dialog.png"));
    // Opened for the same channel while the channel dialog is still showing.
    ReceiverControlDialog control(*bench.data, Channel, nullptr);
    if (!save(control, output, "receiver-control-dialog.png"))
        return fail(QStringLiteral("could not write receiver-control-dialog.png"));
    RssiZeroDialog zero(*bench.data, nullptr);
    if (!save(zero, output, "rssi-zero-dialog.png"))
        return fail(QStringLiteral("could not write rssi-zero-dialog.png"));
    // Closed while the bench still exists, as the dialog was built on its data. The other two
    // dialogs are locals declared after the bench, so they are destroyed before it.
    channel->close();
    return 0;
}
