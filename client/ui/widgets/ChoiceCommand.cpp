#include "ui/widgets/ChoiceCommand.h"

#include <QList>

namespace Zelvorin {

namespace {

const char* const ReportersName = "choiceReporters";

// The hosts that report the choices of one owner's slots (a model shown in several windows):
// each answer is told once, by the host the operator most likely chose in: one in the active
// window, else one shown, else the first still there.
class ChoiceReporters : public QObject
{
public:
    ChoiceReporters(AppData& data, ChoiceSlots& choices)
        : QObject(&choices)
        , data(data)
    {
        setObjectName(QLatin1String(ReportersName));
        connect(&choices, &ChoiceSlots::answered, this,
                [this](const QString&, const CommandLines& answers) { report(answers); });
    }

    static ChoiceReporters& of(AppData& data, ChoiceSlots& choices)
    {
        if (auto* found = choices.findChild<QObject*>(QLatin1String(ReportersName), Qt::FindDirectChildrenOnly))
            return *static_cast<ChoiceReporters*>(found);
        return *new ChoiceReporters(data, choices);
    }

    void add(QWidget* host, const QString& heading) { hosts.append({host, heading}); }

private:
    struct Host
    {
        QPointer<QWidget> widget;
        QString heading;
    };

    void report(const CommandLines& answers)
    {
        hosts.removeIf([](const Host& host) { return !host.widget; });
        const auto pick = [this](auto&& suits) -> const Host* {
            for (const Host& host : std::as_const(hosts))
                if (suits(*host.widget))
                    return &host;
            return nullptr;
        };
        const Host* teller = pick([](const QWidget& widget) { return widget.isActiveWindow(); });
        if (!teller)
            teller = pick([](const QWidget& widget) { return widget.isVisible(); });
        if (!teller && !hosts.isEmpty())
            teller = &hosts.first();
        if (!teller)
            return;
        // Copied: the report may wait for the operator while hosts come and go.
        const Host chosen = *teller;
        Detail::reportChoice(data, chosen.widget, chosen.heading, answers);
    }

    AppData& data;
    QList<Host> hosts;
};

} // namespace

ChoiceCommands::ChoiceCommands(AppData& data, QWidget* host)
    : ChoiceSlots(data, host)
{
}

ChoiceCommands::~ChoiceCommands()
{
    sendWaiting();
}

ChoiceCommands& ChoiceCommands::of(AppData& data, QWidget* host)
{
    if (auto* found = host->findChild<ChoiceCommands*>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new ChoiceCommands(data, host);
}

void Detail::reportChoice(AppData& data, QWidget* host, const QString& heading, const CommandLines& answers)
{
    CommandReport report(data, host, heading);
    for (const auto& [label, answer] : answers)
        report.add(label, answer);
    report.finish();
}

void reportChoices(AppData& data, QWidget* host, ChoiceSlots& choices, const QString& heading)
{
    ChoiceReporters::of(data, choices).add(host, heading);
}

} // namespace Zelvorin
