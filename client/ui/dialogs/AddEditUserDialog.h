#pragma once

#include "auth.pb.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace Zelvorin {

class AppData;

// Creates an account (names, role, first password) or edits the names and role of one. Roles
// above the logged-in user's own are not offered; an account whose role is not offered keeps
// it as an extra entry, and the role is sent only when the choice changed, so renaming a
// factory account does not demote it.
class AddEditUserDialog : public QDialog
{
    Q_OBJECT

public:
    // Add mode.
    AddEditUserDialog(AppData& data, QWidget* parent = nullptr);
    // Edit mode, for a copy of `account`.
    AddEditUserDialog(AppData& data, Norvex::Auth::UserAccount account, QWidget* parent = nullptr);

public slots:
    void addUser();
    void updateUser();

private:
    AddEditUserDialog(AppData& data, Norvex::Auth::UserAccount account, bool edit, QWidget* parent);
    void build();
    int chosenRole() const;

    AppData& data;
    const bool edit;
    const Norvex::Auth::UserAccount account;
    QLineEdit* username;
    QLineEdit* firstName;
    QLineEdit* lastName;
    QComboBox* role;
    QLineEdit* password = nullptr;
    QLineEdit* confirmPassword = nullptr;
};

} // namespace Zelvorin
