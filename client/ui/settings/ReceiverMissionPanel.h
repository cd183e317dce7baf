#pragma once

#include "ui/settings/ListSettingsPanel.h"

class QSortFilterProxyModel;
class QTabWidget;
class QTableView;

namespace Zelvorin {

// The controller's receivers (first tab) and, per tracking channel, the receiver and output
// that feed it (second tab, edited in place; each choice goes to the controller at once).
class ReceiverMissionPanel : public ListSettingsPanel
{
    Q_OBJECT

public:
    explicit ReceiverMissionPanel(AppData& data, QWidget* parent = nullptr);

protected:
    QDialog* createDialog(int row) override;
    RemoveCall removeItem(int row) override;

private:
    QTabWidget* tabs;
    QTableView* channelMap;
    QSortFilterProxyModel* channelSorter;
};

} // namespace Zelvorin
