#include "ui/widgets/ApplyRun.h"

#include "app/AppData.h"
#include "app/BackgroundCommand.h"
#include "ui/widgets/ErrorDialog.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/ModalLoop.h"

#include <QMutex>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <utility>

namespace Zelvorin {

// What the command road answered so far, and where to say that it is over; emptied when the run
// goes, so nothing is posted to it then.
struct ApplyRun::Relay
{
    QMutex mutex;
    ApplyRun* run = nullptr;
    QList<std::optional<Core::Status>> results;
};

namespace {

// Goes with the command that carries the jobs, whether it ran or was dropped unrun: the run then
// reports with what was answered until then.
struct EndNotice
{
    explicit EndNotice(std::function<void()> notify)
        : notify(std::move(notify))
    {
    }
    ~EndNotice() { notify(); }
    EndNotice(const EndNotice&) = delete;
    EndNotice& operator=(const EndNotice&) = delete;

    std::function<void()> notify;
};

QString nameOf(const QString& label)
{
    QString name = label.trimmed();
    if (name.endsWith(QLatin1Char('-')))
        name = name.chopped(1).trimmed();
    return name;
}

} // namespace

ApplyRun::ApplyRun(AppData& data, QWidget* host, const QString& heading, QList<Step> steps)
    : QObject(&data.clientChannel)
    , data(data)
    , host(host)
    , heading(heading)
    , steps(std::move(steps))
    , relay(std::make_shared<Relay>())
{
    relay->run = this;
}

ApplyRun::~ApplyRun()
{
    {
        QMutexLocker lock(&relay->mutex);
        relay->run = nullptr;
    }
    delete alone.data();
}

void ApplyRun::send(QWidget* control, QList<Job> jobs, Settle settleWith, Reported reportedWith)
{
    settle = std::move(settleWith);
    reported = std::move(reportedWith);
    jobCount = int(jobs.size());
    {
        QMutexLocker lock(&relay->mutex);
        relay->results = QList<std::optional<Core::Status>>(jobs.size());
    }
    const std::shared_ptr<Relay> shared = relay;
    auto notice = std::make_shared<EndNotice>([shared] {
        QMutexLocker lock(&shared->mutex);
        if (ApplyRun* run = shared->run)
            QMetaObject::invokeMethod(
                run, [run] { run->ended(); }, Qt::QueuedConnection);
    });
    BackgroundCommands::of(data, this)
        .runCall(
            control,
            [jobs = std::move(jobs), shared, notice] {
                QList<Core::Status> results;
                for (int index = 0; index < jobs.size(); ++index) {
                    results << (jobs.at(index) ? jobs.at(index)() : Core::Status());
                    QMutexLocker lock(&shared->mutex);
                    shared->results[index] = results.last();
                }
                return results;
            },
            [this](const QList<Core::Status>& results) { landed(results); });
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

// The command went without an answer (dropped with its connection, or ended with the
// application): what it did not answer was not stored.
void ApplyRun::ended()
{
    if (finished)
        return;
    finished = true;
    QList<Core::Status> results;
    {
        QMutexLocker lock(&relay->mutex);
        for (int index = 0; index < jobCount; ++index)
            results << relay->results.value(index).value_or(
                Core::Status(8, tr("Not answered before the connection went.")));
    }
    report(results);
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
    if (!host) {
        showAlone(results);
        done();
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
    // The page went while the report was open: it stays until the operator closes it.
    if (!closed && !host)
        showAlone(results);
    else if (reported)
        reported(false);
    done();
}

bool ApplyRun::fill(ErrorDialog& dialog, const QList<Core::Status>& results) const
{
    dialog.setWindowTitle(tr("Error Occurred"));
    dialog.setMessage(heading);
    QStringList stored;
    QStringList notStored;
    int next = 0;
    for (const Step& step : steps) {
        const QString name = step.name.isEmpty() ? nameOf(step.label) : step.name;
        bool taken = false;
        if (step.sent) {
            const Core::Status result = results.value(next++, Core::Status(1));
            dialog.addStatus(step.label, result);
            taken = result.code() == 0;
        } else {
            dialog.addError(step.notSent);
        }
        if (!name.isEmpty())
            (taken ? stored : notStored) << name;
    }
    if (!dialog.hasErrors())
        return false;
    QStringList outcome;
    if (!stored.isEmpty())
        outcome << tr("Stored: %1.").arg(stored.join(QStringLiteral(", ")));
    if (!notStored.isEmpty())
        outcome << tr("Not stored: %1.").arg(notStored.join(QStringLiteral(", ")));
    dialog.setOutcome(outcome.join(QLatin1Char('\n')));
    return true;
}

void ApplyRun::showAlone(const QList<Core::Status>& results)
{
    auto* dialog = new ErrorDialog(data);
    if (!fill(*dialog, results)) {
        delete dialog;
        return;
    }
    dialog->setWindowModality(Qt::NonModal);
    alone = dialog;
    dialog->show();
    dialog->raise();
}

void ApplyRun::done()
{
    if (alone)
        connect(alone.data(), &QObject::destroyed, this, &QObject::deleteLater);
    else
        deleteLater();
}

} // namespace Zelvorin
