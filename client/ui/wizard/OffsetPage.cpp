#include "ui/wizard/OffsetPage.h"

#include "app/AppData.h"
#include "services/DesignateClientService.h"
#include "services/MotionClientService.h"
#include "ui/widgets/CommandReport.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/panels/AxisModePanel.h"

#include "angles/Angles.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

#include <cmath>

namespace Zelvorin {

namespace {

// Until the first status of a connection the model holds a placeholder whose axis entries are
// not positions; a controller's status may well carry the time 0.
bool hasAzimuth(const StatusModel& model)
{
    return model.hasStatus() && model.status().axis_size() >= 1;
}

} // namespace

bool sendTrueNorthOffset(AppData& data, QWidget* parent, const OffsetTarget& target)
{
    const auto motion = service<MotionClientService>(data);
    const auto designate = service<DesignateClientService>(data);
    if (!motion || (target.sun && !designate))
        return false;

    const QString heading = ErrorReport::tr("Failed to set the true north offset. The following errors occurred: <br>");
    // Nothing is sent unless every input was read and is a number: a guessed 0 would overwrite
    // the controller's offset with a wrong one.
    if (!hasAzimuth(data.statusModel)) {
        ErrorReport report(data, parent, heading);
        report.addError(ErrorReport::tr("No azimuth position has been received from the system yet."));
        return report.finish();
    }
    const double command = data.statusModel.status().axis(0).positioncommand();

    // The reads and the write go out together, off the GUI thread; what failed lands as lines.
    struct Outcome
    {
        CommandLines lines;
        QStringList errors;
    };
    BackgroundCommands::of(data, parent).runCall(
        parent,
        [motion, designate, target, command] {
            Outcome outcome;
            double offset = 0.0;
            const Core::Status read = motion->getOffset(Az, offset);
            outcome.lines.append({ErrorReport::tr("Get Azimuth Offset -"), read});
            if (read)
                return outcome;
            double azimuth = target.azimuth;
            if (target.sun) {
                double elevation = 0.0;
                const Core::Status sun = designate->getSunPosition(azimuth, elevation);
                outcome.lines.append({ErrorReport::tr("Get Sun Position -"), sun});
                if (sun)
                    return outcome;
            }
            if (!std::isfinite(command))
                outcome.errors << ErrorReport::tr("The commanded azimuth is not a number.");
            if (!std::isfinite(offset))
                outcome.errors << ErrorReport::tr("The azimuth offset read is not a number.");
            if (!std::isfinite(azimuth))
                outcome.errors << ErrorReport::tr("The target azimuth is not a number.");
            const double next = wrapTo(offset + command - azimuth, -180.0, 180.0);
            if (outcome.errors.isEmpty() && !std::isfinite(next))
                outcome.errors << ErrorReport::tr("The new azimuth offset is not a number.");
            if (outcome.errors.isEmpty())
                outcome.lines.append({ErrorReport::tr("Set Azimuth Offset -"), motion->setOffset(Az, next)});
            return outcome;
        },
        [&data, parent, heading](const Outcome& outcome) {
            ErrorReport report(data, parent, heading);
            for (const auto& [label, status] : outcome.lines)
                report.add(label, status);
            for (const QString& error : outcome.errors)
                report.addError(error);
            report.finish();
        });
    return true;
}

void moveAntenna(AppData& data, QWidget* parent, double azimuth, double elevation)
{
    sendCommands(data, parent, nullptr, service<MotionClientService>(data),
                 ErrorReport::tr("Failed to move the antenna. The following errors occurred: <br>"),
                 [azimuth, elevation, az = ErrorReport::tr("Azimuth -"),
                  el = ErrorReport::tr("Elevation -")](MotionClientService& motion) {
                     return CommandLines{{az, motion.movePositionAbsolute(Az, azimuth, 0.0, 0.0, 0.0)},
                                         {el, motion.movePositionAbsolute(El, elevation, 0.0, 0.0, 0.0)}};
                 });
}

QDoubleSpinBox* angleSpinBox(double minimum, double maximum, const char* align, const QString& objectName)
{
    auto* box = new QDoubleSpinBox;
    box->setObjectName(objectName);
    box->setDecimals(3);
    box->setRange(minimum, maximum);
    box->setSuffix(QStringLiteral(" \u00B0"));
    box->setValue(0.0);
    box->setProperty("control", "form");
    box->setProperty("align", align);
    return box;
}

QLabel* instruction(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

QPushButton* primaryButton(const QString& text, const QString& objectName)
{
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setProperty("style", "primary");
    return button;
}

QString angleText(double degrees)
{
    return QStringLiteral("%1 \u00B0").arg(degrees, 3, 'f', 3);
}

namespace {

QLabel* heading(const QString& text)
{
    auto* label = new QLabel(text);
    label->setProperty("control", "form");
    label->setProperty("align", "top");
    return label;
}

} // namespace

PositionControls::PositionControls(AppData& data, QWidget* parent)
    : QWidget(parent)
    , data(data)
    , azimuthBox(angleSpinBox(-3600.0, 3600.0, "bottom", QStringLiteral("positionAz")))
    , elevationBox(angleSpinBox(-90.0, 270.0, "bottom", QStringLiteral("positionEl")))
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(0);
    grid->addWidget(heading(tr("El")), 0, 0);
    grid->addWidget(heading(tr("Az")), 0, 1);
    grid->addWidget(elevationBox, 1, 0);
    grid->addWidget(azimuthBox, 1, 1);
    auto* moveButton = primaryButton(tr("Move"), QStringLiteral("move"));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(moveButton);
    row->addStretch(1);
    grid->addLayout(row, 2, 0, 1, 2);
    connect(moveButton, &QPushButton::clicked, this, &PositionControls::movePosition);
}

void PositionControls::movePosition()
{
    moveAntenna(data, this, azimuthBox->value(), elevationBox->value());
}

OffsetPage::OffsetPage(AppData& data, QWidget* parent)
    : QWizardPage(parent)
    , data(data)
{
}

void OffsetPage::setOffset()
{
    sendTrueNorthOffset(data, this, target());
}

void OffsetPage::layOutFinding(const QString& step1, QWidget* targetRow, const QString& step2,
                               PositionControls* controls, const QString& step3, QPushButton* offsetButton)
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(instruction(step1), 0, 0, 1, 3);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    grid->addWidget(targetRow, 1, 1);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    grid->addItem(new QSpacerItem(0, 12, QSizePolicy::Minimum, QSizePolicy::Fixed), 2, 1);
    grid->addWidget(instruction(step2), 3, 0, 1, 3);
    grid->addWidget(controls, 4, 1);
    grid->addItem(new QSpacerItem(0, 12, QSizePolicy::Minimum, QSizePolicy::Fixed), 5, 1);
    grid->addWidget(instruction(step3), 6, 0, 1, 3);
    grid->addWidget(offsetButton, 7, 1);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 8, 1);
    connect(offsetButton, &QPushButton::clicked, this, &OffsetPage::setOffset);
}

void OffsetPage::layOutTracking(const QString& step1, const QString& step2, QWidget* targetBox, const QString& step3,
                                QPushButton* offsetButton)
{
    using Feature = AxisModePanel::FeatureId;
    auto* panel = new AxisModePanel(data, nullptr);
    for (Feature feature : {Feature::Search, Feature::Slave, Feature::Acquire, Feature::Designate, Feature::Camera,
                            Feature::ModeSettings})
        panel->showFeature(feature, false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(instruction(step1), 0, 0, 1, 3);
    grid->addWidget(instruction(step2), 3, 0, 1, 3);
    grid->addWidget(targetBox, 4, 0);
    grid->addWidget(panel, 4, 1);
    grid->addItem(new QSpacerItem(0, 12, QSizePolicy::Minimum, QSizePolicy::Fixed), 5, 1);
    grid->addWidget(instruction(step3), 6, 0, 1, 3);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(offsetButton);
    row->addStretch(1);
    grid->addLayout(row, 7, 0, 1, 3);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 8, 1);
    connect(offsetButton, &QPushButton::clicked, this, &OffsetPage::setOffset);
}

} // namespace Zelvorin
