#include "ui/widgets/ServerListItemWidget.h"

#include "ui/widgets/SvgToolButton.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace Zelvorin {

ServerListItemWidget::ServerListItemWidget(QWidget* parent)
    : ListItemWidget("Zelvorin__ServerListItemWidget", QSize(430, 89), parent)
{
    addCaption("labelNameStatic", tr("Name:"), 0);
    m_labelName = addValue("labelName", 0);
    addCaption("labelAddressStatic", tr("URI:"), 1);
    m_labelAddress = addValue("labelAddress", 1);
    buttonColumn()->addItem(new QSpacerItem(72, 5, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonColumn()->addItem(new QSpacerItem(20, 5, QSizePolicy::Minimum, QSizePolicy::Expanding));
    grid()->addItem(new QSpacerItem(13, 13, QSizePolicy::Fixed, QSizePolicy::Minimum), 1, 2);

    auto* actions = new QHBoxLayout;
    actions->setObjectName(QStringLiteral("horizontalLayout"));
    m_editButton = addIconButton("editButton", QStringLiteral(":/icons/pen.svg"));
    m_deleteButton = addIconButton("deleteButton", QStringLiteral(":/icons/minus.svg"));
    actions->addWidget(m_editButton);
    actions->addWidget(m_deleteButton);
    actions->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid()->addLayout(actions, 2, 0, 1, 3);
    grid()->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);

    setButtonsVisible(false);
    connect(connectButton(), &QPushButton::clicked, this, &ServerListItemWidget::onConnectClicked);
    connect(m_editButton, &SvgToolButton::clicked, this, &ServerListItemWidget::onEditClicked);
    connect(m_deleteButton, &SvgToolButton::clicked, this, &ServerListItemWidget::onDeleteClicked);
}

SvgToolButton* ServerListItemWidget::addIconButton(const char* objectName, const QString& svgPath)
{
    auto* button = new SvgToolButton(this);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setSvgPath(svgPath);
    return button;
}

void ServerListItemWidget::setServerEntry(const ServerEntry& entry)
{
    if (m_entry == entry)
        return;
    m_entry = entry;
    m_labelAddress->setText(m_entry.uri());
    m_labelName->setText(m_entry.name());
}

void ServerListItemWidget::setButtonsVisible(bool visible)
{
    connectButton()->setVisible(visible);
    m_editButton->setVisible(visible);
    m_deleteButton->setVisible(visible);
}

void ServerListItemWidget::onConnectClicked()
{
    emit connectRequested(m_entry.uri());
}

void ServerListItemWidget::onEditClicked()
{
    emit editClicked(m_entry);
}

void ServerListItemWidget::onDeleteClicked()
{
    emit deleteClicked(m_entry);
}

} // namespace Zelvorin
