#pragma once

// Reads the error window an action opens modally (ErrorReport runs it in its own event loop)
// and closes it, so a test can press a button and then check what the operator was told.

#include "ui/widgets/ErrorDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace Zelvorin::Testing {

class ErrorWatch
{
public:
    struct Seen
    {
        int shown = 0;
        QString title;
        QString message;
        QString errors; // as the label holds them, escaped and joined with "<br/>"
    };

    // Watches until destroyed; every error window that opens meanwhile is read and closed.
    ErrorWatch()
        : poll(std::make_unique<QTimer>())
    {
        QObject::connect(poll.get(), &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<ErrorDialog*>(widget);
                if (!dialog || !dialog->isVisible())
                    continue;
                ++seen.shown;
                seen.title = dialog->windowTitle();
                seen.message = dialog->findChild<QLabel*>(QStringLiteral("messageLabel"))->text();
                seen.errors = dialog->findChild<QLabel*>(QStringLiteral("errorsLabel"))->text();
                dialog->close();
            }
        });
        poll->start(5);
    }

    Seen seen;

private:
    std::unique_ptr<QTimer> poll;
};

} // namespace Zelvorin::Testing
