#include "ui/delegates/ReceiverComboBoxDelegate.h"

#include "app/AppData.h"
#include "services/ReceiverClientService.h"

#include <QComboBox>

namespace Zelvorin {

ReceiverComboBoxDelegate::ReceiverComboBoxDelegate(AppData& data, QObject* parent)
    : ChoiceDelegate(parent)
    , data(data)
{
}

void ReceiverComboBoxDelegate::addChoices(QComboBox* editor) const
{
    editor->addItem(tr("None"), QString());
    const auto receivers = service<ReceiverClientService>(data);
    if (!receivers)
        return;
    // A failed read offers what arrived; "None" is always there.
    QList<Norvex::Receiver::GetReceiversReply> list;
    receivers->getReceivers(list);
    for (const auto& receiver : list)
        editor->addItem(
            tr("%1 (%2)").arg(QString::fromStdString(receiver.name()), QString::fromStdString(receiver.ip())),
            QString::fromStdString(receiver.id()));
}

} // namespace Zelvorin
