#pragma once

#include "app/BackgroundCommand.h"

#include "Zelvorin/Core/Status.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace Zelvorin {

class AppData;
class ErrorDialog;

// One Apply of a settings form: its setters go out in order on the command road, one job each, so
// a command given meanwhile waits for the setter out only; once they are answered the operator is
// told which were answered (stored), refused, sent and not answered (the controller may hold
// them) or not sent, in the words of their outcomes (CallOutcome). It lives beside the form, not in it: when the page goes
// while the setters are out or while the report is open (the connection went and the settings
// window with it), the report is said in the log and shown on its own and not modal, after the
// next login when the connection went, so it stands over no server selection or Login. It ends
// when that report is closed.
class ApplyRun : public QObject
{
    Q_OBJECT

public:
    // A setter's call, taken at the press with the values it sends; empty: nothing to send.
    using Job = std::function<Core::Status()>;
    // One setting of the press: sent (its job's result lands in order), or not sent and why.
    struct Step
    {
        QString label;
        QList<QWidget*> fields;
        QString notSent;
        bool sent = false;
        // What the stored / not stored line calls it; empty: its label without the dash.
        QString name;
    };
    // What the form does with the answers before the report shows; not called once it went.
    using Settle = std::function<void(const QList<Step>& steps, const QList<Core::Status>& results)>;
    // The report was closed (or there was none): true when every setting was stored.
    using Reported = std::function<void(bool stored)>;

    // `host` is the page; the report opens over it while it lives.
    ApplyRun(AppData& data, QWidget* host, const QString& heading, QList<Step> steps);
    ~ApplyRun() override;

    // Sends the jobs (one per sent step, in order) from `control`; runs `settle` and then reports.
    void send(QWidget* control, QList<Job> jobs, Settle settle, Reported reported);
    // Answered at once (nothing to send): settles and reports now.
    void answer(Settle settle, Reported reported);

    // The form goes: nothing of it is touched any more.
    void formGone();

private:
    struct Relay;

    void landed(const QList<Core::Status>& results);
    // What every setter answered so far; one not answered as not stored.
    QList<Core::Status> answers() const;
    void ended();
    void report(const QList<Core::Status>& results);
    // The report, once no question waits for the operator.
    void showReport(const QList<Core::Status>& results);
    // The report's lines into `dialog`; true when there is anything to show.
    bool fill(ErrorDialog& dialog, const QList<Core::Status>& results) const;
    // "Answered: ….", "Refused: …", "Not answered: …." and "Not sent: …." lines.
    QString outcome(const QList<Core::Status>& results) const;
    // The report on its own, for a page that went.
    void showAlone(const QList<Core::Status>& results);
    void done();

    AppData& data;
    QPointer<QWidget> host;
    QString heading;
    // The host its setters went to, for the log.
    QString controller;
    QList<Step> steps;
    Settle settle;
    Reported reported;
    int jobCount = 0;
    bool finished = false;
    // The session's end dropped a setter: the report is told after the next login.
    bool sessionEnded = false;
    std::shared_ptr<Relay> relay;
    QPointer<ErrorDialog> alone;
};

} // namespace Zelvorin
