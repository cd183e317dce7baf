#pragma once

#include <QColor>
#include <QList>
#include <QModelIndex>
#include <QTimer>
#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QCustomPlot;
class QDataWidgetMapper;
class QDoubleSpinBox;
class QPushButton;

namespace Zelvorin {

class AppData;
class ColorButton;

// The operator's oscilloscope of the controller's signal scope: up to five traces from the scope
// model, the channel and time range, each trace's enable, colour, scale and offset, and Start and
// Stop of the controller's sampling. Only the operator's choices are sent to the controller.
class ScopeView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int TraceCount = 5;

    explicit ScopeView(AppData& data, QWidget* parent = nullptr);
    ~ScopeView() override;

    // The colour a trace is drawn in, as stored (or its default).
    static QColor traceColor(int trace);

public slots:
    void onPlotTimeout();
    void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void onChannelsChanged();
    void onStartClicked();
    void onStopClicked();
    void onRunningChanged();
    void onChannelChanged();
    void onTimeSpanChanged();
    void onColorChanged(QColor color);

private:
    QWidget* buildControls();
    void buildPlot();
    void submit();
    // Selects the item whose data equals `value` without telling anyone: a value the model holds
    // is never sent back.
    static void selectQuietly(QComboBox* combo, const QVariant& value);

    AppData& data;
    QTimer plotTimer;
    QCustomPlot* plot = nullptr;
    QDataWidgetMapper* mapper = nullptr;
    std::array<QDoubleSpinBox*, TraceCount> scaleSpins{};
    std::array<QDoubleSpinBox*, TraceCount> offsetSpins{};
    std::array<QCheckBox*, TraceCount> enableChecks{};
    std::array<ColorButton*, TraceCount> colorButtons{};
    QComboBox* timeSpanCombo = nullptr;
    QComboBox* channelCombo = nullptr;
    QPushButton* startButton = nullptr;
    QPushButton* stopButton = nullptr;
    // Set while the mapper fills the widgets, so filling writes nothing back.
    bool mapping = false;
    // Something the plot shows changed since its last replot; a quiet scope is not redrawn.
    bool stale = true;
};

} // namespace Zelvorin
