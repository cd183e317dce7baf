#pragma once

#include "ui/settings/ListSettingsPanel.h"

namespace Zelvorin {

// The controller's slave sources, sorted by the operator's column.
class SlaveMissionPanel : public ListSettingsPanel
{
    Q_OBJECT

public:
    explicit SlaveMissionPanel(AppData& data, QWidget* parent = nullptr);

protected:
    QDialog* createDialog(int row) override;
    RemoveCall removeItem(int row) override;
};

} // namespace Zelvorin
