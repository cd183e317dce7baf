#pragma once

#include <QWizardPage>

class QCheckBox;
class QLabel;
class QPushButton;

namespace Zelvorin {

class AppData;

// The GPS route: the differential GPS receiver's live position and heading, written on one
// press as the site location and the azimuth offset.
class GpsPage : public QWizardPage
{
    Q_OBJECT

public:
    GpsPage(AppData& data, QWidget* parent = nullptr);

public slots:
    void onLocationChanged();
    void onApply();

private:
    // Only a connected device's valid, finite position and heading are worth sending; otherwise
    // what is missing, as the line under the button says it.
    QString missing() const;
    bool usable() const;

    AppData& data;
    QCheckBox* deviceConnected;
    QCheckBox* positionValid;
    QCheckBox* headingValid;
    QLabel* latitude;
    QLabel* longitude;
    QLabel* altitude;
    QLabel* heading;
    QPushButton* applyButton;
    QLabel* applyReason;
};

} // namespace Zelvorin
