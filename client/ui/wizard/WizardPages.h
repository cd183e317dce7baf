#pragma once

#include <QWizardPage>

class QLabel;

namespace Zelvorin {

class AppData;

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

private:
    AppData& data;
    bool gpsOffered = false;
};

// The offset as the controller holds it when the page is entered.
class FinishPage : public QWizardPage
{
    Q_OBJECT

public:
    FinishPage(AppData& data, QWidget* parent = nullptr);

    void initializePage() override;

private:
    AppData& data;
    QLabel* offsetLabel;
};

} // namespace Zelvorin
