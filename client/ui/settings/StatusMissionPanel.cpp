#include "ui/settings/StatusMissionPanel.h"

#include "services/StatusClientService.h"
#include "ui/widgets/SwitchButton.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

namespace Zelvorin {

using Norvex::Status::UdpType;

namespace {

// A value shown in place of what the controller holds, so it is sent only once edited.
const Core::Status NotShown(-1);

} // namespace

StatusMissionPanel::StatusMissionPanel(AppData& data, QWidget* parent)
    : ServerSettingsPanel(data, Role::Operate, tr("status settings"),
                          tr("Failed to set status settings. The following errors occurred: <br>"), parent)
{
    SettingsForm& f = form();
    FormBuilder& rows = f.builder();
    enable = f.addSwitch(tr("Enable Status:"), "udpEnable");
    type = f.addChoice(tr("Message Type:"), "udpType", {});
    type->addItem(tr("Standard (Version 1)"), int(Norvex::Status::UT_Standard_V1));
    // Marked on every keystroke and every step of the arrows, not only when the focus leaves.
    address = f.track(rows.addRow(tr("Dst. IP Address:"), new QLineEdit(QStringLiteral("127.0.0.1")), "udpIpAddress"),
                      &QLineEdit::textEdited);
    port = f.track(rows.addRow(tr("Dst. Port:"), integerBox(1024, 65535), "udpPort"), &QSpinBox::valueChanged);
    port->setValue(6535);
    port->setToolTip(tr("Valid Range is 1024 to 65535."));
    rate = f.addChoice(tr("Message Rate:"), "udpRate", {});
    endian = f.addSwitch(tr("Endian:"), "udpEndian", tr("Little Endian"), tr("Big Endian"));
    f.addApply();

    needs<StatusClientService>(f);
    auto status = [this] { return service<StatusClientService>(this->data); };
    f.write(tr("UDP Enable -"), {enable}, [=] { return status()->setUdpEnable(enable->isChecked()); });
    f.write(tr("UDP Type -"), {type}, [=] { return status()->setUdpType(UdpType(type->currentData().toInt())); });
    f.write(tr("UDP IP Address -"), {address}, [=] { return status()->setUdpIpAddress(address->text()); });
    f.write(tr("UDP Port -"), {port}, [=] { return status()->setUdpPort(port->value()); });
    f.write(tr("UDP Rate -"), {rate}, [=] { return status()->setUdpRate(rate->currentData().toInt()); });
    f.write(tr("UDP Little Endian -"), {endian}, [=] { return status()->setUdpEndian(endian->isChecked()); });
}

void StatusMissionPanel::load()
{
    struct Reads
    {
        QList<int> rates;
        bool enabled = false;
        UdpType kind = Norvex::Status::UT_Standard_V1;
        QString ip;
        int port = 9999;
        int rate = 100;
        bool littleEndian = false;
        Core::Status ratesRead, enableRead, typeRead, ipRead, portRead, rateRead, endianRead;
    };
    loadInto<StatusClientService>(
        &form(),
        [](StatusClientService& status) {
            Reads r;
            r.ratesRead = status.getUdpSupportedRates(r.rates);
            r.enableRead = status.getUdpEnable(r.enabled);
            r.typeRead = status.getUdpType(r.kind);
            r.ipRead = status.getUdpIpAddress(r.ip);
            r.portRead = status.getUdpPort(r.port);
            r.rateRead = status.getUdpRate(r.rate);
            r.endianRead = status.getUdpEndian(r.littleEndian);
            return r;
        },
        [this](const Reads& r) {
            SettingsForm& f = form();
            // A rate the operator chose meanwhile stays among the rates offered before.
            if (!f.keeps(rate)) {
                const QSignalBlocker blocker(rate);
                rate->clear();
                if (!r.ratesRead)
                    for (const int offered : std::as_const(r.rates))
                        rate->addItem(tr("%1 Hz").arg(offered), offered);
            }
            f.show(enable, r.enableRead, r.enabled);
            // The one type offered; another type the controller names is not what the page shows.
            f.show(type, r.kind == Norvex::Status::UT_Standard_V1 ? r.typeRead : NotShown, 0);
            f.show(address, r.ipRead, r.ip);
            {
                const QSignalBlocker blocker(port);
                f.show(port, r.portRead, r.port);
            }
            f.show(endian, r.endianRead, r.littleEndian);
            const int offered = rate->findData(r.rate, Qt::UserRole, Qt::MatchExactly);
            {
                const QSignalBlocker blocker(rate);
                f.show(rate, offered >= 0 ? r.rateRead : NotShown, std::max(offered, 0));
            }
        });
}

} // namespace Zelvorin
