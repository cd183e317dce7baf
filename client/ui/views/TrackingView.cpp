/*
 * Builds three history charts through the inherited addChart, each trace bound to a StatusModel
 * value, then stacks them in one column; the constructor is all there is here, so feeding and
 * scrolling the plots is left to the base class.
 */
#include "ui/views/TrackingView.h"

#include "app/StatusModel.h"
#include "ui/widgets/ScrollPlot.h"

#include <QGridLayout>

namespace Zelvorin {

TrackingView::TrackingView(AppData& data, QWidget* parent)
    : PlotView(data, parent)
{
    setObjectName(QStringLiteral("TrackingView"));
    // QT_TRANSLATE_NOOP only marks a text for extraction and yields the untranslated literal, so
    // the context must match the one used at lookup: under another context the text would stay in
    // English.
    ScrollPlot* error =
        addChart({QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Tracking Error History"),
                  QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Error [degrees]"),
                  {{QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Az Error"), QColor(255, 0, 0), StatusModel::AzError},
                   {QT_TRANSLATE_NOOP("Zelvorin::PlotView", "El Error"), QColor(0, 255, 0), StatusModel::ElError},
                   {QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Error Magnitude"), QColor(0, 0, 255),
                    StatusModel::ErrorMagnitude}}});
    // All four traces share the one Hz axis, estimates included.
    ScrollPlot* bandwidth = addChart(
        {QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Dynamic Bandwidth History"),
         QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Noise Bw [Hz]"),
         {{QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Az Bw"), QColor(255, 0, 0), StatusModel::AzBandwidth},
          {QT_TRANSLATE_NOOP("Zelvorin::PlotView", "El Bw"), QColor(0, 255, 0), StatusModel::ElBandwidth},
          {QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Az Est"), QColor(255, 255, 0), StatusModel::AzDynamicsEstimate},
          {QT_TRANSLATE_NOOP("Zelvorin::PlotView", "El Est"), QColor(0, 0, 0), StatusModel::ElDynamicsEstimate}}});
    ScrollPlot* rssi =
        addChart({QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Tracking RSSI History"),
                  QT_TRANSLATE_NOOP("Zelvorin::PlotView", "RSSI  [dB]"),
                  {{QT_TRANSLATE_NOOP("Zelvorin::PlotView", "RSSI"), QColor(255, 0, 0), StatusModel::Rssi}}});

    // Rows follow display order, not creation order: rssi, made last, sits in row 1 above
    // bandwidth.
    auto* grid = new QGridLayout(this);
    grid->addWidget(error, 0, 0);
    grid->addWidget(rssi, 1, 0);
    grid->addWidget(bandwidth, 2, 0);
    grid->setColumnStretch(0, 0);
}

} // namespace Zelvorin
