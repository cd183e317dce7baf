#pragma once

#include "services/CallOutcome.h"

#include "Zelvorin/Core/Status.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QScrollArea;

namespace Zelvorin {

class AppData;

// Collects the failures of a handler's commands, one line each, under a heading; the
// handler shows it only when it holds a line. It deletes itself once closed.
class ErrorDialog : public QDialog
{
    Q_OBJECT
    // The controller the report is about, named above the heading; none when empty. A report
    // held for after the next login is told it (ConnectionSession::tellAfterLogin), as that
    // login may be to another controller.
    Q_PROPERTY(QString controller READ controller WRITE setController)

public:
    ErrorDialog(AppData& data, QWidget* parent = nullptr);

    void setMessage(const QString& text);
    void addStatus(const QString& label, const Zelvorin::Core::Status& status);
    void addError(const QString& text);
    bool hasErrors() const;
    // A closing line under the failures (what was stored and what not); none when empty.
    void setOutcome(const QString& text);

    QString controller() const;
    void setController(const QString& name);

    // Puts the lines in and sizes the window to show them all, within the screen's available
    // height, scrolling past it; never smaller than it is. Done at every show; a caller that
    // places the window first calls it before.
    void fitLines();

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The heading and the lines as they stand now into their labels.
    void fillLines();

    AppData& data;
    QStringList lines;
    // What became of the call of each line.
    QList<CallOutcome> outcomes;
    QString heading;
    QString controllerName;
    QLabel* controllerLabel;
    QLabel* messageLabel;
    QScrollArea* scroll;
    QLabel* errorsLabel;
    QLabel* outcomeLabel;
};

} // namespace Zelvorin
