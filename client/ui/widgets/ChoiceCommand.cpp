#include "ui/widgets/ChoiceCommand.h"

namespace Zelvorin {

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
    QObject::connect(&choices, &ChoiceSlots::answered, host,
                     [&data, host, heading](const QString&, const CommandLines& answers) {
                         Detail::reportChoice(data, host, heading, answers);
                     });
}

} // namespace Zelvorin
