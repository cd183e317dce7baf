#pragma once

#include "ui/widgets/ErrorReport.h"

#include <QPointer>
#include <QString>

class QWidget;

namespace Zelvorin {

class AppData;

// The report of one command the operator gave from a control (a mode button, a switch, a
// choice, a Go): what the controller refused, or could not be reached for, is shown once under a
// heading that names the command; a command carried out says nothing. Continuous hand input
// (joystick, hand wheels, arrow keys, sent at every poll) does not report: a refusal would open
// a window per poll, and the live status shows what the antenna does.
//
//     CommandReport report(data, this, tr("Failed to clear faults. The following errors occurred: <br>"));
//     report.add(tr("Clear Faults -"), motion->clearFaults());
//     report.finish();
class CommandReport
{
public:
    // `host` is the widget whose control gave the command; the report is its child.
    CommandReport(AppData& data, QWidget* host, const QString& heading);

    CommandReport(const CommandReport&) = delete;
    CommandReport& operator=(const CommandReport&) = delete;

    Core::Status add(const QString& label, const Core::Status& status);
    bool hasErrors() const;

    // As ErrorReport::finish. While the host shows a refusal of this command, another one is
    // not shown: a spin box sends its value again when its window loses the focus to the report.
    bool finish();

private:
    QPointer<QWidget> host;
    QString heading;
    ErrorReport report;
};

// A command of one call: its failure as one line under `heading`; true when it was carried out.
bool reportCommand(AppData& data, QWidget* host, const QString& heading, const QString& label,
                   const Core::Status& status);

} // namespace Zelvorin
