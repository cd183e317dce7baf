#pragma once

#include "app/BackgroundCommand.h"
#include "ui/widgets/ErrorReport.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>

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

    // As ErrorReport::finish. While the host shows this refusal of this command (the same lines
    // under the same heading), it is not shown again: a spin box sends its value again when its
    // window loses the focus to the report. Any other command's refusal shows, beside it.
    bool finish();

private:
    QPointer<QWidget> host;
    QString heading;
    // What the report says, line by line as given, to know the same refusal again.
    QStringList said;
    ErrorReport report;
};

// A command of one call: its failure as one line under `heading`; true when it was carried out.
bool reportCommand(AppData& data, QWidget* host, const QString& heading, const QString& label,
                   const Core::Status& status);

namespace Detail {

// The command as the log names it: its label or heading as plain text, without the label's dash.
QString commandName(const QString& title);

template <class Report, class Service, class Send>
bool sendReported(AppData& data, QWidget* host, QWidget* control, QSharedPointer<Service> service,
                  const QString& heading, Send send, std::function<void(bool)> after,
                  std::function<void(bool)> reported, const QString& name)
{
    return BackgroundCommands::of(data, host)
        .send(std::move(service), std::move(send),
              [&data, host, heading, after = std::move(after),
               reported = std::move(reported)](const CommandLines& lines) {
                  Report report(data, host, heading);
                  for (const auto& [label, status] : lines)
                      report.add(label, status);
                  if (after)
                      after(!report.hasErrors());
                  const bool done = report.finish();
                  if (reported)
                      reported(done);
              },
              {commandName(name), control, {}});
}

} // namespace Detail

// Sends a command of `host` (a panel, view or dialog) on its command road from `control` (nothing
// while that control's command is out; false then) and, when it lands while the host lives,
// reports it as CommandReport does under `heading`; `after(carriedOut)` runs before the report
// shows. `send(service)` returns the CommandLines of its calls.
template <class Service, class Send>
bool sendCommands(AppData& data, QWidget* host, QWidget* control, QSharedPointer<Service> service,
                  const QString& heading, Send send, std::function<void(bool)> after = {},
                  const QString& name = {})
{
    return Detail::sendReported<CommandReport>(data, host, control, std::move(service), heading, std::move(send),
                                               std::move(after), {}, name.isEmpty() ? heading : name);
}

// The same for a command of one call, `send(service)` returning its status, reported under `label`.
template <class Service, class Send>
bool sendCommand(AppData& data, QWidget* host, QWidget* control, QSharedPointer<Service> service,
                 const QString& heading, const QString& label, Send send, std::function<void(bool)> after = {})
{
    return sendCommands(
        data, host, control, std::move(service), heading,
        [label, send = std::move(send)](Service& found) mutable {
            return CommandLines{{label, send(found)}};
        },
        std::move(after), label);
}

// The writes of an Apply, OK or Save on the command road, reported as one ErrorReport; once the
// report was shown (or nothing was to show) `reported(everythingStored)` runs, false also when
// the host went meanwhile: a dialog closes there. `after(everythingStored)` runs before the
// report shows.
template <class Service, class Send>
bool sendWrites(AppData& data, QWidget* host, QWidget* control, QSharedPointer<Service> service, const QString& heading,
                Send send, std::function<void(bool)> reported = {}, std::function<void(bool)> after = {})
{
    return Detail::sendReported<ErrorReport>(data, host, control, std::move(service), heading, std::move(send),
                                             std::move(after), std::move(reported), heading);
}

} // namespace Zelvorin
