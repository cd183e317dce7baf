/*
 * Keeps a state for each registered field: how faithfully it shows the controller's value, whether
 * it is marked and whether something newer than the running load reached it. Showing a value
 * writes it into the field first and then judges what the field made of it. That verdict is stored
 * with the field's content as a baseline, and appears as a tooltip and a style property. Whether a
 * field may be sent follows from the verdict and the baseline. Fields must be added first, as the
 * setters pass over unknown ones.
 */
#include "ui/widgets/FieldStates.h"

#include "ui/widgets/FormRows.h"

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QStringList>
#include <QStyle>
#include <QWidget>

#include <cmath>

namespace Zelvorin {

namespace {

bool finite(const QVariant& value)
{
    // Only a double is tested for NaN and infinity; values of other types pass.
    return value.typeId() != QMetaType::Double || std::isfinite(value.toDouble());
}

// A number outside what a spin box can hold, once rounded to the decimals it shows: the box
// clamps it, so the controller's value is not what the operator sees. Only rounding is fine.
bool outsideRange(const QWidget* field, const QVariant& value)
{
    // canConvert goes by type and not by content, so a string counts as a number here too.
    if (value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float && !value.canConvert<qlonglong>())
        return false;
    if (const auto* box = qobject_cast<const QDoubleSpinBox*>(field)) {
        const double scale = std::pow(10.0, box->decimals());
        // With two decimals and a maximum of 10, 10.004 rounds to 10.00 and fits, while 10.006
        // rounds to 10.01 and is outside.
        const double rounded = std::round(value.toDouble() * scale) / scale;
        return rounded < box->minimum() || rounded > box->maximum();
    }
    if (const auto* box = qobject_cast<const QSpinBox*>(field)) {
        const double rounded = std::round(value.toDouble());
        return rounded < box->minimum() || rounded > box->maximum();
    }
    return false;
}

// Whether a field that is no spin box shows the value as read (a switch, a choice, a text).
bool shows(const QWidget* field, const QVariant& value)
{
    const QVariant shown = fieldValue(field);
    if (shown.typeId() == QMetaType::Bool)
        return shown.toBool() == value.toBool();
    // Compared as 64-bit: narrowed to int, 4294967297 could pass for a shown 1.
    if (shown.typeId() == QMetaType::Int)
        return value.canConvert<qlonglong>() && value.toLongLong() == shown.toInt();
    return shown.toString() == value.toString();
}

bool isSpinBox(const QWidget* field)
{
    return qobject_cast<const QAbstractSpinBox*>(field) != nullptr;
}

QString numberText(const QVariant& value)
{
    // Twelve significant digits hide binary noise, so 0.1 + 0.2 reads 0.3.
    return QString::number(value.toDouble(), 'g', 12);
}

void repolish(QWidget* widget)
{
    // Style sheet rules that select on a property are not applied again when it changes; polishing
    // anew makes them take effect.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

FieldStates::FieldStates(QObject* context)
    : context(context)
{
}

void FieldStates::add(QWidget* field)
{
    // Adding a field again replaces its state with a fresh one.
    states.insert(field, State{});
    // The connection lasts as long as the context and its lambda uses this object, so this object
    // must live as long as the context. The dying field serves only as a key.
    QObject::connect(field, &QObject::destroyed, context, [this](QObject* gone) { states.remove(gone); });
}

bool FieldStates::contains(const QObject* field) const
{
    return states.contains(field);
}

void FieldStates::edited(QObject* field)
{
    auto found = states.find(field);
    if (found != states.end()) {
        // An edit sets both flags, while mark() sets only the first and announced() only the
        // second.
        found->marked = true;
        found->newer = true;
    }
}

bool FieldStates::isMarked(const QWidget* field) const
{
    // value() returns a default State for an unknown field and inserts nothing.
    return states.value(field).marked;
}

void FieldStates::mark(QWidget* field)
{
    auto found = states.find(field);
    if (found != states.end())
        found->marked = true;
}

void FieldStates::unmark(QWidget* field)
{
    auto found = states.find(field);
    if (found != states.end())
        found->marked = false;
}

void FieldStates::clearMarks()
{
    // The newer flag stays, unlike in beginLoad(), so values that arrived since the load began are
    // still known.
    for (State& state : states)
        state.marked = false;
}

void FieldStates::beginLoad()
{
    for (State& state : states) {
        state.marked = false;
        state.newer = false;
    }
}

void FieldStates::announced(QWidget* field)
{
    auto found = states.find(field);
    if (found != states.end())
        found->newer = true;
}

bool FieldStates::isNewer(const QWidget* field) const
{
    return states.value(field).newer;
}

void FieldStates::setLimitRead(QWidget* field, bool read)
{
    auto found = states.find(field);
    // show() reads this flag, so it has to be set before the value is shown.
    if (found != states.end())
        found->limitRead = read;
}

void FieldStates::show(QWidget* field, const Core::Status& status, const QVariant& value)
{
    // Written before the checks, since they compare against what the field now holds.
    setFieldValue(field, value);
    if (status.code() != 0 || !finite(value))
        setReading(field, Unread);
    else if (outsideRange(field, value))
        setReading(field, Clamped, value);
    else if (!isSpinBox(field) && !shows(field, value))
        setReading(field, Unread);
    else
        setReading(field, Read);
    // Above a limit the controller gave, the field shows that limit on purpose.
    const auto* box = qobject_cast<const QDoubleSpinBox*>(field);
    // Overrides the Clamped verdict: with a read limit of 50 and a controller value of 60, the box
    // shows 50 and counts as Read, so it can be sent. Without the flag it would stay Clamped.
    if (box && states.value(field).limitRead && status.code() == 0 && finite(value) && value.toDouble() > box->maximum()
        && box->value() == box->maximum())
        setReading(field, Read);
}

void FieldStates::stored(QWidget* field)
{
    // Once stored, the field's present content becomes the new baseline and any warning goes.
    setReading(field, Read);
}

bool FieldStates::sendable(const QWidget* field) const
{
    const State state = states.value(field);
    // A field not faithfully read is sent only when its content differs from the baseline. A
    // controller value of 120 in a box that ends at 100 leaves 100 as baseline: 90 is sendable,
    // and going back to 100 makes it unsendable again.
    return state.reading == Read || fieldValue(field) != state.loaded;
}

bool FieldStates::isUnread(const QWidget* field) const
{
    return states.value(field).reading == Unread;
}

void FieldStates::setReading(QWidget* field, Reading reading, const QVariant& value)
{
    auto found = states.find(field);
    if (found == states.end())
        return;
    found->reading = reading;
    // Taken from the field and not from the value passed in, so clamping or rounding by the field
    // does not look like an edit.
    found->loaded = fieldValue(field);
    // The page's own tip (a valid range) stays; the mark's text is added below it.
    if (field->toolTip() != found->shownTip)
        found->ownTip = field->toolTip();
    QString mark;
    if (reading == Unread) {
        mark =
            QCoreApplication::translate("Zelvorin::SettingsForm", "This value could not be read from the controller.");
    } else if (reading == Clamped) {
        const auto* box = qobject_cast<const QAbstractSpinBox*>(field);
        mark = QCoreApplication::translate("Zelvorin::SettingsForm",
                                           "The controller holds %1, outside the range this field shows; it is "
                                           "shown as %2 and is not sent unless you change it.")
                   .arg(numberText(value), box ? box->text() : fieldValue(field).toString());
    }
    QStringList tip;
    if (!found->ownTip.isEmpty())
        tip << found->ownTip;
    if (!mark.isEmpty())
        tip << mark;
    // Remembered so that the next call can tell this text from a tip the page has set since;
    // otherwise the mark would be taken for the page's own tip and pile up.
    found->shownTip = tip.join(QLatin1Char('\n'));
    field->setToolTip(found->shownTip);
    const char* valid = reading == Read ? "true" : reading == Clamped ? "clamped" : "false";
    // Must be set before the repolish, which is when the style looks at it.
    field->setProperty("valid", QString::fromLatin1(valid));
    repolish(field);
}

} // namespace Zelvorin
