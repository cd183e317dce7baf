/*
 * Builds the dehydrator form from four pairs of service getter and setter. Each pair falls back to
 * its start value when the controller's setting could not be read, so the page shows usable
 * entries even without a reply.
 */
#include "ui/settings/DehydratorHardwarePanel.h"

#include "services/DehydratorClientService.h"

#include <QLineEdit>

namespace Zelvorin {

DehydratorHardwarePanel::DehydratorHardwarePanel(AppData& data, QWidget* parent)
    : ServerSettingsPanel(data, Role::Admin, tr("dehydrator settings"),
                          tr("Failed to set dehydrator settings. The following errors occurred: <br>"), parent)
{
    using Dehydrator = DehydratorClientService;
    SettingsForm& f = form();
    // A read that failed, or no service, shows the start value, whatever the reply carried.
    f.pair(tr("Enable -"), &Dehydrator::getEnable, &Dehydrator::setEnable, Rows::Switch{tr("Enable:"), "enable"})
        .whenUnread(SettingsForm::ShowsStart);
    // The controller judges the address.
    QLineEdit* address = f.add(Rows::Line{tr("IP Address:"), "address"});
    address->setText(defaultAddress());
    // The start value is the same text the field was just given, so an unread address leaves the
    // field as first shown.
    f.pair(tr("IP Address -"), &Dehydrator::getIpAddress, &Dehydrator::setIpAddress, address)
        .startingAt({defaultAddress()})
        .whenUnread(SettingsForm::ShowsStart);
    QLineEdit* community = f.add(Rows::Line{tr("SNMP Community:"), "community"});
    community->setEchoMode(QLineEdit::Password);
    // The fallback comes from the client's own settings and must be set before the pair below,
    // which takes its start value from the field's text.
    community->setText(data.settings.dehydratorCommunity());
    f.pair(tr("SNMP Community -"), &Dehydrator::getSnmpCommunity, &Dehydrator::setSnmpCommunity, community)
        .startingAt({community->text()})
        .whenUnread(SettingsForm::ShowsStart);
    f.pair(tr("Rate -"), &Dehydrator::getPollRate, &Dehydrator::setPollRate,
           Rows::Integer{tr("Polling Rate:"), "pollRate", 1, 60, 1, tr(" seconds")})
        .startingAt({5})
        .whenUnread(SettingsForm::ShowsStart);
    f.addApply();
}

// One source for both the initial text and the start value, so the two cannot drift apart.
QString DehydratorHardwarePanel::defaultAddress()
{
    return QStringLiteral("192.168.1.50");
}

} // namespace Zelvorin
