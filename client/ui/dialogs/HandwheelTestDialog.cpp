/*
 * Draws two dials, one for each axis, and turns their needles with the raw hand wheel positions.
 * The constructor sets each needle to the position known at that moment, and onHandwheelRawChanged
 * moves it from then on. The base class asks missingDevices for the notice text, first at the end
 * of the constructor and again when devices change.
 */
#include "ui/dialogs/HandwheelTestDialog.h"

#include "app/AppData.h"
#include "ui/widgets/Dial.h"
#include "ui/widgets/DialNeedle.h"
#include "ui/widgets/FormBuilder.h"

#include <QGridLayout>

namespace Zelvorin {

HandwheelTestDialog::HandwheelTestDialog(AppData& data, QWidget* parent)
    : InputTestDialog(data, parent)
{
    setWindowTitle(tr("Handwheel Test"));
    const QString labels[] = {tr("Azimuth"), tr("Elevation")};
    const char* names[] = {"azimuthDial", "elevationDial"};
    auto* grid = new QGridLayout(this);
    // The axis value indexes the label, name and dial arrays and is also the grid column, so this
    // relies on Az and El being 0 and 1.
    for (const Axis axis : {Az, El}) {
        Dial* dial = new Dial;
        dial->setObjectName(QString::fromLatin1(names[axis]));
        dial->setHasLimitIndicators(false);
        dial->setLabel(labels[axis]);
        dial->setSubLabel(QString());
        auto* needle = new DialNeedle(dial);
        needle->setColor(QColor(255, 0, 0));
        needle->setAngle(data.inputManager.handWheelPosition(axis));
        dial->addNeedle(needle);
        grid->addWidget(dial, 0, axis);
        dials[axis] = dial;
    }
    grid->setRowStretch(0, 1);
    grid->setRowStretch(1, 0);
    grid->addLayout(closeRow(), 1, 0, 1, 2);
    connect(&data.inputManager, &InputManager::handWheelRawChanged, this, &HandwheelTestDialog::onHandwheelRawChanged);
    setMinimumSize(640, 480);
    showDevices();
}

QString HandwheelTestDialog::missingDevices() const
{
    // Tested first, so that wheels switched off by preference are not reported as unconnected.
    if (!data.settings.handwheelEnabled())
        return tr("The hand wheels are switched off in the preferences.");
    const bool azimuth = data.inputManager.hasHandWheels(Az);
    const bool elevation = data.inputManager.hasHandWheels(El);
    if (!azimuth && !elevation)
        return tr("No hand wheel is connected.");
    if (!azimuth)
        return tr("No azimuth hand wheel is connected.");
    if (!elevation)
        return tr("No elevation hand wheel is connected.");
    return QString();
}

void HandwheelTestDialog::onHandwheelRawChanged(Axis axis, ushort position)
{
    // There are only two dials; another axis value would index past the array.
    if (axis != Az && axis != El)
        return;
    // Needle 0 is the one the constructor added; the position is used as the angle without
    // scaling.
    dials[axis]->needle(0)->setAngle(double(position));
    dials[axis]->update();
}

} // namespace Zelvorin
