#pragma once

#include "ui/settings/SettingsPanel.h"

#include "system.pb.h"

class QLineEdit;

namespace Zelvorin {

// The addresses of the controller's two network interfaces, WAN/LAN and Servo. Apply checks the
// form of every edited address, asks (the controller drops its connections while it changes
// them) and sends the addresses as typed.
class NetworkPanel : public ServerSettingsPanel
{
    Q_OBJECT

public:
    explicit NetworkPanel(AppData& data, QWidget* parent = nullptr);

    // The fields of one network that are not four numbers of 0 to 255, one line each; empty when
    // they can be sent.
    static QStringList check(const QString& name, const QString& address, const QString& netmask,
                             const QString& gateway);

public slots:
    void onApply();

protected:
    void load() override;

private:
    struct Network
    {
        Norvex::System::SystemNetwork id;
        QString name;
        QString label;
        QLineEdit* mac;
        QLineEdit* address;
        QLineEdit* netmask;
        QLineEdit* gateway;
    };

    void addNetwork(Norvex::System::SystemNetwork id, const QString& title, const char* prefix, const QString& label);
    void showAddress(QLineEdit* edit, const Core::Status& read, const QString& text);
    bool marked(const Network& network) const;

    SettingsForm* settings;
    QList<Network> networks;
};

} // namespace Zelvorin
