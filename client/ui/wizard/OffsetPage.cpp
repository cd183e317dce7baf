/*
 * Computes the wizard's true north offset, moves the antenna, and builds the controls and page
 * layouts that trigger both. A command fetches its services, then builds a list of steps that
 * share their numbers through a shared pointer, and sendPressSteps runs them in order until one
 * returns false. The lines the steps collect come back to a callback, which shows them if the
 * parent widget still exists. OffsetPage asks its derived class for the target at each press, and
 * needs one of its two layout methods to have been called first, since they set and connect the
 * offset button.
 */
#include "ui/wizard/OffsetPage.h"

#include "app/AppData.h"
#include "services/DesignateClientService.h"
#include "services/MotionClientService.h"
#include "ui/widgets/CommandReport.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/PressCommand.h"
#include "ui/panels/AxisModePanel.h"

#include "angles/Angles.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Zelvorin {

namespace {

// Until the first status of a connection the model holds a placeholder whose axis entries are
// not positions; a controller's status may well carry the time 0.
bool hasAzimuth(const StatusModel& model)
{
    // The size test also guards the axis(0) access in sendTrueNorthOffset, which relies on this
    // answer.
    return model.hasStatus() && model.status().axis_size() >= 1;
}

} // namespace

namespace {

// A line of a wizard command's report: a call's result under its label, or a refusal of our own.
struct ReportLine
{
    // Names the call when a status is present; otherwise it is the whole message.
    QString label;
    // Empty for a refusal made here, where no call went out.
    std::optional<Core::Status> status;
};
using ReportLines = QList<ReportLine>;

// Shows the lines in one error window over `parent` when any failed; true when none did.
bool reportLines(AppData& data, QWidget* parent, const QString& heading, const ReportLines& lines, bool command)
{
    // In this mode each line must carry a status, since it is read without a test. The move steps
    // meet this; the refusals of the offset rule do not, and so they use the other branch.
    if (command) {
        CommandReport report(data, parent, heading);
        for (const ReportLine& line : lines)
            report.add(line.label, *line.status);
        return report.finish();
    }
    ErrorReport report(data, parent, heading);
    for (const ReportLine& line : lines) {
        if (line.status)
            report.add(line.label, *line.status);
        else
            report.addError(line.label);
    }
    return report.finish();
}

using Step = PressStep<ReportLines>;

// The offset rule, off the GUI thread, a job per call: every read, then the setter only when each
// input was read and is a number.
QList<Step> offsetSteps(QSharedPointer<MotionClientService> motion, QSharedPointer<DesignateClientService> designate,
                        const OffsetTarget& target, double command)
{
    // What the read steps find and the last step uses. The steps run after this function has
    // returned, so they hold it together through a shared pointer.
    struct Read
    {
        double offset = 0.0;
        double azimuth = 0.0;
    };
    const auto read = std::make_shared<Read>();
    // The operator's value stands unless the sun step below replaces it.
    read->azimuth = target.azimuth;
    // A status converts to true when the call failed. So a failure adds its line and returns
    // false, which ends the chain before the setter is reached.
    QList<Step> steps{{ErrorReport::tr("the azimuth offset read"), [motion, read](ReportLines& lines) {
                           const Core::Status offsetRead = motion->getOffset(Az, read->offset);
                           if (offsetRead)
                               lines.append({ErrorReport::tr("Get Azimuth Offset -"), offsetRead});
                           return !offsetRead;
                       }}};
    // Placed before the setter so that the azimuth is the sun's by the time it is used. The
    // service may be null for a fixed target, because this step is then not added. The elevation
    // is needed only to make the call.
    if (target.sun)
        steps << Step{ErrorReport::tr("the sun's position"), [designate, read](ReportLines& lines) {
                          double elevation = 0.0;
                          const Core::Status sunRead = designate->getSunPosition(read->azimuth, elevation);
                          if (sunRead)
                              lines.append({ErrorReport::tr("Get Sun Position -"), sunRead});
                          return !sunRead;
                      }};
    steps << Step{ErrorReport::tr("the azimuth offset"),
                  [motion, read, command](ReportLines& lines) {
                      // A failed read has already ended the chain, so the list is empty on arrival
                      // here. The three inputs are tested separately, so the operator sees each
                      // bad one at once, and an empty list afterwards means that all three are
                      // numbers.
                      if (!std::isfinite(command))
                          lines.append({ErrorReport::tr("The commanded azimuth is not a number."), std::nullopt});
                      if (!std::isfinite(read->offset))
                          lines.append({ErrorReport::tr("The azimuth offset read is not a number."), std::nullopt});
                      if (!std::isfinite(read->azimuth))
                          lines.append({ErrorReport::tr("The target azimuth is not a number."), std::nullopt});
                      // With 10 in force, 350 commanded and a target of 20, the sum is 340, which
                      // wraps to -20.
                      const double next = wrapTo(read->offset + command - read->azimuth, -180.0, 180.0);
                      // Finite inputs can still add up to an infinity. This is tested only when no
                      // input was refused, so one bad input is not reported twice.
                      if (lines.isEmpty() && !std::isfinite(next))
                          lines.append({ErrorReport::tr("The new azimuth offset is not a number."), std::nullopt});
                      // The result is added whether the setter worked or not; the report sorts out
                      // what failed.
                      if (lines.isEmpty())
                          lines.append({ErrorReport::tr("Set Azimuth Offset -"), motion->setOffset(Az, next)});
                      return true;
                  }};
    return steps;
}

} // namespace

bool sendTrueNorthOffset(AppData& data, QWidget* parent, QAbstractButton* button, const OffsetTarget& target)
{
    // The sun's service is demanded only for a sun target. A missing service returns false with no
    // window shown.
    const auto motion = service<MotionClientService>(data);
    const auto designate = service<DesignateClientService>(data);
    if (!motion || (target.sun && !designate))
        return false;

    const QString heading =
        ErrorReport::tr("Failed to set the true north offset. The following errors occurred: <br>");
    // Nothing is sent unless every input was read and is a number: a guessed 0 would overwrite
    // the controller's offset with a wrong one.
    if (!hasAzimuth(data.statusModel)) {
        // Shown at once, before any press starts, so the button does not become busy.
        reportLines(data, parent,
                    heading, {{ErrorReport::tr("No azimuth position has been received from the system yet."), std::nullopt}},
                    false);
        return false;
    }
    // Taken here, at the press, so the steps work with a plain number and need not touch the model
    // from another thread. It is the commanded position, not the measured one.
    const double command = data.statusModel.status().axis(0).positioncommand();
    // Becomes null if the widget is destroyed while the calls are out; the callback then shows
    // nothing. The data is held by reference and must outlive the press.
    QPointer<QWidget> over(parent);
    return sendPressSteps<ReportLines>(data, parent, button, ErrorReport::tr("Set True North Offset"),
                                       offsetSteps(motion, designate, target, command),
                                       [&data, over, heading](const ReportLines& lines) {
                                           if (over)
                                               reportLines(data, over, heading, lines, false);
                                       });
}

namespace {

// The moves of both axes, a job each, to where `where` holds when they go out.
QList<Step> moveSteps(QSharedPointer<MotionClientService> motion, std::shared_ptr<std::pair<double, double>> where)
{
    // The pair is read when each step runs, not when the list is built, which lets moveToSun fill
    // it in an earlier step. First is the azimuth, second the elevation. Both steps return true,
    // so a refused azimuth move does not hold back the elevation move.
    return {{ErrorReport::tr("the azimuth move"),
             [motion, where](ReportLines& lines) {
                 lines.append(
                     {ErrorReport::tr("Azimuth -"), motion->movePositionAbsolute(Az, where->first, 0.0, 0.0, 0.0)});
                 return true;
             }},
            {ErrorReport::tr("the elevation move"), [motion, where](ReportLines& lines) {
                 lines.append(
                     {ErrorReport::tr("Elevation -"), motion->movePositionAbsolute(El, where->second, 0.0, 0.0, 0.0)});
                 return true;
             }}};
}

bool sendMove(AppData& data, QWidget* parent, QAbstractButton* button, const QString& name, QList<Step> steps)
{
    QPointer<QWidget> over(parent);
    return sendPressSteps<ReportLines>(data, parent, button, name, std::move(steps),
                                       [&data, over](const ReportLines& lines) {
                                           // The list is empty when the chain ended before the
                                           // first move, as after a failed sun read, and no window
                                           // opens then.
                                           if (over && !lines.isEmpty())
                                               reportLines(data, over,
                                                           ErrorReport::tr("Failed to move the antenna. The following "
                                                                           "errors occurred: <br>"),
                                                           lines, true);
                                       });
}

} // namespace

bool moveAntenna(AppData& data, QWidget* parent, QAbstractButton* button, double azimuth, double elevation)
{
    const auto motion = service<MotionClientService>(data);
    if (!motion)
        return false;
    // The two values are known already, but are wrapped in a shared pair so that the same move
    // steps serve both commands.
    return sendMove(data, parent, button, ErrorReport::tr("Move the Antenna"),
                    moveSteps(motion, std::make_shared<std::pair<double, double>>(azimuth, elevation)));
}

bool moveToSun(AppData& data, QWidget* parent, QAbstractButton* button)
{
    const auto motion = service<MotionClientService>(data);
    const auto designate = service<DesignateClientService>(data);
    if (!motion || !designate)
        return false;
    // A sun position that could not be read moves nothing and reports nothing.
    const auto where = std::make_shared<std::pair<double, double>>();
    // This step must come before the moves, as it fills the pair they read. It returns false on a
    // failed call or a value that is not finite, which ends the chain before either axis moves.
    QList<Step> steps{{ErrorReport::tr("the sun's position"), [designate, where](ReportLines&) {
                           return !designate->getSunPosition(where->first, where->second)
                                  && std::isfinite(where->first) && std::isfinite(where->second);
                       }}};
    steps << moveSteps(motion, where);
    return sendMove(data, parent, button, ErrorReport::tr("Move to the Sun"), std::move(steps));
}

// Returned without a parent; the layout it is added to takes it over.
QDoubleSpinBox* angleSpinBox(double minimum, double maximum, const char* align, const QString& objectName)
{
    auto* box = new QDoubleSpinBox;
    box->setObjectName(objectName);
    // Set before the range and the value, because the box rounds both to its number of decimals.
    box->setDecimals(3);
    box->setRange(minimum, maximum);
    box->setSuffix(QStringLiteral(" \u00B0"));
    box->setValue(0.0);
    box->setProperty("control", "form");
    box->setProperty("align", align);
    return box;
}

// Has no parent until the caller adds it to a layout.
QLabel* instruction(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

// Has no parent until the caller lays it out, and does nothing until its click is connected.
QPushButton* primaryButton(const QString& text, const QString& objectName)
{
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setProperty("style", "primary");
    return button;
}

QString angleText(double degrees)
{
    // 12.5 becomes "12.500 °". The field width of 3 adds no padding, since a number with three
    // decimals has at least five characters.
    return QStringLiteral("%1 \u00B0").arg(degrees, 3, 'f', 3);
}

namespace {

// Stands directly on the box below it: its "top" pairs with the "bottom" the boxes are given, and
// the grid leaves no vertical gap.
QLabel* heading(const QString& text)
{
    auto* label = new QLabel(text);
    label->setProperty("control", "form");
    label->setProperty("align", "top");
    return label;
}

} // namespace

// The ranges bound what a press can send: ten full turns of azimuth either way, as 3600 / 360 =
// 10, and -90 to 270 in elevation.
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
    moveButton = primaryButton(tr("Move"), QStringLiteral("move"));
    // The equal stretches on both sides keep the button centred at its own width.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(moveButton);
    row->addStretch(1);
    grid->addLayout(row, 2, 0, 1, 2);
    connect(moveButton, &QPushButton::clicked, this, &PositionControls::movePosition);
}

void PositionControls::movePosition()
{
    // The boxes are read at the press. The returned flag is dropped, so a missing service leaves
    // the press without effect or message.
    moveAntenna(data, this, moveButton, azimuthBox->value(), elevationBox->value());
}

OffsetPage::OffsetPage(AppData& data, QWidget* parent)
    : QWizardPage(parent)
    , data(data)
{
}

void OffsetPage::setOffset()
{
    // target() is asked anew at each press, so the derived page can answer with what its fields
    // hold at that moment.
    sendTrueNorthOffset(data, this, offsetButton, target());
}

// Call it once for a page, and not together with layOutTracking: a widget takes only one layout.
// The widgets passed in become children of the page.
void OffsetPage::layOutFinding(const QString& step1, QWidget* targetRow, const QString& step2,
                               PositionControls* controls, const QString& step3, QPushButton* offsetButton)
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(instruction(step1), 0, 0, 1, 3);
    // This spacer and its twin in column 2 share the spare width, which centres the middle column.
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
    // The parameter hides the member, hence the explicit this. setOffset passes the member on, so
    // it has to be set before a click can arrive.
    this->offsetButton = offsetButton;
    connect(offsetButton, &QPushButton::clicked, this, &OffsetPage::setOffset);
}

void OffsetPage::layOutTracking(const QString& step1, const QString& step2, QWidget* targetBox, const QString& step3,
                                QPushButton* offsetButton)
{
    using Feature = AxisModePanel::FeatureId;
    // Made without a parent; adding it to the grid below hands it to the page.
    auto* panel = new AxisModePanel(data, nullptr);
    for (Feature feature : {Feature::Search, Feature::Slave, Feature::Acquire, Feature::Designate, Feature::Camera,
                            Feature::ModeSettings})
        panel->showFeature(feature, false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(instruction(step1), 0, 0, 1, 3);
    // Rows 1 and 2 stay empty and take no height. The step texts keep the same row numbers as in
    // layOutFinding.
    grid->addWidget(instruction(step2), 3, 0, 1, 3);
    grid->addWidget(targetBox, 4, 0);
    grid->addWidget(panel, 4, 1);
    grid->addItem(new QSpacerItem(0, 12, QSizePolicy::Minimum, QSizePolicy::Fixed), 5, 1);
    grid->addWidget(instruction(step3), 6, 0, 1, 3);
    // A row of its own across all three columns centres the button under the whole page, whatever
    // the widths of the box and the panel above.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(offsetButton);
    row->addStretch(1);
    grid->addLayout(row, 7, 0, 1, 3);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 8, 1);
    this->offsetButton = offsetButton;
    connect(offsetButton, &QPushButton::clicked, this, &OffsetPage::setOffset);
}

} // namespace Zelvorin
