#include "ui/delegates/ReceiverComboBoxDelegate.h"

#include "app/AppData.h"
#include "app/BackgroundLoad.h"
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
    // The editor opens at once with "None"; the receivers follow when their list lands, and the
    // read ends with the editor. A failed read offers what arrived.
    auto* loads = new BackgroundLoads(data, editor);
    loads->run(
        receivers,
        [](ReceiverClientService& found) {
            QList<Norvex::Receiver::GetReceiversReply> list;
            found.getReceivers(list);
            QList<QPair<QString, QVariant>> choices;
            for (const auto& receiver : std::as_const(list))
                choices.append(
                    {tr("%1 (%2)").arg(QString::fromStdString(receiver.name()), QString::fromStdString(receiver.ip())),
                     QString::fromStdString(receiver.id())});
            return choices;
        },
        [editor](const QList<QPair<QString, QVariant>>& choices) { addLateChoices(editor, choices); });
}

} // namespace Zelvorin
