#pragma once

#include "Zelvorin/Core/Status.h"

#include <QCoreApplication>
#include <QPointer>

#include <functional>
#include <QString>
#include <QVariant>

class QDialog;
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
    // caller returns then without touching it. Reports open together are placed side by side,
    // none over another. While a question waits for the operator (a ModalLoop's box) a report
    // neither blocks it nor waits: it shows once the question is answered, and finish returns.
    bool finish();

    // A mark on the window, which it keeps until it goes; `isOpen` tells a report shown or waiting
    // to be shown from one closed.
    void mark(const char* name, const QVariant& value);
    static bool isOpen(const ErrorDialog* window);

    // A report of its own kind (a message box made with `new`) opened without a loop of its own:
    // window-modal now, or, while a question waits for the operator, once it is answered, so it
    // never blocks the question.
    static void openAfterQuestion(QDialog* box);
    // Runs `then` now when no question waits for the operator (a ModalLoop's box that is not a
    // report), else once the questions open are answered and their loops have returned (inside a
    // question's loop, a report's own loop would hold the answer); never once `context` went.
    static void afterQuestion(QObject* context, std::function<void()> then);

private:
    QPointer<ErrorDialog> dialog;
};

} // namespace Zelvorin
