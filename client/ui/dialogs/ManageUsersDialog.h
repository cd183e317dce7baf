#pragma once

#include "auth.pb.h"

#include <QDialog>

#include <optional>

class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace Zelvorin {

class AppData;

// The controller's user accounts, sorted by last name, with Add, Edit, Delete and Reset
// Password. It reads the accounts again each time it is built and closes, with the dialogs it
// opened, when the streams stop.
class ManageUsersDialog : public QDialog
{
    Q_OBJECT

public:
    ManageUsersDialog(AppData& data, QWidget* parent = nullptr);
    ~ManageUsersDialog() override;

public slots:
    void onAdd();
    void onEdit();
    void onDelete();
    void onResetPassword();
    void updateControls();

private:
    // The account of the first selected row, mapped back through the sorting.
    std::optional<Norvex::Auth::UserAccount> selectedAccount() const;
    void openModal(QDialog* dialog);
    void fitColumns();
    int neededWidth();

    // Opened where a stored geometry put it.
    bool placed = false;

    AppData& data;
    QSortFilterProxyModel* proxy;
    QTableView* table;
    QPushButton* addButton;
    QPushButton* editButton;
    QPushButton* deleteButton;
    QPushButton* resetButton;
};

} // namespace Zelvorin
