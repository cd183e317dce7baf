/*
 * Shows and edits three controller settings of the track channel: MPC with its angle, rate memory
 * with two periods, and position memory. When the streams start, the panel links the change
 * announcements and reads each setting once; reads, announcements and refusals all reach the
 * controls through the same on...Changed handlers, which also record the values in reported. Edits
 * go the other way through the send...Update slots into sendTrack, which compares against nothing
 * itself but is told whether the value differs from reported. The flashing of the memory buttons
 * comes separately from statusModel.
 */
#include "ui/panels/TrackChannelPanel.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "services/TrackClientService.h"
#include "ui/widgets/ChoiceCommand.h"
#include "ui/widgets/CommandReport.h"
#include "ui/widgets/EditMarks.h"
#include "ui/widgets/FormBuilder.h"
#include "ui/widgets/NotificationButton.h"
#include "ui/widgets/SwitchButton.h"
#include "ui/widgets/UnreadMark.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Zelvorin {

namespace {

// The limits are 1 second and 2 minutes in milliseconds. The arrows move by 100 ms, but any whole
// number in the range can be typed.
QSpinBox* periodSpin(const char* name)
{
    auto* spin = formWidget(new QSpinBox, name, "right");
    spin->setRange(1000, 120000);
    spin->setSingleStep(100);
    spin->setSuffix(QObject::tr(" ms"));
    return spin;
}

// The button carries two independent states: checked means the setting is enabled, flashing means
// the status model reports it active.
NotificationButton* memoryButton(const QString& text, const QString& tip, const char* name)
{
    auto* button = new NotificationButton(text);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tip);
    button->setCheckable(true);
    button->setChecked(false);
    button->setProperty("control", QStringLiteral("track"));
    button->setFlashState(QStringLiteral("active"));
    return button;
}

// The three settings as a stream start reads them.
// What the panel reads when the streams start, one load each so the reads go out side by side.
struct MpcRead
{
    bool enable = false;
    double angle = 0.0;
    Core::Status status;
};

// The values count only when status holds no error; otherwise they are just these defaults and are
// not shown.
struct RateMemoryRead
{
    bool enable = false;
    int timeout = 0;
    int filterPeriod = 0;
    Core::Status status;
};

enum TrackPanelLoad { MpcLoad, RateMemoryLoad, PositionMemoryLoad };

template <class Widget, class Setter>
void quietly(Widget* widget, Setter set)
{
    // Blocks the widget's signals until set has run. Without this, setChecked on mpcSwitch would
    // emit toggled and sendMpcUpdate would send the controller's own report straight back to it.
    const QSignalBlocker blocker(widget);
    set(widget);
}

} // namespace

TrackChannelPanel::TrackChannelPanel(AppData& data, QWidget* parent)
    : QWidget(parent)
    , data(data)
{
    setObjectName(QStringLiteral("TrackChannelPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(tr("Track"));
    outer->addWidget(group);
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(6);
    for (int column : {0, 2, 3})
        grid->setColumnStretch(column, 0);
    grid->setRowStretch(0, 0);

    mpcSwitch = new SwitchButton(tr("MPC"));
    mpcSwitch->setObjectName(QStringLiteral("mpc"));
    mpcSwitch->setChecked(false);
    mpcAngleSpin = formWidget(new QDoubleSpinBox, "mpcAngle", "right");
    // The spin box keeps three decimals, so a reported angle of 12.34567 is held as 12.346.
    // Comparisons with the reported angle have to allow for that.
    mpcAngleSpin->setRange(-30, 210);
    mpcAngleSpin->setDecimals(3);
    rateMemButton = memoryButton(tr("Rate Mem."), tr("Rate Memory"), "rateMemory");
    rateMemTimeSpin = periodSpin("rateMemoryTime");
    rateMemFilterSpin = periodSpin("rateMemoryFilter");
    posMemButton = memoryButton(tr("Pos. Mem."), tr("Position Memory"), "positionMemory");

    grid->addWidget(mpcSwitch, 0, 0);
    grid->addItem(new QSpacerItem(6, 1, QSizePolicy::Fixed, QSizePolicy::Fixed), 0, 1);
    grid->addWidget(formWidget(new QLabel(tr("MPC Angle:")), "mpcAngleLabel", "left"), 0, 2);
    grid->addWidget(mpcAngleSpin, 0, 3);
    grid->addWidget(rateMemButton, 1, 0);
    grid->addItem(new QSpacerItem(6, 1, QSizePolicy::Fixed, QSizePolicy::Fixed), 1, 1);
    grid->addWidget(formWidget(new QLabel(tr("Rate Mem. Time:")), "rateMemoryTimeLabel", "left"), 1, 2);
    grid->addWidget(rateMemTimeSpin, 1, 3);
    grid->addWidget(formWidget(new QLabel(tr("Rate Mem. Filter Period:")), "rateMemoryFilterLabel", "left"), 2, 2);
    grid->addWidget(rateMemFilterSpin, 2, 3);
    grid->addWidget(posMemButton, 3, 0);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding), 4, 0);

    // toggled also fires for changes made in code, so mpcSwitch may only be set from a report
    // through quietly. The memory buttons use clicked, which setChecked does not emit.
    connect(mpcSwitch, &QAbstractButton::toggled, this, &TrackChannelPanel::sendMpcUpdate);
    connect(mpcAngleSpin, &QDoubleSpinBox::editingFinished, this, &TrackChannelPanel::sendMpcUpdate);
    connect(rateMemButton, &QAbstractButton::clicked, this, &TrackChannelPanel::sendRateMemUpdate);
    // editingFinished comes on Enter and on loss of focus, not for each digit typed, so
    // half-entered periods are not sent.
    connect(rateMemTimeSpin, &QSpinBox::editingFinished, this, &TrackChannelPanel::sendRateMemUpdate);
    connect(rateMemFilterSpin, &QSpinBox::editingFinished, this, &TrackChannelPanel::sendRateMemUpdate);
    connect(posMemButton, &QAbstractButton::clicked, this, &TrackChannelPanel::sendPosMemUpdate);
    connect(&data.statusModel, &StatusModel::rateMemoryChanged, this, &TrackChannelPanel::onRateMemoryStatusChanged);
    connect(&data.statusModel, &StatusModel::positionMemoryChanged, this,
            &TrackChannelPanel::onPositionMemoryStatusChanged);

    // The controls and the edit marks must exist before the follower can start, because
    // onStreamsStarted uses both.
    edits = new EditMarks(this);
    edits->watch({mpcSwitch, mpcAngleSpin, rateMemButton, rateMemTimeSpin, rateMemFilterSpin, posMemButton});
    follower = new ChannelFollower(data, this);
    follower->follow<TrackClientService>(
        [this](TrackClientService& track) {
            // The handlers are linked before the reads are started, so a change announced while a
            // read is under way still has a receiver.
            follower->link(&track, &TrackClientService::onMpcChanged, this, &TrackChannelPanel::onMpcChanged);
            follower->link(&track, &TrackClientService::onRateMemoryChanged, this,
                           &TrackChannelPanel::onRateMemoryChanged);
            follower->link(&track, &TrackClientService::onPositionMemoryChanged, this,
                           &TrackChannelPanel::onPositionMemoryChanged);
            onStreamsStarted();
        },
        [this](TrackClientService&) { onStreamsStopped(); });
    // Comes last, since with a connection already up the start callback needs everything built
    // above.
    follower->startIfConnected();
}

void TrackChannelPanel::onStreamsStarted()
{
    // The controls keep their values until the reads land; a setting the operator changed
    // meanwhile was sent, and is left as the operator made it. A setting that could not be read
    // keeps what it showed, marked unread, and is read again.
    edits->clear();
    // The first lambda captures nothing and only fills a struct from the service; the second one
    // alone touches the panel. Keep that split when adding a setting, and give its load its own
    // id.
    follower->loadRetrying<TrackClientService>(
        [](TrackClientService& track) {
            MpcRead read;
            read.status = track.getMpc(read.enable, read.angle);
            return read;
        },
        [this](const MpcRead& read) {
            // One edited field discards the whole read, because switch and angle are sent
            // together: an angle changed meanwhile went out along with the switch state shown at
            // that moment.
            if (edits->anyEdited({mpcSwitch, mpcAngleSpin}))
                return;
            // A Status tests true when it holds an error, so this is the failure branch.
            if (read.status)
                setUnread(Mpc, true);
            else
                onMpcChanged(read.enable, read.angle);
        },
        MpcLoad);
    follower->loadRetrying<TrackClientService>(
        [](TrackClientService& track) {
            RateMemoryRead read;
            read.status = track.getRateMemory(read.enable, read.timeout, read.filterPeriod);
            return read;
        },
        [this](const RateMemoryRead& read) {
            // The same rule for three fields: if only the filter period was edited, the enable
            // state and the time-out from this read are dropped too.
            if (edits->anyEdited({rateMemButton, rateMemTimeSpin, rateMemFilterSpin}))
                return;
            if (read.status)
                setUnread(RateMemory, true);
            else
                onRateMemoryChanged(read.enable, read.timeout, read.filterPeriod);
        },
        RateMemoryLoad);
    follower->loadRetrying<TrackClientService>(
        [](TrackClientService& track) {
            ValueRead<bool> read;
            read.status = track.getPositionMemory(read.value);
            return read;
        },
        [this](const ValueRead<bool>& read) {
            if (edits->edited(posMemButton))
                return;
            // The test runs the other way round from the two reads above: wasRead is true on
            // success.
            if (read.wasRead())
                onPositionMemoryChanged(read.value);
            else
                setUnread(PositionMemory, true);
        },
        PositionMemoryLoad);
}

// The groups mirror what each setter sends in one call, so a setting is marked unread or read as a
// whole.
QList<QWidget*> TrackChannelPanel::fieldsOf(Setting setting) const
{
    switch (setting) {
    case Mpc:
        return {mpcSwitch, mpcAngleSpin};
    case RateMemory:
        return {rateMemButton, rateMemTimeSpin, rateMemFilterSpin};
    case PositionMemory:
        return {posMemButton};
    // Settings is the number of settings, used as the size of unread, and has no fields of its
    // own.
    default:
        return {};
    }
}

// The flag and the marks on the fields are changed together here; sendTrack decides by the flag,
// the operator sees the marks. The setting must be below Settings, as it indexes the array.
void TrackChannelPanel::setUnread(Setting setting, bool next)
{
    unread[setting] = next;
    for (QWidget* field : fieldsOf(setting))
        markUnread(field, next);
}

// The controls keep their last values while the streams are down; the next start reads the
// settings again.
void TrackChannelPanel::onStreamsStopped()
{
}

// Serves announcements, successful reads and the restore after a refusal. It clears the unread
// mark in all three cases, which sendTrack has to undo when it restores a setting that was never
// read.
void TrackChannelPanel::onMpcChanged(bool enable, double angle)
{
    setUnread(Mpc, false);
    // reported is written only in the on...Changed handlers. A successful send leaves it alone
    // until the controller's value comes back through one of them.
    reported.mpc = enable;
    reported.mpcAngle = angle;
    quietly(mpcSwitch, [enable](SwitchButton* w) { w->setChecked(enable); });
    quietly(mpcAngleSpin, [angle](QDoubleSpinBox* w) { w->setValue(angle); });
}

// Besides its own fields this sets whether position memory can be clicked. A click on the rate
// memory button does not change that by itself; it follows once the new state arrives here.
void TrackChannelPanel::onRateMemoryChanged(bool enable, int timeout, int filterPeriod)
{
    setUnread(RateMemory, false);
    reported.rateMemory = enable;
    reported.rateMemoryTime = timeout;
    reported.rateMemoryFilter = filterPeriod;
    quietly(rateMemButton, [enable](NotificationButton* w) { w->setChecked(enable); });
    // Position memory only works on top of rate memory.
    posMemButton->setEnabled(enable);
    quietly(rateMemTimeSpin, [timeout](QSpinBox* w) { w->setValue(timeout); });
    quietly(rateMemFilterSpin, [filterPeriod](QSpinBox* w) { w->setValue(filterPeriod); });
}

void TrackChannelPanel::onPositionMemoryChanged(bool enable)
{
    setUnread(PositionMemory, false);
    reported.positionMemory = enable;
    quietly(posMemButton, [enable](NotificationButton* w) { w->setChecked(enable); });
}

// The first argument is ignored: the enabled state comes through onRateMemoryChanged, and the
// status only drives the flashing.
void TrackChannelPanel::onRateMemoryStatusChanged(bool, bool active)
{
    rateMemButton->setFlashing(active);
}

void TrackChannelPanel::onPositionMemoryStatusChanged(bool, bool active)
{
    posMemButton->setFlashing(active);
}

// A refused setting goes back to what the controller holds: no event would follow it. A spin box
// sends its value at every focus loss, also unchanged: that one is sent quietly, so a refusal is
// shown once, for the value the operator changed.
void TrackChannelPanel::sendMpcUpdate()
{
    const bool enable = mpcSwitch->isChecked();
    const double angle = mpcAngleSpin->value();
    // The angle goes through showsValue instead of a plain comparison because of the rounding in
    // the spin box: 12.346 shown for a reported 12.34567 is not an edit.
    const bool changed = enable != reported.mpc || !showsValue(mpcAngleSpin, reported.mpcAngle);
    sendTrack(
        Mpc, changed, tr("Failed to set MPC. The following errors occurred: <br>"), tr("MPC -"),
        [enable, angle](TrackClientService& track) { return track.setMpc(enable, angle); },
        [this] { onMpcChanged(reported.mpc, reported.mpcAngle); });
}

void TrackChannelPanel::sendRateMemUpdate()
{
    const bool enable = rateMemButton->isChecked();
    const int time = rateMemTimeSpin->value();
    const int filter = rateMemFilterSpin->value();
    // A difference in one field is enough, and all three values are then sent. With enabled, 5000
    // and 2000 reported, setting the filter to 2500 sends enabled, 5000 and 2500.
    const bool changed =
        enable != reported.rateMemory || time != reported.rateMemoryTime || filter != reported.rateMemoryFilter;
    sendTrack(
        RateMemory, changed, tr("Failed to set rate memory. The following errors occurred: <br>"), tr("Rate Memory -"),
        [enable, time, filter](TrackClientService& track) { return track.setRateMemory(enable, time, filter); },
        [this] { onRateMemoryChanged(reported.rateMemory, reported.rateMemoryTime, reported.rateMemoryFilter); });
}

void TrackChannelPanel::sendPosMemUpdate()
{
    // A click always flips a checkable button, so the value is passed as changed; there is no
    // focus loss here that could repeat an old one.
    const bool enable = posMemButton->isChecked();
    sendTrack(
        PositionMemory, true, tr("Failed to set position memory. The following errors occurred: <br>"),
        tr("Position Memory -"), [enable](TrackClientService& track) { return track.setPositionMemory(enable); },
        [this] { onPositionMemoryChanged(reported.positionMemory); });
}

// Three cases follow from the two flags. A changed value is sent and its refusal is reported, an
// unchanged value of a read setting is sent quietly, and an unchanged value of an unread setting
// is not sent. The restore callback reads reported when it runs, so it shows the latest known
// value and not the one from the time of sending.
void TrackChannelPanel::sendTrack(Setting setting, bool changed, const QString& heading, const QString& label,
                                  std::function<Core::Status(TrackClientService&)> send, std::function<void()> restore)
{
    // What an unread setting shows is not the controller's: it goes out only once changed.
    if (!changed && unread[setting])
        return;
    // Each setter is one choice: the last edit goes out once the one before landed, and only the
    // last one's refusal puts the controls back on what the controller holds. An unchanged value
    // goes out quietly.
    sendChoice(
        data, this, nullptr, label, service<TrackClientService>(data), heading, label, std::move(send),
        [this, setting, restore](bool carriedOut) {
            if (!carriedOut) {
                // Shown again as it was: the controller's value, or unread.
                const bool wasUnread = unread[setting];
                // restore runs an on...Changed handler, which clears the unread flag. For a
                // setting that was unread the flag goes from true to false here and back to true
                // on the next line, so the values put back are not taken for the controller's.
                restore();
                setUnread(setting, wasUnread);
                return;
            }
            // The controller now holds what the operator chose.
            setUnread(setting, false);
        },
        !changed);
}

} // namespace Zelvorin
