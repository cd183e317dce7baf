#pragma once

// The ways the controller can take an item dialog's one save call, for the tables of the item
// dialogs' tests: each row builds a logged-in bench, with the dialog's client service registered
// unless the row is about its absence, and scripts the call.

#include "ModelBench.h"

#include <google/protobuf/message.h>

#include <memory>
#include <string>

namespace Zelvorin::Testing {

enum class SaveOutcome {
    Success,     // the reply as given
    Described,   // the reply's status carries a code and a description
    BareCode,    // the reply's status carries a code only
    Denied,      // PERMISSION_DENIED instead of a reply
    Unavailable, // the transport fails
    NoService,   // the client service is not registered: nothing can be sent
};

inline const char* saveOutcomeName(SaveOutcome outcome)
{
    switch (outcome) {
    case SaveOutcome::Success:
        return "success";
    case SaveOutcome::Described:
        return "described refusal";
    case SaveOutcome::BareCode:
        return "bare code";
    case SaveOutcome::Denied:
        return "permission denied";
    case SaveOutcome::Unavailable:
        return "transport failure";
    case SaveOutcome::NoService:
        break;
    }
    return "no service";
}

// The line the error dialog shows under `label` for a row, as the label holds it (escaped).
inline QString escapedLine(SaveOutcome outcome, const QString& label, int code, const QString& description)
{
    switch (outcome) {
    case SaveOutcome::Described:
        return QStringLiteral("%1 %2").arg(label, description).toHtmlEscaped();
    case SaveOutcome::BareCode:
        return QStringLiteral("%1 Unknown Error (%2)").arg(label).arg(code).toHtmlEscaped();
    case SaveOutcome::Denied:
        return QStringLiteral("%1 Permission Denied!").arg(label).toHtmlEscaped();
    case SaveOutcome::Unavailable:
        return QStringLiteral("%1 The connection to the controller was lost (controller away). Sent, not answered: "
                              "the controller may have carried it out.")
            .arg(label)
            .toHtmlEscaped();
    case SaveOutcome::Success:
    case SaveOutcome::NoService:
        break;
    }
    return {};
}

// Scripts the next call of `path` for the outcome; `reply` is what a call that gets through
// answers (the reply type's defaults when null).
inline void scriptSave(ControllerDouble& controller, const std::string& path, SaveOutcome outcome, int code,
                       const QString& description, std::shared_ptr<const google::protobuf::Message> reply = {})
{
    CallScript script;
    script.times = 1;
    script.reply = std::move(reply);
    if (outcome == SaveOutcome::Described) {
        script.statusCode = code;
        script.description = description.toStdString();
    } else if (outcome == SaveOutcome::BareCode) {
        script.statusCode = code;
    } else if (outcome == SaveOutcome::Denied) {
        script.error = grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "operators only");
    } else if (outcome == SaveOutcome::Unavailable) {
        script.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "controller away");
    }
    controller.script(path, script);
}

// A bench logged in as an operator, with `Service` registered unless the row goes without it.
template <class Service>
std::unique_ptr<ModelBench> saveBench(SaveOutcome outcome)
{
    auto bench = std::make_unique<ModelBench>();
    if (outcome != SaveOutcome::NoService && !bench->addService<Service>())
        return nullptr;
    if (!bench->startServing() || !bench->connectAndLogin())
        return nullptr;
    return bench;
}

// The one request of `path` the controller got, decoded; null when there is not exactly one.
template <class Request>
const Request* onlyRequest(const std::vector<RecordedCall>& calls)
{
    if (calls.size() != 1 || calls.front().requests.size() != 1)
        return nullptr;
    return dynamic_cast<const Request*>(calls.front().requests.front().get());
}

} // namespace Zelvorin::Testing
