#pragma once

#include "services/FrequencyBand.h"

#include <QDialog>

#include <functional>

class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QMessageBox;

namespace Zelvorin {

class AppData;

// Adds a frequency band of one feed and channel (the record's id is empty) or edits one. It
// writes the name and the seven values, never the id, feed or channel. A refused save keeps the
// dialog open with the operator's values; the warning is a box of its own that may outlive it.
class FrequencyBandDialog : public QDialog
{
    Q_OBJECT

public:
    FrequencyBandDialog(AppData& data, FrequencyBand band, QWidget* parent = nullptr);

    // What the opener's gate says of the save when its answer lands (the rights of the user logged
    // in then); without one the button is usable again after every answer.
    void gateBy(std::function<bool()> open);

    // The texts of the two warnings.
    static QString overlapText();
    static QString failureText();

public slots:
    void onSave();
    void onCancel();

private:
    void warn(const QString& text);

    AppData& data;
    FrequencyBand band;
    std::function<bool()> gate;
    QLineEdit* name;
    QPushButton* action = nullptr;
    QDoubleSpinBox* minFrequency;
    QDoubleSpinBox* maxFrequency;
    QDoubleSpinBox* beamwidth;
    QDoubleSpinBox* detectorGainAz;
    QDoubleSpinBox* detectorGainEl;
    QDoubleSpinBox* alignmentAngle;
    QDoubleSpinBox* shearAngle;
};

} // namespace Zelvorin
