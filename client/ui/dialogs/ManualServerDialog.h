#pragma once

#include "app/ServerEntry.h"

#include <QDialog>

QT_BEGIN_NAMESPACE
class QLabel;
class QLineEdit;
class QSpinBox;
class QPushButton;
QT_END_NAMESPACE

namespace Zelvorin {

class AppData;
class ServerModel;

// Adds a saved server, or edits one: name, IP address and port, written to the server model.
// The dialog stays open when the model refuses, so the operator can correct or cancel.
class ManualServerDialog : public QDialog
{
    Q_OBJECT

public:
    ManualServerDialog(AppData& data, bool editMode, QWidget* parent = nullptr);
    ~ManualServerDialog() override;

    const ServerEntry& serverEntry() const { return currentEntry; }

public slots:
    void setServerEntry(Zelvorin::ServerEntry entry);
    void onSaveClicked();

private:
    void buildForm();
    // False, with a message beside each field that cannot be saved as typed.
    bool checkFields();

    ServerModel& model;
    const bool editMode;
    ServerEntry currentEntry;
    QLineEdit* name;
    QLineEdit* ipAddress;
    QSpinBox* port;
    QLabel* nameMessage;
    QLabel* addressMessage;
    QPushButton* saveButton;
    QPushButton* cancelButton;
};

} // namespace Zelvorin
