#include "ui/settings/DesignatesSettingsPanel.h"

#include "app/AppData.h"
#include "services/DesignateClientService.h"
#include "ui/dialogs/DesignateDialog.h"

#include <QHeaderView>
#include <QTableView>

namespace Zelvorin {

DesignatesSettingsPanel::DesignatesSettingsPanel(AppData& data, QWidget* parent)
    : ListSettingsPanel(data, &data.designateModel, false,
                        {tr("designates settings"), tr("Add"), tr("Edit"), tr("Remove"),
                         tr("Failed to remove designate. The following errors occurred: <br>"),
                         tr("Remove Designate -")},
                        parent)
{
    table()->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table()->verticalHeader()->setVisible(true);
    // Each column as wide as what it shows, as rows come and go; the details take what is left,
    // and a row grows for details that wrap.
    table()->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table()->horizontalHeader()->setStretchLastSection(true);
    table()->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setContent(itemList());
}

QDialog* DesignatesSettingsPanel::createDialog(int row)
{
    // The dialog handles a missing service itself.
    if (row < 0)
        return new DesignateDialog(data, this);
    return new DesignateDialog(data, data.designateModel.get(row), this);
}

ListSettingsPanel::RemoveCall DesignatesSettingsPanel::removeItem(int row)
{
    const auto designates = service<DesignateClientService>(data);
    if (!designates)
        return {};
    // The whole message: the controller matches it by its guid.
    return [designates, designate = data.designateModel.get(row)] { return designates->removeDesignate(designate); };
}

} // namespace Zelvorin
