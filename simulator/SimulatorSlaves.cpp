// The simulator's slave sources: the list and the active source, their routes and events.
#include "SimulatorLists.h"

namespace Zelvorin::Testing {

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
    activeSource = source->id();
    const ListOf<Ns::Source> list(sources, &Ns::Source::id, &Ns::Source::name);
    constexpr const char* NoProvider = "No provider with this identifier.";
    const auto announce = [this](const Ns::Source& source, Ns::Event::Type type) {
        Ns::Event event;
        event.set_type(type);
        *event.mutable_source() = source;
        this->event("Slave", event);
    };
    route(path("Slave", "GetProviders"), typed<Ns::GetProvidersRequest>([](const auto&, const auto&) {
              auto reply = std::make_shared<Ns::GetProvidersReply>();
              reply->mutable_provider()->set_id(EthernetProvider);
              reply->mutable_provider()->set_name("Standard Ethernet");
              reply->mutable_provider()->set_desc("Pointing data over UDP");
              reply->mutable_provider()->set_type(Ns::PT_Ethernet);
              return one(reply);
          }));
    route(path("Slave", "GetSources"), typed<Ns::GetSourcesRequest>([this](const auto&, const auto&) {
              HandledCall call;
              for (const auto& item : sources) {
                  auto reply = std::make_shared<Ns::GetSourcesReply>();
                  *reply->mutable_source() = as<Ns::Source>(item);
                  call.messages.push_back(reply);
              }
              return call;
          }));
    route(path("Slave", "GetActiveSource"), typed<Ns::GetActiveSourceRequest>([this, list](const auto&, const auto&) {
              auto reply = std::make_shared<Ns::GetActiveSourceReply>();
              const auto item = list.find(activeSource);
              if (item != sources.end())
                  *reply->mutable_source() = as<Ns::Source>(*item);
              return one(reply);
          }));
    route(path("Slave", "SetActiveSource"),
          typed<Ns::SetActiveSourceRequest>([this, list, announce](const auto& request, const auto&) {
              const auto item = list.find(request.id());
              if (item == sources.end())
                  return failed<StatusReply>(ErrorNotFound, NotFound);
              activeSource = request.id();
              announce(as<Ns::Source>(*item), Ns::Event::ActiveSourceChanged);
              return done();
          }));
    route(path("Slave", "CreateSource"),
          typed<Ns::CreateSourceRequest>([this, list, announce](const auto& request, const auto&) {
              Ns::Source candidate = request.source();
              candidate.set_id(newId("src"));
              candidate.set_running(false);
              if (candidate.providerid().empty())
                  candidate.set_providerid(EthernetProvider);
              if (candidate.name().empty())
                  return failed<Ns::CreateSourceReply>(ErrorInvalidArg, "A source needs a name.");
              if (candidate.providerid() != EthernetProvider)
                  return failed<Ns::CreateSourceReply>(ErrorNotFound, NoProvider);
              if (list.nameTaken(candidate))
                  return failed<Ns::CreateSourceReply>(ErrorAlreadyExists, "A source with this name already exists.");
              sources.push_back(std::make_shared<Ns::Source>(candidate));
              announce(candidate, Ns::Event::SourceCreated);
              auto reply = std::make_shared<Ns::CreateSourceReply>();
              *reply->mutable_source() = candidate;
              return one(reply);
          }));
    route(path("Slave", "UpdateSource"),
          typed<Ns::UpdateSourceRequest>([this, list, announce](const auto& request, const auto&) {
              const auto item = list.find(request.source().id());
              if (item == sources.end())
                  return failed<StatusReply>(ErrorNotFound, NotFound);
              if (list.nameTaken(request.source()))
                  return failed<StatusReply>(ErrorAlreadyExists, "A source with this name already exists.");
              if (!request.source().providerid().empty() && request.source().providerid() != EthernetProvider)
                  return failed<StatusReply>(ErrorNotFound, NoProvider);
              auto& source = as<Ns::Source>(*item);
              const bool running = source.running();
              source = request.source();
              source.set_running(running);
              if (source.providerid().empty())
                  source.set_providerid(EthernetProvider);
              announce(source, Ns::Event::SourceUpdated);
              return done();
          }));
    route(path("Slave", "DeleteSource"),
          typed<Ns::DeleteSourceRequest>([this, list, announce](const auto& request, const auto&) {
              const auto item = list.find(request.id());
              if (item == sources.end())
                  return failed<StatusReply>(ErrorNotFound, NotFound);
              const Ns::Source removed = as<Ns::Source>(*item);
              sources.erase(item);
              if (activeSource == removed.id())
                  activeSource.clear();
              announce(removed, Ns::Event::SourceDeleted);
              return done();
          }));
    for (const bool start : {true, false}) {
        route(path("Slave", start ? "StartSource" : "StopSource"),
              [this, list, announce, start](const Message& message, const std::string&) -> std::optional<HandledCall> {
                  const std::string& id = start ? static_cast<const Ns::StartSourceRequest&>(message).id()
                                                : static_cast<const Ns::StopSourceRequest&>(message).id();
                  const auto item = list.find(id);
                  if (item == sources.end())
                      return failed<StatusReply>(ErrorNotFound, NotFound);
                  as<Ns::Source>(*item).set_running(start);
                  announce(as<Ns::Source>(*item), start ? Ns::Event::SourceStarted : Ns::Event::SourceStopped);
                  return done();
              });
    }
}

} // namespace Zelvorin::Testing
