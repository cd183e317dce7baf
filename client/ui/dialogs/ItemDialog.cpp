/*
 * Carries out the save for dialogs whose fields live in a subclass. accept obtains the call from
 * the subclass's send, passes it to BackgroundCommands and closes the dialog only when the report
 * on the result ends without an error.
 */
#include "ui/dialogs/ItemDialog.h"

#include "app/BackgroundCommand.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/FormBuilder.h"

#include <QPushButton>

namespace Zelvorin {

ItemDialog::ItemDialog(AppData& data, bool edit, const QString& item, const QString& saveText, QWidget* parent)
    : QDialog(parent)
    , data(data)
    , edit(edit)
    , saveButton(primaryButton(saveText, "saveButton"))
    , cancelButton(primaryButton(tr("Cancel"), "cancelButton"))
    , item(item)
{
    setWindowTitle(tr("%1 %2").arg(edit ? tr("Edit") : tr("Add"), item));
    saveButton->setAutoDefault(true);
    saveButton->setDefault(true);
    connect(saveButton, &QPushButton::clicked, this, &ItemDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void ItemDialog::accept()
{
    const QString label = tr("%1 %2 -").arg(edit ? tr("Edit") : tr("Add"), item);
    const QString heading = tr("Failed to save. The following errors occurred: <br>");
    BackgroundCommands& road = BackgroundCommands::of(data, this);
    // Return pressed again while the call is out sends nothing more.
    if (road.busy(this))
        return;
    // Comes after the busy test because send() writes the fields into the item, which should not
    // happen again while a call is out.
    std::function<Core::Status()> call = send();
    if (!call) {
        ErrorReport report(data, this, heading);
        report.addError(tr("%1 Not connected to the controller's service.").arg(label));
        report.finish();
        return;
    }
    road.send(std::move(call),
              [this, label, heading](const Core::Status& result) {
                  ErrorReport report(data, this, heading);
                  report.add(label, result);
                  // The base class's accept is named in full, since a plain accept() would be this
                  // override and would start another save.
                  if (report.finish())
                      QDialog::accept();
              },
              {windowTitle(), this});
}

} // namespace Zelvorin
