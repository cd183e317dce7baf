#include "ui/dialogs/ManageUsersDialog.h"

#include "app/AppData.h"
#include "services/AuthClientService.h"
#include "ui/dialogs/AddEditUserDialog.h"
#include "ui/widgets/CommandReport.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/dialogs/ResetPasswordDialog.h"
#include "ui/widgets/FormBuilder.h"
#include "ui/widgets/ListReadNotice.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <algorithm>

namespace Zelvorin {

namespace {

const QString ManageUsersGeometryKey = QStringLiteral("dialog/manageusers/geometry");

} // namespace

ManageUsersDialog::ManageUsersDialog(AppData& data, QWidget* parent)
    : QDialog(parent)
    , data(data)
    , proxy(new QSortFilterProxyModel(this))
    , table(new QTableView)
    , addButton(primaryButton(tr("Add"), "addButton"))
    , editButton(primaryButton(tr("Edit"), "editButton"))
    , deleteButton(primaryButton(tr("Delete"), "deleteButton"))
    , resetButton(primaryButton(tr("Reset Password"), "resetPasswordButton"))
{
    setObjectName(QStringLiteral("manageUsersDialog"));
    setWindowTitle(tr("Manager User Accounts"));
    editButton->setEnabled(false);
    deleteButton->setEnabled(false);
    resetButton->setEnabled(false);
    auto* closeButton = primaryButton(tr("Close"), "closeButton");
    closeButton->setAutoDefault(true);
    closeButton->setDefault(true);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(6);
    actions->addWidget(addButton);
    actions->addWidget(editButton);
    actions->addWidget(deleteButton);
    actions->addStretch(1);
    actions->addWidget(resetButton);
    auto* closeRow = buttonRow({closeButton});
    closeRow->setSpacing(6);

    data.usersModel.load();
    proxy->setSourceModel(&data.usersModel);
    table->setObjectName(QStringLiteral("usersTable"));
    table->setModel(proxy);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSortingEnabled(true);
    table->sortByColumn(UsersModel::LastNameColumn, Qt::AscendingOrder);
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);

    auto* grid = new QGridLayout(this);
    grid->addLayout(actions, 0, 0);
    grid->addWidget(table, 1, 0);
    grid->addWidget(new ListReadNotice(&data.usersModel), 2, 0);
    grid->addLayout(closeRow, 3, 0);
    grid->setRowStretch(1, 1);

    connect(addButton, &QPushButton::clicked, this, &ManageUsersDialog::onAdd);
    connect(editButton, &QPushButton::clicked, this, &ManageUsersDialog::onEdit);
    connect(deleteButton, &QPushButton::clicked, this, &ManageUsersDialog::onDelete);
    connect(resetButton, &QPushButton::clicked, this, &ManageUsersDialog::onResetPassword);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ManageUsersDialog::updateControls);
    // The accounts belong to the controller: gone with the streams, with the dialogs opened here.
    connect(&data.clientChannel, &ClientChannel::streamsStopped, this, [this] {
        for (QDialog* child : findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
            child->reject();
        reject();
    });

    fitColumns();
    // Rows that arrive later (events, a reload) may need wider columns.
    // The accounts are read in the background: the dialog grows to them when they land.
    // A place the operator left it in last time stays as it was; only the columns fit anew.
    const auto grow = [this] {
        if (placed) {
            table->resizeColumnsToContents();
            return;
        }
        const int needed = neededWidth();
        if (needed <= width())
            return;
        // Grown about its centre, so a dialog opened centred stays so.
        const int left = x() - (needed - width()) / 2;
        resize(needed, height());
        if (isVisible())
            move(left, y());
    };
    connect(proxy, &QAbstractItemModel::rowsInserted, this, grow);
    connect(proxy, &QAbstractItemModel::modelReset, this, grow);
    connect(proxy, &QAbstractItemModel::dataChanged, this, grow);
    connect(proxy, &QAbstractItemModel::layoutChanged, this, grow);

    // Without a stored place the dialog is shown centred over its window; restoring a geometry
    // taken before the first show would pin it to the screen's corner instead.
    QSettings settings;
    settings.beginGroup(QStringLiteral("Client"));
    const QByteArray stored = settings.value(ManageUsersGeometryKey).toByteArray();
    if (!stored.isEmpty())
        placed = restoreGeometry(stored);
}

// 640 x 480, or wider where the columns need it, so no column hides behind a scroll bar.
void ManageUsersDialog::fitColumns()
{
    resize(neededWidth(), 480);
}

// Wide enough for every column, at least 640, at most the screen.
int ManageUsersDialog::neededWidth()
{
    table->resizeColumnsToContents();
    int columns = table->verticalHeader()->isVisible() ? table->verticalHeader()->sizeHint().width() : 0;
    // The last section stretches to what is left, so its own contents count, not its size.
    const QHeaderView* header = table->horizontalHeader();
    const auto* view = static_cast<const QAbstractItemView*>(table);
    for (int column = 0; column < proxy->columnCount(); ++column)
        columns +=
            std::max({header->sectionSize(column), header->sectionSizeHint(column), view->sizeHintForColumn(column)});
    const int frame = 2 * table->frameWidth();
    const int scrollBar = table->verticalScrollBar()->sizeHint().width();
    const QMargins margins = layout()->contentsMargins();
    // A little room, so the header's own rounding never brings the scroll bar back.
    const int slack = 4;
    int width = columns + frame + scrollBar + margins.left() + margins.right() + slack;
    if (const QScreen* shown = screen())
        width = std::min(width, shown->availableGeometry().width());
    return std::max(640, width);
}

ManageUsersDialog::~ManageUsersDialog()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Client"));
    settings.setValue(ManageUsersGeometryKey, saveGeometry());
}

void ManageUsersDialog::updateControls()
{
    const int selected = int(table->selectionModel()->selectedRows(0).size());
    addButton->setEnabled(true);
    editButton->setEnabled(selected >= 1);
    deleteButton->setEnabled(selected >= 1);
    resetButton->setEnabled(selected == 1);
}

std::optional<Norvex::Auth::UserAccount> ManageUsersDialog::selectedAccount() const
{
    const QModelIndexList rows = table->selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return std::nullopt;
    return data.usersModel.get(proxy->mapToSource(rows.first()).row());
}

void ManageUsersDialog::openModal(QDialog* dialog)
{
    dialog->setModal(true);
    connect(dialog, &QDialog::accepted, dialog, &QObject::deleteLater);
    connect(dialog, &QDialog::rejected, dialog, &QObject::deleteLater);
    dialog->show();
}

void ManageUsersDialog::onAdd()
{
    openModal(new AddEditUserDialog(data, this));
}

void ManageUsersDialog::onEdit()
{
    if (const auto account = selectedAccount())
        openModal(new AddEditUserDialog(data, *account, this));
}

void ManageUsersDialog::onResetPassword()
{
    if (const auto account = selectedAccount())
        openModal(new ResetPasswordDialog(data, *account, this));
}

void ManageUsersDialog::onDelete()
{
    const auto account = selectedAccount();
    if (!account)
        return;
    sendWrites(data, this, qobject_cast<QWidget*>(sender()), service<AuthClientService>(data),
               tr("Failed to delete user(s). The following errors occurred: <br>"),
               [user = QString::fromStdString(account->username())](AuthClientService& auth) {
                   return CommandLines{{QString(), auth.deleteUser(user)}};
               });
}

} // namespace Zelvorin
