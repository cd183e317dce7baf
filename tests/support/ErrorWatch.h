#pragma once

// Reads the error window an action opens modally (ErrorReport runs it in its own event loop)
// and closes it, so a test can press a button and then check what the operator was told.

#include "ui/widgets/ErrorDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <chrono>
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

    // Watches until destroyed; every error window that opens meanwhile is read and closed, after
    // `hold` (so that reports landing meanwhile open while it is still on screen).
    explicit ErrorWatch(std::chrono::milliseconds hold = std::chrono::milliseconds(0))
        : poll(std::make_unique<QTimer>())
    {
        clock.start();
        QObject::connect(poll.get(), &QTimer::timeout, [this, hold] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<ErrorDialog*>(widget);
                if (!dialog || !dialog->isVisible())
                    continue;
                constexpr const char* SeenAt = "errorWatchSeenAt";
                if (!dialog->property(SeenAt).isValid()) {
                    dialog->setProperty(SeenAt, clock.elapsed());
                    ++seen.shown;
                    seen.title = dialog->windowTitle();
                    seen.message = dialog->findChild<QLabel*>(QStringLiteral("messageLabel"))->text();
                    seen.errors = dialog->findChild<QLabel*>(QStringLiteral("errorsLabel"))->text();
                    every << seen.errors;
                }
                if (clock.elapsed() - dialog->property(SeenAt).toLongLong() >= qint64(hold.count()))
                    dialog->close();
            }
        });
        poll->start(5);
    }

    Seen seen;
    // The lines of every window seen, in the order they opened.
    QStringList every;

private:
    QElapsedTimer clock;
    std::unique_ptr<QTimer> poll;
};

} // namespace Zelvorin::Testing
