/*
 * Small factories that give a button its object name and style property, and lay buttons out in
 * one row.
 */
#include "ui/DialogForm.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>

namespace Zelvorin {

QPushButton* primaryButton(const QString& text, const char* objectName)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setProperty("style", QStringLiteral("primary"));
    return button;
}

QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    // Added before the buttons, so the expanding spacer takes the spare width and pushes them to
    // the right edge.
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    for (QPushButton* button : buttons)
        row->addWidget(button);
    return row;
}

} // namespace Zelvorin
