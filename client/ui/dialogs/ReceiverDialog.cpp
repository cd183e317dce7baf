/*
 * Collects a receiver's name and address and turns them into one add or update command. Both
 * public constructors delegate to the private one, which builds the form, and send() packs the
 * field texts into a function that picks the call by mode.
 */
#include "ui/dialogs/ReceiverDialog.h"

#include "app/AppData.h"
#include "services/ReceiverClientService.h"
#include "ui/widgets/FormBuilder.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace Zelvorin {

ReceiverDialog::ReceiverDialog(AppData& data, QWidget* parent)
    : ReceiverDialog(data, false, parent)
{
}

ReceiverDialog::ReceiverDialog(AppData& data, Norvex::Receiver::GetReceiversReply receiver, QWidget* parent)
    : ReceiverDialog(data, true, parent)
{
    // The delegated constructor has already created both fields, so they can be filled here.
    id = QString::fromStdString(receiver.id());
    prefill(name, QString::fromStdString(receiver.name()));
    address->setText(QString::fromStdString(receiver.ip()));
}

ReceiverDialog::ReceiverDialog(AppData& data, bool edit, QWidget* parent)
    // The action reads "Add" in both modes.
    : ItemDialog(data, edit, tr("Receiver"), tr("Add"), parent)
    , name(new QLineEdit)
    , address(new QLineEdit)
{
    setObjectName(QStringLiteral("receiverDialog"));
    FormBuilder form(this);
    form.addRow(tr("Name"), name, "name");
    form.addRow(tr("IP Address"), address, "address");
    form.addStretch();
    form.addButtons({saveButton, cancelButton})->setSpacing(6);
}

std::function<Core::Status()> ReceiverDialog::send()
{
    const auto receivers = service<ReceiverClientService>(data);
    if (!receivers)
        return {};
    // Everything is captured by value, so the function reads neither the widgets nor the dialog
    // when it runs. An add discards the text returned in added.
    return [receivers, id = id, name = name->text(), address = address->text(), edit = edit] {
        if (edit)
            return receivers->updateReceiver(id, name, address);
        QString added;
        return receivers->addReceiver(name, address, added);
    };
}

} // namespace Zelvorin
