/*
 * Keeps the text of a checkable button equal to the label of its current state. Clicks, calls from
 * code and the toggled signal all end in showLabel, which sets the text and matches the style
 * sheet again. Several of these can run for one change, which is harmless because each sets the
 * same text.
 */
#include "ui/widgets/SwitchButton.h"

namespace Zelvorin {

SwitchButton::SwitchButton(QWidget* parent)
    : SwitchButton(tr("Enabled"), tr("Disabled"), parent)
{
}

SwitchButton::SwitchButton(const QString& onLabel, const QString& offLabel, QWidget* parent)
    : SvgPushButton(parent)
    , onLabel(onLabel)
    , offLabel(offLabel)
{
    setCheckable(true);
    QPushButton::setChecked(false);
    repolish();
    showLabel(isChecked());
    connect(this, &QAbstractButton::toggled, this, &SwitchButton::onCheck);
}

// With one label for both states the text stays the same, and only the style tells them apart.
SwitchButton::SwitchButton(const QString& label, QWidget* parent)
    : SwitchButton(label, label, parent)
{
}

void SwitchButton::setOnLabel(QString label)
{
    onLabel = label;
    showLabel(isChecked());
}

void SwitchButton::setOffLabel(QString label)
{
    offLabel = label;
    showLabel(isChecked());
}

void SwitchButton::setChecked(bool checked)
{
    // The base emits toggled on a change, which runs onCheck.
    QPushButton::setChecked(checked);
    repolish();
}

void SwitchButton::checkStateSet()
{
    SvgPushButton::checkStateSet();
    showLabel(isChecked());
}

void SwitchButton::nextCheckState()
{
    SvgPushButton::nextCheckState();
    showLabel(isChecked());
}

void SwitchButton::onCheck(bool checked)
{
    showLabel(checked);
}

void SwitchButton::showLabel(bool checked)
{
    setText(checked ? onLabel : offLabel);
    repolish();
}

} // namespace Zelvorin
