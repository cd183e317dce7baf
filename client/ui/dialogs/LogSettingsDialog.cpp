#include "ui/dialogs/LogSettingsDialog.h"

#include "app/AppData.h"
#include "services/LogClientService.h"
#include "services/TrackClientService.h"
#include "ui/dialogs/ErrorReport.h"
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

namespace Zelvorin {

using namespace Norvex::Log;

namespace {

QSpacerItem* columnSpacer()
{
    return new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

} // namespace

LogSettingsDialog::LogSettingsDialog(AppData& data, QWidget* parent)
    : QDialog(parent)
    , data(data)
    , rate(formWidget(new QComboBox, "rate", "right"))
    , unreadNotice(new QLabel)
{
    setObjectName(QStringLiteral("logSettingsDialog"));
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
    axisGrid->addItem(columnSpacer(), 6, 2);
    axisGrid->setColumnStretch(2, 1);

    auto* tracking = new QGroupBox(tr("Tracking Data"));
    trackingGrid = new QGridLayout(tracking);
    addSwitch(DI_TRACK_CHANNEL, tr("Active Channel"), trackingGrid, 0, 0);
    addSwitch(DI_TRACK_FLAGS, tr("Track Flags"), trackingGrid, 0, 1);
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
    connect(&data.clientChannel, &ClientChannel::streamsStarted, this, &LogSettingsDialog::onStreamsStarted,
            Qt::QueuedConnection);
    connect(&data.clientChannel, &ClientChannel::streamsStopped, this, &LogSettingsDialog::onStreamsStopped,
            Qt::QueuedConnection);
    rebuildChannels(MaxChannels);
}

SwitchButton* LogSettingsDialog::itemSwitch(int item) const
{
    return item >= 0 && item < ItemCount ? switches[size_t(item)] : nullptr;
}

SwitchButton* LogSettingsDialog::addSwitch(int item, const QString& text, QGridLayout* grid, int row, int column)
{
    auto* button = new SwitchButton(text);
    button->setObjectName(QStringLiteral("item%1").arg(item));
    button->setProperty("control", QStringLiteral("switchbutton"));
    grid->addWidget(button, row, column);
    switches[size_t(item)] = button;
    return button;
}

void LogSettingsDialog::rebuildChannels(int count)
{
    count = std::clamp(count, 0, MaxChannels);
    for (int channel = 1; channel <= MaxChannels; ++channel) {
        const size_t item = size_t(DI_TRACK_CHANNEL1 + channel - 1);
        if (channel > count && switches[item]) {
            delete switches[item];
            switches[item] = nullptr;
        } else if (channel <= count && !switches[item]) {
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

void LogSettingsDialog::onStreamsStarted()
{
    int channels = MaxChannels;
    if (const auto track = service<TrackClientService>(data))
        track->getChannelCount(channels);
    rebuildChannels(channels);

    const auto log = service<LogClientService>(data);
    readItems.clear();
    itemsRead = false;
    rate->clear();
    if (log) {
        QList<int32_t> rates;
        log->getSupportedRates(rates);
        for (int32_t value : std::as_const(rates))
            rate->addItem(tr("%1 Hz").arg(value), int(value));
        int32_t current = 0;
        if (!log->getRate(current)) {
            const int index = rate->findData(int(current));
            if (index >= 0)
                rate->setCurrentIndex(index);
        }
        if (log->getDataItems(readItems))
            readItems.clear();
        else
            itemsRead = true;
    }
    for (int item = 0; item < ItemCount; ++item) {
        SwitchButton* button = switches[size_t(item)];
        if (!button)
            continue;
        // An item the controller did not report cannot be sent back; its switch says so.
        const QSignalBlocker block(button);
        button->setChecked(readItems.value(item, false));
        button->setEnabled(readItems.contains(item));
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
    applyButton->setEnabled(rate->count() > 0 || itemsRead);
}

void LogSettingsDialog::onStreamsStopped()
{
    done(0);
}

void LogSettingsDialog::onApply()
{
    const auto log = service<LogClientService>(data);
    if (!log) {
        done(1);
        return;
    }
    ErrorReport report(data, this, tr("Failed to apply log settings. The following errors occurred: <br>"));
    if (rate->currentIndex() >= 0)
        report.add(tr("Rate -"), log->setRate(rate->currentData().toInt()));
    if (readItems.isEmpty()) {
        report.addError(tr("Data Items - not read from the controller, so not sent."));
    } else {
        QMap<int, bool> items = readItems;
        for (auto it = items.begin(); it != items.end(); ++it) {
            if (const SwitchButton* button = switches[size_t(it.key())])
                it.value() = button->isChecked();
        }
        report.add(tr("Data Items -"), log->setDataItems(items));
    }
    if (report.finish())
        done(1);
}

} // namespace Zelvorin
