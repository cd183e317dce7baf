#include "ui/views/MotionTuningView.h"

#include "ui/widgets/ScrollPlot.h"

#include <QGridLayout>

namespace Zelvorin {

namespace {

PlotView::Chart commandAndActual(const char* title, const char* label, int command, int actual)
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
    ScrollPlot* azPosition =
        addChart(commandAndActual(QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Azimuth Position"), position, 0, 2));
    ScrollPlot* elPosition =
        addChart(commandAndActual(QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Elevation Position"), position, 1, 3));
    ScrollPlot* azVelocity =
        addChart(commandAndActual(QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Azimuth Velocity"), velocity, 4, 6));
    ScrollPlot* elVelocity =
        addChart(commandAndActual(QT_TRANSLATE_NOOP("Zelvorin::PlotView", "Elevation Velocity"), velocity, 5, 7));

    // Elevation on the left, as on the standard view.
    auto* grid = new QGridLayout(this);
    grid->addWidget(elPosition, 0, 0);
    grid->addWidget(azPosition, 0, 1);
    grid->addWidget(elVelocity, 1, 0);
    grid->addWidget(azVelocity, 1, 1);
}

} // namespace Zelvorin
