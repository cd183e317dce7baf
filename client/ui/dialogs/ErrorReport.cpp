/*
 * Gathers errors in a dialog that finish() shows only if there are some.
 */
#include "ui/dialogs/ErrorReport.h"

#include "ui/dialogs/ErrorDialog.h"

namespace Zelvorin {

ErrorReport::ErrorReport(AppData& data, QWidget* parent, const QString& heading)
    : dialog(new ErrorDialog(data, parent))
{
    dialog->setWindowTitle(tr("Error Occurred"));
    dialog->setMessage(heading);
}

ErrorReport::~ErrorReport()
{
    // Null once finish() has shown the dialog, so nothing is deleted twice; without errors the
    // unused dialog goes here.
    delete dialog.data();
}

Core::Status ErrorReport::add(const QString& label, const Core::Status& status)
{
    if (dialog)
        dialog->addStatus(label, status);
    return status;
}

void ErrorReport::addError(const QString& text)
{
    if (dialog)
        dialog->addError(text);
}

bool ErrorReport::hasErrors() const
{
    return dialog && dialog->hasErrors();
}

// True means there was nothing to show. A second call after showing also returns true, because the
// pointer was cleared.
bool ErrorReport::finish()
{
    if (!hasErrors())
        return true;
    ErrorDialog* shown = dialog.data();
    // The dialog deletes itself once closed.
    dialog.clear();
    shown->setWindowModality(Qt::WindowModal);
    shown->exec();
    return false;
}

} // namespace Zelvorin
