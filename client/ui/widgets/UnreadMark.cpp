/*
 * Keeps a field's unread state in its dynamic property "valid" and, while the mark lasts, the
 * field's own tool tip in a second property, so the widget itself carries all that is needed to
 * undo the mark.
 */
#include "ui/widgets/UnreadMark.h"

#include <QCoreApplication>
#include <QStyle>
#include <QWidget>

namespace Zelvorin {

namespace {

// The field's own tip, kept while the mark's text is shown below it.
constexpr const char* OwnTip = "unreadOwnToolTip";

} // namespace

QString unreadText()
{
    return QCoreApplication::translate("Zelvorin::UnreadMark", "This value could not be read from the controller.");
}

bool isMarkedUnread(const QWidget* field)
{
    return field->property("valid").toString() == QLatin1String("false");
}

void markUnread(QWidget* field, bool unread, const QString& text)
{
    const QString valid = unread ? QStringLiteral("false") : QStringLiteral("true");
    // A field never marked has no "valid", so its first call goes through. A repeated mark stops
    // here, before the combined tip could be stored as the field's own.
    if (field->property("valid").toString() == valid)
        return;
    if (unread) {
        const QString own = field->toolTip();
        const QString mark = text.isEmpty() ? unreadText() : text;
        field->setProperty(OwnTip, own);
        field->setToolTip(own.isEmpty() ? mark : own + QLatin1Char('\n') + mark);
    } else if (field->property(OwnTip).isValid()) {
        field->setToolTip(field->property(OwnTip).toString());
        field->setProperty(OwnTip, QVariant());
    }
    field->setProperty("valid", valid);
    // Qt does not match property selectors again when a property changes; polishing anew does.
    field->style()->unpolish(field);
    field->style()->polish(field);
}

} // namespace Zelvorin
