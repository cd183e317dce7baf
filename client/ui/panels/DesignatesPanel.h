#pragma once

#include "common.pb.h"

#include <QWidget>

class QDoubleSpinBox;
class QListView;
class QModelIndex;
class QPushButton;

namespace Zelvorin {

class AppData;
class DesignateItemDelegate;

// "Designates": the controller's stored targets. Picking one copies its azimuth and elevation
// into the spin boxes of the axes in manual mode; "Go" moves each manual axis there.
class DesignatesPanel : public QWidget
{
    Q_OBJECT

public:
    DesignatesPanel(AppData& data, bool showClose, QWidget* parent = nullptr);

    QDoubleSpinBox* azimuthBox() const { return azimuth; }
    QDoubleSpinBox* elevationBox() const { return elevation; }
    QListView* list() const { return designates; }
    QPushButton* goButton() const { return go; }

signals:
    void closePanel();

public slots:
    void onActiveModeChanged(Zelvorin::Axis axis, Zelvorin::AxisOpMode mode);
    void onGoClicked();
    void designateChanged(const QModelIndex& current);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Each spin box is enabled exactly while its axis is in manual mode.
    void refreshFromStatus();
    bool isManual(Axis axis) const;

    AppData& data;
    bool showClose;
    QDoubleSpinBox* azimuth = nullptr;
    QDoubleSpinBox* elevation = nullptr;
    QListView* designates = nullptr;
    DesignateItemDelegate* delegate = nullptr;
    QPushButton* go = nullptr;
};

} // namespace Zelvorin
