#pragma once

#include "common.pb.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTextEdit;

namespace Zelvorin {

class AppData;
struct SystemVersion;
class UpdateFirmwareTask;

// The maker's contact, the client's and the controller's versions, and the firmware update.
// Everything the controller sends is shown as plain text.
class HelpDialog : public QDialog
{
    Q_OBJECT

public:
    HelpDialog(AppData& data, QWidget* parent = nullptr);

    // "%1.%2.%3[-commit]", or "UNKOWN" for 0.0.0.
    static QString versionText(const Version& version);
    // The client's own version: 2.0.3 and the commit it was built from.
    static Version clientVersion();
    // Opens the user manual from the application's directory with the desktop's viewer.
    static bool openUserManual();

    // Asks for the image file: empty text when cancelled, nothing when the dialog went while it
    // asked. Tests replace it.
    std::function<std::optional<QString>(QWidget* parent)> chooseImage;

public slots:
    void browseForFirmwareImage();
    void updateFirmware();
    void onFirmwareProgress(int taskNum, QString name, int percentComplete);
    void onFirmwareLog(QString msg);
    void onFirmwareFinished();
    void onFirmwareError(int code, QString msg);

private:
    QWidget* buildContactTab();
    QWidget* buildVersionTab();
    QWidget* buildFirmwareTab();
    void showControllerVersion(const SystemVersion& controller);

    AppData& data;
    QPushButton* closeButton;
    QTabWidget* tabs;
    QLabel* clientVersionValue;
    QLabel* softwareVersionValue;
    QLabel* fpgaBuildValue;
    QLabel* kmcCpldBuildValue;
    QLabel* kmmCpldBuildValue;
    QLineEdit* imagePath;
    QPushButton* browseButton;
    QPushButton* updateButton;
    QLabel* progressText;
    QProgressBar* progress;
    QTextEdit* log;
};

} // namespace Zelvorin
