/*
 * Shows two tables over two models of the application data, each behind its own sort proxy. The
 * receiver list takes its buttons, selection and removal from the base class, which calls
 * createDialog() and removeItem() with a row of the model, not of the sorted view. The channel map
 * has no buttons or Apply: delegates edit its cells in place, and the outcome of each choice comes
 * back through the model's choices. The constructor builds both pages and hands the tab widget to
 * the base as its content.
 */
#include "ui/settings/ReceiverMissionPanel.h"

#include "app/AppData.h"
#include "services/ReceiverClientService.h"
#include "ui/delegates/ComboBoxDelegate.h"
#include "ui/dialogs/ReceiverDialog.h"
#include "ui/delegates/ReceiverComboBoxDelegate.h"
#include "ui/widgets/ChoiceCommand.h"
#include "ui/widgets/ListReadNotice.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>

namespace Zelvorin {

namespace {

// The receiver outputs a tracking channel can take, by the schema's receiver channel value.
const QMap<int, QString>& sourceChoices()
{
    // Built once, on the first call, so the texts keep the language in use at that moment. The map
    // is ordered by the numeric value of its keys, not by the order written here.
    static const QMap<int, QString> choices = {
        {Norvex::Receiver::Channel1, ReceiverMissionPanel::tr("Channel 1")},
        {Norvex::Receiver::Channel2, ReceiverMissionPanel::tr("Channel 2")},
        {Norvex::Receiver::Combiner, ReceiverMissionPanel::tr("Combiner")},
        {Norvex::Receiver::None, ReceiverMissionPanel::tr("None")},
    };
    return choices;
}

} // namespace

// The true asks the base for a sort proxy, so the table's row numbers can differ from the model's.
ReceiverMissionPanel::ReceiverMissionPanel(AppData& data, QWidget* parent)
    : ListSettingsPanel(data, &data.receiverModel, true,
                        {tr("track settings"), tr("Add Receiver"), tr("Edit Receiver"), tr("Delete Receiver"),
                         tr("Failed to delete receiver. The following errors occurred: <br>"), tr("Delete Receiver -")},
                        parent)
    , tabs(new QTabWidget)
    , channelMap(new QTableView)
    , channelSorter(new QSortFilterProxyModel(this))
{
    QTableView* view = table();
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    view->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    view->setSortingEnabled(true);
    view->sortByColumn(1, Qt::AscendingOrder);
    // Hidden in the view only: the column stays in the model, and the column numbers used above
    // still count it.
    view->setColumnHidden(0, true);

    // A proxy of its own, so sorting the channel map leaves the receiver list's order alone.
    channelSorter->setSourceModel(&data.receiverChannelModel);
    channelSorter->sort(0, Qt::AscendingOrder);
    channelMap->setObjectName(QStringLiteral("channelMap"));
    channelMap->setModel(channelSorter);
    channelMap->setSelectionMode(QAbstractItemView::SingleSelection);
    QHeaderView* header = channelMap->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    channelMap->setSortingEnabled(true);
    channelMap->sortByColumn(0, Qt::AscendingOrder);
    // The page owns its delegates: they go with it.
    channelMap->setItemDelegateForColumn(1, new ReceiverComboBoxDelegate(data, this));
    channelMap->setItemDelegateForColumn(2, new ComboBoxDelegate(sourceChoices(), this));
    // Disabling the whole table is the gate here: a choice goes out at once, so there is no Apply
    // button to hold it back.
    channelMap->setEnabled(allowed());
    // Refusals arrive after the edit is over, so they are reported through the page instead of the
    // delegate.
    reportChoices(data, this, data.receiverChannelModel.choices(),
                  tr("Failed to set channel mapping. The following errors occurred: <br>"));

    auto* mapPage = new QWidget;
    mapPage->setObjectName(QStringLiteral("channelMapPage"));
    auto* mapLayout = new QGridLayout(mapPage);
    mapLayout->setVerticalSpacing(6);
    mapLayout->setHorizontalSpacing(0);
    mapLayout->addWidget(channelMap, 0, 0);
    mapLayout->addWidget(new ListReadNotice(&data.receiverChannelModel), 1, 0);

    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->addTab(itemList(), tr("Receivers"));
    tabs->addTab(mapPage, tr("Channel Map"));
    // Comes last, when both tabs are filled; the base places the tab widget below its notice.
    setContent(tabs);
}

QDialog* ReceiverMissionPanel::createDialog(int row)
{
    if (row < 0)
        return new ReceiverDialog(data, this);
    // Editing is refused without the service: null tells the base there is no dialog to open.
    if (!service<ReceiverClientService>(data))
        return nullptr;
    // The row can index the model directly, as the base has already mapped it back through the
    // proxy.
    return new ReceiverDialog(data, data.receiverModel.get(row), this);
}

ListSettingsPanel::RemoveCall ReceiverMissionPanel::removeItem(int row)
{
    const auto receivers = service<ReceiverClientService>(data);
    if (!receivers)
        return {};
    // The id is read now, on the GUI thread, and copied into the call. The call runs on another
    // thread, when the row may already mean a different receiver, so it must not touch the model.
    // It also holds the service it uses.
    return [receivers, id = QString::fromStdString(data.receiverModel.get(row).id())] {
        return receivers->removeReceiver(id);
    };
}

} // namespace Zelvorin
