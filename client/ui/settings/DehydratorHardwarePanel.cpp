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
    struct Reads
    {
        bool on = false;
        QString ip;
        QString name;
        int rate = 5;
        Core::Status enableRead, addressRead, communityRead, rateRead;
    };
    // A read that failed shows its start value, whatever the reply carried.
    const auto shows = [this](const Reads& r) {
        SettingsForm& f = form();
        f.show(enable, r.enableRead, r.enableRead.code() == 0 ? r.on : false);
        f.show(address, r.addressRead, r.addressRead.code() == 0 ? r.ip : defaultAddress());
        f.show(community, r.communityRead,
               r.communityRead.code() == 0 ? r.name : this->data.settings.dehydratorCommunity());
        f.show(pollRate, r.rateRead, r.rateRead.code() == 0 ? r.rate : 5);
    };
    const bool reading = loadInto<DehydratorClientService>(
        &form(),
        [](DehydratorClientService& dehydrator) {
            Reads r;
            r.enableRead = dehydrator.getEnable(r.on);
            r.addressRead = dehydrator.getIpAddress(r.ip);
            r.communityRead = dehydrator.getSnmpCommunity(r.name);
            r.rateRead = dehydrator.getPollRate(r.rate);
            return r;
        },
        shows);
    if (reading)
        return;
    // Without the service the start values show, as not read: nothing can be sent then anyway.
    const Core::Status absent(8, tr("no dehydrator service"));
    Reads none;
    none.enableRead = none.addressRead = none.communityRead = none.rateRead = absent;
    form().land([&] { shows(none); });
}

} // namespace Zelvorin
