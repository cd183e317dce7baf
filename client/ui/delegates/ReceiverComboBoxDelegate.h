#pragma once

#include "ui/delegates/ChoiceDelegate.h"

namespace Zelvorin {

class AppData;

// A receiver cell chosen from "None" and the receivers the controller lists, read afresh each
// time an editor opens; the receiver's id (empty for "None") is written.
class ReceiverComboBoxDelegate : public ChoiceDelegate
{
    Q_OBJECT

public:
    explicit ReceiverComboBoxDelegate(AppData& data, QObject* parent = nullptr);

protected:
    void addChoices(QComboBox* editor) const override;

private:
    AppData& data;
};

} // namespace Zelvorin
