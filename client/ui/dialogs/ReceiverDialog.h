#pragma once

#include "ui/dialogs/ItemDialog.h"

#include "receiver.pb.h"

class QLineEdit;

namespace Zelvorin {

// Adds an external receiver (name and IP address) or changes the name and address of one.
// Texts go out as typed; checking them is the controller's task.
class ReceiverDialog : public ItemDialog
{
    Q_OBJECT

public:
    // Add mode.
    explicit ReceiverDialog(AppData& data, QWidget* parent = nullptr);
    // Edit mode, for `receiver`.
    ReceiverDialog(AppData& data, Norvex::Receiver::GetReceiversReply receiver, QWidget* parent = nullptr);

protected:
    std::function<Core::Status()> send() override;

private:
    ReceiverDialog(AppData& data, bool edit, QWidget* parent);

    QString id;
    QLineEdit* name;
    QLineEdit* address;
};

} // namespace Zelvorin
