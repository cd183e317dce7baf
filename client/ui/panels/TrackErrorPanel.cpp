/*
 * Shows one tracking channel on an error meter with two numeric readouts, fed by change signals
 * from the status model. Selecting a channel replays its stored beamwidth, strobe state and errors
 * through the same handlers that take live changes, so both paths format alike. Those handlers
 * drop updates for a channel other than the one in shown. Strobe and error changes end in a
 * request to the frame gate, which does the repaint later.
 */
#include "ui/panels/TrackErrorPanel.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "ui/widgets/DialReadout.h"
#include "ui/widgets/FrameGate.h"
#include "ui/widgets/TrackError.h"

#include <QVBoxLayout>

#include <cmath>

namespace Zelvorin {

namespace {

const QString NoValue = QStringLiteral("--.--");
const QColor Valid(0xff, 0xff, 0xff);
const QColor Invalid(0xff, 0x00, 0x00);

} // namespace

TrackErrorPanel::TrackErrorPanel(AppData& data, QWidget* parent)
    : QWidget(parent)
    , data(data)
{
    setObjectName(QStringLiteral("TrackErrorPanel"));
    errorMeter = new TrackError;
    errorMeter->setObjectName(QStringLiteral("trackError"));
    errorMeter->setBeamwidth(6.0);
    errorMeter->setActive(false);
    errorMeter->setShow45DegreeAxis(data.settings.errorMeterShow45Axis());

    azimuth = new DialReadout(Qt::AlignBottom | Qt::AlignRight, this);
    elevation = new DialReadout(Qt::AlignBottom | Qt::AlignLeft, this);
    azimuth->setLabel(tr("Azimuth"));
    elevation->setLabel(tr("Elevation"));
    // Both start as an invalid channel does, red with the placeholder, to match the inactive
    // meter. The label colour is set just here and does not follow the state.
    for (DialReadout* readout : {azimuth, elevation}) {
        readout->setLabelColor(Valid);
        readout->setValueColor(Invalid);
        readout->setValue(NoValue);
        errorMeter->addReadout(readout);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(errorMeter, 1);

    connect(&data.settings, &AppSettings::onErrorMeterShow45AxisChanged, this, &TrackErrorPanel::onShow45AxisChanged);
    const StatusModel& status = data.statusModel;
    connect(&status, &StatusModel::activeChannelChanged, this, &TrackErrorPanel::setChannel);
    connect(&status, &StatusModel::channelCountChanged, this, &TrackErrorPanel::onChannelCountChanged);
    connect(&status, &StatusModel::channelBeamwidthChanged, this, &TrackErrorPanel::onChannelBeamwidthChanged);
    connect(&status, &StatusModel::channelStrobesActiveChanged, this, &TrackErrorPanel::onChannelStrobesActiveChanged);
    connect(&status, &StatusModel::channelErrorChanged, this, &TrackErrorPanel::onChannelErrorChanged);

    // The meter repaints at most once a frame, and only when the dot or a readout changed.
    refresh = FrameGate::forStream([this] { errorMeter->refresh(); }, this);

    // Created after refresh because its callback leads to setChannel(), whose handlers dereference
    // refresh.
    auto* follower = new ChannelFollower(data, this);
    // It reads only the status model: no reopened stream concerns it.
    follower->followServices<>([this] { onStreamsStarted(); });
    follower->startIfConnected();
}

TrackErrorPanel::~TrackErrorPanel() = default;

void TrackErrorPanel::onStreamsStarted()
{
    setChannel(data.statusModel.status().track().activechannel());
}

void TrackErrorPanel::onShow45AxisChanged()
{
    errorMeter->setShow45DegreeAxis(data.settings.errorMeterShow45Axis());
}

// An index outside the current channels is ignored and the previous selection stays.
void TrackErrorPanel::setChannel(int channel)
{
    const Norvex::Status::TrackStatus track = data.statusModel.status().track();
    if (channel < 0 || channel >= track.channels_size())
        return;
    // Set before the handlers below run, since they compare their channel with it.
    shown = channel;
    const Norvex::Status::TrackChannelStatus& entry = track.channels(channel);
    errorMeter->setBeamwidth(entry.beamwidth());
    // Strobes come before the errors: onChannelErrorChanged() reads active to choose between
    // number and placeholder.
    onChannelStrobesActiveChanged(channel, entry.strobesvalid());
    onChannelErrorChanged(channel, entry.error().az(), entry.error().el());
}

void TrackErrorPanel::onChannelCountChanged(int count)
{
    // When the streams stop the status loses its channels: the shown one must not keep a green
    // dot and the last numbers.
    if (shown >= count)
        onChannelStrobesActiveChanged(shown, false);
    // Shown 2 with count 2 is out of range, so this returns early and keeps the index; once the
    // count reaches 3, it reloads channel 2.
    setChannel(shown);
}

void TrackErrorPanel::onChannelBeamwidthChanged(int channel, double beamwidth)
{
    if (channel == shown)
        errorMeter->setBeamwidth(beamwidth);
}

// Losing validity overwrites both texts at once; becoming valid changes just the colour, as the
// numbers come from onChannelErrorChanged().
void TrackErrorPanel::onChannelStrobesActiveChanged(int channel, bool valid)
{
    if (channel != shown)
        return;
    active = valid;
    errorMeter->setActive(valid);
    for (DialReadout* readout : {azimuth, elevation}) {
        readout->setValueColor(valid ? Valid : Invalid);
        if (!valid)
            readout->setValue(NoValue);
    }
    refresh->request();
}

void TrackErrorPanel::onChannelErrorChanged(int channel, double az, double el)
{
    if (channel != shown)
        return;
    errorMeter->setAzError(az);
    errorMeter->setElError(el);
    // A NaN from the controller reads as no value rather than "nan".
    const auto text = [this](double value) {
        // Each value is tested by itself, so one axis can show a number beside a placeholder:
        // while active, 1.234 gives "1.23" and an infinity gives "--.--".
        return active && std::isfinite(value) ? QString::number(value, 'f', 2) : NoValue;
    };
    azimuth->setValue(text(az));
    elevation->setValue(text(el));
    refresh->request();
}

} // namespace Zelvorin
