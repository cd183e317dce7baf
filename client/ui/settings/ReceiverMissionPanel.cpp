#include "ui/settings/ReceiverMissionPanel.h"

#include "app/AppData.h"
#include "services/ReceiverClientService.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>

namespace Zelvorin {

ReceiverMissionPanel::ReceiverMissionPanel(AppData& data, QWidget* parent)
    : ListSettingsPanel(data, &data.receiverModel, true,
                        {tr("track settings"), tr("Add Receiver"), tr("Edit Receiver"), tr("Delete Receiver"),
                         tr("Failed to delete receiver. The following errors occurred: <br>"),
                         tr("Delete Receiver -")},
                        parent)
    , tabs(new QTabWidget)
{
    QTableView* view = table();
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    view->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    view->setSortingEnabled(true);
    view->setColumnHidden(0, true);

    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->addTab(itemList(), tr("Receivers"));
    setContent(tabs);
}

QDialog* ReceiverMissionPanel::createDialog(int row)
{
    Q_UNUSED(row);
    return nullptr;
}

std::optional<Core::Status> ReceiverMissionPanel::removeItem(int row)
{
    const auto receivers = service<ReceiverClientService>(data);
    if (!receivers)
        return std::nullopt;
    return receivers->removeReceiver(QString::fromStdString(data.receiverModel.get(row).id()));
}

} // namespace Zelvorin
