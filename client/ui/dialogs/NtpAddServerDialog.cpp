/*
 * Takes one server name from a line edit and has TimeClientService add it on the controller. The
 * text decides whether Add can be pressed, and onAdd passes sendPress the call, the handler for
 * its answer and the condition for Add afterwards. The handler either accepts the dialog or
 * reports the error and leaves the text for another try.
 */
#include "ui/dialogs/NtpAddServerDialog.h"

#include "app/AppData.h"
#include "services/TimeClientService.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/FormBuilder.h"
#include "ui/widgets/PressCommand.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace Zelvorin {

// Create it with new: finishing calls deleteLater, so the caller must not keep using its pointer
// afterwards.
NtpAddServerDialog::NtpAddServerDialog(AppData& data, QWidget* parent)
    : QDialog(parent)
    , data(data)
    , server(new QLineEdit)
    , addButton(primaryButton(tr("Add"), "addButton"))
{
    setObjectName(QStringLiteral("ntpAddServerDialog"));
    setWindowTitle(tr("Add NTP Server"));
    // Finished either way, it goes: no hidden dialogs pile up under the page.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
    FormBuilder form(this);
    form.grid()->setHorizontalSpacing(0);
    form.grid()->setColumnStretch(1, 1);
    form.addRow(tr("NTP Server:"), server, "server");
    form.addStretch();
    QPushButton* cancelButton = primaryButton(tr("Cancel"), "cancelButton");
    form.addButtons({addButton, cancelButton});
    addButton->setAutoDefault(true);
    addButton->setDefault(true);
    // A blank name is no server.
    addButton->setEnabled(false);
    // `this->data` names the member; plain `data` here would be the constructor's parameter, which
    // the lambda does not capture.
    connect(server, &QLineEdit::textChanged, this,
            [this](const QString& text) { gatePress(this->data, this, addButton, !text.trimmed().isEmpty()); });
    connect(addButton, &QPushButton::clicked, this, &NtpAddServerDialog::onAdd);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(&data.clientChannel, &ClientChannel::streamsStopped, this, &QDialog::reject);
    resize(240, 60);
}

void NtpAddServerDialog::onAdd()
{
    const QString name = server->text().trimmed();
    // The slot is public and can be called without the button, so the blank test is repeated here.
    if (name.isEmpty())
        return;
    const auto time = service<TimeClientService>(data);
    if (!time) {
        reject();
        return;
    }
    // The dialog stays, its Add busy, until the controller answers.
    sendPress(
        data, this, addButton, tr("Add NTP Server"), [time, name] { return time->addNtpServer(name); },
        [this](const Core::Status& result) {
            // A Status that tests false is success; accept() then also leads to the deletion.
            if (!result) {
                accept();
                return;
            }
            ErrorReport report(data, this, tr("Failed to add NTP server. The following error occurred: <br>"));
            report.add(QString(), result);
            report.finish();
        },
        // A name blanked while the Add was out is no server.
        roleGate(data, Role::Admin, [this] { return !server->text().trimmed().isEmpty(); }));
}

} // namespace Zelvorin
