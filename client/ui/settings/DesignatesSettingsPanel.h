#pragma once

#include "ui/settings/ListSettingsPanel.h"

namespace Zelvorin {

// The controller's designates, in the model's order; a designate without coordinates is listed
// but cannot be selected, so it is neither edited nor removed here.
class DesignatesSettingsPanel : public ListSettingsPanel
{
    Q_OBJECT

public:
    explicit DesignatesSettingsPanel(AppData& data, QWidget* parent = nullptr);

protected:
    QDialog* createDialog(int row) override;
    RemoveCall removeItem(int row) override;
};

} // namespace Zelvorin
