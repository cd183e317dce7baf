#include "ui/widgets/CommandReport.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVariant>
#include <QWidget>

namespace Zelvorin {

namespace {

// The headings of the commands whose refusal the host shows now.
constexpr const char* OnScreen = "commandRefusalsShown";

} // namespace

CommandReport::CommandReport(AppData& data, QWidget* host, const QString& heading)
    : host(host)
    , heading(heading)
    , report(data, host, heading)
{
}

Core::Status CommandReport::add(const QString& label, const Core::Status& status)
{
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
    QStringList shown = host->property(OnScreen).toStringList();
    if (shown.contains(heading))
        return false;
    shown << heading;
    host->setProperty(OnScreen, shown);
    const bool done = report.finish();
    // The host may have gone while the report was open.
    if (host) {
        shown = host->property(OnScreen).toStringList();
        shown.removeOne(heading);
        host->setProperty(OnScreen, shown);
    }
    return done;
}

QString Detail::commandName(const QString& title)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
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
