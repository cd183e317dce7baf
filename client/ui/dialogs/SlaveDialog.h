#pragma once

#include "ui/dialogs/ItemDialog.h"

#include "slave.pb.h"

class QComboBox;
class QLineEdit;
class QSpinBox;
class QStackedWidget;

namespace Zelvorin {

// Adds a slave source or edits a copy of one: name, description and, for the Standard Ethernet
// provider, the source address and mask, destination port and timeout. A source of a provider
// the client does not know keeps its provider and settings; only its name and description change.
class SlaveDialog : public ItemDialog
{
    Q_OBJECT

public:
    // Add mode.
    explicit SlaveDialog(AppData& data, QWidget* parent = nullptr);
    // Edit mode, for a copy of `source`.
    SlaveDialog(AppData& data, Norvex::Slave::Source source, QWidget* parent = nullptr);

    static QString ethernetProvider();
    // Provider identifiers are GUIDs: letter case does not tell two apart.
    static bool isEthernet(const QString& providerId);

public slots:
    void updateControls();

protected:
    std::function<Core::Status()> send() override;

private:
    SlaveDialog(AppData& data, Norvex::Slave::Source source, bool edit, QWidget* parent);
    void writeFields();

    Norvex::Slave::Source source;
    QLineEdit* name;
    QLineEdit* description;
    QComboBox* provider;
    QStackedWidget* pages;
    QLineEdit* sourceIp;
    QLineEdit* sourceIpMask;
    QSpinBox* destinationPort;
    QSpinBox* timeout;
};

} // namespace Zelvorin
