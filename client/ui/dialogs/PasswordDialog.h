#pragma once

#include "Zelvorin/Core/Status.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace Zelvorin {

class AppData;

// The shape both password dialogs share: a first row of their own, the new password and its
// confirmation, Apply and Cancel. Every check is the controller's; the texts are sent as typed
// and never written anywhere else. Closes when the streams stop.
class PasswordDialog : public QDialog
{
    Q_OBJECT

public slots:
    virtual void apply() = 0;

protected:
    PasswordDialog(AppData& data, QWidget* parent);

    // Builds the form with `first` (caption and field) in row 0.
    void build(const QString& firstCaption, QLineEdit* first, const char* firstName);
    // Runs `call` off the GUI thread while the dialog waits, busy; then accepts on success, or
    // lists the failure under `heading` and stays open.
    void send(const QString& heading, std::function<Core::Status()> call);
    void finish(const QString& heading, const Core::Status& result);
    static QLineEdit* passwordEdit();

    AppData& data;
    QLineEdit* newPassword;
    QLineEdit* confirmPassword;
    QPushButton* applyButton;
    QPushButton* cancelButton;
};

// The logged-in user changes their own password.
class ChangePasswordDialog : public PasswordDialog
{
    Q_OBJECT

public:
    ChangePasswordDialog(AppData& data, QWidget* parent = nullptr);

public slots:
    void apply() override;

private:
    QLineEdit* currentPassword;
};

} // namespace Zelvorin
