#include "ui/settings/StatusMissionPanel.h"

#include "services/StatusClientService.h"
#include "ui/widgets/SwitchButton.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

namespace Zelvorin {

using Norvex::Status::UT_Standard_V1;

StatusMissionPanel::StatusMissionPanel(AppData& data, QWidget* parent)
    : ServerSettingsPanel(data, Role::Operate, tr("status settings"),
                          tr("Failed to set status settings. The following errors occurred: <br>"), parent)
{
    using Status = StatusClientService;
    SettingsForm& f = form();
    FormBuilder& rows = f.builder();
    SwitchButton* enable = f.add(Rows::Switch{tr("Enable Status:"), "udpEnable"});
    // The one type offered; another type the controller names is not what the page shows.
    QComboBox* type =
        f.add(Rows::Choice{tr("Message Type:"), "udpType", {{tr("Standard (Version 1)"), int(UT_Standard_V1)}}});
    // Marked on every keystroke and every step of the arrows, not only when the focus leaves.
    QLineEdit* address = f.track(
        rows.addRow(tr("Dst. IP Address:"), new QLineEdit(QStringLiteral("127.0.0.1")), "udpIpAddress"),
        &QLineEdit::textEdited);
    QSpinBox* port =
        f.track(rows.addRow(tr("Dst. Port:"), integerBox(1024, 65535), "udpPort"), &QSpinBox::valueChanged);
    port->setValue(6535);
    port->setToolTip(tr("Valid Range is 1024 to 65535."));
    QComboBox* rate = f.add(Rows::Choice{tr("Message Rate:"), "udpRate", {}});
    // The rates offered, read first. A rate the operator chose meanwhile stays among the rates
    // offered before.
    f.read(&Status::getUdpSupportedRates, [form = &f, rate](const Core::Status& read, const QList<int>& rates) {
        if (form->keeps(rate))
            return;
        rate->clear();
        if (read.code() == 0)
            for (const int offered : rates)
                rate->addItem(tr("%1 Hz").arg(offered), offered);
    });
    f.pair(tr("UDP Enable -"), &Status::getUdpEnable, &Status::setUdpEnable, enable);
    f.pair(tr("UDP Type -"), &Status::getUdpType, &Status::setUdpType, type).startingAt({int(UT_Standard_V1)});
    f.pair(tr("UDP IP Address -"), &Status::getUdpIpAddress, &Status::setUdpIpAddress, address);
    f.pair(tr("UDP Port -"), &Status::getUdpPort, &Status::setUdpPort, port).startingAt({9999});
    f.pair(tr("UDP Rate -"), &Status::getUdpRate, &Status::setUdpRate, rate).startingAt({100});
    f.pair(tr("UDP Little Endian -"), &Status::getUdpEndian, &Status::setUdpEndian,
           Rows::Switch{tr("Endian:"), "udpEndian", tr("Little Endian"), tr("Big Endian")});
    f.addApply();
}

} // namespace Zelvorin
