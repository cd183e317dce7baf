#include "ui/settings/DesignatesSettingsPanel.h"

#include "app/AppData.h"
#include "services/DesignateClientService.h"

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
    setContent(itemList());
}

QDialog* DesignatesSettingsPanel::createDialog(int row)
{
    Q_UNUSED(row);
    return nullptr;
}

std::optional<Core::Status> DesignatesSettingsPanel::removeItem(int row)
{
    const auto designates = service<DesignateClientService>(data);
    if (!designates)
        return std::nullopt;
    // The whole message: the controller matches it by its guid.
    return designates->removeDesignate(data.designateModel.get(row));
}

} // namespace Zelvorin
