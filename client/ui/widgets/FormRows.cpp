/*
 * Creates the spin boxes of a form, moves values in and out of its editors by their widget class,
 * and words the role notices. fieldValue() and setFieldValue() are counterparts: what one returns
 * for a field, the other accepts for it.
 */
#include "ui/widgets/FormRows.h"

#include "ui/widgets/SwitchButton.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QStringList>

namespace Zelvorin {

QString permissionNotice(const QString& area)
{
    // The notice is rich text, so the area's name is escaped: "A & B" shows as written instead of
    // being read as markup.
    return QStringLiteral("<b><font color='#FF0000'>")
           + QCoreApplication::translate("Zelvorin::SettingsForm", "You do not have permission to edit or change %1.")
                 .arg(area.toHtmlEscaped())
           + QStringLiteral("</font></b>");
}

QString limitedNotice(const QString& what)
{
    return QStringLiteral("<b><font color='#FF0000'>")
           + QCoreApplication::translate("Zelvorin::SettingsForm", "Permissions Limited - You may only edit %1.")
                 .arg(what.toHtmlEscaped())
           + QStringLiteral("</font></b>");
}

// A null or unsupported widget gives an invalid variant. A combo box without a choice gives -1.
QVariant fieldValue(const QWidget* field)
{
    if (const auto* box = qobject_cast<const QDoubleSpinBox*>(field))
        return box->value();
    if (const auto* box = qobject_cast<const QSpinBox*>(field))
        return box->value();
    if (const auto* button = qobject_cast<const QAbstractButton*>(field))
        return button->isChecked();
    if (const auto* combo = qobject_cast<const QComboBox*>(field))
        return combo->currentIndex();
    if (const auto* edit = qobject_cast<const QLineEdit*>(field))
        return edit->text();
    return {};
}

// Signals are not blocked, so a changed value notifies listeners as an edit would; a caller that
// wants silence must block them. Spin boxes clamp to their range. A switch is tried before the
// general button, since it is one too and setChecked is not virtual there.
void setFieldValue(QWidget* field, const QVariant& value)
{
    if (auto* box = qobject_cast<QDoubleSpinBox*>(field))
        box->setValue(value.toDouble());
    else if (auto* box = qobject_cast<QSpinBox*>(field))
        box->setValue(value.toInt());
    else if (auto* toggle = qobject_cast<SwitchButton*>(field))
        toggle->setChecked(value.toBool());
    else if (auto* button = qobject_cast<QAbstractButton*>(field))
        button->setChecked(value.toBool());
    else if (auto* combo = qobject_cast<QComboBox*>(field))
        combo->setCurrentIndex(value.toInt());
    else if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->setText(value.toString());
}

QString plainIpv4(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    // Empty parts are kept by the split: "1..2.3" passes this test and fails below on its empty
    // second part.
    if (parts.size() != 4)
        return {};
    QStringList octets;
    for (const QString& part : parts) {
        const QString digits = part.trimmed();
        // At most three digits, so toInt() cannot overflow. Blanks around a part were trimmed, but
        // "1 0" fails on the blank inside.
        bool number = digits.size() >= 1 && digits.size() <= 3;
        // Compared digit by digit because toInt() would also take a sign, as in "+1".
        for (const QChar c : digits)
            number = number && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const int value = number ? digits.toInt() : -1;
        if (value < 0 || value > 255)
            return {};
        // Writing the number anew drops leading zeros; it was read in base 10, so "010" gives 10,
        // not octal 8.
        octets << QString::number(value);
    }
    return octets.join(QLatin1Char('.'));
}

QDoubleSpinBox* doubleBox(double minimum, double maximum, double step, const QString& suffix, int decimals)
{
    auto* box = new QDoubleSpinBox;
    // Decimals come before the range, because setRange() rounds its bounds to them: a minimum of
    // 0.001 would become 0 under the default two.
    box->setDecimals(decimals);
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setSuffix(suffix);
    return box;
}

QSpinBox* integerBox(int minimum, int maximum, int step, const QString& suffix)
{
    auto* box = new QSpinBox;
    // A new box holds 0, which the range pulls to its nearest bound: 5 to 10 starts at 5.
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setSuffix(suffix);
    return box;
}

} // namespace Zelvorin
