#pragma once

#include "app/Beacon.h"
#include "ui/widgets/ListItemWidget.h"

QT_BEGIN_NAMESPACE
class QLabel;
QT_END_NAMESPACE

namespace Zelvorin {

// A controller heard by its beacon: name, hardware identifier and target, with a Connect
// button shown only while the row is selected.
class BeaconListItemWidget : public ListItemWidget
{
    Q_OBJECT

public:
    explicit BeaconListItemWidget(QWidget* parent = nullptr);

    const Beacon& beacon() const { return currentBeacon; }
    void setBeacon(const Beacon& beacon);
    void setConnectVisible(bool visible);

signals:
    void connectRequested(QString uri);

public slots:
    void onConnectClicked();

private:
    Beacon currentBeacon;
    QLabel* labelName;
    QLabel* labelHwid;
    QLabel* labelAddress;
};

} // namespace Zelvorin
