#pragma once

#include <QWizardPage>

class QAbstractButton;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QPushButton;

namespace Zelvorin {

class AppData;

// Where an offset press takes its target azimuth from: a value the operator gave, or the sun's
// position as the controller computes it at the moment of the press.
struct OffsetTarget
{
    bool sun = false;
    double azimuth = 0.0;
};

// The one offset rule of the wizard: with O the azimuth offset in force, C the commanded
// azimuth of the last status and T the target, sends N = wrapTo(O + C - T, -180, 180).
// A failed or non-finite read sends nothing, and every refusal or failure is shown to the
// operator in one error window over `parent`. The reads and the setter go off the GUI thread as
// a press of `button` (busy meanwhile, a second press sends nothing); true when they went.
bool sendTrueNorthOffset(AppData& data, QWidget* parent, QAbstractButton* button, const OffsetTarget& target);

// Moves both axes to absolute positions, azimuth first, as a press of `button`; a refusal of
// either is shown over `parent`, once. True when the moves went.
bool moveAntenna(AppData& data, QWidget* parent, QAbstractButton* button, double azimuth, double elevation);
// Moves to the sun's position as the controller computes it at the press; moves only to a
// position the controller gave (a failed read would send the antenna to 0, 0).
bool moveToSun(AppData& data, QWidget* parent, QAbstractButton* button);

// An angle spin box of the wizard: three decimals, " °", starting at 0.
QDoubleSpinBox* angleSpinBox(double minimum, double maximum, const char* align, const QString& objectName);
// A word-wrapped instruction text.
QLabel* instruction(const QString& text);
QPushButton* primaryButton(const QString& text, const QString& objectName);
// "%1 °" with three decimals, as every angle label of the wizard shows it.
QString angleText(double degrees);

// The manual position controls: "El" left of "Az" over their position boxes, and "Move".
class PositionControls : public QWidget
{
    Q_OBJECT

public:
    PositionControls(AppData& data, QWidget* parent = nullptr);

    QDoubleSpinBox* azimuth() const { return azimuthBox; }
    QDoubleSpinBox* elevation() const { return elevationBox; }

public slots:
    void movePosition();

private:
    AppData& data;
    QPushButton* moveButton = nullptr;
    QDoubleSpinBox* azimuthBox;
    QDoubleSpinBox* elevationBox;
};

// A page with an offset button: it names its target, the rule does the rest.
class OffsetPage : public QWizardPage
{
    Q_OBJECT

public:
    OffsetPage(AppData& data, QWidget* parent = nullptr);

public slots:
    void setOffset();

protected:
    virtual OffsetTarget target() const = 0;

    // The layout of the pages that point by hand: three numbered steps, the target row, the
    // position controls and the offset button.
    void layOutFinding(const QString& step1, QWidget* targetRow, const QString& step2, PositionControls* controls,
                       const QString& step3, QPushButton* offsetButton);
    // The layout of the pages that track: the target's box beside the mode panel with only the
    // servo, standby, manual and track controls, and the offset button centred below.
    void layOutTracking(const QString& step1, const QString& step2, QWidget* targetBox, const QString& step3,
                        QPushButton* offsetButton);

    AppData& data;
    QPushButton* offsetButton = nullptr;
    // The page's move button, where it has one.
    QPushButton* moveButton = nullptr;
};

} // namespace Zelvorin
