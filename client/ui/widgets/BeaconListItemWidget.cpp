/*
 * Fills a list row with three captioned values and keeps them in step with one stored beacon.
 * setBeacon replaces that beacon and its texts together, and a click on the inherited connect
 * button emits the URI of the beacon stored at that moment.
 */
#include "ui/widgets/BeaconListItemWidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace Zelvorin {

BeaconListItemWidget::BeaconListItemWidget(QWidget* parent)
    : ListItemWidget("beaconListItemWidget", QSize(430, 79), parent)
{
    addCaption("labelNameStatic", tr("Name:"), 0);
    labelName = addValue("labelName", 0);
    addCaption("labelHwidStatic", tr("Hardware ID:"), 1);
    labelHwid = addValue("labelHwid", 1);
    addCaption("labelAddressStatic", tr("URI:"), 2);
    labelAddress = addValue("labelAddress", 2);
    buttonColumn()->addItem(new QSpacerItem(20, 13, QSizePolicy::Minimum, QSizePolicy::Expanding));
    buttonColumn()->addItem(new QSpacerItem(72, 13, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid()->addItem(new QSpacerItem(5, 5, QSizePolicy::Fixed, QSizePolicy::Minimum), 1, 2);

    connect(connectButton(), &QPushButton::clicked, this, &BeaconListItemWidget::onConnectClicked);
}

void BeaconListItemWidget::setBeacon(const Beacon& beacon)
{
    // The comparison also covers the first call: a beacon equal to a default-constructed one
    // leaves the labels as the constructor made them.
    if (currentBeacon == beacon)
        return;
    currentBeacon = beacon;
    labelAddress->setText(currentBeacon.uri());
    labelName->setText(currentBeacon.name());
    labelHwid->setText(currentBeacon.hardwareId());
}

void BeaconListItemWidget::setConnectVisible(bool visible)
{
    connectButton()->setVisible(visible);
}

void BeaconListItemWidget::onConnectClicked()
{
    emit connectRequested(currentBeacon.uri());
}

} // namespace Zelvorin
