/*
 * Builds a list row for one server entry, with captioned name and URI labels and buttons to
 * connect, edit and delete. setServerEntry() keeps the entry the labels show, and the button slots
 * hand that entry, or just its URI for connecting, to whoever listens to the signals; the row
 * itself carries out none of these actions.
 */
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
    : ListItemWidget("serverListItemWidget", QSize(430, 89), parent)
{
    addCaption("labelNameStatic", tr("Name:"), 0);
    labelName = addValue("labelName", 0);
    addCaption("labelAddressStatic", tr("URI:"), 1);
    labelAddress = addValue("labelAddress", 1);
    buttonColumn()->addItem(new QSpacerItem(72, 5, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonColumn()->addItem(new QSpacerItem(20, 5, QSizePolicy::Minimum, QSizePolicy::Expanding));
    grid()->addItem(new QSpacerItem(13, 13, QSizePolicy::Fixed, QSizePolicy::Minimum), 1, 2);

    auto* actions = new QHBoxLayout;
    editButton = addIconButton("editButton", QStringLiteral(":/icons/pen.svg"));
    deleteButton = addIconButton("deleteButton", QStringLiteral(":/icons/minus.svg"));
    actions->addWidget(editButton);
    actions->addWidget(deleteButton);
    actions->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid()->addLayout(actions, 2, 0, 1, 3);
    // Takes up spare height below the icon row, so the rows above stay together at the top.
    grid()->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);

    // Must follow the creation of both icon buttons, whose pointers it uses.
    setButtonsVisible(false);
    connect(connectButton(), &QPushButton::clicked, this, &ServerListItemWidget::onConnectClicked);
    connect(editButton, &SvgToolButton::clicked, this, &ServerListItemWidget::onEditClicked);
    connect(deleteButton, &SvgToolButton::clicked, this, &ServerListItemWidget::onDeleteClicked);
}

// The row is the button's parent and so deletes it; the caller still has to place it in a layout.
SvgToolButton* ServerListItemWidget::addIconButton(const char* objectName, const QString& svgPath)
{
    auto* button = new SvgToolButton(this);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setSvgPath(svgPath);
    return button;
}

void ServerListItemWidget::setServerEntry(const ServerEntry& entry)
{
    // An equal entry leaves the labels untouched, which spares setting their text again when a
    // list is refreshed with the same data.
    if (currentEntry == entry)
        return;
    currentEntry = entry;
    labelAddress->setText(currentEntry.uri());
    labelName->setText(currentEntry.name());
}

void ServerListItemWidget::setButtonsVisible(bool visible)
{
    connectButton()->setVisible(visible);
    editButton->setVisible(visible);
    deleteButton->setVisible(visible);
}

void ServerListItemWidget::onConnectClicked()
{
    emit connectRequested(currentEntry.uri());
}

void ServerListItemWidget::onEditClicked()
{
    emit editClicked(currentEntry);
}

void ServerListItemWidget::onDeleteClicked()
{
    emit deleteClicked(currentEntry);
}

} // namespace Zelvorin
