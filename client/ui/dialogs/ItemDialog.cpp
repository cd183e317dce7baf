#include "ui/dialogs/ItemDialog.h"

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
    ErrorReport report(data, this, tr("Failed to save. The following errors occurred: <br>"));
    if (const std::optional<Core::Status> result = send())
        report.add(label, *result);
    else
        report.addError(tr("%1 Not connected to the controller's service.").arg(label));
    if (report.finish())
        QDialog::accept();
}

} // namespace Zelvorin
