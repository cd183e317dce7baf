#pragma once

#include "app/BackgroundCommand.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace Zelvorin {

class AppData;

// The choices an owner sends of the settings it shows (a toggle, a switch, a spin box, a combo
// box, a model's editable cell: a state or a value the controller keeps), one slot per setting:
// while a choice is out the newest one made meanwhile waits (replacing an older one still
// waiting) and goes out once the one before landed, so the last choice always goes out and none
// in between queues behind it. Each choice rides the command road of the session it was given
// in; the session's end drops the one out and the one waiting (that one named in the log), and
// neither reaches the next connection.
//
// Only the slots are kept here; what the owner shows meanwhile and how a refusal is told is the
// owner's: `land` runs for every choice that lands, `answered` follows it for the owner's view to
// report, and `dropped` says the session's end took a setting's choices.
class ChoiceSlots : public QObject
{
    Q_OBJECT

public:
    // What a choice sends (holding its service and values; the answers of its calls, labelled)
    // and what those do on the GUI thread; `latest` is false when a newer choice of the same
    // setting went out after it.
    using Send = std::function<CommandLines()>;
    using Land = std::function<void(const CommandLines& answers, bool latest)>;

    // A child of `owner`, so it goes with it; a choice still waiting then is dropped unsent.
    ChoiceSlots(AppData& data, QObject* owner);

    // Sends the choice of `setting` now, or once the one of the same setting that is out landed;
    // `control` (may be null) shows a wait cursor meanwhile. `name` is what the log calls it when
    // the connection ends before it went out (the setting's key without one).
    void choose(const QString& setting, QWidget* control, Send send, Land land, const QString& name = {});

signals:
    // A choice of `setting` landed, after its `land` ran: what its calls answered, each under its
    // label (a refusal, or a controller that did not answer, as its failed status).
    void answered(const QString& setting, const CommandLines& answers);
    // The session's end dropped the choices of `setting`: none of them lands.
    void dropped(const QString& setting);

protected:
    // Sends every choice still waiting, after the one out of its setting, without a landing: a
    // control's owner going gives them up as it gives up a command's report. Each goes under its
    // name, so the session's end says it if it drops it.
    void sendWaiting();

private:
    struct Choice
    {
        QPointer<QWidget> control;
        Send send;
        Land land;
        QString name;
    };
    struct Slot
    {
        std::optional<Choice> out;
        std::optional<Choice> next;
    };

    void start(const QString& setting, Choice choice);
    void landed(const QString& setting, const CommandLines& answers);
    // The session's end dropped the choice out, so it never lands: the one waiting must not go to
    // the next connection either.
    void sessionDropped(const QString& setting);
    bool showsBusy(const QWidget* control) const;

    AppData& data;
    // Its own road, so that it still takes the waiting choices while this object goes.
    BackgroundCommands* road;
    QHash<QString, Slot> held;
};

} // namespace Zelvorin
