/*
 * Asks for the name and description of a log and sends the command that starts it. The constructor
 * fills the fields from the settings, and onStart writes them back and saves before it sends, so
 * the texts are kept whatever the controller answers. The reply closes the dialog with 1 only when
 * the start went through, while stopped streams close it with 0.
 */
#include "ui/dialogs/LogStartDialog.h"

#include "ui/widgets/CommandReport.h"
#include "app/AppData.h"
#include "services/LogClientService.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/FormBuilder.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextEdit>

namespace Zelvorin {

LogStartDialog::LogStartDialog(AppData& data, QWidget* parent)
    : QDialog(parent)
    , data(data)
    , name(formWidget(new QLineEdit, "name", "right"))
    , description(formWidget(new QTextEdit, "description", "bottom"))
{
    setObjectName(QStringLiteral("logStartDialog"));
    setWindowTitle(tr("Start Logging"));
    prefill(name, data.settings.logName());
    // Pasted formatting is dropped, as only the plain text is saved and sent.
    description->setAcceptRichText(false);
    description->setPlainText(data.settings.logDescription());

    auto* start = primaryButton(tr("Start"), "startButton");
    start->setAutoDefault(true);
    // Return in the name field presses Start; in the description it begins a new line.
    start->setDefault(true);
    auto* cancel = primaryButton(tr("Cancel"), "cancelButton");

    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->addWidget(formWidget(new QLabel(tr("Name")), "nameLabel", "left"), 0, 0);
    grid->addWidget(name, 0, 1);
    // The grid's own vertical spacing is 0, so this fixed spacer makes the gap of 6 between name
    // and description.
    grid->addItem(new QSpacerItem(1, 6, QSizePolicy::Minimum, QSizePolicy::Fixed), 1, 0, 1, 2);
    grid->addWidget(formWidget(new QLabel(tr("Description")), "descriptionLabel", "top"), 2, 0, 1, 2);
    grid->addWidget(description, 3, 0, 1, 2);
    grid->addItem(new QSpacerItem(1, 6, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 0, 1, 2);
    auto* buttons = buttonRow({start, cancel});
    buttons->setSpacing(6);
    grid->addLayout(buttons, 5, 0, 1, 2);

    connect(start, &QPushButton::clicked, this, &LogStartDialog::onStart);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Queued, so the dialog closes from the event loop and not inside the channel's signal.
    connect(&data.clientChannel, &ClientChannel::streamsStopped, this, &LogStartDialog::onStreamsStopped,
            Qt::QueuedConnection);
}

void LogStartDialog::onStart()
{
    const auto log = service<LogClientService>(data);
    if (!log) {
        done(1);
        return;
    }
    data.settings.setLogName(name->text());
    data.settings.setLogDescription(description->toPlainText());
    data.settings.save();
    // The label and both texts are copied here, so the function reads no widget when it runs.
    sendWrites(
        data, this, this, log, tr("Failed to start logging. The following errors occurred: <br>"),
        [label = tr("Start -"), logName = name->text(), text = description->toPlainText()](LogClientService& found) {
            // One command gives one line, whose label introduces the error if the start is
            // refused.
            return CommandLines{{label, found.startLogging(logName, text)}};
        },
        [this](bool stored) {
            if (stored)
                done(1);
        });
}

// Ends like Cancel, with 0. Text typed since the dialog opened is not saved, because only onStart
// writes the settings.
void LogStartDialog::onStreamsStopped()
{
    done(0);
}

} // namespace Zelvorin
