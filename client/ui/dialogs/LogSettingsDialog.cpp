/*
 * Shows the logging rate and the recordable data items as a form, and sends the operator's choice
 * back to the controller. Each showing and each stream start goes through onStreamsStarted, which
 * forgets old edits and hands a read to the loads; showRead then puts the result into the widgets,
 * sparing those edited meanwhile. readItems links the two directions: showRead fills it, and
 * onApply lays the switches over it to build what is sent. An empty readItems therefore means that
 * no item may go out.
 */
#include "ui/dialogs/LogSettingsDialog.h"

#include "ui/widgets/CommandReport.h"
#include "app/AppData.h"
#include "app/BackgroundCommand.h"
#include "app/BackgroundLoad.h"
#include "services/LogClientService.h"
#include "services/TrackClientService.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/EditMarks.h"
#include "ui/widgets/FormBuilder.h"
#include "ui/widgets/SwitchButton.h"

#include "log.pb.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <optional>

namespace Zelvorin {

using namespace Norvex::Log;

// What one opening reads: the tracking channels, the rates and the data items.
struct LogSettingsRead
{
    // Stays at 16 when there is no track service, so the dialog then has a switch for every
    // channel rather than for none.
    int channels = LogSettingsDialog::MaxChannels;
    QList<int32_t> rates;
    // Tells a failed read apart from a rate that really is 0.
    bool rateRead = false;
    int32_t rate = 0;
    bool itemsRead = false;
    QMap<int, bool> items;
};

namespace {

// The layout it is added to takes ownership. With the stretch set on the same column it takes up
// the spare width, so the controls to its left stay together.
QSpacerItem* columnSpacer()
{
    return new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// Either service may be null; what it would have supplied keeps its default. Touches no widget, so
// it can run away from the GUI thread.
LogSettingsRead readLogSettings(TrackClientService* track, LogClientService* log)
{
    LogSettingsRead read;
    if (track)
        track->getChannelCount(read.channels);
    if (!log)
        return read;
    log->getSupportedRates(read.rates);
    // A status tests true on failure, so the negation means the value was read.
    read.rateRead = !log->getRate(read.rate);
    read.itemsRead = !log->getDataItems(read.items);
    // Drops whatever a failed read left behind, since onApply takes an empty map as "no items to
    // send".
    if (!read.itemsRead)
        read.items.clear();
    return read;
}

} // namespace

// Order matters here: addSwitch needs edits, so that is created in the initialiser list, and
// rebuildChannels needs trackingGrid. Nothing is read yet; the first showEvent starts that.
LogSettingsDialog::LogSettingsDialog(AppData& data, QWidget* parent)
    : QDialog(parent)
    , data(data)
    , rate(formWidget(new QComboBox, "rate", "right"))
    , unreadNotice(new QLabel)
    , loads(new BackgroundLoads(data, this))
    , edits(new EditMarks(this))
{
    setObjectName(QStringLiteral("logSettingsDialog"));
    edits->watch(rate);
    setWindowTitle(tr("Log Settings"));

    auto* general = new QGroupBox(tr("General"));
    auto* generalGrid = new QGridLayout(general);
    generalGrid->setHorizontalSpacing(0);
    generalGrid->addWidget(formWidget(new QLabel(tr("Rate")), "rateLabel", "left"), 0, 0);
    generalGrid->addWidget(rate, 0, 1);
    generalGrid->addItem(columnSpacer(), 1, 2);
    generalGrid->setColumnStretch(2, 1);

    auto* system = new QGroupBox(tr("System Data"));
    auto* systemGrid = new QGridLayout(system);
    addSwitch(DI_STATUS_FLAGS, tr("Status Flags"), systemGrid, 0, 0);
    addSwitch(DI_FAULT_FLAGS, tr("Fault Flags"), systemGrid, 0, 1);
    systemGrid->addItem(columnSpacer(), 2, 2);
    systemGrid->setColumnStretch(2, 1);

    auto* axis = new QGroupBox(tr("Axis Data"));
    auto* axisGrid = new QGridLayout(axis);
    // clang-format off
    const struct
    {
        DataItem az;
        // Only marked for translation here; the lookup happens in the loop below, through
        // tr(item.text).
        const char* text;
    } axisItems[] = {
        {DI_OP_MODE_AZ, QT_TR_NOOP("Op. Mode")},
        {DI_POS_CMD_AZ, QT_TR_NOOP("Position, Command")},
        {DI_POS_ACT_AZ, QT_TR_NOOP("Position, Actual")},
        {DI_VEL_CMD_AZ, QT_TR_NOOP("Velocity, Command")},
        {DI_VEL_ACT_AZ, QT_TR_NOOP("Velocity, Actual")},
        {DI_SLAVE_AZ, QT_TR_NOOP("Slave Position")},
    };
    // clang-format on
    int row = 0;
    for (const auto& item : axisItems) {
        // Each elevation item follows its azimuth item.
        addSwitch(item.az, tr("Az ") + tr(item.text), axisGrid, row, 0);
        addSwitch(item.az + 1, tr("El ") + tr(item.text), axisGrid, row, 1);
        ++row;
    }
    // The six pairs fill rows 0 to 5, so row 6 is the first one free.
    axisGrid->addItem(columnSpacer(), 6, 2);
    axisGrid->setColumnStretch(2, 1);

    auto* tracking = new QGroupBox(tr("Tracking Data"));
    trackingGrid = new QGridLayout(tracking);
    addSwitch(DI_TRACK_CHANNEL, tr("Active Channel"), trackingGrid, 0, 0);
    addSwitch(DI_TRACK_FLAGS, tr("Track Flags"), trackingGrid, 0, 1);
    // Lies below the channel rows, which end at row 8 for channel 16, so rebuildChannels can add
    // and remove switches above it.
    trackingGrid->addItem(columnSpacer(), 37, 2);
    trackingGrid->setColumnStretch(2, 1);

    // Our own text only: what could not be read, in the red of the notices.
    unreadNotice->setObjectName(QStringLiteral("notice"));
    unreadNotice->setTextFormat(Qt::PlainText);
    unreadNotice->setWordWrap(true);
    unreadNotice->setAlignment(Qt::AlignCenter);
    unreadNotice->setStyleSheet(QStringLiteral("color: #FF0000; font-weight: bold;"));
    unreadNotice->hide();

    auto* apply = primaryButton(tr("Apply"), "applyButton");
    applyButton = apply;
    apply->setAutoDefault(true);
    apply->setDefault(true);
    auto* close = primaryButton(tr("Close"), "closeButton");

    // Adding the groups to this layout makes the dialog their parent, so they and their controls
    // are deleted with it.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(unreadNotice);
    for (QGroupBox* group : {general, system, axis, tracking})
        layout->addWidget(group);
    layout->addStretch(1);
    auto* buttons = buttonRow({apply, close});
    buttons->setSpacing(6);
    layout->addLayout(buttons);

    connect(apply, &QPushButton::clicked, this, &LogSettingsDialog::onApply);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Queued, here and below, so the slots run from the event loop and not inside the channel's
    // own signal.
    connect(&data.clientChannel, &ClientChannel::streamsStarted, this, &LogSettingsDialog::onStreamsStarted,
            Qt::QueuedConnection);
    connect(&data.clientChannel, &ClientChannel::streamsStopped, this, &LogSettingsDialog::onStreamsStopped,
            Qt::QueuedConnection);
    // Starts with all 16 channels; the first read removes those the controller does not have.
    rebuildChannels(MaxChannels);
    // Nothing read yet: nothing to change or send until the first read lands.
    for (SwitchButton* button : switches)
        if (button)
            button->setEnabled(false);
    rate->setEnabled(false);
    applyButton->setEnabled(false);
}

// Null for an id outside 0 to 36, and also for a channel that rebuildChannels removed, so callers
// must check the result.
SwitchButton* LogSettingsDialog::itemSwitch(int item) const
{
    return item >= 0 && item < ItemCount ? switches[size_t(item)] : nullptr;
}

// The id indexes the array unchecked: it must lie within 0 to 36 and its slot must be empty, which
// rebuildChannels tests before it calls.
SwitchButton* LogSettingsDialog::addSwitch(int item, const QString& text, QGridLayout* grid, int row, int column)
{
    auto* button = new SwitchButton(text);
    button->setObjectName(QStringLiteral("item%1").arg(item));
    button->setProperty("control", QStringLiteral("switchbutton"));
    grid->addWidget(button, row, column);
    switches[size_t(item)] = button;
    edits->watch(button);
    return button;
}

// Changes only the difference, so switches that stay keep their state. Going from 16 to 5 deletes
// channels 6 to 16 and leaves 1 to 5 alone; going back to 8 creates 6, 7 and 8.
void LogSettingsDialog::rebuildChannels(int count)
{
    // The count comes from a read, so it is forced into range: 20 becomes 16 and -1 becomes 0.
    count = std::clamp(count, 0, MaxChannels);
    for (int channel = 1; channel <= MaxChannels; ++channel) {
        const size_t item = size_t(DI_TRACK_CHANNEL1 + channel - 1);
        if (channel > count && switches[item]) {
            delete switches[item];
            // A null slot makes the loops over the switches skip the channel and lets a later,
            // larger count create it again.
            switches[item] = nullptr;
        } else if (channel <= count && !switches[item]) {
            // Two to a row, below the row of the active channel and the flags: channel 1 goes to
            // row 1, column 0, channel 2 to row 1, column 1, and channel 5 to row 3, column 0.
            addSwitch(int(item), tr("Channel %1").arg(channel), trackingGrid, (channel - 1) / 2 + 1, (channel - 1) % 2);
        }
    }
}

void LogSettingsDialog::showEvent(QShowEvent* event)
{
    // Kept between openings, perhaps across a change of controller: read everything again.
    onStreamsStarted();
    QDialog::showEvent(event);
}

// The dialog shows what it showed until the reads land; what the operator switched or picked
// meanwhile stays as the operator made it.
void LogSettingsDialog::onStreamsStarted()
{
    // The shared pointer is captured by the load below, so the track service outlives the read
    // even though the load is run for the log service.
    const auto track = service<TrackClientService>(data);
    const auto log = service<LogClientService>(data);
    // Must come before the load starts: only changes made from here on count as edits that
    // showRead has to spare.
    edits->clear();
    const auto show = [this](const LogSettingsRead& read) { showRead(read); };
    if (log)
        loads->run(
            log, [track](LogClientService& found) { return readLogSettings(track.data(), &found); }, show);
    else if (track)
        loads->run(
            track, [](TrackClientService& found) { return readLogSettings(&found, nullptr); }, show);
    else
        showRead(LogSettingsRead());
}

void LogSettingsDialog::showRead(const LogSettingsRead& read)
{
    // First, so the loop below meets the final set of switches, new ones included.
    rebuildChannels(read.channels);
    readItems = read.items;
    itemsRead = read.itemsRead;
    if (!edits->edited(rate)) {
        // Keeps the refill from emitting the same change signals as a pick by the operator.
        const QSignalBlocker block(rate);
        rate->clear();
        for (int32_t value : std::as_const(read.rates))
            rate->addItem(tr("%1 Hz").arg(value), int(value));
        // Searches the number stored with each entry, not its translated text; both are cast to
        // int so that they compare alike.
        const int index = read.rateRead ? rate->findData(int(read.rate)) : -1;
        if (index >= 0)
            rate->setCurrentIndex(index);
    }
    for (int item = 0; item < ItemCount; ++item) {
        SwitchButton* button = switches[size_t(item)];
        if (!button)
            continue;
        // An item the controller did not report cannot be sent back; its switch says so.
        button->setEnabled(readItems.contains(item));
        // Only the state is spared. If the operator switched an item on and the read says off, it
        // stays on, yet it was still enabled or disabled above by what was reported.
        if (edits->edited(button))
            continue;
        const QSignalBlocker block(button);
        button->setChecked(readItems.value(item, false));
    }

    // Said when the dialog opens, not only after an Apply that could not send them.
    QStringList unread;
    if (rate->count() == 0)
        unread << tr("The logging rates could not be read from the controller.");
    if (!itemsRead)
        unread << tr("The data items could not be read from the controller, so they cannot be changed.");
    rate->setEnabled(rate->count() > 0);
    unreadNotice->setText(unread.join(QLatin1Char('\n')));
    unreadNotice->setVisible(!unread.isEmpty());
    // One readable part is enough: with items but no rates, Apply sends the items alone.
    applyButton->setEnabled(rate->count() > 0 || itemsRead);
}

// Closes with 0, the code of a rejected dialog; nothing is sent.
void LogSettingsDialog::onStreamsStopped()
{
    done(0);
}

// Sends in one of two ways: without items, the rate alone plus an error line about the items;
// otherwise the rate followed by the whole item map.
void LogSettingsDialog::onApply()
{
    const auto log = service<LogClientService>(data);
    if (!log) {
        done(1);
        return;
    }
    if (readItems.isEmpty()) {
        // Nothing may go out before the operator learns the items were never read.
        const bool sendRate = rate->currentIndex() >= 0;
        BackgroundCommands::of(data, this)
            .send(
                log,
                [sendRate, chosenRate = rate->currentData().toInt()](LogClientService& found) {
                    // An empty optional means no rate was sent, so the report gets no rate line,
                    // unlike a status that reports success.
                    return sendRate ? std::optional<Core::Status>(found.setRate(chosenRate)) : std::nullopt;
                },
                [this](const std::optional<Core::Status>& rateSet) {
                    ErrorReport report(data, this,
                                       tr("Failed to apply log settings. The following errors occurred: <br>"));
                    if (rateSet)
                        report.add(tr("Rate -"), *rateSet);
                    report.addError(tr("Data Items - not read from the controller, so not sent."));
                    report.finish();
                },
                {tr("Log Settings"), applyButton});
        return;
    }
    // Starts from what was read, so an item without a switch goes back unchanged: with 4 channels,
    // a reported item for channel 9 keeps its value. Items the controller did not report never get
    // in.
    QMap<int, bool> items = readItems;
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (const SwitchButton* button = switches[size_t(it.key())])
            it.value() = button->isChecked();
    }
    const bool sendRate = rate->currentIndex() >= 0;
    // The rate, items and labels are copied into the function, so it reads no widget while the
    // calls run.
    sendWrites(
        data, this, this, log, tr("Failed to apply log settings. The following errors occurred: <br>"),
        [sendRate, chosenRate = rate->currentData().toInt(), items, rateLabel = tr("Rate -"),
         itemsLabel = tr("Data Items -")](LogClientService& found) {
            CommandLines lines;
            if (sendRate)
                lines.append({rateLabel, found.setRate(chosenRate)});
            // Sent even when the rate was refused; both results are returned, so both failures can
            // be listed.
            lines.append({itemsLabel, found.setDataItems(items)});
            return lines;
        },
        [this](bool stored) {
            if (stored)
                done(1);
        });
}

} // namespace Zelvorin
