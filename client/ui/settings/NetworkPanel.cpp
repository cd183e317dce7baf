#include "ui/settings/NetworkPanel.h"

#include "services/CallOutcome.h"
#include "services/SystemClientService.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/ModalLoop.h"

#include <QGroupBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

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
    if (!system || settings->busy())
        return;

    // As typed: the controller judges the addresses. Taken now; the calls go out in order on the
    // command road through the form's Apply, which stops at the first refusal: what was not
    // stored stays marked for another Apply and the report says which were stored.
    const auto refused = std::make_shared<bool>(false);
    const QString skipped = tr("Not sent: a setting before it was not stored.");
    QList<ApplyRun::Step> steps;
    QList<SettingsForm::Job> jobs;
    QList<QWidget*> sentFields;
    for (const Network& network : std::as_const(edited)) {
        const QList<QWidget*> fields{network.address, network.netmask, network.gateway};
        sentFields << fields;
        steps << ApplyRun::Step{network.label, fields, {}, true, tr("%1 Network").arg(network.name)};
        jobs << [system, refused, skipped, id = network.id, address = typed(network.address),
                 netmask = typed(network.netmask), gateway = typed(network.gateway)] {
            if (*refused)
                return CallOutcome::notSent(skipped);
            const Core::Status result = system->setNetworkConfig(id, address, netmask, gateway);
            *refused = result.code() != 0;
            return result;
        };
    }
    // Not applied, the addresses the controller took are not in use: they go again.
    steps << ApplyRun::Step{tr("Failed to apply network changes - "), sentFields, {}, true, tr("Network Changes")};
    jobs << [system, refused, skipped] {
        return *refused ? CallOutcome::notSent(skipped) : system->applyNetworkChanges();
    };
    settings->applySteps(std::move(steps), std::move(jobs));
}

} // namespace Zelvorin
