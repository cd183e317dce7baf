#pragma once

#include "Zelvorin/Core/Status.h"

#include <QDialog>
#include <QStringList>

class QLabel;

namespace Zelvorin {

class AppData;

// Collects the failures of a handler's commands, one line each, under a heading; the
// handler shows it only when it holds a line. It deletes itself once closed.
class ErrorDialog : public QDialog
{
    Q_OBJECT

public:
    ErrorDialog(AppData& data, QWidget* parent = nullptr);

    void setMessage(const QString& text);
    void addStatus(const QString& label, const Zelvorin::Core::Status& status);
    void addError(const QString& text);
    bool hasErrors() const;
    // A closing line under the failures (what was stored and what not); none when empty.
    void setOutcome(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppData& data;
    QStringList lines;
    QLabel* messageLabel;
    QLabel* errorsLabel;
    QLabel* outcomeLabel;
};

} // namespace Zelvorin
