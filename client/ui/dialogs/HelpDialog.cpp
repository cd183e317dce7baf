/*
 * Builds a window of three tabs for contact details, version numbers and firmware updates. The
 * client's version is filled in at once, while the controller's is requested through
 * BackgroundLoads and written by showControllerVersion when it arrives. On the firmware tab,
 * browseForFirmwareImage enables Update once there is a path, updateFirmware disables the buttons
 * and starts a task, and the task's finished or error signal decides which of them come back. The
 * member widgets are created in the initialiser list, so they exist before the build functions
 * place them.
 */
#include "ui/dialogs/HelpDialog.h"

#include "ClientVersion.h"
#include "app/AppData.h"
#include "app/BackgroundLoad.h"
#include "services/SystemClientService.h"
#include "ui/widgets/ModalLoop.h"
#include "ui/tasks/UpdateFirmwareTask.h"
#include "ui/widgets/FormBuilder.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace Zelvorin {

namespace {

// A free function has no tr() of its own, so the class's translation context is spelled out to
// keep this text among the dialog's other translations.
QString unknownText()
{
    return QCoreApplication::translate("Zelvorin::HelpDialog", "UNKOWN");
}

QString orUnknown(const QString& text)
{
    return text.isEmpty() ? unknownText() : text;
}

// Meant for the dialog's own fixed captions, which carry bold markup; the controller's version
// texts go into value() labels, where markup has no effect.
QLabel* caption(const QString& richText)
{
    auto* label = new QLabel(richText);
    label->setTextFormat(Qt::RichText);
    return label;
}

// A value the controller sent.
QLabel* value(const char* objectName)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(objectName));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// Numbers 2, 0, 3 with commit "ab12" give "2.0.3-ab12"; with an empty commit the dash goes too. A
// Version in which nothing was set reads as 0.0.0, so a version that was never received counts as
// unknown, and its commit is then left out as well.
QString HelpDialog::versionText(const Version& version)
{
    if (version.imajor() == 0 && version.iminor() == 0 && version.ipatch() == 0)
        return unknownText();
    QString text = QStringLiteral("%1.%2.%3").arg(version.imajor()).arg(version.iminor()).arg(version.ipatch());
    if (!version.commit().empty())
        text += QStringLiteral("-%1").arg(QString::fromStdString(version.commit()));
    return text;
}

// The three numbers are set here and do not come from the build text. Of that text, everything
// after the first dash becomes the commit: "2.0.3-ab12" gives "ab12", and "2.0.3-ab12-x" gives
// "ab12-x". Without a dash the commit is empty and versionText adds no suffix.
Version HelpDialog::clientVersion()
{
    Version version;
    version.set_imajor(2);
    version.set_iminor(0);
    version.set_ipatch(3);
    // The build's own text is "<release>-<commit>".
    version.set_commit(QStringLiteral(NORVEX_CLIENT_VERSION).section(QLatin1Char('-'), 1).toStdString());
    return version;
}

// A default-constructed record turns all four values into the unknown text, which the constructor
// uses when there is no service to ask.
void HelpDialog::showControllerVersion(const SystemVersion& controller)
{
    softwareVersionValue->setText(versionText(controller.kmcSoftware));
    fpgaBuildValue->setText(orUnknown(controller.kmcFpgaBuild));
    kmcCpldBuildValue->setText(orUnknown(controller.kmcCpldBuild));
    kmmCpldBuildValue->setText(orUnknown(controller.kmmCpldBuild));
}

// The path starts from the executable's directory and not the working directory, so it holds
// however the client was started. fromLocalFile makes a proper file URL of it; a bare path with a
// drive letter could be read as a URL scheme.
bool HelpDialog::openUserManual()
{
    const QString manual =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zlv_antenna_acu_software_manual.pdf"));
    return QDesktopServices::openUrl(QUrl::fromLocalFile(manual));
}

HelpDialog::HelpDialog(AppData& data, QWidget* parent)
    : QDialog(parent)
    , chooseImage([](QWidget* owner) {
        // The owner comes in as an argument and nothing of the dialog is captured, so this
        // function never reaches into a dialog that went away while the file window was open.
        return chooseOpenFileName(owner, tr("Firmware Image"),
                                  QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                  tr("Firmware Image (*.img)"));
    })
    , data(data)
    , closeButton(primaryButton(tr("Close"), "closeButton"))
    , tabs(new QTabWidget)
    , clientVersionValue(value("clientVersion"))
    , softwareVersionValue(value("softwareVersion"))
    , fpgaBuildValue(value("kmcFpgaBuild"))
    , kmcCpldBuildValue(value("kmcCpldBuild"))
    , kmmCpldBuildValue(value("kmmCpldBuild"))
    , imagePath(new QLineEdit)
    , browseButton(primaryButton(tr("Browse"), "browseButton"))
    , updateButton(primaryButton(tr("Update"), "updateButton"))
    , progressText(new QLabel)
    , progress(new QProgressBar)
    , log(new QTextEdit)
{
    setObjectName(QStringLiteral("helpDialog"));
    clientVersionValue->setText(versionText(clientVersion()));
    // The controller's versions stand empty until they land; unread, they are unknown.
    if (const auto system = service<SystemClientService>(data)) {
        // The first function only reads from the service and touches no widget; the second takes
        // its result and writes the labels. A record the read left unfilled still has empty texts
        // and 0.0.0, and so shows as unknown.
        auto* loads = new BackgroundLoads(data, this);
        loads->run(
            system,
            [](SystemClientService& found) {
                SystemVersion controller;
                found.getVersion(controller);
                return controller;
            },
            [this](const SystemVersion& controller) { showControllerVersion(controller); });
    } else {
        showControllerVersion(SystemVersion());
    }

    setWindowTitle(tr("Help"));
    tabs->setObjectName(QStringLiteral("tabs"));
    // Each build function may run only once, because it lays out member widgets that exist once.
    // addTab gives the page to the tab widget, and the widgets placed on the page go with it.
    tabs->addTab(buildContactTab(), tr("Contact"));
    tabs->addTab(buildVersionTab(), tr("Version"));
    tabs->addTab(buildFirmwareTab(), tr("Firmware Update"));
    tabs->setCurrentIndex(0);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    auto* row = buttonRow({closeButton});
    row->setSpacing(4);
    layout->addLayout(row);

    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(&data.clientChannel, &ClientChannel::channelDisconnected, this, &QDialog::reject);
    connect(&data.clientChannel, &ClientChannel::channelDisconnected, this, &QDialog::close);
    resize(640, 480);
}

QWidget* HelpDialog::buildContactTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("contactTab"));
    auto* logo = new QLabel;
    logo->setObjectName(QStringLiteral("logo"));
    logo->setPixmap(QPixmap(QStringLiteral(":/images/zelvorin_logo.png")));
    logo->setAlignment(Qt::AlignCenter);
    auto* contact = new QLabel(tr("<p align=\"center\"><b>Zelvorin Antenna Systems</b><br/>"
                                  "Harbour Road 14<br/>Building C<br/>"
                                  "Phone: +00 (0) 100 200 300<br/>Fax: +00 (0) 100 200 301</p>"));
    contact->setObjectName(QStringLiteral("contact"));
    contact->setTextFormat(Qt::RichText);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(logo, 0, Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(contact, 0, Qt::AlignHCenter | Qt::AlignTop);
    layout->addStretch(1);
    return page;
}

QWidget* HelpDialog::buildVersionTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("versionTab"));
    auto* grid = new QGridLayout(page);
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 1);
    grid->addWidget(caption(tr("<b>Client Version:</b>")), 1, 0);
    grid->addWidget(clientVersionValue, 1, 1);
    // Sets the client's version apart from the controller's values below.
    grid->addItem(new QSpacerItem(10, 10, QSizePolicy::Fixed, QSizePolicy::Fixed), 2, 0);
    grid->addWidget(caption(tr("<b>Software Version:</b>")), 3, 0);
    grid->addWidget(softwareVersionValue, 3, 1);
    grid->addWidget(caption(tr("<b>KMC FPGA Build:</b>")), 5, 0);
    grid->addWidget(fpgaBuildValue, 5, 1);
    grid->addWidget(caption(tr("<b>KMC CPLD Build:</b>")), 6, 0);
    grid->addWidget(kmcCpldBuildValue, 6, 1);
    grid->addWidget(caption(tr("<b>KMM CPLD Build:</b>")), 7, 0);
    grid->addWidget(kmmCpldBuildValue, 7, 1);
    grid->addItem(new QSpacerItem(10, 10, QSizePolicy::Fixed, QSizePolicy::Fixed), 8, 0);
    // Takes up the spare height, which keeps the rows above together at the top. The row numbers
    // skipped before it are empty and take no room.
    grid->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Expanding), 15, 0, 1, 2);
    return page;
}

QWidget* HelpDialog::buildFirmwareTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("firmwareTab"));
    imagePath->setObjectName(QStringLiteral("imagePath"));
    imagePath->setReadOnly(true);
    progress->setObjectName(QStringLiteral("progress"));
    // onFirmwareProgress passes its percentage straight to the bar, so the range has to be 0 to
    // 100; the bar ignores a value outside it.
    progress->setRange(0, 100);
    progress->setValue(0);
    progressText->setObjectName(QStringLiteral("progressText"));
    progressText->setTextFormat(Qt::PlainText);
    progressText->setAlignment(Qt::AlignCenter);
    log->setObjectName(QStringLiteral("log"));
    log->setReadOnly(true);
    log->setAcceptRichText(false);
    // There is no path yet; browseForFirmwareImage enables the button once there is one.
    updateButton->setEnabled(false);

    auto* grid = new QGridLayout(page);
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 0);
    // Row 4 holds the log, which alone gets the extra height when the window grows.
    grid->setRowStretch(4, 1);
    grid->addWidget(new QLabel(tr("Firmware Image:")), 0, 0);
    grid->addWidget(imagePath, 0, 1);
    grid->addWidget(browseButton, 0, 2);
    grid->addWidget(progress, 1, 0, 1, 3);
    grid->addWidget(progressText, 2, 0, 1, 3);
    grid->addWidget(new QLabel(tr("Status:")), 3, 0, 1, 3);
    grid->addWidget(log, 4, 0, 1, 3);
    grid->addWidget(updateButton, 5, 2);

    connect(browseButton, &QPushButton::clicked, this, &HelpDialog::browseForFirmwareImage);
    connect(updateButton, &QPushButton::clicked, this, &HelpDialog::updateFirmware);
    return page;
}

void HelpDialog::browseForFirmwareImage()
{
    const std::optional<QString> chosen = chooseImage(this);
    // Gone while choosing (a lost connection closes this dialog): nothing of it may be touched.
    if (!chosen)
        return;
    if (!chosen->isEmpty())
        imagePath->setText(*chosen);
    // Decided by the field and not by this choice, since cancelling keeps an earlier path: after
    // choosing a.img and then cancelling a second time round, Update stays enabled.
    updateButton->setEnabled(!imagePath->text().isEmpty());
}

void HelpDialog::updateFirmware()
{
    // As a public slot this can be called without the button, whose disabled state otherwise keeps
    // an empty path out.
    if (imagePath->text().isEmpty())
        return;
    // All three stay disabled while the task runs. Only onFirmwareFinished and onFirmwareError
    // enable Close and Browse again, so a new way for the task to end has to reach one of them.
    closeButton->setEnabled(false);
    updateButton->setEnabled(false);
    browseButton->setEnabled(false);
    log->clear();
    progress->setValue(0);
    progressText->clear();
    auto* task = new UpdateFirmwareTask(data, imagePath->text());
    // Queued, so that the slot runs from this dialog's event loop and touches the widgets in their
    // own thread, even when the task emits from another one. The log messages below need the same.
    connect(task, &UpdateFirmwareTask::onProgress, this, &HelpDialog::onFirmwareProgress, Qt::QueuedConnection);
    connect(task, &UpdateFirmwareTask::onLogMessage, this, &HelpDialog::onFirmwareLog, Qt::QueuedConnection);
    connect(task, &UpdateFirmwareTask::finished, this, &HelpDialog::onFirmwareFinished);
    connect(task, &UpdateFirmwareTask::error, this, &HelpDialog::onFirmwareError);
    // Started only after the connections are made, so that no early signal is lost.
    data.tasks.start(task);
}

void HelpDialog::onFirmwareProgress(int /*taskNum*/, QString name, int percentComplete)
{
    progressText->setText(name);
    progress->setValue(percentComplete);
}

void HelpDialog::onFirmwareLog(QString msg)
{
    if (msg.isEmpty())
        return;
    // Inserted as plain text: the controller's words are never markup.
    QTextCursor cursor(log->document());
    // This cursor is separate from the one the widget shows, so adding a line does not disturb
    // text the user has selected for copying.
    cursor.movePosition(QTextCursor::End);
    // A new block goes before every message except the first, so the log has no blank line at the
    // top.
    if (!log->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(msg);
}

// Clearing the path means another update needs a fresh choice of image. The log and the progress
// bar keep their last state until the next update resets them.
void HelpDialog::onFirmwareFinished()
{
    closeButton->setEnabled(true);
    browseButton->setEnabled(true);
    imagePath->clear();
    updateButton->setEnabled(false);
}

// Unlike success, a failure keeps the chosen path and enables Update, so the same image can be
// tried again without browsing for it.
void HelpDialog::onFirmwareError(int code, QString msg)
{
    closeButton->setEnabled(true);
    browseButton->setEnabled(true);
    updateButton->setEnabled(true);
    const QString reason = msg.isEmpty() ? tr("Unknown Error (%1)").arg(code) : msg;
    // The reason is put in last, so a percent sign followed by a digit in the controller's text is
    // not taken for a place marker.
    progressText->setText(tr("Firmware update failed (%1): %2").arg(code).arg(reason));
}

} // namespace Zelvorin
