/*
 * Shows the scope's five traces in a plot beside the controls for channel, time range, colour,
 * scale and offset. The scope model is the shared state: the controls write to it, and its change
 * signals update the controls and mark the plot stale. A timer looks at that mark and replots, so
 * the rate of incoming data does not set the rate of drawing. Values coming from the model are put
 * into the controls under a guard, either blocked signals or the mapping flag, so that they are
 * not sent back as if the operator had entered them.
 */
#include "ui/views/ScopeView.h"

#include "app/AppData.h"
#include "services/ScopeClientService.h"
#include "ui/widgets/ChoiceCommand.h"
#include "ui/widgets/CommandReport.h"
#include "ui/widgets/ColorButton.h"
#include "ui/widgets/FormBuilder.h"
#include "ui/widgets/UnreadMark.h"

#include "angles/Angles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <qcustomplot.h>

namespace Zelvorin {

namespace {

struct Trace
{
    const char* title;
    QColor color;
};

// The position in this table is the trace number used throughout: it selects the graph in the
// plot, the offset into the model's column blocks and the key of the saved colour. Reordering the
// rows would give traces the wrong titles and colours.
const Trace Traces[ScopeView::TraceCount] = {
    {QT_TRANSLATE_NOOP("Zelvorin::ScopeView", "Strobe 1"), QColor(255, 0, 255)},
    {QT_TRANSLATE_NOOP("Zelvorin::ScopeView", "Strobe 2"), QColor(245, 182, 66)},
    {QT_TRANSLATE_NOOP("Zelvorin::ScopeView", "AM"), QColor(0, 255, 0)},
    {QT_TRANSLATE_NOOP("Zelvorin::ScopeView", "AGC"), QColor(0, 0, 255)},
    {QT_TRANSLATE_NOOP("Zelvorin::ScopeView", "DQM"), QColor(255, 0, 0)},
};

struct Span
{
    const char* text;
    // Zero stands for AUTO, where the plot takes its width from the model's longest time.
    double seconds;
};

// The texts keep their leading blanks so the units line up.
// clang-format off
const Span Spans[] = {
    {"AUTO", 0},         {" 10 ms", 0.01},     {"  5 ms", 0.005},    {"  2 ms", 0.002},    {"  1 ms", 0.001},
    {"500 us", 0.0005}, {"200 us", 0.0002}, {"100 us", 0.0001}, {" 50 us", 0.00005},
};
// clang-format on

QString colorKey(int trace)
{
    // Trace 2 gives "scope/trace/2/color". Reading and writing must both open the same settings
    // group before using the key.
    return QStringLiteral("scope/trace/%1/color").arg(trace);
}

QDoubleSpinBox* traceSpin(double value)
{
    auto* spin = new QDoubleSpinBox;
    // The range comes before the value because setValue clamps to the limits in force.
    spin->setRange(-100, 100);
    spin->setSingleStep(0.1);
    spin->setValue(value);
    setFormProperties(spin, "right");
    return spin;
}

QLabel* formLabel(const QString& text)
{
    auto* label = new QLabel(text);
    setFormProperties(label, "left");
    return label;
}

QSpacerItem* gap()
{
    return new QSpacerItem(6, 1, QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace

ScopeView::ScopeView(AppData& data, QWidget* parent)
    : QWidget(parent)
    , data(data)
{
    ScopeModel* model = &data.scopeModel;
    connect(model, &QAbstractItemModel::dataChanged, this, &ScopeView::onDataChanged);
    connect(model, &ScopeModel::onChannelsChanged, this, &ScopeView::onChannelsChanged);
    reportChoices(data, this, model->choices(),
                  tr("Failed to set the scope channel. The following errors occurred: <br>"));
    // A data block reaches the model first (it connected earlier), then marks the plot stale.
    if (const auto scope = service<ScopeClientService>(data))
        connect(scope.get(), &ScopeClientService::onChannelData, this, [this] { stale = true; });
    mapper = new QDataWidgetMapper(this);
    // Setting a model clears a mapper's mappings, so this has to come before buildControls adds
    // them.
    mapper->setModel(model);
    mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);

    QWidget* controls = buildControls();
    buildPlot();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(plot, 1);
    layout->addWidget(controls, 0);

    // toFirst loads the mapped widgets one after another, and a spin box that changes fires
    // submit. Without the flag, loading a scale of 2 would write all mapped widgets back at once,
    // including offsets still showing their initial 0 instead of the model's value.
    mapping = true;
    mapper->toFirst();
    mapping = false;
    onRunningChanged();
    onChannelsChanged();
    // What the model could not read is marked; the buttons then follow no guessed state.
    const auto showUnread = [this] {
        onRunningChanged();
        markUnread(channelCombo, this->data.scopeModel.isUnread(ScopeModel::ChannelColumn));
    };
    connect(model, &ScopeModel::unreadChanged, this, showUnread);
    showUnread();
    // The combo starts on its first entry, AUTO, so the model's own span has to be selected here.
    selectQuietly(timeSpanCombo, model->index(0, ScopeModel::TimeSpanColumn).data().toDouble());

    connect(&plotTimer, &QTimer::timeout, this, &ScopeView::onPlotTimeout);
    // A tick every 30 ms limits the plot to about 33 redraws a second.
    plotTimer.start(30);
}

ScopeView::~ScopeView()
{
    plotTimer.stop();
}

QColor ScopeView::traceColor(int trace)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Client"));
    // The table's colour is used until the operator has saved one for this trace.
    return settings.value(colorKey(trace), Traces[trace].color).value<QColor>();
}

// Creates the widgets and the mapper's mappings but loads no model values; the constructor does
// that afterwards. The mapper must already exist. The returned column has no parent until the
// constructor's layout takes it.
QWidget* ScopeView::buildControls()
{
    auto* column = new QWidget;
    auto* box = new QVBoxLayout(column);

    auto* general = new QGroupBox(tr("General"));
    auto* grid = new QGridLayout(general);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(6);
    channelCombo = new QComboBox;
    channelCombo->setObjectName(QStringLiteral("channel"));
    setFormProperties(channelCombo, "right");
    timeSpanCombo = new QComboBox;
    timeSpanCombo->setObjectName(QStringLiteral("timeSpan"));
    setFormProperties(timeSpanCombo, "right");
    // The span in seconds travels as item data, so later code never parses the text. AUTO is
    // stored as an integer 0 and the others as doubles; selectQuietly reads both as doubles when
    // it looks for a span.
    for (const Span& span : Spans)
        timeSpanCombo->addItem(QString::fromLatin1(span.text),
                               span.seconds == 0 ? QVariant(0) : QVariant(span.seconds));
    grid->addWidget(formLabel(tr("Channel:")), 0, 0);
    grid->addWidget(channelCombo, 0, 1);
    grid->addWidget(formLabel(tr("Time Range:")), 1, 0);
    grid->addWidget(timeSpanCombo, 1, 1);
    // Only the operator's picks reach these: the model's values are set with the signals blocked.
    connect(channelCombo, &QComboBox::currentIndexChanged, this, &ScopeView::onChannelChanged);
    connect(timeSpanCombo, &QComboBox::currentIndexChanged, this, &ScopeView::onTimeSpanChanged);
    box->addWidget(general);

    for (int trace = 0; trace < TraceCount; ++trace) {
        auto* group = new QGroupBox(tr(Traces[trace].title));
        group->setObjectName(QStringLiteral("trace%1").arg(trace));
        auto* row = new QGridLayout(group);
        row->setSpacing(0);
        enableChecks[trace] = new QCheckBox;
        enableChecks[trace]->setChecked(true);
        colorButtons[trace] = new ColorButton(traceColor(trace));
        scaleSpins[trace] = traceSpin(1);
        offsetSpins[trace] = traceSpin(0);
        // Spacing is 0 in this grid, so fixed 6 pixel gaps in these columns separate the controls,
        // while each label stays right against its spin box.
        for (int gapColumn : {1, 3, 5, 8})
            row->addItem(gap(), 0, gapColumn);
        row->addWidget(enableChecks[trace], 0, 2);
        row->addWidget(colorButtons[trace], 0, 4);
        row->addWidget(formLabel(tr("Scale")), 0, 6);
        row->addWidget(scaleSpins[trace], 0, 7);
        row->addWidget(formLabel(tr("Offset")), 0, 9);
        row->addWidget(offsetSpins[trace], 0, 10);
        // The model keeps one block of columns for each kind of setting, indexed by trace: the
        // scale of trace 3 is in ScaleColumn + 3.
        mapper->addMapping(enableChecks[trace], ScopeModel::EnableColumn + trace);
        mapper->addMapping(scaleSpins[trace], ScopeModel::ScaleColumn + trace);
        mapper->addMapping(offsetSpins[trace], ScopeModel::OffsetColumn + trace);
        // valueChanged also fires when the mapper sets a spin box, which is why submit checks the
        // mapping flag. The check box uses clicked, which a change made by code does not emit.
        connect(scaleSpins[trace], &QDoubleSpinBox::valueChanged, this, &ScopeView::submit);
        connect(offsetSpins[trace], &QDoubleSpinBox::valueChanged, this, &ScopeView::submit);
        connect(enableChecks[trace], &QCheckBox::clicked, this, &ScopeView::submit);
        connect(colorButtons[trace], &ColorButton::colorChanged, this, &ScopeView::onColorChanged);
        box->addWidget(group);
    }
    box->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding));

    startButton = primaryButton(tr("Start"), "startButton");
    stopButton = primaryButton(tr("Stop"), "stopButton");
    // Only a starting state; onRunningChanged sets both buttons from the model before the
    // constructor ends.
    stopButton->setEnabled(false);
    box->addLayout(buttonRow({startButton, stopButton}), 0);
    connect(startButton, &QPushButton::clicked, this, &ScopeView::onStartClicked);
    connect(stopButton, &QPushButton::clicked, this, &ScopeView::onStopClicked);
    return column;
}

void ScopeView::buildPlot()
{
    plot = new QCustomPlot;
    plot->setObjectName(QStringLiteral("plot"));
    plot->setBackground(QBrush(Qt::black));
    for (int trace = 0; trace < TraceCount; ++trace) {
        QCPGraph* graph = plot->addGraph();
        graph->setPen(QPen(traceColor(trace), 1));
        // This overload makes the graph share the model's data container instead of copying it,
        // and it is the only place where the view hands data to a graph. Later blocks need no more
        // than a replot.
        graph->setData(data.scopeModel.traceData(trace));
    }
    plot->axisRect()->setupFullAxesBox(false);
    plot->xAxis->setLabel(QStringLiteral("X"));
    plot->xAxis->setRange(0, 1);
    plot->yAxis->setLabel(QStringLiteral("Y"));
    plot->yAxis->setRange(-5, 5);
    const QPen white(Qt::white, 1);
    // The default black pens and labels would vanish against the black background. The loop runs
    // after the full box is set up, so the top and right axes are covered too.
    for (QCPAxis* axis : plot->axisRect()->axes()) {
        axis->setBasePen(white);
        axis->setTickPen(white);
        axis->setSubTickPen(white);
        axis->setTickLabelColor(Qt::white);
        axis->setLabelColor(Qt::white);
    }
}

// Writes all mapped widgets to the model, not just the one that changed, because the mapper is in
// manual submit mode.
void ScopeView::submit()
{
    if (!mapping)
        mapper->submit();
}

void ScopeView::selectQuietly(QComboBox* combo, const QVariant& value)
{
    const QSignalBlocker blocker(combo);
    for (int item = 0; item < combo->count(); ++item) {
        const QVariant itemData = combo->itemData(item);
        const bool same = value.typeId() == QMetaType::Int
                              ? itemData.toInt() == value.toInt()
                              : qFuzzyCompare(1 + itemData.toDouble(), 1 + value.toDouble());
        if (same) {
            combo->setCurrentIndex(item);
            return;
        }
    }
}

void ScopeView::onPlotTimeout()
{
    // Leaving before stale is cleared keeps the mark, so whatever changed while the view was
    // hidden is drawn on the first tick after it is shown.
    if (!isVisible())
        return;
    const ScopeModel& model = data.scopeModel;
    const double timeMax = model.index(0, ScopeModel::TimeMaxColumn).data().toDouble();
    const double span = model.index(0, ScopeModel::TimeSpanColumn).data().toDouble();
    // With AUTO the span is 0 and the longest time is wanted; with 2 ms picked it is 0.002.
    const double wanted = span > 0 ? span : timeMax;
    const QCPRange range(0, clamp(0.00005, timeMax, wanted));
    // A new range alone is enough for a redraw, and so is new data in an unchanged range.
    if (!stale && range == plot->xAxis->range())
        return;
    stale = false;
    plot->xAxis->setRange(range);
    // Replots coalesce on this tick, whatever the block rate.
    plot->replot(QCustomPlot::rpQueuedReplot);
}

// Looks at the first column of the change to decide which control to update. Scale and offset need
// no branch: the mapper refreshes their spin boxes itself, and the stale mark gets the traces
// redrawn.
void ScopeView::onDataChanged(const QModelIndex& topLeft, const QModelIndex&, const QList<int>&)
{
    stale = true;
    const int column = topLeft.column();
    if (column == ScopeModel::ChannelColumn) {
        selectQuietly(channelCombo, topLeft.data().toInt());
    } else if (column == ScopeModel::TimeSpanColumn) {
        selectQuietly(timeSpanCombo, topLeft.data().toDouble());
    } else if (column >= ScopeModel::EnableColumn && column < ScopeModel::EnableColumn + TraceCount) {
        // The enable columns run in trace order, so subtracting the first one gives the graph's
        // index.
        if (QCPGraph* graph = plot->graph(column - ScopeModel::EnableColumn))
            graph->setVisible(topLeft.data().toBool());
    } else if (column == ScopeModel::RunningColumn) {
        onRunningChanged();
    }
}

// Rebuilds the list and selects the model's channel again, since clearing loses the selection.
// Adding the first item to an empty combo makes it current, and without the blocker that would
// count as the operator choosing channel 0.
void ScopeView::onChannelsChanged()
{
    const QSignalBlocker blocker(channelCombo);
    channelCombo->clear();
    const QStringList names = data.scopeModel.channels();
    for (int channel = 0; channel < names.size(); ++channel)
        channelCombo->addItem(names[channel], channel);
    // The blocker inside selectQuietly restores the blocked state it found, so signals stay off
    // until this method returns.
    selectQuietly(channelCombo, data.scopeModel.index(0, ScopeModel::ChannelColumn).data().toInt());
}

// The buttons change only when the controller reports the new state.
void ScopeView::onStartClicked()
{
    sendCommand(data, this, startButton, service<ScopeClientService>(data),
                tr("Failed to start the scope. The following errors occurred: <br>"), tr("Start -"),
                [](ScopeClientService& scope) { return scope.StartSampling(); });
}

void ScopeView::onStopClicked()
{
    sendCommand(data, this, stopButton, service<ScopeClientService>(data),
                tr("Failed to stop the scope. The following errors occurred: <br>"), tr("Stop -"),
                [](ScopeClientService& scope) { return scope.StopSampling(); });
}

// Runs at construction, when the running column changes and when the unread state changes. Once
// the state is read, exactly one button is enabled: Stop while running, Start otherwise.
void ScopeView::onRunningChanged()
{
    const bool running = data.scopeModel.index(0, ScopeModel::RunningColumn).data().toBool();
    // Not read, the scope may be running or not: both presses stay open, the controller decides.
    const bool unread = data.scopeModel.isUnread(ScopeModel::RunningColumn);
    startButton->setEnabled(unread || !running);
    stopButton->setEnabled(unread || running);
    markUnread(startButton, unread);
    markUnread(stopButton, unread);
}

// A choice of the model's: the box shows it, busy, while it is out, and the controller's channel
// after (the model's refused choices are reported by the view).
void ScopeView::onChannelChanged()
{
    // An index of -1 means nothing is selected. Its data would convert to 0 and be taken for the
    // first channel.
    if (channelCombo->currentIndex() < 0)
        return;
    data.scopeModel.chooseChannel(channelCombo->currentData().toInt(), channelCombo);
}

void ScopeView::onTimeSpanChanged()
{
    // The span goes to the model as an ordinary edit, with no busy display as for the channel;
    // AUTO hands over 0.
    data.scopeModel.setData(data.scopeModel.index(0, ScopeModel::TimeSpanColumn), timeSpanCombo->currentData(),
                            Qt::EditRole);
}

void ScopeView::onColorChanged(QColor color)
{
    // The five colour buttons share this slot, and the position of the sender in the array is the
    // trace number. sender() is null when the slot is called directly, and the search then ends
    // without a match.
    const auto found = std::find(colorButtons.begin(), colorButtons.end(), sender());
    if (found == colorButtons.end())
        return;
    const int trace = int(found - colorButtons.begin());
    QSettings settings;
    settings.beginGroup(QStringLiteral("Client"));
    settings.setValue(colorKey(trace), color);
    if (QCPGraph* graph = plot->graph(trace))
        graph->setPen(QPen(color, 1));
    // A new pen changes neither data nor range, so without the mark the next tick would skip the
    // redraw.
    stale = true;
}

} // namespace Zelvorin
