#pragma once

// Pieces the small dialogs build their forms from; the style sheet picks them out by their
// "control", "align" and "style" properties.

#include <QString>

#include <initializer_list>

class QHBoxLayout;
class QPushButton;

namespace Zelvorin {

// A label or an entry of a form, aligned to its column.
template <typename Widget>
Widget* formWidget(Widget* widget, const char* objectName, const char* align)
{
    widget->setObjectName(QString::fromLatin1(objectName));
    widget->setProperty("control", QStringLiteral("form"));
    widget->setProperty("align", QString::fromLatin1(align));
    return widget;
}

QPushButton* primaryButton(const QString& text, const char* objectName);

// The dialog's buttons, kept to the right.
QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons);

} // namespace Zelvorin
