#include "ui/widgets/BeaconListItemWidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace Zelvorin {

BeaconListItemWidget::BeaconListItemWidget(QWidget* parent)
    : ListItemWidget("Zelvorin__BeaconListItemWidget", QSize(430, 79), parent)
{
    addCaption("labelNameStatic", tr("Name:"), 0);
    m_labelName = addValue("labelName", 0);
    addCaption("labelHwidStatic", tr("Hardware ID:"), 1);
    m_labelHwid = addValue("labelHwid", 1);
    addCaption("labelAddressStatic", tr("URI:"), 2);
    m_labelAddress = addValue("labelAddress", 2);
    buttonColumn()->addItem(new QSpacerItem(20, 13, QSizePolicy::Minimum, QSizePolicy::Expanding));
    buttonColumn()->addItem(new QSpacerItem(72, 13, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid()->addItem(new QSpacerItem(5, 5, QSizePolicy::Fixed, QSizePolicy::Minimum), 1, 2);

    connect(connectButton(), &QPushButton::clicked, this, &BeaconListItemWidget::onConnectClicked);
}

void BeaconListItemWidget::setBeacon(const Beacon& beacon)
{
    if (m_beacon == beacon)
        return;
    m_beacon = beacon;
    m_labelAddress->setText(m_beacon.uri());
    m_labelName->setText(m_beacon.name());
    m_labelHwid->setText(m_beacon.hardwareId());
}

void BeaconListItemWidget::setConnectVisible(bool visible)
{
    connectButton()->setVisible(visible);
}

void BeaconListItemWidget::onConnectClicked()
{
    emit connectRequested(m_beacon.uri());
}

} // namespace Zelvorin
