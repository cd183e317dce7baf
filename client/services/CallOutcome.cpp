/*
 * Turns the end of a call into a status code, the code back into an outcome, and the outcome into
 * words. CallOutcome::result and the small makers pick the code, and CallOutcome::of decodes it
 * for line, heading and the other users. The code is the only link between the two sides, so one
 * that is made here but not listed in CallOutcome::of reads as a refusal. No state is kept.
 */
#include "services/CallOutcome.h"

#include "common.pb.h"

#include <QStringList>

#include <algorithm>

#include <grpcpp/support/status.h>

namespace Zelvorin {

namespace {

QString notAnsweringText()
{
    return CallOutcome::tr("The controller is not answering");
}

QString linkLostText()
{
    return CallOutcome::tr("The connection to the controller was lost");
}

QString cutText()
{
    return CallOutcome::tr("Not answered before the connection went.");
}

} // namespace

// The last value marks a read. Codes 801 and 811 both mean that the deadline ran out, but only 811
// sets it, and line and heading then say that nothing was changed.
CallOutcome CallOutcome::of(const Core::Status& status)
{
    switch (status.code()) {
    case 0: return {Kind::Answered, Why::None, false};
    case RanOutCode: return {Kind::NotAnswered, Why::RanOut, false};
    case LinkLostCode: return {Kind::NotAnswered, Why::LinkLost, false};
    case CutCode: return {Kind::NotAnswered, Why::Ended, false};
    case ReadRanOutCode: return {Kind::NotAnswered, Why::RanOut, true};
    case ReadLinkLostCode: return {Kind::NotAnswered, Why::LinkLost, true};
    case ReadCutCode: return {Kind::NotAnswered, Why::Ended, true};
    case OvertakenCode: return {Kind::NotSent, Why::Overtaken, false};
    case StalledCode: return {Kind::NotSent, Why::Stalled, false};
    case EndedCode: return {Kind::NotSent, Why::Ended, false};
    case NotSentCode: return {Kind::NotSent, Why::None, false};
    // Any code not listed above lands here, ErrorGrpc among them.
    default: return {Kind::Refused, Why::None, false};
    }
}

bool CallOutcome::isTransport(const Core::Status& status)
{
    const Kind kind = of(status).kind();
    // ErrorGrpc decodes as Refused, like the controller's own failures, so it has to be tested by
    // itself.
    return status == ErrorGrpc || kind == Kind::NotAnswered || kind == Kind::NotSent;
}

Core::Status CallOutcome::result(const grpc::Status& status, const Core::Status& answer, bool read, bool sent)
{
    const QString message = QString::fromStdString(status.error_message());
    switch (status.error_code()) {
    case grpc::StatusCode::OK:
        // OK speaks for the transport only: `answer` may still hold a refusal by the controller,
        // and it is passed on unchanged.
        return answer;
    case grpc::StatusCode::PERMISSION_DENIED:
        return Core::Status(ErrorPermissionDenied, QStringLiteral("Permission Denied!"));
    case grpc::StatusCode::DEADLINE_EXCEEDED:
        // A passed deadline does not tell whether the server acted, so the code says not answered
        // and not refused.
        return Core::Status(read ? ReadRanOutCode : RanOutCode, notAnsweringText());
    case grpc::StatusCode::UNAVAILABLE:
        // gRPC's own text ("recvmsg:Connection reset by peer") says how, not what.
        return Core::Status(read ? ReadLinkLostCode : LinkLostCode,
                            message.isEmpty() ? linkLostText() : QStringLiteral("%1 (%2)").arg(linkLostText(), message));
    case grpc::StatusCode::CANCELLED:
        // gRPC's text where it has one (the operator's own cancel), else the connection's end.
        if (!sent)
            return ended();
        // cut(read) gives the code in both cases, so gRPC's text changes the words but not the
        // outcome: a cut read stays 813.
        return message.isEmpty() ? cut(read) : Core::Status(cut(read).code(), message);
    default:
        return Core::Status(ErrorGrpc, message);
    }
}

Core::Status CallOutcome::overtaken(const QString& by)
{
    return Core::Status(OvertakenCode, tr("Not sent: overtaken by %1.").arg(by));
}

Core::Status CallOutcome::stalled()
{
    return Core::Status(StalledCode, tr("Not sent: the controller is not answering."));
}

Core::Status CallOutcome::ended()
{
    return Core::Status(EndedCode, tr("Not sent: the connection to the controller ended."));
}

Core::Status CallOutcome::notSent(const QString& words)
{
    return Core::Status(NotSentCode, words);
}

Core::Status CallOutcome::cut(bool read)
{
    return Core::Status(read ? ReadCutCode : CutCode, cutText());
}

QString CallOutcome::line(const Core::Status& status)
{
    const CallOutcome outcome = of(status);
    // The other kinds already carry a message that says what happened, so it is used as it stands.
    if (outcome.kind() != Kind::NotAnswered)
        return status.message();
    // A read changed nothing, whatever the controller did with it.
    if (outcome.isRead()) {
        switch (outcome.why()) {
        case Why::RanOut: return tr("Not read: not answered in time.");
        case Why::Ended: return tr("Not read: not answered before the connection went.");
        // Of the reasons CallOutcome::of gives an unanswered call, only LinkLost is left here. Its
        // message names the lost connection, so it is put in front.
        default: return tr("%1. Not read: not answered.").arg(status.message());
        }
    }
    switch (outcome.why()) {
    case Why::RanOut: return tr("Sent, not answered in time: the controller may have carried it out.");
    case Why::Ended: return tr("Sent, not answered before the connection went: the controller may have carried it out.");
    default: return tr("%1. Sent, not answered: the controller may have carried it out.").arg(status.message());
    }
}

QString CallOutcome::notAnsweredHeading()
{
    return tr("Sent, but not answered. The controller may have carried out the following; "
              "the views show what it reports: <br>");
}

QString CallOutcome::notReadHeading()
{
    return tr("Not read: the controller did not answer. Nothing was changed: <br>");
}

QString CallOutcome::notSentHeading()
{
    return tr("Not sent. The controller carried out none of the following: <br>");
}

QString CallOutcome::overtakenHeading()
{
    return tr("Not sent: a later command stands over the following: <br>");
}

QString CallOutcome::heading(const QList<CallOutcome>& lines, const QString& failed)
{
    // The tests below run from the gravest outcome down and the first that fits wins, so their
    // order matters: one refusal among unanswered calls still gives `failed`.
    const auto any = [&lines](auto test) { return std::any_of(lines.cbegin(), lines.cend(), test); };
    const auto all = [&lines](auto test) { return std::all_of(lines.cbegin(), lines.cend(), test); };
    if (lines.isEmpty() || any([](const CallOutcome& one) { return one.kind() == Kind::Refused; }))
        return failed;
    if (any([](const CallOutcome& one) { return one.kind() == Kind::NotAnswered && !one.isRead(); }))
        return notAnsweredHeading();
    // Unanswered calls that are not reads have returned above, so when all lines are unanswered
    // here, all are reads.
    if (all([](const CallOutcome& one) { return one.kind() == Kind::NotAnswered; }))
        return notReadHeading();
    // Needs every line to be overtaken: one overtaken and one stalled get the general heading for
    // calls not sent.
    if (all([](const CallOutcome& one) { return one.why() == Why::Overtaken; }))
        return overtakenHeading();
    return notSentHeading();
}

QString CallOutcome::summary(const QList<QPair<QString, CallOutcome>>& named, QChar between)
{
    const std::pair<Kind, QString> groups[] = {{Kind::Answered, tr("Answered: %1.")},
                                               {Kind::Refused, tr("Refused: %1.")},
                                               {Kind::NotAnswered, tr("Not answered: %1.")},
                                               {Kind::NotSent, tr("Not sent: %1.")}};
    QStringList said;
    // Groups come in the fixed order above and names in the order given. A answered, B not sent
    // and C answered, joined by a space, read "Answered: A, C. Not sent: B." Empty names are
    // skipped, and a group without names leaves no separator behind.
    for (const auto& [kind, pattern] : groups) {
        QStringList names;
        for (const auto& [name, outcome] : named)
            if (outcome.kind() == kind && !name.isEmpty())
                names << name;
        if (!names.isEmpty())
            said << pattern.arg(names.join(QStringLiteral(", ")));
    }
    return said.join(between);
}

CallOutcome CallOutcome::worst(const CallOutcome& one, const CallOutcome& other)
{
    const auto rank = [](Kind kind) {
        switch (kind) {
        case Kind::NotAnswered: return 3;
        case Kind::Refused: return 2;
        case Kind::Answered: return 1;
        case Kind::NotSent: break;
        }
        return 0;
    };
    // On a tie `one` stays, with its reason and read mark, so the earlier outcome is kept when
    // results are folded in order. Answered (1) with not sent (0) stays answered; adding an
    // unanswered call (3) replaces it.
    return rank(other.kind()) > rank(one.kind()) ? other : one;
}

} // namespace Zelvorin
