#include "ui/views/TrackingView.h"

#include "ui/widgets/ScrollPlot.h"

#include <QGridLayout>

namespace Zelvorin {

TrackingView::TrackingView(AppData& data, QWidget* parent)
    : PlotView(data, parent)
{
    setObjectName(QStringLiteral("TrackingView"));
    ScrollPlot* error =
        addChart({QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Tracking Error History"),
                  QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Error [degrees]"),
                  {{QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Az Error"), QColor(255, 0, 0), 8},
                   {QT_TRANSLATE_NOOP("Zelvorin::PlotView", "El Error"), QColor(0, 255, 0), 9},
                   {QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Error Magnitude"), QColor(0, 0, 255), 10}}});
    ScrollPlot* bandwidth = addChart({QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Dynamic Bandwidth History"),
                                      QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Noise Bw [Hz]"),
                                      {{QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Az Bw"), QColor(255, 0, 0), 11},
                                       {QT_TRANSLATE_NOOP("Zelvorin::PlotView", "El Bw"), QColor(0, 255, 0), 12},
                                       {QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Az Est"), QColor(255, 255, 0), 13},
                                       {QT_TRANSLATE_NOOP("Zelvorin::PlotView", "El Est"), QColor(0, 0, 0), 14}}});
    ScrollPlot* rssi = addChart({QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Tracking RSSI History"),
                                 QT_TRANSLATE_NOOP("Zelvorin::PlotView", "RSSI  [dB]"),
                                 {{QT_TRANSLATE_NOOP("Zelvorin::PlotView", "RSSI"), QColor(255, 0, 0), 15}}});

    auto* grid = new QGridLayout(this);
    grid->addWidget(error, 0, 0);
    grid->addWidget(rssi, 1, 0);
    grid->addWidget(bandwidth, 2, 0);
    grid->setColumnStretch(0, 0);
}

} // namespace Zelvorin
