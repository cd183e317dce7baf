#pragma once

#include <QDialog>

namespace Zelvorin {

class AppData;
class SettingsView;

// The window of the settings view; it keeps its geometry in the preferences.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    SettingsDialog(AppData& data, int index, QWidget* parent = nullptr);
    ~SettingsDialog() override;

    SettingsView* settingsView() const;

public slots:
    void setCurrentIndex(int index);

private:
    AppData& data;
    SettingsView* view;
};

} // namespace Zelvorin
