#include "ui/widgets/ApplyRun.h"

#include "app/AppData.h"
#include "app/BackgroundCommand.h"
#include "ui/widgets/CommandReport.h"
#include "ui/widgets/ErrorDialog.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/ModalLoop.h"

#include <QMutex>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <utility>

namespace Zelvorin {

// What the command road answered so far, written as each setter is answered on its thread, so an
// Apply its session's end cut short still tells what was stored.
struct ApplyRun::Relay
{
    struct Answer
    {
        // Set as the setter's job begins: until its answer is in, it may have gone out.
        bool begun = false;
        // What it returned, its outcome in its code (CallOutcome).
        std::optional<Core::Status> status;
    };
    QMutex mutex;
    QList<Answer> results;
};

namespace {

QString nameOf(const QString& label)
{
    QString name = label.trimmed();
    if (name.endsWith(QLatin1Char('-')))
        name = name.chopped(1).trimmed();
    return name;
}

// What the log and the stored / not stored line call a setter.
QString nameOf(const ApplyRun::Step& step)
{
    return step.name.isEmpty() ? nameOf(step.label) : step.name;
}

} // namespace

ApplyRun::ApplyRun(AppData& data, QWidget* host, const QString& heading, QList<Step> steps)
    : QObject(&data.clientChannel)
    , data(data)
    , host(host)
    , heading(heading)
    , controller(data.clientChannel.host())
    , steps(std::move(steps))
    , relay(std::make_shared<Relay>())
{
}

ApplyRun::~ApplyRun()
{
    delete alone.data();
}

void ApplyRun::send(QWidget* control, QList<Job> jobs, Settle settleWith, Reported reportedWith)
{
    settle = std::move(settleWith);
    reported = std::move(reportedWith);
    jobCount = int(jobs.size());
    {
        QMutexLocker lock(&relay->mutex);
        relay->results = QList<Relay::Answer>(jobs.size());
    }
    if (jobs.isEmpty()) {
        landed(answers());
        return;
    }
    // A job per setter: a command given meanwhile goes out after the setter out, not after all of
    // them, and the setters keep their order; one that sends the same setting overtakes a setter
    // still to go.
    QList<CommandStep> setters;
    for (const Step& step : std::as_const(steps)) {
        if (!step.sent)
            continue;
        const int index = int(setters.size());
        setters << CommandStep{nameOf(step),
                               [job = jobs.value(index), shared = relay, index] {
                                   {
                                       QMutexLocker lock(&shared->mutex);
                                       shared->results[index].begun = true;
                                   }
                                   const Core::Status result = job ? job() : Core::Status();
                                   QMutexLocker lock(&shared->mutex);
                                   shared->results[index].status = result;
                                   return true;
                               }};
    }
    BackgroundCommands::of(data, this)
        .sendSteps(
            tr("Apply"), std::move(setters), [this] { landed(answers()); }, control,
            // Queued: the end of the session runs its drops while the connection goes, and the
            // report must not open a window from there.
            [this] {
                QMetaObject::invokeMethod(
                    this, [this] { ended(); }, Qt::QueuedConnection);
            });
}

QList<Core::Status> ApplyRun::answers() const
{
    QList<Core::Status> results;
    QMutexLocker lock(&relay->mutex);
    for (int index = 0; index < jobCount; ++index) {
        const Relay::Answer answer = relay->results.value(index);
        if (answer.status)
            results << *answer.status;
        else if (answer.begun)
            results << CallOutcome::cut(false);
        else
            results << CallOutcome::ended();
    }
    return results;
}

void ApplyRun::answer(Settle settleWith, Reported reportedWith)
{
    settle = std::move(settleWith);
    reported = std::move(reportedWith);
    QList<Core::Status> results;
    for (const Step& step : std::as_const(steps))
        if (step.sent)
            results << Core::Status();
    jobCount = int(results.size());
    landed(results);
}

void ApplyRun::formGone()
{
    host.clear();
    settle = {};
    reported = {};
}

void ApplyRun::landed(const QList<Core::Status>& results)
{
    if (finished)
        return;
    finished = true;
    report(results);
}

// The session's end dropped the setters not yet landed: what was not answered was not stored. Told
// as the session's end tells what the operator must still learn.
void ApplyRun::ended()
{
    if (finished)
        return;
    finished = true;
    sessionEnded = true;
    report(answers());
}

void ApplyRun::report(const QList<Core::Status>& results)
{
    if (settle)
        settle(steps, results);
    // Window-modal over a question ("Confirm Exit"), the report would block it: it waits for the
    // answer; the fields were settled already.
    ErrorReport::afterQuestion(this, [this, results] { showReport(results); });
}

void ApplyRun::showReport(const QList<Core::Status>& results)
{
    if (!host || sessionEnded) {
        if (host && reported)
            reported(false);
        showAlone(results);
        return;
    }
    auto* dialog = new ErrorDialog(data, host);
    if (!fill(*dialog, results)) {
        delete dialog;
        if (reported)
            reported(true);
        done();
        return;
    }
    dialog->setWindowModality(Qt::WindowModal);
    const QPointer<ApplyRun> self(this);
    const std::optional<int> closed = ModalLoop(host, dialog).exec();
    if (!self)
        return;
    // The page went while the report was open: it is told again, alone.
    if (!closed && !host) {
        showAlone(results);
        return;
    }
    if (reported)
        reported(false);
    done();
}

bool ApplyRun::fill(ErrorDialog& dialog, const QList<Core::Status>& results) const
{
    dialog.setWindowTitle(tr("Error Occurred"));
    dialog.setMessage(heading);
    int next = 0;
    for (const Step& step : steps) {
        if (step.sent)
            dialog.addStatus(step.label, results.value(next++, Core::Status(1)));
        else
            dialog.addError(step.notSent);
    }
    if (!dialog.hasErrors())
        return false;
    dialog.setOutcome(outcome(results));
    return true;
}

QString ApplyRun::outcome(const QList<Core::Status>& results) const
{
    QList<QPair<QString, CallOutcome>> named;
    int next = 0;
    for (const Step& step : steps) {
        // One the form did not send (its value unread) is not sent.
        named.append({nameOf(step), step.sent ? CallOutcome::of(results.value(next++, Core::Status(1))) : CallOutcome()});
    }
    return CallOutcome::summary(named, QLatin1Char('\n'));
}

// The page went (with its connection, or closed): the report is what the operator must still
// learn. It is said in the log now and shown on its own, not modal, once no login or server
// selection stands: at once while the connection lasts, else after the next login.
void ApplyRun::showAlone(const QList<Core::Status>& results)
{
    auto* dialog = new ErrorDialog(data);
    if (!fill(*dialog, results)) {
        delete dialog;
        done();
        return;
    }
    dialog->setWindowModality(Qt::NonModal);
    alone = dialog;
    QString name = Detail::commandName(heading);
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    ConnectionSession::sayOutcome(controller, name, outcome(results));
    const QPointer<ErrorDialog> shown(dialog);
    const auto show = [shown] {
        if (!shown)
            return;
        shown->show();
        shown->raise();
    };
    if (sessionEnded || !data.clientChannel.isConnected())
        data.session.tellAfterLogin(dialog, show);
    else
        show();
    done();
}

void ApplyRun::done()
{
    if (alone)
        connect(alone.data(), &QObject::destroyed, this, &QObject::deleteLater);
    else
        deleteLater();
}

} // namespace Zelvorin
