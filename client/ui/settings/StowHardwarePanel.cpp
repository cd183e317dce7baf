/*
 * Shows the displayed, raw encoder and stow positions in read-only boxes and lets a permitted user
 * send the current encoder reading as the new stow position. The first two pairs are filled from
 * the status model at each load and then follow its change signals. The stow pair has two sources,
 * a background read and the service's stowPositionChanged signal, and stowAnnounced decides
 * between them when both arrive. The page has no SettingsForm, so its load never waits for an
 * Apply.
 */
#include "ui/settings/StowHardwarePanel.h"

#include "services/MotionClientService.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/PressCommand.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

#include <cmath>
#include <optional>
#include <utility>

namespace Zelvorin {

namespace {

QDoubleSpinBox* positionBox(bool elevation)
{
    // setValue() clamps to these limits, so an elevation of 215 would show as 210; the boxes are
    // for display and onApply() does not read them.
    QDoubleSpinBox* box = doubleBox(elevation ? -30 : -720, elevation ? 210 : 720, 1, StowHardwarePanel::tr(" °"), 3);
    box->setReadOnly(true);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return box;
}

// A group of the azimuth and elevation boxes; `name` prefixes their object names.
QGroupBox* positionGroup(const QString& title, const QString& name, QDoubleSpinBox*& azimuth,
                         QDoubleSpinBox*& elevation)
{
    auto* group = new QGroupBox(title);
    group->setObjectName(name + QStringLiteral("Group"));
    FormBuilder form(group);
    form.grid()->setVerticalSpacing(6);
    // The boxes go back through the reference parameters; they belong to the group, so they
    // outlast the local FormBuilder.
    azimuth = form.addRow(StowHardwarePanel::tr("Azimuth:"), positionBox(false));
    azimuth->setObjectName(name + QStringLiteral("Azimuth"));
    elevation = form.addRow(StowHardwarePanel::tr("Elevation:"), positionBox(true));
    elevation->setObjectName(name + QStringLiteral("Elevation"));
    return group;
}

} // namespace

StowHardwarePanel::StowHardwarePanel(AppData& data, QWidget* parent)
    : ServerSettingsPanel(data, parent)
{
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(0, 1);
    // Checked once, while the page is built: without the role there is a notice in row 0 and no
    // button, and setButton stays null.
    const bool allowed = userMay(data, Role::Factory);
    if (!allowed) {
        auto* notice = new QLabel(permissionNotice(tr("stow settings")));
        notice->setObjectName(QStringLiteral("notice"));
        notice->setTextFormat(Qt::RichText);
        notice->setAlignment(Qt::AlignCenter);
        notice->setWordWrap(true);
        grid->addWidget(notice, 0, 0);
    }
    grid->addWidget(positionGroup(tr("Display Position (Offsets Applied)"), QStringLiteral("displayed"),
                                  displayedAzimuth, displayedElevation),
                    1, 0);
    QGroupBox* raw =
        positionGroup(tr("Raw Encoder Position"), QStringLiteral("encoder"), encoderAzimuth, encoderElevation);
    grid->addWidget(raw, 2, 0);
    if (allowed) {
        setButton = primaryButton(tr("Set as Stow Position"), "setStowButton");
        setButton->setAutoDefault(true);
        // Puts the button under the two encoder rows, across both columns, next to the values it
        // sends.
        qobject_cast<QGridLayout*>(raw->layout())->addLayout(buttonRow({setButton}), 2, 0, 1, 2);
        connect(setButton, &QPushButton::clicked, this, &StowHardwarePanel::onApply);
    }
    grid->addWidget(
        positionGroup(tr("Stow Position (Raw Encoder)"), QStringLiteral("stow"), stowAzimuth, stowElevation), 3, 0);
    grid->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Expanding), 4, 0);

    connect(&data.statusModel, &StatusModel::positionActualChanged, this, &StowHardwarePanel::onPositionActualChanged);
    connect(&data.statusModel, &StatusModel::positionEncoderChanged, this,
            &StowHardwarePanel::onPositionEncoderChanged);
    if (const auto motion = service<MotionClientService>(data))
        connect(motion.data(), &MotionClientService::stowPositionChanged, this,
                &StowHardwarePanel::onStowPositionChanged);
}

void StowHardwarePanel::load()
{
    const Norvex::Status::Status status = data.statusModel.status();
    // axis(0) is azimuth and axis(1) elevation, so both must be present before either is read;
    // otherwise the boxes keep what they show.
    if (status.axis_size() >= 2) {
        displayedAzimuth->setValue(status.axis(0).positionactual());
        displayedElevation->setValue(status.axis(1).positionactual());
        encoderAzimuth->setValue(status.axis(0).positionencoder());
        encoderElevation->setValue(status.axis(1).positionencoder());
    }
    // Must be reset before the read starts. If the service then announces 10 and 20 while the read
    // is still out, the flag turns true and the older answer, say 5 and 6, is dropped.
    stowAnnounced = false;
    using Stow = std::optional<std::pair<double, double>>;
    loadInto<MotionClientService>(
        nullptr,
        [](MotionClientService& motion) -> Stow {
            // The read fills locals and touches no widget, as it runs off the GUI thread; an error
            // code becomes nullopt, which leaves the stow boxes unchanged.
            double az = 0, el = 0;
            if (motion.getStowPosition(az, el).code() != 0)
                return std::nullopt;
            return std::pair(az, el);
        },
        [this](const Stow& stow) {
            if (!stow || stowAnnounced)
                return;
            stowAzimuth->setValue(stow->first);
            stowElevation->setValue(stow->second);
        });
}

void StowHardwarePanel::onPositionActualChanged(Axis axis, double position)
{
    if (axis == Az)
        displayedAzimuth->setValue(position);
    else if (axis == El)
        displayedElevation->setValue(position);
}

void StowHardwarePanel::onPositionEncoderChanged(Axis axis, double position)
{
    if (axis == Az)
        encoderAzimuth->setValue(position);
    else if (axis == El)
        encoderElevation->setValue(position);
}

void StowHardwarePanel::onStowPositionChanged(double az, double el)
{
    stowAnnounced = true;
    stowAzimuth->setValue(az);
    stowElevation->setValue(el);
}

// The controller's own encoder reading goes, not the boxes' rounded and clamped copy; without a
// status from the controller there is nothing to send.
void StowHardwarePanel::onApply()
{
    const auto motion = service<MotionClientService>(data);
    if (!motion)
        return;
    const QString heading = tr("Failed to set stow position. The following errors occurred: <br>");
    const Norvex::Status::Status& status = data.statusModel.status();
    // A status counts only with both axes and a nonzero time; two axes with time 0 are still
    // treated as nothing received.
    const bool live = status.axis_size() >= 2 && status.time() != 0;
    // The zeros are placeholders that are never sent, since the check below returns when live is
    // false.
    const double az = live ? status.axis(0).positionencoder() : 0;
    const double el = live ? status.axis(1).positionencoder() : 0;
    if (!live || !std::isfinite(az) || !std::isfinite(el)) {
        ErrorReport report(data, this, heading);
        report.addError(!live ? tr("Stow Position not sent: no position has been received from the controller.")
                              : tr("Stow Position not sent: the encoder position is not a number."));
        report.finish();
        return;
    }
    // The lambda holds copies of the two numbers, so what is sent is the reading checked here even
    // if the status moves on meanwhile.
    sendPress(
        data, this, setButton, tr("Stow Position"), [motion, az, el] { return motion->setStowPosition(az, el); },
        [this, heading](const Core::Status& result) {
            ErrorReport report(data, this, heading);
            report.add(tr("Stow Position -"), result);
            report.finish();
        },
        roleGate(data, Role::Factory));
}

} // namespace Zelvorin
