#include "ui/panels/RssiPanel.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "connection/ControllerWatch.h"
#include "services/SystemClientService.h"
#include "services/TrackClientService.h"
#include "ui/dialogs/ChannelDialog.h"
#include "ui/widgets/ChoiceCommand.h"
#include "ui/widgets/CommandReport.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/dialogs/RssiZeroDialog.h"
#include "ui/tasks/ZeroRssiTask.h"
#include "ui/widgets/AgcMeterButton.h"
#include "ui/widgets/FrameGate.h"
#include "ui/widgets/ConscanWidget.h"
#include "ui/widgets/EditMarks.h"
#include "ui/widgets/FormBuilder.h"
#include "ui/widgets/GainWidget.h"
#include "ui/widgets/SvgPushButton.h"
#include "ui/widgets/SwitchButton.h"

#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <cmath>

namespace Zelvorin {

namespace {

// The panel's loads: the channel count and auto Rx selection of a stream start, the frequency
// of the channel made active, and one per channel, all side by side.
enum RssiLoad { RssiStartLoad, RssiSelectLoad, RssiFrequencyLoad, RssiChannelLoad };

// The automatic receiver choice, read beside the count.
struct RssiSelect
{
    bool select = false;
    double threshold = 0.0;
    Core::Status status;
};

// What a stream start reads of one channel; a read that failed leaves what the channel shows.
struct RssiChannelRead
{
    bool nameRead = false;
    QString name;
    bool autoRxRead = false;
    bool autoRx = false;
    bool frequencyRead = false;
    double frequency = 0.0;
    // The first of the three reads that failed, for the tries.
    Core::Status status;
};

QString rssiText(double rssi)
{
    if (!std::isfinite(rssi))
        return QStringLiteral("--");
    return QString::number(rssi, 'f', 1);
}

// Holds a label whose number changes every frame. The label is placed by hand, so a new number
// does not lay the whole bank out again; the bank takes the label's size when it lays out. The
// cell is opaque, so a new number does not repaint the group box and view beneath it either: it
// keeps what they paint here and draws that under the number.
class NumberCell : public QWidget
{
public:
    explicit NumberCell(QLabel* label)
        : label(label)
    {
        label->setParent(this);
        setSizePolicy(label->sizePolicy());
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    QSize sizeHint() const override { return kept.isValid() ? kept : label->sizeHint(); }
    QSize minimumSizeHint() const override { return keptMinimum.isValid() ? keptMinimum : label->minimumSizeHint(); }

    // Keeps the label's size as it is now until the cell is restyled: a bank made late lays out
    // with the numbers it would have laid out with had it been made with the panel.
    void keepSize()
    {
        kept = label->sizeHint();
        keptMinimum = label->minimumSizeHint();
    }

protected:
    void resizeEvent(QResizeEvent* /*event*/) override
    {
        label->setGeometry(rect());
        under = QPixmap();
    }

    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange
            || event->type() == QEvent::EnabledChange)
            under = QPixmap();
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
            kept = keptMinimum = QSize();
        QWidget::changeEvent(event);
    }

    void paintEvent(QPaintEvent* /*event*/) override
    {
        // Where the cell stands in its window moves with the layouts around it.
        const QPoint at = mapTo(window(), QPoint(0, 0));
        if (under.isNull() || at != underAt || !qFuzzyCompare(under.devicePixelRatio(), devicePixelRatioF())) {
            under = beneath();
            underAt = at;
        }
        QPainter painter(this);
        painter.drawPixmap(0, 0, under);
    }

private:
    // What the window and each widget between it and the cell paint where the cell stands.
    QPixmap beneath() const
    {
        const qreal ratio = devicePixelRatioF();
        QPixmap pixmap(size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QList<QWidget*> chain;
        for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->isWindow() ? nullptr : ancestor->parentWidget())
            chain.prepend(ancestor);
        for (QWidget* ancestor : std::as_const(chain))
            ancestor->render(&pixmap, QPoint(), QRegion(QRect(mapTo(ancestor, QPoint(0, 0)), size())),
                             ancestor->isWindow() ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
        return pixmap;
    }

    QLabel* label;
    QSize kept;
    QSize keptMinimum;
    QPixmap under;
    QPoint underAt;
};

// A bank's page. Until its widgets are made it asks for the room the first bank's page asked for
// before it was first drawn, which is the room a page of widgets not yet drawn asks for (a
// button takes its icon, and a smaller size, when it is first drawn): the panel lays out as it
// would with every bank made.
class BankPage : public QWidget
{
public:
    // `first` is the first bank's page, null for that page itself. While the page's widgets are
    // not made, `laidOut` runs whenever the panel lays the page out, and `restyled` when a new
    // style or font would have its widgets lay out anew.
    BankPage(const BankPage* first, std::function<void()> laidOut, std::function<void()> restyled)
        : first(first)
        , laidOut(std::move(laidOut))
        , restyled(std::move(restyled))
    {
    }

    void widgetsMade()
    {
        first = nullptr;
        updateGeometry();
    }

    QSize sizeHint() const override
    {
        if (first) {
            laidOut();
            return first->undrawnHint;
        }
        const QSize hint = QWidget::sizeHint();
        if (!drawn)
            undrawnHint = hint;
        return hint;
    }

    QSize minimumSizeHint() const override
    {
        if (first)
            return first->undrawnMinimum;
        const QSize hint = QWidget::minimumSizeHint();
        if (!drawn)
            undrawnMinimum = hint;
        return hint;
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override { drawn = true; }

    void changeEvent(QEvent* event) override
    {
        if (first && (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange))
            restyled();
        QWidget::changeEvent(event);
    }

private:
    const BankPage* first;
    std::function<void()> laidOut;
    std::function<void()> restyled;
    bool drawn = false;
    mutable QSize undrawnHint;
    mutable QSize undrawnMinimum;
};

} // namespace

RssiPanel::RssiPanel(AppData& data, QWidget* parent)
    : QWidget(parent)
    , data(data)
{
    setObjectName(QStringLiteral("RssiPanel"));
    // Bars and labels follow at most once a frame, and a bar repaints only when it looks different.
    refresh = FrameGate::forStream([this] { frame(); }, this);
    edits = new EditMarks(this);

    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(tr("RSSI"));
    outer->addWidget(group);
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(4);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setRowStretch(0, 0);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 1);

    auto* bankBar = new QHBoxLayout;
    bankBar->addItem(new QSpacerItem(1, 1, QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding));
    for (int bank = 0; bank < Banks; ++bank) {
        auto* button = new QPushButton(QStringLiteral(" %1 - %2 ").arg(4 * bank + 1).arg(4 * bank + 4));
        button->setObjectName(QStringLiteral("bank%1").arg(bank + 1));
        button->setProperty("bank", bank);
        button->setCheckable(true);
        button->setAutoExclusive(true);
        button->setProperty("control", QStringLiteral("inputmode"));
        button->setProperty("align", bank == 0           ? QStringLiteral("left")
                                     : bank == Banks - 1 ? QStringLiteral("right")
                                                         : QStringLiteral("center"));
        connect(button, &QPushButton::clicked, this, &RssiPanel::onBankChanged);
        bankBar->addWidget(button);
        bankButtons[bank] = button;
    }
    bankBar->addItem(new QSpacerItem(1, 1, QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding));
    grid->addLayout(bankBar, 0, 1);
    grid->addWidget(buildSideColumn(), 0, 0, 2, 1);

    pages = new QStackedWidget;
    pages->setObjectName(QStringLiteral("bankPages"));
    meterGroup = new QButtonGroup(this);
    meterGroup->setExclusive(true);
    auto* firstPage = new BankPage(nullptr, {}, {});
    pages->addWidget(firstPage);
    for (int bank = 1; bank < Banks; ++bank) {
        // A number's size is taken at the first layout after a restyle and kept (see NumberCell).
        const auto laidOut = [this, bank] {
            for (int channel = 4 * bank; channel < 4 * bank + 4; ++channel) {
                if (looks[channel].laidOutText.isNull())
                    looks[channel].laidOutText = looks[channel].rssiText;
            }
        };
        const auto restyled = [this, bank] {
            for (int channel = 4 * bank; channel < 4 * bank + 4; ++channel)
                looks[channel].laidOutText = QString();
        };
        pages->addWidget(new BankPage(firstPage, laidOut, restyled));
    }
    buildBank(shown / 4);
    pages->setCurrentIndex(shown / 4);
    bankButtons[shown / 4]->setChecked(true);
    grid->addWidget(pages, 1, 1);

    const StatusModel& status = data.statusModel;
    connect(&status, &StatusModel::activeChannelChanged, this, &RssiPanel::onActiveChannelChanged);
    connect(&status, &StatusModel::autoAcquireEnableChanged, this, &RssiPanel::onAutoAcquireEnableChanged);
    connect(&status, &StatusModel::channelFrequencyChanged, this, &RssiPanel::onChannelFrequencyChanged);
    connect(&status, &StatusModel::channelRssiChanged, this, &RssiPanel::onChannelRssiChanged);
    connect(&status, &StatusModel::channelAcquiredChanged, this, &RssiPanel::onChannelAcquiredChanged);
    connect(&status, &StatusModel::channelSaturatedChanged, this, &RssiPanel::onChannelSaturatedChanged);
    connect(&status, &StatusModel::channelHysteresisActiveChanged, this, &RssiPanel::onChannelInHysteresisChanged);
    connect(&status, &StatusModel::channelReceiverConnectedChanged, this, &RssiPanel::onChannelRxConnectedChanged);

    edits->watch({autoRxSelectSwitch, thresholdSpin});
    follower = new ChannelFollower(data, this);
    follower->follow<TrackClientService>(
        [this](TrackClientService& track) {
            follower->link(&track, &TrackClientService::onNameChanged, this, &RssiPanel::onChannelNameChanged);
            follower->link(&track, &TrackClientService::onAutoRxEnableChanged, this,
                           &RssiPanel::onChannelAutoRxEnableChanged);
            follower->link(&track, &TrackClientService::onAutoRxSelectChanged, this, &RssiPanel::onAutoRxSelectChanged);
            onStreamsStarted();
        },
        [this](TrackClientService&) { onStreamsStopped(); });
    follower->startIfConnected();

    // Each request opens a dialog of its own.
    connect(this, &RssiPanel::settingsRequested, this, &RssiPanel::openChannelDialog);
}

RssiPanel::~RssiPanel()
{
    // The threshold box loses the focus as a shown panel goes, which reads as an edit: nothing
    // is sent for it, and nothing reaches this half-destroyed panel.
    disconnect(thresholdSpin, nullptr, this, nullptr);
    if (zeroSelection)
        zeroSelection->deleteLater();
    dropWaitBox();
}

QWidget* RssiPanel::buildSideColumn()
{
    auto* side = new QWidget;
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* thresholdGrid = new QGridLayout;
    thresholdGrid->setSpacing(0);
    thresholdGrid->addWidget(formWidget(new QLabel(tr("A. Rx Threshold")), "thresholdLabel", "top"), 0, 0);
    thresholdSpin = formWidget(new QDoubleSpinBox, "threshold", "bottom");
    thresholdSpin->setRange(1, 100);
    thresholdSpin->setDecimals(1);
    thresholdSpin->setSuffix(tr(" dB"));
    connect(thresholdSpin, &QDoubleSpinBox::editingFinished, this, &RssiPanel::sendAutoRxUpdate);
    thresholdGrid->addWidget(thresholdSpin, 1, 0);
    column->addLayout(thresholdGrid);

    autoRxSelectSwitch = new SwitchButton(tr("Auto Rx On"), tr("Auto Rx Off"));
    autoRxSelectSwitch->setObjectName(QStringLiteral("autoRxSelect"));
    autoRxSelectSwitch->setProperty("control", QStringLiteral("switchbutton"));
    autoRxSelectSwitch->setChecked(false);
    connect(autoRxSelectSwitch, &QPushButton::clicked, this, &RssiPanel::sendAutoRxUpdate);
    column->addWidget(autoRxSelectSwitch);
    column->addItem(new QSpacerItem(1, 10, QSizePolicy::Fixed, QSizePolicy::Fixed));

    for (int band = 0; band < 2; ++band) {
        gainWidgets[band] = new GainWidget(data, band == 0 ? GB_LS : GB_C);
        gainWidgets[band]->hide();
        column->addWidget(gainWidgets[band]);
    }
    for (int index = 0; index < 2; ++index) {
        conscanWidgets[index] = new ConscanWidget(data, index);
        conscanWidgets[index]->hide();
        column->addWidget(conscanWidgets[index]);
    }
    column->addItem(new QSpacerItem(1, 10, QSizePolicy::Fixed, QSizePolicy::Fixed));
    column->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* frequencyGrid = new QGridLayout;
    frequencyGrid->setSpacing(0);
    frequencyGrid->addWidget(formWidget(new QLabel(tr("Active Frequency")), "frequencyLabel", "top"), 0, 0);
    frequencyEdit = formWidget(new QLineEdit, "frequency", "bottom");
    frequencyEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    frequencyEdit->setReadOnly(true);
    frequencyEdit->setFocusPolicy(Qt::NoFocus);
    frequencyGrid->addWidget(frequencyEdit, 1, 0);
    column->addLayout(frequencyGrid);
    return side;
}

void RssiPanel::buildBank(int bank)
{
    if (bankBuilt[bank])
        return;
    const bool first = std::none_of(std::begin(bankBuilt), std::end(bankBuilt), [](bool each) { return each; });
    bankBuilt[bank] = true;
    auto* page = static_cast<BankPage*>(pages->widget(bank));
    auto* grid = new QGridLayout(page);
    grid->setRowStretch(0, 0);
    grid->setRowStretch(1, 1);
    grid->setRowStretch(2, 0);
    QList<QWidget*> made;
    QList<NumberCell*> cells;
    for (int channel = 4 * bank; channel < 4 * bank + 4; ++channel) {
        const ChannelLook& look = looks[channel];
        const int column = channel % 4 + 1;

        auto* autoRx = new SwitchButton(QString(), QString());
        autoRx->setObjectName(QStringLiteral("autoRx%1").arg(channel));
        autoRx->setProperty("control", QStringLiteral("switchbutton"));
        autoRx->setProperty("channel", channel);
        autoRx->setCheckable(true);
        autoRx->setChecked(look.autoRx);
        autoRx->setSvgPath(QStringLiteral(":/icons/circle-a.svg"));
        autoRx->setToolTip(tr("Automatic receiver selection for channel %1, on or off").arg(channel + 1));
        connect(autoRx, &QPushButton::clicked, this, &RssiPanel::sendAutoRxEnableUpdate);
        edits->watch(autoRx);
        grid->addWidget(autoRx, 0, column);
        autoRxSwitches[channel] = autoRx;

        auto* bar = new AgcMeterButton;
        bar->setObjectName(QStringLiteral("meter%1").arg(channel));
        bar->setProperty("channel", channel);
        bar->setMaximum(100);
        bar->setAcquireEnabled(autoAcquire[0] || autoAcquire[1]);
        bar->setChecked(channel == shown);
        bar->setEnabled(!reportedAutoRxSelect);
        bar->setToolTip(tr("Make channel %1 the active channel; a double click opens its settings").arg(channel + 1));
        meterGroup->addButton(bar);
        connect(bar, &QAbstractButton::clicked, this, &RssiPanel::onRssiMeterClicked);
        connect(bar, &AgcMeterButton::doubleClicked, this, &RssiPanel::openSettings);
        grid->addWidget(bar, 1, column);
        meters[channel] = bar;
        showLook(channel);

        auto* label = new QLabel(look.laidOutText.isNull() ? look.rssiText : look.laidOutText);
        label->setObjectName(QStringLiteral("rssi%1").arg(channel));
        label->setAlignment(Qt::AlignHCenter);
        label->setTextFormat(Qt::PlainText);
        label->setToolTip(tr("RSSI of channel %1 in dB").arg(channel + 1));
        auto* cell = new NumberCell(label);
        grid->addWidget(cell, 2, column);
        rssiLabels[channel] = label;
        cells << cell;

        auto* gear = new SvgPushButton(QStringLiteral(":/icons/gear.svg"), QString());
        gear->setObjectName(QStringLiteral("settings%1").arg(channel));
        gear->setProperty("channel", channel);
        gear->setProperty("control", QStringLiteral("channel-settings"));
        gear->setToolTip(tr("Settings of channel %1").arg(channel + 1));
        connect(gear, &QPushButton::clicked, this, &RssiPanel::openSettings);
        grid->addWidget(gear, 3, column);

        made << autoRx << bar << cell << gear;
    }
    // Tab moves through the banks in their order, as if all had been made with the panel.
    if (bank > 0) {
        int before = bank - 1;
        while (!bankBuilt[before])
            --before;
        QWidget* previous = nullptr;
        for (QWidget* each : pages->widget(before)->findChildren<QWidget*>()) {
            if (each->focusPolicy() != Qt::NoFocus)
                previous = each;
        }
        for (QWidget* each : std::as_const(made)) {
            if (each->focusPolicy() == Qt::NoFocus)
                continue;
            QWidget::setTabOrder(previous, each);
            previous = each;
        }
    }
    page->widgetsMade();
    // A bank made after the panel was styled is styled before it is laid out and shown; the
    // first bank is styled with the rest of the window.
    if (!first && page->testAttribute(Qt::WA_WState_Polished)) {
        for (QWidget* each : std::as_const(made))
            each->ensurePolished();
    }
    // Laid out before as a page not made yet, the numbers keep the size they had then, and
    // show what they hold now.
    for (int index = 0; index < cells.size(); ++index) {
        ChannelLook& look = looks[4 * bank + index];
        if (look.laidOutText.isNull())
            continue;
        cells[index]->keepSize();
        rssiLabels[4 * bank + index]->setText(look.rssiText);
        look.laidOutText = QString();
    }
}

void RssiPanel::showLook(int channel)
{
    AgcMeterButton* bar = meters[channel];
    if (!bar)
        return;
    const ChannelLook& look = looks[channel];
    bar->setName(look.name);
    bar->setLevel(look.level);
    bar->setSaturated(look.saturated);
    bar->setAboveThreshold(look.aboveThreshold);
    bar->setInHysteresis(look.inHysteresis);
    bar->setReceiverConnected(look.receiverConnected);
}

void RssiPanel::showBank(int bank)
{
    buildBank(bank);
    pages->setCurrentIndex(bank);
}

void RssiPanel::onStreamsStarted()
{
    if (!service<TrackClientService>(data) || !service<SystemClientService>(data))
        return;
    // What the operator switches from here on is not undone by the reads.
    edits->clear();

    // The status model only signals changes: a panel built after the status arrived takes the
    // channels' levels, the active channel and the auto-acquire state from its last status, as one
    // built before would. Entries are taken by their place in the list, azimuth first, as the
    // model reports them.
    const Norvex::Status::Status& last = data.statusModel.status();
    const Norvex::Status::TrackStatus& status = last.track();
    for (int channel = 0; channel < status.channels_size() && valid(channel); ++channel) {
        const Norvex::Status::TrackChannelStatus& entry = status.channels(channel);
        onChannelRssiChanged(channel, entry.rssi());
        onChannelSaturatedChanged(channel, entry.issaturated());
        onChannelAcquiredChanged(channel, entry.isacquired());
        onChannelInHysteresisChanged(channel, entry.inhysteresis());
        onChannelRxConnectedChanged(channel, entry.receiverconnected());
    }
    for (int axis = 0; axis < last.axis_size() && axis < 2; ++axis)
        onAutoAcquireEnableChanged(Axis(axis), last.axis(axis).autoacquireenabled());
    onActiveChannelChanged(status.activechannel());

    // The channels' own settings land later; each channel is read beside the others.
    // The channels' reads need the count, so they wait for it. A read that failed leaves what
    // shows and is made again.
    follower->loadRetrying<TrackClientService>(
        [](TrackClientService& track) {
            ValueRead<int> read{1, {}};
            read.status = track.getChannelCount(read.value);
            return read;
        },
        [this](const ValueRead<int>& read) {
            if (!read.wasRead())
                return;
            const int count = read.value;
            for (int bank = 1; bank < Banks; ++bank)
                bankButtons[bank]->setVisible(bank < count / 4);
            // The first bank must stay reachable whenever another bank's button shows.
            bankButtons[0]->setVisible(count / 4 > 1);
            for (int channel = 0; channel < count && valid(channel); ++channel)
                loadChannel(channel);
        },
        RssiStartLoad);
    follower->loadRetrying<TrackClientService>(
        [](TrackClientService& track) {
            RssiSelect select;
            select.status = track.getAutoRxSelect(select.select, select.threshold);
            return select;
        },
        [this](const RssiSelect& select) {
            if (!select.status && !edits->anyEdited({autoRxSelectSwitch, thresholdSpin}))
                onAutoRxSelectChanged(select.select, select.threshold);
        },
        RssiSelectLoad);
}

void RssiPanel::loadChannel(int channel)
{
    follower->loadRetrying<TrackClientService>(
        [channel](TrackClientService& track) {
            RssiChannelRead read;
            const Core::Status name = track.getName(channel, read.name);
            const Core::Status autoRx = track.getAutoRxEnable(channel, read.autoRx);
            const Core::Status frequency = track.getFrequency(channel, read.frequency);
            read.nameRead = !name;
            read.autoRxRead = !autoRx;
            read.frequencyRead = !frequency;
            for (const Core::Status* one : {&name, &autoRx, &frequency})
                if (*one && !read.status)
                    read.status = *one;
            return read;
        },
        [this, channel](const RssiChannelRead& read) {
            if (read.nameRead)
                onChannelNameChanged(channel, read.name);
            if (read.autoRxRead && !edits->edited(autoRxSwitches[channel]))
                onChannelAutoRxEnableChanged(channel, read.autoRx);
            if (read.frequencyRead)
                onChannelFrequencyChanged(channel, read.frequency);
        },
        RssiChannelLoad + channel);
}

void RssiPanel::onStreamsStopped()
{
    for (int channel = 0; channel < Channels; ++channel) {
        ChannelLook& look = looks[channel];
        look.name.clear();
        look.aboveThreshold = true;
        look.inHysteresis = false;
        look.saturated = false;
        showLook(channel);
        setRssiText(channel, QStringLiteral("0.0"));
    }
    meters[shown]->setChecked(true);
    refresh->request();
}

void RssiPanel::onAutoAcquireEnableChanged(Axis axis, bool enabled)
{
    if (axis != Az && axis != El)
        return;
    autoAcquire[axis] = enabled;
    for (AgcMeterButton* bar : meters) {
        if (bar)
            bar->setAcquireEnabled(autoAcquire[0] || autoAcquire[1]);
    }
    refresh->request();
}

void RssiPanel::onChannelNameChanged(int channel, QString name)
{
    if (valid(channel)) {
        looks[channel].name = QStringLiteral("%1 - %2").arg(channel + 1).arg(name);
        showLook(channel);
    }
    refresh->request();
}

void RssiPanel::showChannel(int channel)
{
    showBank(channel / 4);
    meters[channel]->setChecked(true);
    bankButtons[channel / 4]->setChecked(true);
}

void RssiPanel::onActiveChannelChanged(int channel)
{
    if (!valid(channel) || !service<TrackClientService>(data))
        return;
    // The frequency of the channel before is not shown for this one; unread, the frequency of
    // the channel shown stays.
    if (channel != shown) {
        shown = channel;
        showChannel(channel);
        frequencyEdit->clear();
    }
    follower->load<TrackClientService>(
        [channel](TrackClientService& track) {
            double frequency = 0.0;
            return std::make_pair(track.getFrequency(channel, frequency).code() == 0, frequency);
        },
        [this, channel](const std::pair<bool, double>& read) {
            if (read.first)
                onChannelFrequencyChanged(channel, read.second);
        },
        RssiFrequencyLoad);
}

void RssiPanel::onChannelFrequencyChanged(int channel, double frequency)
{
    if (channel == shown)
        frequencyEdit->setText(tr("%1 MHz").arg(frequency, 0, 'f', 1));
}

void RssiPanel::onChannelRssiChanged(int channel, double rssi)
{
    if (!valid(channel))
        return;
    looks[channel].level = rssi;
    showLook(channel);
    setRssiText(channel, rssiText(rssi));
}

void RssiPanel::setRssiText(int channel, const QString& text)
{
    looks[channel].rssiText = text;
    // A bank not built takes the text when it is.
    if (!rssiLabels[channel])
        return;
    if (!isVisible()) {
        // Nothing is drawn while hidden: the label takes its text at once.
        pendingTexts[channel] = QString();
        rssiLabels[channel]->setText(text);
        return;
    }
    // A label lays itself out anew at each new text; it does so once a frame at most.
    pendingTexts[channel] = text;
    refresh->request();
}

void RssiPanel::frame()
{
    for (int channel = 0; channel < Channels; ++channel) {
        if (!meters[channel])
            continue;
        if (!pendingTexts[channel].isNull()) {
            rssiLabels[channel]->setText(pendingTexts[channel]);
            pendingTexts[channel] = QString();
        }
        meters[channel]->refresh();
    }
}

void RssiPanel::onAutoRxSelectChanged(bool enable, double threshold)
{
    reportedAutoRxSelect = enable;
    reportedThreshold = threshold;
    {
        const QSignalBlocker switchBlocker(autoRxSelectSwitch);
        autoRxSelectSwitch->setChecked(enable);
    }
    {
        const QSignalBlocker spinBlocker(thresholdSpin);
        thresholdSpin->setValue(threshold);
    }
    // While auto Rx selection is on the controller picks the channel.
    for (AgcMeterButton* bar : meters) {
        if (bar)
            bar->setEnabled(!enable);
    }
}

void RssiPanel::onChannelAutoRxEnableChanged(int channel, bool enable)
{
    if (!valid(channel))
        return;
    looks[channel].autoRx = enable;
    if (!autoRxSwitches[channel])
        return;
    const QSignalBlocker blocker(autoRxSwitches[channel]);
    autoRxSwitches[channel]->setChecked(enable);
}

void RssiPanel::onChannelSaturatedChanged(int channel, bool saturated)
{
    if (valid(channel)) {
        looks[channel].saturated = saturated;
        showLook(channel);
    }
    refresh->request();
}

void RssiPanel::onChannelAcquiredChanged(int channel, bool acquired)
{
    if (valid(channel)) {
        looks[channel].aboveThreshold = acquired;
        showLook(channel);
    }
    refresh->request();
}

void RssiPanel::onChannelInHysteresisChanged(int channel, bool hysteresis)
{
    if (valid(channel)) {
        looks[channel].inHysteresis = hysteresis;
        showLook(channel);
    }
    refresh->request();
}

void RssiPanel::onChannelRxConnectedChanged(int channel, bool connected)
{
    if (valid(channel)) {
        looks[channel].receiverConnected = connected;
        showLook(channel);
    }
    refresh->request();
}

void RssiPanel::onBankChanged()
{
    bool converts = false;
    const uint bank = sender() ? sender()->property("bank").toUInt(&converts) : 0;
    if (converts && bank < uint(Banks))
        showBank(int(bank));
}

void RssiPanel::onRssiMeterClicked()
{
    const auto* bar = qobject_cast<AgcMeterButton*>(sender());
    if (!bar)
        return;
    bool converts = false;
    const int channel = bar->property("channel").toInt(&converts);
    if (!converts || !valid(channel))
        return;
    // Taken, the live status shows the new channel; refused, the bar of the one shown is marked again.
    sendChoice(
        data, this, nullptr, QStringLiteral("activeChannel"), service<TrackClientService>(data),
        tr("Failed to set the active channel. The following errors occurred: <br>"),
        tr("Channel %1 -").arg(channel + 1),
        [channel](TrackClientService& track) { return track.setActiveChannel(channel); },
        [this](bool carriedOut) {
            if (!carriedOut)
                meters[shown]->setChecked(true);
        });
}

void RssiPanel::sendAutoRxEnableUpdate()
{
    const auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    bool converts = false;
    const int channel = button->property("channel").toInt(&converts);
    if (!converts)
        return;
    const bool enable = button->isChecked();
    // The click turned the switch: refused, it shows the controller's state again.
    sendChoice(
        data, this, nullptr, QStringLiteral("autoRx%1").arg(channel), service<TrackClientService>(data),
        tr("Failed to set auto Rx. The following errors occurred: <br>"), tr("Channel %1 -").arg(channel + 1),
        [channel, enable](TrackClientService& track) { return track.setAutoRxEnable(channel, enable); },
        [this, channel, enable](bool carriedOut) {
            if (!carriedOut)
                onChannelAutoRxEnableChanged(channel, !enable);
        });
}

void RssiPanel::sendAutoRxUpdate()
{
    const auto track = service<TrackClientService>(data);
    if (!track)
        return;
    const bool enable = autoRxSelectSwitch->isChecked();
    const double threshold = thresholdSpin->value();
    auto send = [enable, threshold](TrackClientService& found) { return found.setAutoRxSelect(enable, threshold); };
    // The threshold goes out at every focus loss, also unchanged: that one is sent quietly, so a
    // refusal is shown once, for the value the operator changed.
    const bool unchanged = enable == reportedAutoRxSelect && showsValue(thresholdSpin, reportedThreshold);
    sendChoice(
        data, this, nullptr, QStringLiteral("autoRxSelect"), track,
        tr("Failed to set auto Rx selection. The following errors occurred: <br>"), tr("Auto Rx Select -"), send,
        [this](bool carriedOut) {
            if (!carriedOut)
                onAutoRxSelectChanged(reportedAutoRxSelect, reportedThreshold);
        },
        unchanged);
}

void RssiPanel::openSettings()
{
    bool converts = false;
    const uint channel = sender() ? sender()->property("channel").toUInt(&converts) : 0;
    if (converts && channel < uint(Channels))
        emit settingsRequested(int(channel));
}

void RssiPanel::openChannelDialog(int channel)
{
    if (!valid(channel))
        return;
    auto* dialog = new ChannelDialog(data, channel, window());
    dialog->setModal(true);
    // It deletes itself once closed.
    connect(dialog, &QDialog::accepted, dialog, &QWidget::close);
    connect(dialog, &QDialog::rejected, dialog, &QWidget::close);
    dialog->show();
}

// Nothing in the client offers this; it is kept for the day a control does.
void RssiPanel::zeroRssi()
{
    if (!service<TrackClientService>(data))
        return;
    if (zeroSelection)
        zeroSelection->deleteLater();
    zeroSelection = new RssiZeroDialog(data, window());
    connect(zeroSelection.data(), &QDialog::accepted, this, &RssiPanel::onZeroOrClearRssi);
    zeroSelection->setModal(true);
    zeroSelection->show();
}

void RssiPanel::onZeroOrClearRssi()
{
    if (!zeroSelection)
        return;
    const QList<int> channels = zeroSelection->channels();
    if (zeroSelection->zeroRequested()) {
        dropWaitBox();
        zeroWait = new QMessageBox(window());
        zeroWait->setObjectName(QStringLiteral("zeroWaitBox"));
        zeroWait->setWindowTitle(tr("RSSI Zero"));
        zeroWait->setText(tr("Zeroing all channels. Please wait."));
        zeroWait->setStandardButtons(QMessageBox::NoButton);
        zeroWait->show();
        zeroConnection = data.clientChannel.watch();
        auto* task = new ZeroRssiTask(data, channels);
        connect(task, &ZeroRssiTask::statusChanged, this, &RssiPanel::onZeroRssiStatus, Qt::QueuedConnection);
        data.tasks.start(task);
    } else if (zeroSelection->clearRequested()) {
        QList<int32_t> list;
        for (int channel : channels)
            list << int32_t(channel);
        sendCommand(data, window(), nullptr, service<TrackClientService>(data),
                    tr("Failed to clear RSSI zero. The following errors occurred: <br>"), tr("RSSI Zero -"),
                    [list](TrackClientService& track) { return track.clearRssiZero(list); });
    }
}

void RssiPanel::onZeroRssiStatus(int code, QString message)
{
    dropWaitBox();
    // Stopped by its connection's end: the log names it, and a modal report would stand over the
    // next server's selection or Login.
    if (code && zeroConnection && zeroConnection->isEnded())
        return;
    // A failed zeroing must not look like one that worked.
    ErrorReport report(data, window(), tr("Failed to zero RSSI. The following errors occurred: <br>"));
    report.add(tr("RSSI Zero -"), Core::Status(code, message));
    report.finish();
}

void RssiPanel::dropWaitBox()
{
    if (!zeroWait)
        return;
    zeroWait->hide();
    zeroWait->deleteLater();
    zeroWait.clear();
}

} // namespace Zelvorin
