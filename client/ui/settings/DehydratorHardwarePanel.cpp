#include "ui/settings/DehydratorHardwarePanel.h"

#include "services/DehydratorClientService.h"
#include "ui/widgets/SwitchButton.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace Zelvorin {

DehydratorHardwarePanel::DehydratorHardwarePanel(AppData& data, QWidget* parent)
    : ServerSettingsPanel(data, Role::Admin, tr("dehydrator settings"),
                          tr("Failed to set dehydrator settings. The following errors occurred: <br>"), parent)
{
    SettingsForm& f = form();
    enable = f.addSwitch(tr("Enable:"), "enable");
    address = f.addLine(tr("IP Address:"), "address");
    address->setText(defaultAddress());
    community = f.addLine(tr("SNMP Community:"), "community");
    community->setEchoMode(QLineEdit::Password);
    community->setText(data.settings.dehydratorCommunity());
    pollRate = f.addInteger(tr("Polling Rate:"), "pollRate", 1, 60, 1, tr(" seconds"));
    f.addApply();

    needs<DehydratorClientService>(f);
    auto dehydrator = [this] { return service<DehydratorClientService>(this->data); };
    f.write(tr("Enable -"), {enable}, [=] { return dehydrator()->setEnable(enable->isChecked()); });
    // The controller judges the address.
    f.write(tr("IP Address -"), {address}, [=] { return dehydrator()->setIpAddress(address->text()); });
    f.write(tr("SNMP Community -"), {community}, [=] { return dehydrator()->setSnmpCommunity(community->text()); });
    f.write(tr("Rate -"), {pollRate}, [=] { return dehydrator()->setPollRate(pollRate->value()); });
}

QString DehydratorHardwarePanel::defaultAddress()
{
    return QStringLiteral("192.168.1.50");
}

void DehydratorHardwarePanel::load()
{
    SettingsForm& f = form();
    bool on = false;
    QString ip = defaultAddress();
    QString name = data.settings.dehydratorCommunity();
    int rate = 5;
    // Without the service the start values show, as not read: nothing can be sent then anyway.
    const Core::Status absent(8, tr("no dehydrator service"));
    Core::Status enableRead = absent, addressRead = absent, communityRead = absent, rateRead = absent;
    if (const auto dehydrator = service<DehydratorClientService>(data)) {
        enableRead = dehydrator->getEnable(on);
        addressRead = dehydrator->getIpAddress(ip);
        communityRead = dehydrator->getSnmpCommunity(name);
        rateRead = dehydrator->getPollRate(rate);
    }
    // A read that failed shows its start value, whatever the reply carried.
    f.show(enable, enableRead, enableRead.code() == 0 ? on : false);
    f.show(address, addressRead, addressRead.code() == 0 ? ip : defaultAddress());
    f.show(community, communityRead, communityRead.code() == 0 ? name : data.settings.dehydratorCommunity());
    f.show(pollRate, rateRead, rateRead.code() == 0 ? rate : 5);
}

} // namespace Zelvorin
