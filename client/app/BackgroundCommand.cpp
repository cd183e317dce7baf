#include "app/BackgroundCommand.h"

#include <QWidget>

namespace Zelvorin {

BackgroundCommands::BackgroundCommands(AppData& data, QObject* owner)
    : BackgroundJobs(data, owner)
{
}

BackgroundCommands& BackgroundCommands::of(AppData& data, QObject* owner)
{
    if (auto* found = owner->findChild<BackgroundCommands*>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new BackgroundCommands(data, owner);
}

bool BackgroundCommands::busy(const QWidget* control) const
{
    for (const QPointer<QWidget>& giver : outstanding)
        if (giver == control)
            return true;
    return false;
}

bool BackgroundCommands::repeats(const QWidget* control) const
{
    const auto last = outstanding.constFind(lastSerial);
    return last != outstanding.cend() && last.value() == control;
}

void BackgroundCommands::given(quint64 serial, QWidget* control)
{
    const bool wasBusy = busy();
    if (control && !busy(control))
        control->setCursor(Qt::BusyCursor);
    outstanding.insert(serial, control);
    if (!wasBusy)
        emit busyChanged(true);
}

void BackgroundCommands::finished(quint64 serial)
{
    if (!outstanding.contains(serial))
        return;
    const QPointer<QWidget> control = outstanding.take(serial);
    if (control && !busy(control))
        control->unsetCursor();
    if (outstanding.isEmpty())
        emit busyChanged(false);
}

} // namespace Zelvorin
