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

struct BackgroundCommands::Steps
{
    int count = 0;
    std::function<bool(int)> call;
    std::function<void()> finished;
    std::function<QString(int)> name;
    QPointer<QWidget> control;
    std::function<void()> dropped;
    int next = 0; // GUI thread
};

bool BackgroundCommands::sendSteps(int count, std::function<bool(int)> call, std::function<void()> finished,
                                   std::function<QString(int)> name, QWidget* control, std::function<void()> dropped)
{
    if (count <= 0 || (control && repeats(control)))
        return false;
    auto steps = std::make_shared<Steps>();
    steps->count = count;
    steps->call = std::move(call);
    steps->finished = std::move(finished);
    steps->name = std::move(name);
    steps->control = control;
    steps->dropped = std::move(dropped);
    sendStep(steps);
    return true;
}

// Given from the landing of the step before, so a step is always one of the session the first was
// given in: that session's end drops the step out before it lands, and with it the rest.
void BackgroundCommands::sendStep(const std::shared_ptr<Steps>& steps)
{
    const int index = steps->next++;
    start([steps, index] { return steps->call(index); },
          [this, steps](bool goOn) {
              if (goOn && steps->next < steps->count)
                  sendStep(steps);
              else
                  steps->finished();
          },
          {steps->name ? steps->name(index) : QString(), steps->control.data(), steps->dropped});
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
