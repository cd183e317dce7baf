#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace Zelvorin {

class AppData;

// Shown while the channel tries to reach a controller. It closes itself when the channel
// connects; a cancellation or a lost channel drops the host, which brings back server selection.
class ConnectingDialog : public QDialog
{
    Q_OBJECT

public:
    ConnectingDialog(AppData& data, QString text, QWidget* parent = nullptr);

private:
    void buildForm();
    void showFailure(const QString& reason);

    AppData& data;
    QLabel* label;
    // Why the last attempt failed; the dialog goes on waiting.
    QLabel* reasonLabel;
    QPushButton* cancelButton;
};

} // namespace Zelvorin
