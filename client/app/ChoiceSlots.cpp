#include "app/ChoiceSlots.h"

#include "app/AppData.h"

#include <QCursor>
#include <QDebug>

namespace Zelvorin {

ChoiceSlots::ChoiceSlots(AppData& data, QObject* owner)
    : QObject(owner)
    , data(data)
    , road(new BackgroundCommands(data, this))
{
}

void ChoiceSlots::sendWaiting()
{
    for (Slot& slot : held)
        if (slot.next)
            road->send(std::move(slot.next->send), [](const CommandLines&) {}, {slot.next->name});
    for (Slot& slot : held)
        slot.next.reset();
}

void ChoiceSlots::choose(const QString& setting, QWidget* control, Send send, Land land, const QString& name)
{
    Slot& slot = held[setting];
    Choice choice{control, std::move(send), std::move(land), name.isEmpty() ? setting : name};
    if (slot.out) {
        // The newest choice is what the operator means; an older one still waiting never goes.
        slot.next = std::move(choice);
        return;
    }
    start(setting, std::move(choice));
}

bool ChoiceSlots::showsBusy(const QWidget* control) const
{
    for (const Slot& slot : held)
        if (slot.out && slot.out->control == control)
            return true;
    return false;
}

void ChoiceSlots::start(const QString& setting, Choice choice)
{
    QWidget* control = choice.control.data();
    if (control && !showsBusy(control))
        control->setCursor(Qt::BusyCursor);
    Send send = choice.send;
    held[setting].out = std::move(choice);
    // No control given to the road: a choice is never held back as a repeated press.
    const QPointer<ChoiceSlots> self(this);
    const QString name = held[setting].out->name;
    road->send(std::move(send),
               [self, setting](const CommandLines& answers) {
                   if (self)
                       self->landed(setting, answers);
               },
               {name, nullptr, [self, setting] {
                    if (self)
                        self->sessionDropped(setting);
                }});
}

void ChoiceSlots::sessionDropped(const QString& setting)
{
    const auto found = held.find(setting);
    if (found == held.end())
        return;
    const Slot slot = std::move(*found);
    held.erase(found);
    // The one out is said by its session; the one waiting was never given to it.
    if (slot.next)
        data.session.sayNotSent(slot.next->name);
    if (slot.out && slot.out->control && !showsBusy(slot.out->control))
        slot.out->control->unsetCursor();
    emit dropped(setting);
}

void ChoiceSlots::landed(const QString& setting, const CommandLines& answers)
{
    const auto found = held.find(setting);
    if (found == held.end() || !found->out)
        return;
    Choice done = std::move(*found->out);
    found->out.reset();
    std::optional<Choice> next = std::move(found->next);
    found->next.reset();
    // The newer choice goes out before this answer is shown: the report may wait for the operator.
    if (next)
        start(setting, std::move(*next));
    if (done.control && !showsBusy(done.control))
        done.control->unsetCursor();
    const bool latest = !next;
    const QPointer<ChoiceSlots> self(this);
    if (done.land)
        done.land(answers, latest);
    if (self)
        emit answered(setting, answers);
}

} // namespace Zelvorin
