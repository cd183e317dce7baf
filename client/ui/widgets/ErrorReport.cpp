#include "ui/widgets/ErrorReport.h"

#include "ui/widgets/ErrorDialog.h"
#include "ui/widgets/ModalLoop.h"

namespace Zelvorin {

ErrorReport::ErrorReport(AppData& data, QWidget* parent, const QString& heading)
    : dialog(new ErrorDialog(data, parent))
{
    dialog->setWindowTitle(tr("Error Occurred"));
    dialog->setMessage(heading);
}

ErrorReport::~ErrorReport()
{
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

bool ErrorReport::finish()
{
    if (!hasErrors())
        return true;
    ErrorDialog* shown = dialog.data();
    dialog.clear();
    shown->setWindowModality(Qt::WindowModal);
    // The window it reports for may go while it is open (a lost connection); the caller returns
    // at once either way.
    ModalLoop(shown->parentWidget(), shown).exec();
    return false;
}

} // namespace Zelvorin
