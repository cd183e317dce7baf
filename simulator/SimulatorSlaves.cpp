// The simulator's slave sources: the list and the active source, their routes and events.
#include "SimulatorLists.h"

namespace Zelvorin::Testing {

// Seeds one Ethernet pointing source, makes it active and registers the handlers that list,
// select, create, update, delete, start and stop sources. They work on the shared sources through
// a list helper keyed by id, while activeSource holds just the id of the selected one. For create
// and update, a lambda returns a Refusal or fills in the source, and a callback sends the matching
// Slave event. EthernetProvider is the one provider accepted, so both fill it in when a request
// leaves it empty.
void Simulator::addSlaveRoutes()
{
    auto source = std::make_shared<Ns::Source>();
    source->set_id(newId("src"));
    source->set_providerid(EthernetProvider);
    source->set_name("Range radar");
    source->set_desc("Pointing data from the range radar");
    source->mutable_ethernet()->set_srcip("192.168.10.70");
    source->mutable_ethernet()->set_srcipmask("255.255.255.255");
    source->mutable_ethernet()->set_dstport(7000);
    source->mutable_ethernet()->set_timeout(2000);
    sources.push_back(source);
    // Read back from the source because newId generated the id, which must be set before this
    // line.
    activeSource = source->id();
    const ListOf<Ns::Source> list(sources, &Ns::Source::id, NotFound, &Ns::Source::name);
    // Being constexpr, these texts can be used inside the handlers without being captured.
    constexpr const char* NoProvider = "No provider with this identifier.";
    constexpr const char* Taken = "A source with this name already exists.";
    const auto announce = [this](Ns::Event::Type type) {
        return [this, type](const Ns::Source& source) {
            event("Slave", itemEvent(type, &Ns::Event::mutable_source, source));
        };
    };
    route(path("Slave", "GetProviders"), typed<Ns::GetProvidersRequest>([](const auto&, const auto&) {
              auto reply = std::make_shared<Ns::GetProvidersReply>();
              reply->mutable_provider()->set_id(EthernetProvider);
              reply->mutable_provider()->set_name("Standard Ethernet");
              reply->mutable_provider()->set_desc("Pointing data over UDP");
              reply->mutable_provider()->set_type(Ns::PT_Ethernet);
              return one(reply);
          }));
    route(path("Slave", "GetSources"), typed<Ns::GetSourcesRequest>([list](const auto&, const auto&) {
              // Each source is copied into a GetSourcesReply of its own, as this method streams
              // wrapped sources rather than bare ones.
              return list.stream([](const Ns::Source& source) {
                  auto reply = std::make_shared<Ns::GetSourcesReply>();
                  *reply->mutable_source() = source;
                  return reply;
              });
          }));
    route(path("Slave", "GetActiveSource"), typed<Ns::GetActiveSourceRequest>([this, list](const auto&, const auto&) {
              return list.active(activeSource, &Ns::GetActiveSourceReply::mutable_source);
          }));
    route(path("Slave", "SetActiveSource"),
          typed<Ns::SetActiveSourceRequest>([this, list, announce](const auto& request, const auto&) {
              return list.activate(request.id(), activeSource, announce(Ns::Event::ActiveSourceChanged));
          }));
    route(path("Slave", "CreateSource"),
          typed<Ns::CreateSourceRequest>([this, list, announce](const auto& request, const auto&) {
              return list.add<Ns::CreateSourceReply>(
                  [&](Ns::Source& candidate) -> Verdict {
                      // The request's source is copied whole, then the fields a client may not
                      // choose are overwritten: the id is new and the source starts out stopped,
                      // even if the request says running.
                      candidate = request.source();
                      candidate.set_id(newId("src"));
                      candidate.set_running(false);
                      // Has to come before the provider check below, or an empty provider would be
                      // refused as unknown.
                      if (candidate.providerid().empty())
                          candidate.set_providerid(EthernetProvider);
                      if (candidate.name().empty())
                          return Refusal{ErrorInvalidArg, "A source needs a name."};
                      if (candidate.providerid() != EthernetProvider)
                          return Refusal{ErrorNotFound, NoProvider};
                      if (list.nameTaken(candidate))
                          return Refusal{ErrorAlreadyExists, Taken};
                      return {};
                  },
                  announce(Ns::Event::SourceCreated), replyWith(&Ns::CreateSourceReply::mutable_source));
          }));
    route(path("Slave", "UpdateSource"),
          typed<Ns::UpdateSourceRequest>([list, announce](const auto& request, const auto&) {
              return list.change(
                  request.source().id(),
                  [&](Ns::Source& source) -> Verdict {
                      if (list.nameTaken(request.source()))
                          return Refusal{ErrorAlreadyExists, Taken};
                      // An empty provider passes here because the default replaces it after the
                      // copy.
                      if (!request.source().providerid().empty() && request.source().providerid() != EthernetProvider)
                          return Refusal{ErrorNotFound, NoProvider};
                      // The copy below replaces the whole message, so the running flag is saved
                      // and put back: a running source updated with running false stays running.
                      const bool running = source.running();
                      source = request.source();
                      source.set_running(running);
                      if (source.providerid().empty())
                          source.set_providerid(EthernetProvider);
                      return {};
                  },
                  announce(Ns::Event::SourceUpdated));
          }));
    route(path("Slave", "DeleteSource"),
          typed<Ns::DeleteSourceRequest>([this, list, announce](const auto& request, const auto&) {
              return list.remove(request.id(), [&](const Ns::Source& removed) {
                  // Clears the selection before the event is sent, so activeSource does not keep
                  // the id of a removed source. Deleting another source leaves it alone.
                  if (activeSource == removed.id())
                      activeSource.clear();
                  announce(Ns::Event::SourceDeleted)(removed);
              });
          }));
    // Starting and stopping differ just in request type, flag value and event, so one loop
    // registers both.
    for (const bool start : {true, false}) {
        route(path("Slave", start ? "StartSource" : "StopSource"),
              [list, announce, start](const Message& message, const std::string&) -> std::optional<HandledCall> {
                  // The flag that chose the path also tells which request type the message holds,
                  // so the cast and the path must stay paired.
                  const std::string& id = start ? static_cast<const Ns::StartSourceRequest&>(message).id()
                                                : static_cast<const Ns::StopSourceRequest&>(message).id();
                  return list.change(
                      id,
                      [start](Ns::Source& source) {
                          source.set_running(start);
                          return Verdict();
                      },
                      announce(start ? Ns::Event::SourceStarted : Ns::Event::SourceStopped));
              });
    }
}

} // namespace Zelvorin::Testing
