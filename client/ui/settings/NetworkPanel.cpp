#include "ui/settings/NetworkPanel.h"

#include "app/BackgroundCommand.h"
#include "services/SystemClientService.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/ModalLoop.h"

#include <QGroupBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace Zelvorin {

namespace {

const QString AddressMask = QStringLiteral("000.000.000.000");

// An empty masked edit still returns its points.
QString typed(const QLineEdit* edit)
{
    QString text = edit->text();
    text.remove(QLatin1Char('.'));
    return text.trimmed().isEmpty() ? QString() : edit->text();
}

} // namespace

NetworkPanel::NetworkPanel(AppData& data, QWidget* parent)
    : ServerSettingsPanel(data, parent)
{
    settings = new SettingsForm(data, this, Role::Admin, permissionNotice(tr("network settings")),
                                tr("Failed to set settings. The following errors occurred: <br>"));
    addNetwork(Norvex::System::SN_Wanlan, tr("WAN/LAN"), "wan", tr("WAN/LAN  Network -"));
    addNetwork(Norvex::System::SN_Servo, tr("Servo"), "servo", tr("Servo  Network -"));
    QPushButton* apply = settings->addApply();
    // The form's own Apply sends setting by setting; this page asks and checks first.
    disconnect(apply, &QPushButton::clicked, settings, &SettingsForm::apply);
    connect(apply, &QPushButton::clicked, this, &NetworkPanel::onApply);
}

void NetworkPanel::addNetwork(Norvex::System::SystemNetwork id, const QString& title, const char* prefix,
                              const QString& label)
{
    auto* box = new QGroupBox(title);
    box->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("Group"));
    settings->builder().addWide(box);
    FormBuilder rows(box);
    rows.grid()->setVerticalSpacing(6);
    const auto edit = [&](const QString& caption, const char* name, bool editable) {
        auto* line = new QLineEdit;
        if (editable)
            line->setInputMask(AddressMask);
        rows.addRow(caption, line);
        line->setObjectName(QString::fromLatin1(prefix) + QString::fromLatin1(name));
        return editable ? settings->track(line) : line;
    };
    Network network{id, title, label, nullptr, nullptr, nullptr, nullptr};
    network.mac = edit(tr("MAC Address:"), "Mac", false);
    network.mac->setEnabled(false);
    network.address = edit(tr("IP Address:"), "Address", true);
    network.netmask = edit(tr("Netmask:"), "Netmask", true);
    network.gateway = edit(tr("Gateway:"), "Gateway", true);
    networks.append(network);
}

// Only the form: four numbers of 0 to 255 (an empty gateway is no gateway). Whether the addresses
// make a network is the controller's to judge; its refusal is reported like any setter's.
QStringList NetworkPanel::check(const QString& name, const QString& address, const QString& netmask,
                                const QString& gateway)
{
    QStringList lines;
    const auto form = [&](const QString& field, const QString& text) {
        if (plainIpv4(text).isEmpty())
            lines << tr("%1 %2 \"%3\" is not an IPv4 address (four numbers from 0 to 255).").arg(name, field, text);
    };
    form(tr("IP Address:"), address);
    form(tr("Netmask:"), netmask);
    if (!gateway.trimmed().isEmpty())
        form(tr("Gateway:"), gateway);
    return lines;
}

void NetworkPanel::load()
{
    struct Address
    {
        QString mac, ip, mask, gateway;
        Core::Status read;
    };
    QList<Norvex::System::SystemNetwork> ids;
    for (const Network& network : std::as_const(networks))
        ids << network.id;
    loadInto<SystemClientService>(
        settings,
        [ids](SystemClientService& system) {
            QList<Address> read;
            for (const Norvex::System::SystemNetwork id : ids) {
                Address address;
                address.read = system.getNetworkConfig(id, address.mac, address.ip, address.mask, address.gateway);
                if (address.read)
                    address.mac = address.ip = address.mask = address.gateway = QString();
                read << address;
            }
            return read;
        },
        [this](const QList<Address>& read) {
            for (int index = 0; index < networks.size() && index < read.size(); ++index) {
                const Network& network = networks.at(index);
                const Address& address = read.at(index);
                network.mac->setText(address.mac);
                showAddress(network.address, address.read, address.ip);
                showAddress(network.netmask, address.read, address.mask);
                showAddress(network.gateway, address.read, address.gateway);
            }
        });
}

// The mask shows "..." for an empty text and keeps leading zeros: the same address is read.
void NetworkPanel::showAddress(QLineEdit* edit, const Core::Status& read, const QString& text)
{
    if (settings->keeps(edit))
        return;
    edit->setText(text);
    const bool same = text.isEmpty() ? typed(edit).isEmpty() : plainIpv4(edit->text()) == plainIpv4(text);
    settings->show(edit, read, same ? edit->text() : text);
}

bool NetworkPanel::marked(const Network& network) const
{
    return settings->isMarked(network.address) || settings->isMarked(network.netmask)
           || settings->isMarked(network.gateway);
}

void NetworkPanel::clearMarks(const Network& network)
{
    // Only the network that went out: another one keeps its marks for the next Apply.
    for (QLineEdit* edit : {network.address, network.netmask, network.gateway})
        settings->unmark(edit);
}

void NetworkPanel::onApply()
{
    QList<Network> edited;
    for (const Network& network : networks)
        if (marked(network))
            edited << network;
    if (edited.isEmpty())
        return;

    QStringList problems;
    for (const Network& network : edited)
        problems << check(network.name, typed(network.address), typed(network.netmask), typed(network.gateway));
    if (!problems.isEmpty()) {
        ErrorReport report(data, this, tr("Failed to set settings. The following errors occurred: <br>"));
        for (const QString& line : problems)
            report.addError(line);
        report.finish();
        return;
    }

    // Empty also when the channel dropped meanwhile and took this page with the settings dialog.
    if (askQuestion(this, tr("Notice"),
                    tr("This will cause a temporary loss of network connectivity. Do you want to continue?"))
        != QMessageBox::Yes)
        return;
    const auto system = service<SystemClientService>(data);
    QPushButton* apply = settings->applyButton();
    if (!system || !apply->isEnabled())
        return;

    // As typed: the controller judges the addresses. Taken now; the calls go out on the command
    // road, and after a failure the rest stays edited and marked for another Apply.
    struct Sent
    {
        Norvex::System::SystemNetwork id;
        QString address, netmask, gateway;
    };
    QList<Sent> sent;
    for (const Network& network : std::as_const(edited))
        sent << Sent{network.id, typed(network.address), typed(network.netmask), typed(network.gateway)};
    apply->setEnabled(false);
    BackgroundCommands::of(data, this).runCall(
        apply,
        [system, sent] {
            QList<Core::Status> results;
            for (const Sent& network : sent) {
                results << system->setNetworkConfig(network.id, network.address, network.netmask, network.gateway);
                if (results.last())
                    return results;
            }
            results << system->applyNetworkChanges();
            return results;
        },
        [this, apply, edited](const QList<Core::Status>& results) {
            // As the gate says, not as the press found it.
            apply->setEnabled(settings->allowed());
            ErrorReport report(data, this, tr("Failed to set settings. The following errors occurred: <br>"));
            for (int index = 0; index < edited.size() && index < results.size(); ++index) {
                report.add(edited.at(index).label, results.at(index));
                clearMarks(edited.at(index));
            }
            if (results.size() > edited.size())
                report.add(tr("Failed to apply network changes - "), results.last());
            report.finish();
        });
}

} // namespace Zelvorin
