/*
 * Collects the failures of one command and shows them together, unless the host already has an
 * open dialog with the same text. add() keeps a failure's text beside passing the status to the
 * ErrorReport, and finish() compares that text, with the heading, to the property it reads from
 * the host's dialogs.
 */
#include "ui/widgets/CommandReport.h"

#include "ui/widgets/ErrorDialog.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVariant>
#include <QWidget>

namespace Zelvorin {

namespace {

// What a command's report on screen says, heading and lines.
constexpr const char* Saying = "commandRefusalShown";

} // namespace

CommandReport::CommandReport(AppData& data, QWidget* host, const QString& heading)
    : host(host)
    , heading(heading)
    , report(data, host, heading)
{
}

Core::Status CommandReport::add(const QString& label, const Core::Status& status)
{
    if (status)
        said << QStringLiteral("%1\n%2\n%3").arg(label, QString::number(status.code()), status.message());
    return report.add(label, status);
}

bool CommandReport::hasErrors() const
{
    return report.hasErrors();
}

bool CommandReport::finish()
{
    if (!report.hasErrors())
        return true;
    if (!host)
        return report.finish();
    const QString saying = heading + QLatin1Char('\n') + said.join(QLatin1Char('\n'));
    for (const ErrorDialog* open : host->findChildren<ErrorDialog*>(QString(), Qt::FindDirectChildrenOnly))
        if (ErrorReport::isOpen(open) && open->property(Saying).toString() == saying)
            return false;
    // Marked before the report finishes, so that a later refusal with the same text can recognise
    // its dialog.
    report.mark(Saying, saying);
    return report.finish();
}

QString Detail::commandName(const QString& title)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    // The tags go first, so that a dash before one ends the text when it is looked for: "Clear
    // Faults -<br>" becomes "Clear Faults".
    QString name = QString(title).remove(tags).trimmed();
    if (name.endsWith(QLatin1String(" -")))
        name.chop(2);
    return name.trimmed();
}

bool reportCommand(AppData& data, QWidget* host, const QString& heading, const QString& label,
                   const Core::Status& status)
{
    CommandReport report(data, host, heading);
    report.add(label, status);
    return report.finish();
}

} // namespace Zelvorin
