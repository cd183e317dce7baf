// The simulator's searches: the list and the active search, their routes and events.
#include "SimulatorLists.h"

namespace Zelvorin::Testing {

// Seeds three search patterns, makes one active and registers the handlers that read and change
// them. The handlers reach the stored searches through a list helper keyed by uid, while the
// selection is kept apart as a uid in activeSearch. A change has two parts: a lambda checks the
// request and either returns a Refusal or edits the search, and an announcing callback wraps the
// search in a Search event.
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
        // Only odd counts from 1 to 9 are allowed, the same for both axes; the starting steps of 5
        // and 3 are among them.
        for (const int steps : {1, 3, 5, 7, 9}) {
            search->mutable_allowablesteps()->add_az(steps);
            search->mutable_allowablesteps()->add_el(steps);
        }
        searches.push_back(search);
    }
    // Must be the uid of one of the patterns above, since GetActiveSearch looks it up in the list.
    activeSearch = "spiral";
    const ListOf<Nse::Search> list(searches, &Nse::Search::uid, "No search with this identifier.");
    // Works in two stages: given an event type it returns a callback, which later takes a search
    // and sends it inside an event of that type.
    const auto announce = [this](Nse::Event::Type type) {
        return [this, type](const Nse::Search& search) {
            event("Search", itemEvent(type, &Nse::Event::mutable_search, search));
        };
    };
    route(path("Search", "GetAllSearches"),
          typed<Nse::GetAllSearchesRequest>([list](const auto&, const auto&) { return list.stream(); }));
    route(path("Search", "GetSearch"), typed<Nse::GetSearchRequest>([list](const auto& request, const auto&) {
              return list.answer<Nse::SearchReply>(request.uid(), replyWith(&Nse::SearchReply::mutable_search));
          }));
    route(path("Search", "GetActiveSearch"), typed<Nse::GetActiveSearchRequest>([this, list](const auto&, const auto&) {
              return list.active(activeSearch, &Nse::SearchReply::mutable_search);
          }));
    route(path("Search", "SetActiveSearch"),
          typed<Nse::SetActiveSearchRequest>([this, list, announce](const auto& request, const auto&) {
              return list.activate(request.uid(), activeSearch, announce(Nse::Event::ActiveSearchChanged));
          }));
    // Writes one value to azimuth, elevation or both; an axis not named keeps its value. With a
    // radius of 5.0 by 3.0, setting 4.0 on El gives 5.0 by 4.0.
    const auto axisValue = [](CoordHcs& coordinate, Zelvorin::Axis axis, double value) {
        if (axis == Az || axis == AllAxes)
            coordinate.set_az(value);
        if (axis == El || axis == AllAxes)
            coordinate.set_el(value);
    };
    route(path("Search", "SetSearchRadius"),
          typed<Nse::SetSearchRadiusRequest>([list, announce, axisValue](const auto& request, const auto&) {
              return list.change(
                  request.uid(),
                  [&](Nse::Search& search) -> Verdict {
                      // Zero passes and 90 does not. Writing the test as a negated range also
                      // refuses NaN, for which both comparisons are false.
                      if (!(request.radius() >= 0.0 && request.radius() < 90.0))
                          return Refusal{ErrorNotInLimits, "The radius is outside 0 to 90 degrees."};
                      axisValue(*search.mutable_radius(), request.axis(), request.radius());
                      return {};
                  },
                  announce(Nse::Event::SearchRadiusChanged));
          }));
    route(path("Search", "SetSearchVelocity"),
          typed<Nse::SetSearchVelocityRequest>([list, announce, axisValue](const auto& request, const auto&) {
              return list.change(
                  request.uid(),
                  [&](Nse::Search& search) -> Verdict {
                      // Unlike the radius, zero is refused here and the upper bound of 100 is
                      // accepted; NaN is refused as well.
                      if (!(request.velocity() > 0.0 && request.velocity() <= 100.0))
                          return Refusal{ErrorNotInLimits, "The velocity is outside 0 to 100 degrees per second."};
                      axisValue(*search.mutable_velocity(), request.axis(), request.velocity());
                      return {};
                  },
                  announce(Nse::Event::SearchVelocityChanged));
          }));
    route(path("Search", "SetSearchSteps"),
          typed<Nse::SetSearchStepsRequest>([list, announce, axisValue](const auto& request, const auto&) {
              return list.change(
                  request.uid(),
                  [&](Nse::Search& search) -> Verdict {
                      // The azimuth list stands for both axes, since the seeding gives them the
                      // same counts. A request for 7 steps passes, one for 4 is refused.
                      const auto& allowed = search.allowablesteps().az();
                      if (std::find(allowed.begin(), allowed.end(), request.steps()) == allowed.end())
                          return Refusal{ErrorNotInLimits, "The search does not allow this number of steps."};
                      axisValue(*search.mutable_steps(), request.axis(), request.steps());
                      return {};
                  },
                  announce(Nse::Event::SearchStepsChanged));
          }));
}

} // namespace Zelvorin::Testing
