/*
 * Fills in the list page for slave sources: a table over the slave model, a dialog to add or edit,
 * and the call that deletes. The base class receives the delete as a callable, so building it and
 * running it are separate steps.
 */
#include "ui/settings/SlaveMissionPanel.h"

#include "app/AppData.h"
#include "services/SlaveClientService.h"
#include "ui/dialogs/SlaveDialog.h"

#include <QHeaderView>
#include <QTableView>

namespace Zelvorin {

SlaveMissionPanel::SlaveMissionPanel(AppData& data, QWidget* parent)
    : ListSettingsPanel(data, &data.slaveModel, true,
                        {tr("slave settings"), tr("Add Source"), tr("Edit Source"), tr("Delete Source"),
                         tr("Failed to delete slave source. The following errors occurred: <br>"),
                         tr("Delete Source -")},
                        parent)
{
    QTableView* view = table();
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setSortingEnabled(true);
    view->sortByColumn(0, Qt::AscendingOrder);
    setContent(itemList());
}

QDialog* SlaveMissionPanel::createDialog(int row)
{
    // A negative row asks for a new source.
    if (row < 0)
        return new SlaveDialog(data, this);
    if (!service<SlaveClientService>(data))
        return nullptr;
    return new SlaveDialog(data, data.slaveModel.get(row), this);
}

ListSettingsPanel::RemoveCall SlaveMissionPanel::removeItem(int row)
{
    const auto slave = service<SlaveClientService>(data);
    if (!slave)
        return {};
    // Copies the source out of its row now, so the call still names the right one if rows move
    // before it runs.
    return [slave, source = data.slaveModel.get(row)] { return slave->deleteSource(source); };
}

} // namespace Zelvorin
