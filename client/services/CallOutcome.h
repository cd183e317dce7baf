#pragma once

#include "Zelvorin/Core/Status.h"

#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QString>

namespace grpc {
class Status;
}

namespace Zelvorin {

// What became of a call to the controller: answered (carried out or refused), sent and not
// answered, or not sent, and why. A call's Core::Status carries it in its code: the controller's
// own codes (StatusCode, 0 to 14) and the transport's 8 and 9 are its answer or refusal; what
// reached no answer, or never went, has a code of ours the controller never sends, so whoever
// holds the status (a report, an Apply, the log) knows the outcome without reading its text.
// Every word said of an outcome is written here.
class CallOutcome
{
    Q_DECLARE_TR_FUNCTIONS(CallOutcome)

public:
    enum class Kind {
        Answered,    // code 0
        Refused,     // the controller's (or the transport's) failure: its words
        NotAnswered, // sent, no answer: the controller may have carried it out
        NotSent,     // never reached the controller
    };
    enum class Why {
        None,
        RanOut,    // its deadline ran out, or the controller was found not answering
        LinkLost,  // the link ended it
        Ended,     // the connection or its session ended it (sent or not)
        Overtaken, // a later command changes what it would change
        Stalled,   // it waited behind a call that ran out under the mark
    };

    // The codes of ours; a read's own, as a read that got no answer changed nothing.
    enum Code : int {
        RanOutCode = 801,
        LinkLostCode = 802,
        CutCode = 803,
        ReadRanOutCode = 811,
        ReadLinkLostCode = 812,
        ReadCutCode = 813,
        OvertakenCode = 821,
        StalledCode = 822,
        EndedCode = 823,
        NotSentCode = 824,
    };

    CallOutcome() = default;
    static CallOutcome of(const Core::Status& status);

    Kind kind() const { return outcomeKind; }
    Why why() const { return reason; }
    bool isRead() const { return read; }
    // Code 8 or one of ours: the transport ended it, not an answer of the controller's service.
    static bool isTransport(const Core::Status& status);

    // What a call returns, the transport's outcome laid over the server's `answer`: OK leaves the
    // answer; PERMISSION_DENIED is code 9; one that ran out, lost its link or was cut gets its
    // code of ours (a read's where `read`), one cut before it went (`sent` false) is not sent;
    // any other failure is code 8 with gRPC's text.
    static Core::Status result(const grpc::Status& status, const Core::Status& answer, bool read, bool sent);
    // What a call the command road ended unsent returns.
    static Core::Status overtaken(const QString& by);
    static Core::Status stalled();
    static Core::Status ended();
    // Not sent for a reason of the caller's own (a setting before it was refused), in `words`.
    static Core::Status notSent(const QString& words);
    // What a call returns that was sent and whose answer the end of the connection cut off.
    static Core::Status cut(bool read);

    // What a report's line says after its label: the status's own words for an answer, what
    // became of it for the rest.
    static QString line(const Core::Status& status);
    // The heading of a report of `lines`: `failed` (the caller's "Failed to …") where one was
    // refused, else what the lines say reached the controller.
    static QString heading(const QList<CallOutcome>& lines, const QString& failed);
    static QString notAnsweredHeading();
    static QString notReadHeading();
    static QString notSentHeading();
    static QString overtakenHeading();

    // "Answered: …. Refused: …. Not answered: …. Not sent: …." of named calls or steps, the
    // groups joined by `between`: the Apply's summary and the log say it so.
    static QString summary(const QList<QPair<QString, CallOutcome>>& named, QChar between);

    // The outcome of several calls of one step: one not answered may have been carried out, so it
    // wins; then a refusal, then an answer; not sent only when none went.
    static CallOutcome worst(const CallOutcome& one, const CallOutcome& other);

    bool operator==(const CallOutcome& other) const
    {
        return outcomeKind == other.outcomeKind && reason == other.reason && read == other.read;
    }

private:
    CallOutcome(Kind kind, Why why, bool read)
        : outcomeKind(kind)
        , reason(why)
        , read(read)
    {
    }

    Kind outcomeKind = Kind::NotSent;
    Why reason = Why::None;
    bool read = false;
};

} // namespace Zelvorin

Q_DECLARE_METATYPE(Zelvorin::CallOutcome)
