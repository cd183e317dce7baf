/*
 * Sets up four charts that each draw a commanded series against the actual one, for the position
 * and velocity of both axes. The charts are made through the base view, which binds them to the
 * status model and redraws them; this class only picks the series and the places in the grid.
 */
#include "ui/views/MotionTuningView.h"

#include "app/StatusModel.h"
#include "ui/widgets/ScrollPlot.h"

#include <QGridLayout>

namespace Zelvorin {

namespace {

// Fills in a chart description with the command graph first and the actual graph second, in the
// same colours on each chart. QT_TRANSLATE_NOOP only marks the texts for translation; addChart
// looks them up later under the same context, so the context string has to match there.
PlotView::Chart commandAndActual(const char* title, const char* label, StatusModel::Series command,
                                 StatusModel::Series actual)
{
    return {title,
            label,
            {{QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Command"), QColor(255, 64, 0), command},
             {QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Actual"), QColor(70, 130, 180), actual}}};
}

} // namespace

MotionTuningView::MotionTuningView(AppData& data, QWidget* parent)
    : PlotView(data, parent)
{
    setObjectName(QStringLiteral("MotionTuningView"));
    const char* position = QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Position [degrees]");
    const char* velocity = QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Velocity [degrees/sec]");
    // The order of these calls is the order in which the base view redraws the charts; their
    // places on screen are set separately by the grid.
    ScrollPlot* azPosition =
        addChart(commandAndActual(QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Azimuth Position"), position,
                                  StatusModel::AzPositionCommand, StatusModel::AzPositionActual));
    ScrollPlot* elPosition =
        addChart(commandAndActual(QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Elevation Position"), position,
                                  StatusModel::ElPositionCommand, StatusModel::ElPositionActual));
    ScrollPlot* azVelocity =
        addChart(commandAndActual(QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Azimuth Velocity"), velocity,
                                  StatusModel::AzVelocityCommand, StatusModel::AzVelocityActual));
    ScrollPlot* elVelocity =
        addChart(commandAndActual(QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Elevation Velocity"), velocity,
                                  StatusModel::ElVelocityCommand, StatusModel::ElVelocityActual));

    // Elevation on the left, as on the standard view.
    auto* grid = new QGridLayout(this);
    // The charts are made without a parent, and adding them to this view's layout gives them one.
    grid->addWidget(elPosition, 0, 0);
    grid->addWidget(azPosition, 0, 1);
    grid->addWidget(elVelocity, 1, 0);
    grid->addWidget(azVelocity, 1, 1);
}

} // namespace Zelvorin
