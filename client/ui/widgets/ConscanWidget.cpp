/*
 * Lays out a label and two switches in a row and shows the stored power and lnaPower on them
 * whenever the streams start. The slots for the toggles have empty bodies and nothing here assigns
 * the two fields, so a start with the service present puts both switches back to off.
 */
#include "ui/widgets/ConscanWidget.h"

#include "app/AppData.h"
#include "services/SystemClientService.h"
#include "ui/widgets/SwitchButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace Zelvorin {

ConscanWidget::ConscanWidget(AppData& data, int index, QWidget* parent)
    : QWidget(parent)
    , data(data)
    , index(index)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* label = new QLabel(index == 0 ? tr("Conscan 1") : tr("Conscan 2"));
    label->setObjectName(QStringLiteral("conscanLabel"));
    label->setProperty("control", "form");
    label->setProperty("align", "left");
    powerSwitch = new SwitchButton(tr("Power"));
    powerSwitch->setObjectName(QStringLiteral("power"));
    lnaSwitch = new SwitchButton(tr("LNA"));
    lnaSwitch->setObjectName(QStringLiteral("lna"));
    // One entry for each button of the loop below, in its order: power is centred, LNA is on the
    // right.
    const char* aligns[] = {"center", "right"};
    int i = 0;
    for (SwitchButton* button : {powerSwitch, lnaSwitch}) {
        button->setProperty("control", "switchbutton");
        button->setProperty("style", "red");
        button->setProperty("align", aligns[i++]);
        // Style sheet selectors on properties are evaluated when a widget is polished, so this
        // comes after the properties are set.
        button->repolish();
    }
    row->addWidget(label);
    row->addWidget(powerSwitch);
    row->addWidget(lnaSwitch);

    connect(powerSwitch, &SwitchButton::toggled, this, &ConscanWidget::setPower);
    connect(lnaSwitch, &SwitchButton::toggled, this, &ConscanWidget::setLnaPower);
    connect(&data.clientChannel, &ClientChannel::streamsStarted, this, &ConscanWidget::onStreamsStarted);
    // With the channel already connected, the start signal may have gone by, so the switches are
    // set at once.
    if (data.clientChannel.isConnected())
        onStreamsStarted();
}

void ConscanWidget::onStreamsStarted()
{
    if (!service<SystemClientService>(data))
        return;
    const QSignalBlocker powerBlocker(powerSwitch);
    const QSignalBlocker lnaBlocker(lnaSwitch);
    powerSwitch->setChecked(power);
    lnaSwitch->setChecked(lnaPower);
    // The labels follow toggled, which the blockers held back.
    powerSwitch->onCheck(power);
    lnaSwitch->onCheck(lnaPower);
}

void ConscanWidget::setPower(bool)
{
    // The feed offers no power command to send.
}

void ConscanWidget::setLnaPower(bool)
{
    // The feed offers no LNA command to send.
}

} // namespace Zelvorin
