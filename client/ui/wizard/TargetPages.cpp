/*
 * Sets the azimuth offset from a target whose true azimuth the operator knows, either a landmark
 * or a boresight. The landmark takes one page, the boresight two: the first registers its spin
 * boxes as wizard fields, and the second reads these fields for its labels, its move and its
 * offset. Each page lays out its steps in the constructor and answers target() with the azimuth as
 * it stands at the time of the call.
 */
#include "ui/wizard/TargetPages.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

namespace Zelvorin {

namespace {

// Field names shared by the two boresight pages. Registering and reading must use the same text,
// since a name the wizard does not know yields an empty value, which converts to 0.
const char* const BoresightAz = "boresight.az";
const char* const BoresightEl = "boresight.el";

} // namespace

// The spin box stops at 359.999, so due north can be entered as 0 but not a second time as 360.
KnownLocationPage::KnownLocationPage(AppData& data, QWidget* parent)
    : OffsetPage(data, parent)
    , landmarkAzimuth(angleSpinBox(0.0, 359.999, "right", QStringLiteral("landmarkAz")))
    , position(new PositionControls(data))
{
    setTitle(tr("Known Landmark"));
    setSubTitle(tr("Set true north offset based on location of object/site"));

    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    // This stretch and the equal one at the end keep caption and spin box together in the middle
    // of the row.
    rowLayout->addStretch(1);
    auto* caption = new QLabel(tr("Known Landmark Azimuth: "));
    caption->setProperty("control", "form");
    caption->setProperty("align", "left");
    rowLayout->addWidget(caption);
    rowLayout->addWidget(landmarkAzimuth);
    rowLayout->addStretch(1);

    // Used for both the button and the instruction in step 3, so the two texts cannot drift apart,
    // even when translated.
    const QString button = tr("Set Current Position as Landmark Position");
    layOutFinding(tr("1. Set the known azimuth angle of the landmark using the spin box below."), row,
                  tr("2. Use the position boxes below, handwheels, or arrow keys to point the antenna at the "
                     "landmark. Verify you are pointed at the landmark."),
                  position, tr("3. Set the Azimuth true north offset using the \"%1\" button.").arg(button),
                  primaryButton(button, QStringLiteral("setOffset")));
}

// Reads the spin box on each call, so a correction typed after pointing the antenna still counts.
OffsetTarget KnownLocationPage::target() const
{
    return {false, landmarkAzimuth->value()};
}

FindBoresightPage::FindBoresightPage(AppData& data, QWidget* parent)
    : OffsetPage(data, parent)
    , boresightAzimuth(angleSpinBox(-3600.0, 3600.0, "bottom", QStringLiteral("boresightAz")))
    , boresightElevation(angleSpinBox(-90.0, 270.0, "bottom", QStringLiteral("boresightEl")))
    , position(new PositionControls(data))
{
    setTitle(tr("Find Boresight"));
    setSubTitle(tr("Manually move to boresight"));

    auto* boresight = new QWidget;
    auto* grid = new QGridLayout(boresight);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(0);
    // Elevation is in column 0 and azimuth in column 1; the spin boxes below must keep these
    // columns to stand under their headings.
    for (auto [text, column] : {std::pair{tr("Boresight El"), 0}, std::pair{tr("Boresight Az"), 1}}) {
        auto* heading = new QLabel(text);
        heading->setProperty("control", "form");
        heading->setProperty("align", "top");
        grid->addWidget(heading, 0, column);
    }
    grid->addWidget(boresightElevation, 1, 0);
    grid->addWidget(boresightAzimuth, 1, 1);
    moveButton = primaryButton(tr("Move to Boresight"), QStringLiteral("moveBoresight"));
    grid->addWidget(moveButton, 2, 0, 1, 2, Qt::AlignHCenter);
    connect(moveButton, &QPushButton::clicked, this, &FindBoresightPage::moveBoresight);

    // No property is named here, so the fields depend on the default that TrueNorthWizard sets for
    // QDoubleSpinBox. The page has no wizard yet while it is being constructed; Qt holds the
    // fields back and resolves them when the page is added.
    registerField(QString::fromLatin1(BoresightAz), boresightAzimuth);
    registerField(QString::fromLatin1(BoresightEl), boresightElevation);

    layOutFinding(tr("1. Set the known azimuth angle of the boresight using the spin box below."), boresight,
                  tr("2. Use the position boxes below, handwheels, or arrow keys to point the antenna at the "
                     "boresight. Verify you are pointed at the boresight using the receiver RSSI or Camera."),
                  position,
                  tr("3. Set the Azimuth true north offset using the <b><i>Set Current Position as Boresight "
                     "Position</i></b> button."),
                  primaryButton(tr("Set Current Position as Boresight Position"), QStringLiteral("setOffset")));
}

// Keeps what the operator typed when coming back to the page.
void FindBoresightPage::initializePage()
{
}

// Azimuth is passed before elevation, the reverse of their order on the page.
void FindBoresightPage::moveBoresight()
{
    moveAntenna(data, this, moveButton, boresightAzimuth->value(), boresightElevation->value());
}

// Only the azimuth goes into the target; the elevation entered serves the move.
OffsetTarget FindBoresightPage::target() const
{
    return {false, boresightAzimuth->value()};
}

// Shows the boresight in labels instead of spin boxes: to change it, the operator goes back to the
// page before, which owns the fields.
TrackBoresightPage::TrackBoresightPage(AppData& data, QWidget* parent)
    : OffsetPage(data, parent)
    , boresightAzimuth(new QLabel)
    , boresightElevation(new QLabel)
{
    setTitle(tr("Track Boresight"));
    setSubTitle(tr("Track the Boresight to verify/refine true north offset"));
    boresightAzimuth->setObjectName(QStringLiteral("boresightAz"));
    boresightElevation->setObjectName(QStringLiteral("boresightEl"));

    auto* box = new QGroupBox(tr("Boresight Position"));
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(tr("Elevation: ")), 0, 0);
    grid->addWidget(boresightElevation, 0, 1);
    grid->addWidget(new QLabel(tr("Azimuth: ")), 1, 0);
    grid->addWidget(boresightAzimuth, 1, 1);
    grid->addItem(new QSpacerItem(0, 12, QSizePolicy::Minimum, QSizePolicy::Fixed), 2, 0);
    moveButton = primaryButton(tr("Move to Boresight"), QStringLiteral("moveBoresight"));
    grid->addWidget(moveButton, 3, 0, 1, 2, Qt::AlignHCenter);
    grid->setColumnStretch(1, 1);
    connect(moveButton, &QPushButton::clicked, this, &TrackBoresightPage::moveBoresight);

    layOutTracking(tr("1. Move to the boresight position using the <b><i>Move to Boresight</i></b> button."),
                   tr("2. Place system in track mode to track the Boresight"), box,
                   tr("3. Set the Azimuth true north offset using the <b><i>Set Current Position as Boresight "
                      "Position</i></b> button as the sytem is tracking."),
                   primaryButton(tr("Set Current Position as Boresight Position"), QStringLiteral("setOffset")));
}

// The fields are read on entry and not in the constructor, because the operator types the values
// later and may go back to change them. Each conversion sets `ok` anew, so one value that cannot
// be read leaves its own label alone and does not hold up the other.
void TrackBoresightPage::initializePage()
{
    bool ok = false;
    const double azimuth = field(QString::fromLatin1(BoresightAz)).toDouble(&ok);
    if (ok)
        boresightAzimuth->setText(angleText(azimuth));
    const double elevation = field(QString::fromLatin1(BoresightEl)).toDouble(&ok);
    if (ok)
        boresightElevation->setText(angleText(elevation));
}

// Takes the numbers from the fields rather than from the labels, which hold text formatted for
// display.
void TrackBoresightPage::moveBoresight()
{
    moveAntenna(data, this, moveButton, field(QString::fromLatin1(BoresightAz)).toDouble(),
                field(QString::fromLatin1(BoresightEl)).toDouble());
}

// The same field as on the page before, so both boresight pages refer the offset to one azimuth.
OffsetTarget TrackBoresightPage::target() const
{
    return {false, field(QString::fromLatin1(BoresightAz)).toDouble()};
}

} // namespace Zelvorin
