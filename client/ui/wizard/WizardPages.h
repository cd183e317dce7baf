#pragma once

#include <QWizardPage>

class QGridLayout;
class QLabel;
class QRadioButton;

namespace Zelvorin {

class AppData;
class BackgroundLoads;

class IntroPage : public QWizardPage
{
    Q_OBJECT

public:
    IntroPage(AppData& data, QWidget* parent = nullptr);

private:
    AppData& data;
};

// The method choice; "GPS" only when the location device reports a location, then preselected.
class MethodPage : public QWizardPage
{
    Q_OBJECT

public:
    MethodPage(AppData& data, QWidget* parent = nullptr);

    // Whether the "method.gps" field exists.
    bool offersGps() const { return gpsOffered; }
    // Not while the location device is asked for.
    bool isComplete() const override;

private:
    QRadioButton* methodRadio(const QString& text, const QString& name);
    void offerGps(QGridLayout* grid, bool offered);

    AppData& data;
    bool gpsOffered = false;
    // Shown while the location device is asked for; null once it is known.
    QLabel* waiting = nullptr;
};

// The offset as the controller holds it when the page is entered.
class FinishPage : public QWizardPage
{
    Q_OBJECT

public:
    FinishPage(AppData& data, QWidget* parent = nullptr);

    void initializePage() override;

private:
    void showOffset(bool read, double offset);

    AppData& data;
    BackgroundLoads* loads = nullptr;
    QLabel* offsetLabel;
};

} // namespace Zelvorin
