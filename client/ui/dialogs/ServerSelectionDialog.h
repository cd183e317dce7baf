#pragma once

#include "app/Beacon.h"
#include "app/ServerEntry.h"

#include <QDialog>
#include <QMap>

QT_BEGIN_NAMESPACE
class QListWidget;
class QListWidgetItem;
QT_END_NAMESPACE

namespace Zelvorin {

class AppData;
class BeaconListItemWidget;
class ServerListItemWidget;
class ServerModel;
class SvgPushButton;

// Where the operator picks the controller to connect to: the saved servers and the
// controllers heard by their beacons, both following the server model as it changes.
class ServerSelectionDialog : public QDialog
{
    Q_OBJECT

public:
    ServerSelectionDialog(AppData& data, QWidget* parent = nullptr);
    ~ServerSelectionDialog() override;

    void setExitMode(bool exitMode);

signals:
    void connectRequested(QString uri);
    void exitClicked();
    void closeClicked();

public slots:
    void onConnectRequested(QString uri);
    void onCloseClicked();
    void onAddClicked();
    void onEditEntry(Zelvorin::ServerEntry entry);
    void onServerAddedOrUpdated(Zelvorin::ServerEntry entry);
    void onServerRemoved(Zelvorin::ServerEntry entry);
    void onBeaconAdded(Zelvorin::Beacon beacon);
    void onBeaconRemoved(Zelvorin::Beacon beacon);
    void onSavedSelectionChanged();
    void onSavedItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void onBeaconSelectionChanged();
    void onBeaconItemChanged(QListWidgetItem* current, QListWidgetItem* previous);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The rows of one list, each known by a key: list items and their row widgets.
    template <typename Row>
    struct Rows
    {
        QListWidget* list = nullptr;
        QMap<QString, QListWidgetItem*> items;
        QMap<QString, Row*> widgets;

        Row* add(const QString& key);
        void remove(const QString& key);
    };

    void buildLayout();
    void runManualServerDialog(bool editMode, const ServerEntry& entry);

    AppData& data;
    ServerModel& model;
    bool closeExits = false;
    SvgPushButton* addButton;
    SvgPushButton* closeButton;
    Rows<ServerListItemWidget> saved;
    Rows<BeaconListItemWidget> detected;
};

} // namespace Zelvorin
