#pragma once

#include "common.pb.h"

#include <QPointer>
#include <QWizardPage>

#include <array>

class QLabel;

namespace Zelvorin {

class AppData;
class BackgroundLoads;
class SettingsDialog;

// The controller's date, time and location, on which the computed sun depends, the sun itself,
// and buttons that open the settings dialog at the matching page.
class SettingsPage : public QWizardPage
{
    Q_OBJECT

public:
    SettingsPage(AppData& data, QWidget* parent = nullptr);
    ~SettingsPage() override;

public slots:
    void onSettings();
    void onDateTimeChanged(qint64 timestamp);
    void onLocationChanged();
    void onSunChanged(double az, double el);

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppData& data;
    BackgroundLoads* loads = nullptr;
    QPointer<SettingsDialog> settingsDialog;
    QLabel* date;
    QLabel* time;
    QLabel* latitude;
    QLabel* longitude;
    QLabel* altitude;
    QLabel* sunAzimuth;
    QLabel* sunElevation;
};

// The receiver panel of the main view, so the operator picks the channel and gain for the target.
class ReceiverPage : public QWizardPage
{
    Q_OBJECT

public:
    ReceiverPage(AppData& data, QWidget* parent = nullptr);

private:
    AppData& data;
};

// The mode panel with only servo, standby and manual; the wizard goes on once both axes report
// manual mode.
class ManualPage : public QWizardPage
{
    Q_OBJECT

public:
    ManualPage(AppData& data, QWidget* parent = nullptr);

    bool isComplete() const override;
    void initializePage() override;

public slots:
    void onStatusReceived();

private:
    AppData& data;
    std::array<bool, 2> manual{false, false}; // by Axis: Az, El
};

} // namespace Zelvorin
