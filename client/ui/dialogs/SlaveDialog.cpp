/*
 * Edits one slave source message through a form. Both public constructors delegate to the private
 * one, which builds the widgets, sets defaults and, in edit mode, overwrites them from the source.
 * On sending, writeFields() copies the form back into that same message, so parts the form does
 * not show stay as they were. send() then returns a task that creates or updates the source
 * without using the widgets.
 */
#include "ui/dialogs/SlaveDialog.h"

#include "app/AppData.h"
#include "services/SlaveClientService.h"
#include "ui/widgets/FormBuilder.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Zelvorin {

using SlaveSource = Norvex::Slave::Source;

SlaveDialog::SlaveDialog(AppData& data, QWidget* parent)
    : SlaveDialog(data, SlaveSource(), false, parent)
{
}

SlaveDialog::SlaveDialog(AppData& data, SlaveSource source, QWidget* parent)
    : SlaveDialog(data, std::move(source), true, parent)
{
}

QString SlaveDialog::ethernetProvider()
{
    return QStringLiteral("{57DDF70D-291B-4112-9D52-2CEB1E3C3EF4}");
}

// Also matches an identifier stored in lower case, such as one starting {57ddf70d.
bool SlaveDialog::isEthernet(const QString& providerId)
{
    return providerId.compare(ethernetProvider(), Qt::CaseInsensitive) == 0;
}

SlaveDialog::SlaveDialog(AppData& data, SlaveSource source, bool edit, QWidget* parent)
    : ItemDialog(data, edit, tr("Slave Source"), tr("Save"), parent)
    , source(std::move(source))
    , name(new QLineEdit)
    , description(new QLineEdit)
    , provider(new QComboBox)
    , pages(new QStackedWidget)
    , sourceIp(new QLineEdit)
    , sourceIpMask(new QLineEdit)
    , destinationPort(new QSpinBox)
    , timeout(new QSpinBox)
{
    setObjectName(QStringLiteral("slaveDialog"));
    provider->addItem(tr("Standard Ethernet"), ethernetProvider());
    // Ranges must be set before values: a spin box starts with a maximum of 99, so the default
    // port 1234 would be cut to 99. Stored values are clamped as well: a timeout of 90000 shows as
    // 60000, and Save then writes 60000.
    destinationPort->setRange(1, 65535);
    timeout->setRange(0, 60000);
    timeout->setSingleStep(100);
    timeout->setSuffix(tr(" ms"));

    auto* general = new QGroupBox(tr("General"));
    general->setObjectName(QStringLiteral("general"));
    FormBuilder generalForm(general);
    generalForm.addRow(tr("Name:"), name, "name");
    generalForm.addRow(tr("Description:"), description, "description");
    generalForm.addRow(tr("Provider:"), provider, "provider");

    auto* ethernetPage = new QWidget;
    auto* pageLayout = new QVBoxLayout(ethernetPage);
    pageLayout->setSpacing(0);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto* ethernet = new QGroupBox(tr("Standard Ethernet"));
    ethernet->setObjectName(QStringLiteral("ethernet"));
    FormBuilder ethernetForm(ethernet);
    ethernetForm.addRow(tr("Source IP:"), sourceIp, "sourceIp");
    ethernetForm.addRow(tr("Source IP Mask:"), sourceIpMask, "sourceIpMask");
    ethernetForm.addRow(tr("Destination Port:"), destinationPort, "destinationPort");
    ethernetForm.addRow(tr("Timeout:"), timeout, "timeout");
    pageLayout->addWidget(ethernet);
    // Takes the spare height, keeping the group box at the top of its page.
    pageLayout->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding));
    pages->addWidget(ethernetPage);

    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(0);
    grid->addWidget(general, 0, 0);
    grid->addWidget(pages, 1, 0);
    grid->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
    auto* buttons = buttonRow({saveButton, cancelButton});
    buttons->setSpacing(6);
    grid->addLayout(buttons, 3, 0);

    // Set in both modes. When a source of another provider is edited these stay in the disabled
    // Ethernet fields, and become the starting values if the operator switches to Standard
    // Ethernet.
    sourceIp->setText(QStringLiteral("192.168.1.1"));
    sourceIpMask->setText(QStringLiteral("255.255.255.255"));
    destinationPort->setValue(1234);
    timeout->setValue(1000);
    if (edit) {
        // The member is named through this-> because the parameter of the same name has been moved
        // from and no longer holds the source.
        prefill(name, QString::fromStdString(this->source.name()));
        description->setText(QString::fromStdString(this->source.desc()));
        const QString id = QString::fromStdString(this->source.providerid());
        if (isEthernet(id)) {
            const auto& settings = this->source.ethernet();
            sourceIp->setText(QString::fromStdString(settings.srcip()));
            sourceIpMask->setText(QString::fromStdString(settings.srcipmask()));
            destinationPort->setValue(settings.dstport());
            timeout->setValue(settings.timeout());
        } else {
            // Offered as it is, so Save keeps the provider and its settings unless the operator
            // picks another.
            provider->addItem(id.isEmpty() ? tr("Unknown") : id, id);
            // The item just added is the last one; Standard Ethernet remains at index 0 as the
            // alternative.
            provider->setCurrentIndex(provider->count() - 1);
        }
    }
    // Connected after the combo box is filled, so the slot does not run during setup; the direct
    // call then sets the initial state once.
    connect(provider, &QComboBox::currentIndexChanged, this, &SlaveDialog::updateControls);
    updateControls();
}

void SlaveDialog::updateControls()
{
    // The Ethernet page stays in view; its fields count only for the Ethernet provider.
    pages->setEnabled(isEthernet(provider->currentData().toString()));
}

void SlaveDialog::writeFields()
{
    const QString chosen = provider->currentData().toString();
    source.set_name(name->text().toStdString());
    source.set_desc(description->text().toStdString());
    // The same provider keeps its identifier as stored, letter case included.
    if (chosen.compare(QString::fromStdString(source.providerid()), Qt::CaseInsensitive) != 0)
        source.set_providerid(chosen.toStdString());
    // mutable_ethernet() creates the Ethernet part if there is none, so it is called only for that
    // provider. Otherwise saving a changed name would add Ethernet settings to a source of another
    // kind.
    if (isEthernet(chosen)) {
        auto* settings = source.mutable_ethernet();
        settings->set_srcip(sourceIp->text().toStdString());
        settings->set_srcipmask(sourceIpMask->text().toStdString());
        settings->set_dstport(destinationPort->value());
        settings->set_timeout(timeout->value());
    }
}

std::function<Core::Status()> SlaveDialog::send()
{
    // The widgets are read now, before the task exists, so the task itself needs none of them.
    writeFields();
    const auto slaves = service<SlaveClientService>(data);
    // The result is a function without a target, which has to be tested before a call, since
    // calling it would throw.
    if (!slaves)
        return {};
    // Captures copies of the message and the mode instead of the dialog, so later changes in the
    // form do not reach a task already handed out.
    return [slaves, source = source, edit = edit]() mutable {
        return edit ? slaves->updateSource(source) : slaves->createSource(source);
    };
}

} // namespace Zelvorin
