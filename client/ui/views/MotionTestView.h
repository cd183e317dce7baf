#pragma once

#include <QWidget>

class QDoubleSpinBox;
class QPushButton;

namespace Zelvorin {

class AppData;

// "Motion Test": drives both axes directly, past the operating modes: absolute and relative
// position moves and velocity moves, stop and clear faults. It reports nothing; the other views
// show what the antenna did.
class MotionTestView : public QWidget
{
    Q_OBJECT

public:
    explicit MotionTestView(AppData& data, QWidget* parent = nullptr);

public slots:
    void onGoPositionClicked();
    void onGoPositionDeltaClicked();
    void onGoVelocityClicked();
    void onStopClicked();
    void onClearFaultsClicked();

private:
    struct MoveGroup
    {
        QPushButton* go = nullptr;
        QDoubleSpinBox* azimuth = nullptr;
        QDoubleSpinBox* elevation = nullptr;
    };

    QWidget* buildGroup(const QString& title, const char* name, MoveGroup& group, double azimuthMin, double azimuthMax,
                        double elevationMin, double elevationMax);

    AppData& data;
    QPushButton* clearFaultsButton = nullptr;
    QPushButton* stopButton = nullptr;
    MoveGroup position;
    MoveGroup relative;
    MoveGroup velocity;
};

} // namespace Zelvorin
