#pragma once

#include "Zelvorin/Core/Status.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>

class QWidget;

namespace Zelvorin {

class AppData;
class ErrorDialog;

// The failures of one operator action's controller calls, shown together once: every panel,
// dialog and window that writes to the controller reports through this.
//
//     ErrorReport report(data, this, tr("Failed to set track settings. The following errors occurred: <br>"));
//     report.add(tr("Offset -"), track->setOffset(value));
//     report.finish();
class ErrorReport
{
    Q_DECLARE_TR_FUNCTIONS(ErrorReport)

public:
    // An error dialog titled "Error Occurred" with the heading, child of `parent`.
    ErrorReport(AppData& data, QWidget* parent, const QString& heading);
    // Deletes the dialog unless finish() showed it.
    ~ErrorReport();

    ErrorReport(const ErrorReport&) = delete;
    ErrorReport& operator=(const ErrorReport&) = delete;

    // A line for a failed result (none for a success); returns the result.
    Core::Status add(const QString& label, const Core::Status& status);
    void addError(const QString& text);
    bool hasErrors() const;

    // Shows the failures window-modal and waits for the operator when there are any; true when
    // every call succeeded. False also when the parent went while the window was open: the
    // caller returns then without touching it.
    bool finish();

private:
    QPointer<ErrorDialog> dialog;
};

} // namespace Zelvorin
