/*
 * Connects each watched field's change signal to one slot that puts the field's address in a set,
 * which the queries then look up. Clearing empties the set but keeps the connections, so a field
 * is watched once and marked anew after each load.
 */
#include "ui/widgets/EditMarks.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>

namespace Zelvorin {

EditMarks::EditMarks(QObject* parent)
    : QObject(parent)
{
}

void EditMarks::watch(std::initializer_list<QWidget*> fields)
{
    for (QWidget* field : fields)
        watch(field);
}

void EditMarks::watch(QWidget* field)
{
    if (!field)
        return;
    // The signal's value is ignored: a field set back to its old value still counts as edited.
    const auto changed = [this, field] { mark(field); };
    // A widget of none of these kinds is left unconnected and never gets a mark.
    if (auto* box = qobject_cast<QDoubleSpinBox*>(field))
        connect(box, &QDoubleSpinBox::valueChanged, this, changed);
    else if (auto* box = qobject_cast<QSpinBox*>(field))
        connect(box, &QSpinBox::valueChanged, this, changed);
    else if (auto* button = qobject_cast<QAbstractButton*>(field))
        connect(button, &QAbstractButton::toggled, this, changed);
    else if (auto* combo = qobject_cast<QComboBox*>(field))
        connect(combo, &QComboBox::currentIndexChanged, this, changed);
    else if (auto* edit = qobject_cast<QLineEdit*>(field))
        connect(edit, &QLineEdit::textChanged, this, changed);
    else
        return;
    // A field rebuilt later (a channel that went) must not leave a mark behind for a new one.
    connect(field, &QObject::destroyed, this, [this](QObject* gone) { marked.remove(gone); });
}

void EditMarks::clear()
{
    marked.clear();
}

bool EditMarks::edited(const QWidget* field) const
{
    // Only the address is compared, so a null or unwatched field is simply not edited.
    return marked.contains(field);
}

bool EditMarks::anyEdited(std::initializer_list<const QWidget*> fields) const
{
    return std::any_of(fields.begin(), fields.end(), [this](const QWidget* field) { return edited(field); });
}

void EditMarks::mark(QObject* field)
{
    // Being a set, it takes repeated changes of one field as a single mark.
    marked.insert(field);
}

} // namespace Zelvorin
