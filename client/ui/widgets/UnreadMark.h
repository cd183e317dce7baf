#pragma once

#include <QString>

class QWidget;

namespace Zelvorin {

// Marks a field showing a value of the controller whose read failed, as the settings forms mark
// theirs: the property "valid" = "false" the style sheet draws in red, and a tool tip that says
// so (`text`, or unreadText()) below the field's own. Marked read, the field gets its own tip back.
void markUnread(QWidget* field, bool unread, const QString& text = QString());

// Whether the field is marked unread.
bool isMarkedUnread(const QWidget* field);

// The tip of an unread field: "This value could not be read from the controller."
QString unreadText();

} // namespace Zelvorin
