/*
 * Lets the operator pick channels for zeroing or clearing, change the RSSI zero mode and look up a
 * channel's stored offsets. Names, frequencies, mode and offsets arrive twice over: from
 * background loads begun at opening and from later events, and both paths mostly end in the same
 * on...Changed handlers. Picking a mode sends it at once, while the two buttons only record a
 * request and the checked channels before closing. Channel numbers are zero-based throughout and
 * become one-based only in displayed text.
 */
#include "ui/dialogs/RssiZeroDialog.h"

#include "app/AppData.h"
#include "app/BackgroundLoad.h"
#include "services/TrackClientService.h"
#include "ui/widgets/ChoiceCommand.h"
#include "ui/widgets/CommandReport.h"
#include "ui/widgets/EditMarks.h"
#include "ui/widgets/FormBuilder.h"
#include "ui/widgets/SwitchButton.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

#include <optional>

namespace Zelvorin {

using Norvex::Track::RssiZeroMode;

// The zero values of one channel at the three gains, as shown on the info tab.
struct RssiZeroValues
{
    // Travels with the offsets so that showZeroValues can tell which channel a late reply belongs
    // to.
    int channel = 0;
    double high = 0.0;
    double medium = 0.0;
    double low = 0.0;
};

namespace {

// The dialog's loads, side by side, so a far controller fills it in a round trip or two: the
// mode, the values of the channel on the info tab, and each channel's name and its frequency.
enum RssiZeroLoad {
    // Each load has a key of its own: mode 0, info 1, names 2 to 17, frequencies 18 to 33. Channel
    // 3, for example, uses 5 for its name and 21 for its frequency. A new kind of load needs a key
    // outside these ranges.
    RssiZeroModeLoad,
    RssiZeroInfoLoad,
    RssiZeroNameLoad,
    RssiZeroFrequencyLoad = RssiZeroNameLoad + RssiZeroDialog::Channels,
};

// One value of every channel, each read beside the others and shown once it lands; a failed
// read shows nothing.
template <class Value, class Show>
void readEachChannel(BackgroundLoads& loads, Core::Status (TrackClientService::*get)(int, Value&), Show show,
                     int firstKey)
{
    for (int channel = 0; channel < RssiZeroDialog::Channels; ++channel)
        loads.run<TrackClientService>(
            [get, channel](TrackClientService& track) {
                Value value{};
                // A status that tests true means an error, so it becomes an empty optional and the
                // show step is skipped.
                return (track.*get)(channel, value) ? std::optional<Value>() : std::optional<Value>(value);
            },
            [show, channel](const std::optional<Value>& value) {
                if (value)
                    show(channel, *value);
            },
            firstKey + channel);
}

// Reads the three gains one after another within a single load, so they reach the info tab
// together.
RssiZeroValues readZeroValues(TrackClientService& track, int channel)
{
    RssiZeroValues values;
    values.channel = channel;
    track.getRssiZero(channel, GM_High, values.high);
    track.getRssiZero(channel, GM_Medium, values.medium);
    track.getRssiZero(channel, GM_Low, values.low);
    return values;
}

} // namespace

RssiZeroDialog::RssiZeroDialog(AppData& data, QWidget* parent)
    : QDialog(parent)
    , data(data)
{
    setObjectName(QStringLiteral("RssiZeroDialog"));
    loads = new BackgroundLoads(data, this);
    edits = new EditMarks(this);
    setupUi();
    // The mode box exists only after setupUi, so the watch has to come after it.
    edits->watch(mode);
    // Queued, so a stop that arrives while a handler of this dialog runs ends it afterwards.
    connect(&data.clientChannel, &ClientChannel::streamsStopped, this, &RssiZeroDialog::onStreamsStopped,
            Qt::QueuedConnection);
    connect(&data.statusModel, &StatusModel::channelFrequencyChanged, this, &RssiZeroDialog::onChannelFrequencyChanged);
    // Without a track service the dialog still opens, but it gets no name, mode or offset events.
    if (const auto track = service<TrackClientService>(data)) {
        connect(track.data(), &TrackClientService::onNameChanged, this, &RssiZeroDialog::onChannelNameChanged);
        connect(track.data(), &TrackClientService::onRssiZeroModeChanged, this,
                &RssiZeroDialog::onRssiZeroModeStatusChanged);
        connect(track.data(), &TrackClientService::onRssiZeroChanged, this, &RssiZeroDialog::onRssiZeroChanged);
    }
    // When not connected, the widgets keep their start values, such as 1500.0 MHz and "---.--".
    if (data.clientChannel.isConnected())
        load();
}

void RssiZeroDialog::setupUi()
{
    setWindowTitle(tr("Zero RSSI"));
    auto* grid = new QGridLayout(this);
    tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->addTab(configTab(), tr("Config"));
    tabs->addTab(infoTab(), tr("Info"));
    grid->addWidget(tabs, 0, 0);

    auto* zeroButton = primaryButton(tr("Zero Selected"), "zeroButton");
    zeroButton->setAutoDefault(true);
    // Enter therefore requests a zeroing, unless another auto-default button has the focus.
    zeroButton->setDefault(true);
    connect(zeroButton, &QPushButton::clicked, this, &RssiZeroDialog::onZero);
    auto* clearButton = primaryButton(tr("Clear Selected"), "clearButton");
    connect(clearButton, &QPushButton::clicked, this, &RssiZeroDialog::onClear);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addStretch();
    buttons->addWidget(zeroButton);
    buttons->addWidget(clearButton);
    grid->addLayout(buttons, 3, 0);
}

QWidget* RssiZeroDialog::configTab()
{
    auto* tab = new QWidget;
    auto* grid = new QGridLayout(tab);

    auto* global = new QGroupBox(tr("Global Settings"));
    auto* globalGrid = new QGridLayout(global);
    globalGrid->setHorizontalSpacing(0);
    globalGrid->addWidget(formWidget(new QLabel(tr("Mode:")), "modeLabel", "left"), 0, 0);
    mode = formWidget(new QComboBox, "mode", "right");
    // Each item carries its enum value as data. Sending reads that data and showing a reported
    // mode searches for it, so the order of the items is free to change except that the first one
    // is the fallback for an unknown mode.
    mode->addItem(tr("Manual"), int(Norvex::Track::RZM_Manual));
    mode->addItem(tr("Hold"), int(Norvex::Track::RZM_Hold));
    mode->addItem(tr("Hold & Save"), int(Norvex::Track::RZM_HoldAndSave));
    // Connected only once filled, so building the dialog sends no mode.
    connect(mode, &QComboBox::currentIndexChanged, this, &RssiZeroDialog::rssiZeroModeChanged);
    globalGrid->addWidget(mode, 0, 1);
    globalGrid->setColumnStretch(1, 1);
    grid->addWidget(global, 0, 0);

    auto* channelBox = new QGroupBox(tr("Channels"));
    auto* channelGrid = new QGridLayout(channelBox);
    channelGrid->setHorizontalSpacing(0);
    channelGrid->setVerticalSpacing(5);
    for (int channel = 0; channel < Channels; ++channel) {
        const QString label = tr("Ch %1").arg(channel + 1);
        auto* toggle = new SwitchButton(label, label);
        toggle->setObjectName(QStringLiteral("channel%1").arg(channel));
        setFormProperties(toggle, "top");
        // Every channel starts selected, so accepting without touching the switches covers all 16.
        toggle->setChecked(true);
        auto* frequency = new QLineEdit(tr("%1 MHz").arg(1500.0, 0, 'f', 1));
        frequency->setObjectName(QStringLiteral("frequency%1").arg(channel));
        setFormProperties(frequency, "bottom");
        frequency->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        frequency->setReadOnly(true);
        frequency->setFocusPolicy(Qt::NoFocus);
        auto* pair = new QGridLayout;
        pair->setSpacing(0);
        pair->addWidget(toggle, 0, 0);
        pair->addWidget(frequency, 1, 0);
        // Channels run downwards, four to a column, and each group takes three grid columns.
        // Channel 6 lands in row 2, column 3, with its expanding spacer in column 4.
        channelGrid->addLayout(pair, channel % 4, (channel / 4) * 3);
        channelGrid->addItem(new QSpacerItem(5, 1, QSizePolicy::Expanding, QSizePolicy::Minimum), channel % 4,
                             (channel / 4) * 3 + 1);
        switches[channel] = toggle;
        frequencies[channel] = frequency;
    }
    grid->addWidget(channelBox, 1, 0);
    grid->addItem(new QSpacerItem(1, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
    return tab;
}

QWidget* RssiZeroDialog::infoTab()
{
    auto* tab = new QWidget;
    auto* grid = new QGridLayout(tab);
    grid->setHorizontalSpacing(0);
    grid->addWidget(formWidget(new QLabel(tr("Channel:")), "infoChannelLabel", "left"), 0, 0);
    infoChannel = new QComboBox;
    infoChannel->setObjectName(QStringLiteral("infoChannel"));
    infoChannel->setProperty("control", QStringLiteral("switchbutton"));
    infoChannel->setProperty("align", QStringLiteral("right"));
    for (int channel = 0; channel < Channels; ++channel)
        infoChannel->addItem(tr("Channel %1").arg(channel + 1), channel);
    // Connected after filling, because the first addItem moves the current index from -1 to 0 and
    // would start a read. load() makes the first read itself.
    connect(infoChannel, &QComboBox::currentIndexChanged, this, &RssiZeroDialog::onInfoChannelChanged);
    grid->addWidget(infoChannel, 0, 1);

    struct Row
    {
        const char* label;
        GainMode gainMode;
        const char* name;
    };
    // QT_TR_NOOP only marks the labels for translation; tr() in the loop below looks them up.
    const Row rows[] = {{QT_TR_NOOP("Hi Gain Offset: "), GM_High, "highValue"},
                        {QT_TR_NOOP("Md Gain Offset: "), GM_Medium, "mediumValue"},
                        {QT_TR_NOOP("Lo Gain Offset: "), GM_Low, "lowValue"}};
    int row = 1;
    for (const Row& entry : rows) {
        grid->addWidget(formWidget(new QLabel(tr(entry.label)), "valueLabel", "left"), row, 0);
        auto* value = new QLineEdit(QStringLiteral("---.--"));
        value->setObjectName(QString::fromLatin1(entry.name));
        value->setProperty("control", QStringLiteral("switchbutton"));
        value->setProperty("align", QStringLiteral("right"));
        grid->addWidget(value, row, 1);
        // Indexed by gain mode, not by row. The array has three slots, so the gain modes used here
        // must have values from 0 to 2.
        values[entry.gainMode] = value;
        ++row;
    }
    grid->setColumnStretch(1, 1);
    grid->addItem(new QSpacerItem(1, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 10, 0, 1, 2);
    return tab;
}

SwitchButton* RssiZeroDialog::channelSwitch(int channel) const
{
    // Returns null outside 0 to 15, so callers passing a foreign channel number must check the
    // result.
    return valid(channel) ? switches[channel] : nullptr;
}

QLineEdit* RssiZeroDialog::frequencyEdit(int channel) const
{
    return valid(channel) ? frequencies[channel] : nullptr;
}

QLineEdit* RssiZeroDialog::valueEdit(GainMode gainMode) const
{
    return gainMode >= GM_Low && gainMode <= GM_High ? values[gainMode] : nullptr;
}

// The widgets show their start values until the reads land; a failed read keeps what the widget
// shows, and a mode the operator picked meanwhile stays.
void RssiZeroDialog::load()
{
    // Clears old marks before the reads start, so that a mark found when the mode lands stands for
    // a pick made in the meantime.
    edits->clear();
    readEachChannel(
        *loads, &TrackClientService::getName,
        [this](int channel, const QString& name) { onChannelNameChanged(channel, name); }, RssiZeroNameLoad);
    readEachChannel(
        *loads, &TrackClientService::getFrequency,
        [this](int channel, double frequency) { onChannelFrequencyChanged(channel, frequency); },
        RssiZeroFrequencyLoad);
    loads->run<TrackClientService>(
        [](TrackClientService& track) {
            RssiZeroMode mode = Norvex::Track::RZM_Manual;
            return track.getRssiZeroMode(mode) ? std::optional<RssiZeroMode>() : std::optional<RssiZeroMode>(mode);
        },
        [this](const std::optional<RssiZeroMode>& mode) {
            if (mode && !edits->edited(this->mode))
                onRssiZeroModeStatusChanged(*mode);
        },
        RssiZeroModeLoad);
    // Called directly because the combo's index has not changed, so no signal would start this
    // read.
    onInfoChannelChanged(infoChannel->currentIndex());
}

void RssiZeroDialog::showZeroValues(const RssiZeroValues& shown)
{
    // Drops a reply for a channel that is no longer picked. The comparison works because infoTab
    // adds the channels in order from 0, making combo index and channel number the same.
    if (shown.channel != infoChannel->currentIndex())
        return;
    values[GM_High]->setText(QString::number(shown.high, 'f', 2));
    values[GM_Medium]->setText(QString::number(shown.medium, 'f', 2));
    values[GM_Low]->setText(QString::number(shown.low, 'f', 2));
}

// Sets exactly one of the two request flags and copies the checked channels before closing, so the
// opener can read them after the dialog is accepted. With only "Ch 1" and "Ch 6" on, selected
// holds 0 and 5. With no switch on, the dialog is still accepted and the list is empty.
void RssiZeroDialog::finishWith(bool zeroing)
{
    zero = zeroing;
    clear = !zeroing;
    selected.clear();
    for (int channel = 0; channel < Channels; ++channel)
        if (switches[channel]->isChecked())
            selected << channel;
    done(QDialog::Accepted);
}

void RssiZeroDialog::onZero()
{
    finishWith(true);
}

void RssiZeroDialog::onClear()
{
    finishWith(false);
}

void RssiZeroDialog::onStreamsStopped()
{
    // Closes without recording a request, so an opener has to look at the result before acting.
    done(QDialog::Rejected);
}

// Serves both the name loads and later name events. Channel 2 named "Alpha" shows as "3 - Alpha",
// and a channel out of range is ignored.
void RssiZeroDialog::onChannelNameChanged(int channel, QString name)
{
    // The plain text, not a label: toggling the switch shows "Ch n" again.
    if (valid(channel))
        switches[channel]->setText(QStringLiteral("%1 - %2").arg(channel + 1).arg(name));
}

void RssiZeroDialog::onChannelFrequencyChanged(int channel, double frequency)
{
    // Rounds to one decimal, so 2250.46 shows as "2250.5 MHz".
    if (valid(channel))
        frequencies[channel]->setText(tr("%1 MHz").arg(frequency, 0, 'f', 1));
}

// Ignores the index argument and takes the mode from the item's data. The value is copied into the
// command, so a later pick cannot alter one already handed over. On refusal the box goes back to
// reportedMode, the last mode the controller reported.
void RssiZeroDialog::rssiZeroModeChanged(int)
{
    // The controller's next mode event shows what it took; a refused choice, what it kept.
    sendChoice(
        data, this, mode, QStringLiteral("mode"), service<TrackClientService>(data),
        tr("Failed to set the RSSI zero mode. The following errors occurred: <br>"),
        tr("%1 -").arg(mode->currentText()),
        [chosen = RssiZeroMode(mode->currentData().toUInt())](TrackClientService& track) {
            return track.setRssiZeroMode(chosen);
        },
        [this](bool carriedOut) {
            if (!carriedOut)
                onRssiZeroModeStatusChanged(RssiZeroMode(reportedMode));
        });
}

void RssiZeroDialog::onRssiZeroModeStatusChanged(RssiZeroMode zeroMode)
{
    reportedMode = int(zeroMode);
    // Without the blocker, showing a reported mode would fire currentIndexChanged and send that
    // mode straight back to the controller.
    const QSignalBlocker blocker(mode);
    const int index = mode->findData(int(zeroMode));
    mode->setCurrentIndex(index >= 0 ? index : 0);
}

void RssiZeroDialog::onRssiZeroChanged(int channel, GainMode gainMode, double zeroValue)
{
    // Events for other channels can be dropped, since picking a channel reads its offsets afresh.
    // The gain check keeps the array index below within bounds.
    if (channel != infoChannel->currentIndex() || gainMode < GM_Low || gainMode > GM_High)
        return;
    values[gainMode]->setText(QString::number(zeroValue, 'f', 2));
}

void RssiZeroDialog::onInfoChannelChanged(int index)
{
    // A combo box reports -1 when it has no current item, and there is no channel to read then.
    if (!valid(index))
        return;
    // The values of the channel picked last land over those of an earlier pick.
    loads->run<TrackClientService>([index](TrackClientService& track) { return readZeroValues(track, index); },
                                   [this](const RssiZeroValues& read) { showZeroValues(read); }, RssiZeroInfoLoad);
}

} // namespace Zelvorin
