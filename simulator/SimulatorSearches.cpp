// The simulator's searches: the list and the active search, their routes and events.
#include "SimulatorLists.h"

namespace Zelvorin::Testing {

void Simulator::addSearchRoutes()
{
    const struct
    {
        const char* uid;
        const char* name;
        const char* description;
    } patterns[] = {{"spiral", "Spiral", "Outward spiral around the centre"},
                    {"raster", "Raster", "Rows across the search area"},
                    {"box", "Expanding box", "Squares of growing size"}};
    for (const auto& pattern : patterns) {
        auto search = std::make_shared<Nse::Search>();
        search->set_uid(pattern.uid);
        search->set_name(pattern.name);
        search->set_desc(pattern.description);
        search->mutable_version()->set_imajor(1);
        search->mutable_version()->set_iminor(2);
        search->mutable_version()->set_candidate(VC_Release);
        search->mutable_radius()->set_az(5.0);
        search->mutable_radius()->set_el(3.0);
        search->mutable_velocity()->set_az(2.0);
        search->mutable_velocity()->set_el(1.0);
        search->mutable_steps()->set_az(5);
        search->mutable_steps()->set_el(3);
        for (const int steps : {1, 3, 5, 7, 9}) {
            search->mutable_allowablesteps()->add_az(steps);
            search->mutable_allowablesteps()->add_el(steps);
        }
        searches.push_back(search);
    }
    activeSearch = "spiral";
    const ListOf<Nse::Search> list(searches, &Nse::Search::uid);
    const auto announce = [this](const Nse::Search& search, Nse::Event::Type type) {
        Nse::Event event;
        event.set_type(type);
        *event.mutable_search() = search;
        this->event("Search", event);
    };
    route(path("Search", "GetAllSearches"),
          typed<Nse::GetAllSearchesRequest>([this](const auto&, const auto&) { return stream(searches); }));
    route(path("Search", "GetSearch"), typed<Nse::GetSearchRequest>([this, list](const auto& request, const auto&) {
              const auto item = list.find(request.uid());
              if (item == searches.end())
                  return failed<Nse::SearchReply>(ErrorNotFound, "No search with this identifier.");
              auto reply = std::make_shared<Nse::SearchReply>();
              *reply->mutable_search() = as<Nse::Search>(*item);
              return one(reply);
          }));
    route(path("Search", "GetActiveSearch"), typed<Nse::GetActiveSearchRequest>([this, list](const auto&, const auto&) {
              auto reply = std::make_shared<Nse::SearchReply>();
              const auto item = list.find(activeSearch);
              if (item != searches.end())
                  *reply->mutable_search() = as<Nse::Search>(*item);
              return one(reply);
          }));
    route(path("Search", "SetActiveSearch"),
          typed<Nse::SetActiveSearchRequest>([this, list, announce](const auto& request, const auto&) {
              const auto item = list.find(request.uid());
              if (item == searches.end())
                  return failed<StatusReply>(ErrorNotFound, "No search with this identifier.");
              activeSearch = request.uid();
              announce(as<Nse::Search>(*item), Nse::Event::ActiveSearchChanged);
              return done();
          }));
    const auto axisValue = [](CoordHcs& coordinate, Zelvorin::Axis axis, double value) {
        if (axis == Az || axis == AllAxes)
            coordinate.set_az(value);
        if (axis == El || axis == AllAxes)
            coordinate.set_el(value);
    };
    route(path("Search", "SetSearchRadius"),
          typed<Nse::SetSearchRadiusRequest>([list, announce, axisValue, this](const auto& request, const auto&) {
              const auto item = list.find(request.uid());
              if (item == searches.end())
                  return failed<StatusReply>(ErrorNotFound, "No search with this identifier.");
              if (!(request.radius() >= 0.0 && request.radius() < 90.0))
                  return failed<StatusReply>(ErrorNotInLimits, "The radius is outside 0 to 90 degrees.");
              axisValue(*as<Nse::Search>(*item).mutable_radius(), request.axis(), request.radius());
              announce(as<Nse::Search>(*item), Nse::Event::SearchRadiusChanged);
              return done();
          }));
    route(path("Search", "SetSearchVelocity"),
          typed<Nse::SetSearchVelocityRequest>([list, announce, axisValue, this](const auto& request, const auto&) {
              const auto item = list.find(request.uid());
              if (item == searches.end())
                  return failed<StatusReply>(ErrorNotFound, "No search with this identifier.");
              if (!(request.velocity() > 0.0 && request.velocity() <= 100.0))
                  return failed<StatusReply>(ErrorNotInLimits, "The velocity is outside 0 to 100 degrees per second.");
              axisValue(*as<Nse::Search>(*item).mutable_velocity(), request.axis(), request.velocity());
              announce(as<Nse::Search>(*item), Nse::Event::SearchVelocityChanged);
              return done();
          }));
    route(path("Search", "SetSearchSteps"),
          typed<Nse::SetSearchStepsRequest>([list, announce, axisValue, this](const auto& request, const auto&) {
              const auto item = list.find(request.uid());
              if (item == searches.end())
                  return failed<StatusReply>(ErrorNotFound, "No search with this identifier.");
              const auto& allowed = as<Nse::Search>(*item).allowablesteps().az();
              if (std::find(allowed.begin(), allowed.end(), request.steps()) == allowed.end())
                  return failed<StatusReply>(ErrorNotInLimits, "The search does not allow this number of steps.");
              axisValue(*as<Nse::Search>(*item).mutable_steps(), request.axis(), request.steps());
              announce(as<Nse::Search>(*item), Nse::Event::SearchStepsChanged);
              return done();
          }));
}

} // namespace Zelvorin::Testing
