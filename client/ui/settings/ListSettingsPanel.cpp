/*
 * Shows a model in a table with Add, Edit and Remove buttons and ties the buttons to the
 * selection. The dialogs and the remove call come from createDialog and removeItem, which get a
 * row of the source model, or -1 for a new item. The role is asked once, at construction, and
 * permitted then governs the buttons, the table and the handlers. Removing sends a command and
 * leaves the model alone, and its answer refreshes the buttons before errors are reported.
 */
#include "ui/settings/ListSettingsPanel.h"

#include "app/AppData.h"
#include "app/RoleGate.h"
#include "app/SortFilterProxyModel.h"
#include "ui/widgets/CommandReport.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/PressCommand.h"
#include "ui/widgets/SettingsForm.h"
#include "ui/widgets/FormBuilder.h"
#include "ui/widgets/ListReadNotice.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableView>

namespace Zelvorin {

// The list widget is built but not placed, so a page can put it in directly through setContent or
// inside a larger widget. Row 0 of the outer layout is for the notice, row 1 for the content,
// which takes the spare height.
ListSettingsPanel::ListSettingsPanel(AppData& data, QAbstractItemModel* model, bool sorted, const Texts& texts,
                                     QWidget* parent)
    : QWidget(parent)
    , data(data)
    , removeHeading(texts.removeHeading)
    , removeLabel(texts.removeLabel)
    , permitted(userMay(data, Role::Operate))
    , layout(new QGridLayout(this))
    , list(new QWidget)
    , view(new QTableView)
    , addButton(primaryButton(texts.add, "addButton"))
    , editButton(primaryButton(texts.edit, "editButton"))
    , removeButton(primaryButton(texts.remove, "removeButton"))
{
    layout->setRowStretch(0, 0);
    layout->setRowStretch(1, 1);
    if (!permitted) {
        auto* notice = new QLabel(permissionNotice(texts.area));
        notice->setObjectName(QStringLiteral("notice"));
        notice->setTextFormat(Qt::RichText);
        notice->setAlignment(Qt::AlignCenter);
        notice->setWordWrap(true);
        layout->addWidget(notice, 0, 0);
    }

    list->setObjectName(QStringLiteral("itemList"));
    auto* rows = new QGridLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setVerticalSpacing(6);
    rows->setHorizontalSpacing(0);
    rows->setRowStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    for (QPushButton* button : {addButton, editButton, removeButton}) {
        button->setVisible(permitted);
        buttons->addWidget(button);
    }
    buttons->addItem(new QSpacerItem(1, 1, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    rows->addLayout(buttons, 0, 0);
    rows->addWidget(view, 1, 0);
    rows->addWidget(new ListReadNotice(model), 2, 0);

    view->setObjectName(QStringLiteral("table"));
    // Only a sorted page gets a proxy; elsewhere sorter stays null and view rows are model rows, a
    // difference selectedRow hides from its callers.
    if (sorted) {
        sorter = new SortFilterProxyModel(this);
        sorter->setSourceModel(model);
        view->setModel(sorter);
    } else {
        view->setModel(model);
    }
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEnabled(permitted);

    connect(addButton, &QPushButton::clicked, this, &ListSettingsPanel::onAdd);
    connect(editButton, &QPushButton::clicked, this, &ListSettingsPanel::onEdit);
    connect(removeButton, &QPushButton::clicked, this, &ListSettingsPanel::onRemove);
    // setModel gives the view its selection model, so these connections come after it. They watch
    // the view's own model, which is the proxy on a sorted page.
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListSettingsPanel::updateControls);
    // A selected row the model removed leaves no selection change behind.
    connect(view->model(), &QAbstractItemModel::rowsRemoved, this, &ListSettingsPanel::updateControls);
    // A reset clears the selection without a selectionChanged signal, so Edit and Remove would
    // otherwise stay enabled with nothing selected.
    connect(view->model(), &QAbstractItemModel::modelReset, this, &ListSettingsPanel::updateControls);
    updateControls();
}

QTableView* ListSettingsPanel::table() const
{
    return view;
}

QWidget* ListSettingsPanel::itemList() const
{
    return list;
}

// The layout makes this panel the parent of content and thereby its owner. Meant for one call,
// since a second widget would share the same cell.
void ListSettingsPanel::setContent(QWidget* content)
{
    layout->addWidget(content, 1, 0);
}

bool ListSettingsPanel::allowed() const
{
    return permitted;
}

QSortFilterProxyModel* ListSettingsPanel::proxy() const
{
    return sorter;
}

// Gives the row in the source model, not in the view: sorted, the first table row may be model row
// 5, and 5 is returned. No selection or an index that maps to nothing gives -1, the value
// createDialog takes for a new item, so callers must check before passing it on.
int ListSettingsPanel::selectedRow() const
{
    const QModelIndexList rows = view->selectionModel()->selectedRows(0);
    if (rows.size() != 1)
        return -1;
    const QModelIndex index = sorter ? sorter->mapToSource(rows.first()) : rows.first();
    return index.isValid() ? index.row() : -1;
}

void ListSettingsPanel::updateControls()
{
    addButton->setEnabled(permitted);
    const bool one = permitted && selectedRow() >= 0;
    editButton->setEnabled(one);
    removeButton->setEnabled(one);
}

void ListSettingsPanel::onAdd()
{
    if (!permitted)
        return;
    // A null dialog means there is nothing to open. Otherwise the dialog deletes itself when it
    // finishes, whichever way it is closed.
    if (QDialog* dialog = createDialog(-1)) {
        dialog->setModal(true);
        connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
        dialog->show();
    }
}

void ListSettingsPanel::onEdit()
{
    // Asked again at the click, because the handler must not pass -1 on: createDialog would take
    // it as a request to add.
    const int row = selectedRow();
    if (!permitted || row < 0)
        return;
    if (QDialog* dialog = createDialog(row)) {
        dialog->setModal(true);
        connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
        dialog->show();
    }
}

void ListSettingsPanel::onRemove()
{
    const int row = selectedRow();
    if (!permitted || row < 0)
        return;
    // An empty call means there is nothing to send, and the press ends without a command or a
    // report.
    RemoveCall call = removeItem(row);
    if (!call)
        return;
    // The row stays until the controller's event reaches the model.
    // Remove is usable again only as the selection is when the answer lands.
    sendPress(
        data, this, removeButton, tr("Remove %1").arg(Detail::commandName(removeLabel)), std::move(call),
        [this](const Core::Status& result) {
            // The selection may have changed while the command was under way, so the buttons are
            // worked out anew on success and on failure.
            updateControls();
            ErrorReport report(data, this, removeHeading);
            report.add(removeLabel, result);
            report.finish();
        },
        [this] { return permitted && selectedRow() >= 0; });
}

} // namespace Zelvorin
