// The simulator's designates: the list, the routes that change and answer it, and its events.
#include "SimulatorLists.h"

namespace Zelvorin::Testing {

// Keeps a list of pointing targets, each with the look angles derived from it, and answers where
// the sun stands. A created or updated target is copied, checked and given its look angles on the
// copy, and reaches the list and the event only if nothing refused it. When the site moves, the
// same derivation runs again over the stored items and announces those that changed. The sun's
// position uses the clock and the site but not the list.
bool Simulator::aim(Message& message) const
{
    auto& designate = static_cast<Nd::Designate&>(message);
    const nav_gps_s site{manualLatitude, manualLongitude, manualAltitude};
    nav_rae_s direction{};
    // Each kind of target is tested before look is touched, so a false return leaves the message
    // as it came. An hcs target is already a direction and is copied without using the site; gps
    // and ecef targets depend on it.
    switch (designate.coords_case()) {
    case Nd::Designate::kHcs:
        if (!std::isfinite(designate.hcs().az()) || !std::isfinite(designate.hcs().el()))
            return false;
        *designate.mutable_look() = designate.hcs();
        return true;
    case Nd::Designate::kGps: {
        const auto& at = designate.gps();
        if (!std::isfinite(at.lat()) || !std::isfinite(at.lon()) || !std::isfinite(at.alt()))
            return false;
        direction = nav_gps_to_rae({at.lat(), at.lon(), at.alt()}, site);
        break;
    }
    case Nd::Designate::kEcef: {
        const auto& at = designate.ecef();
        if (!std::isfinite(at.x()) || !std::isfinite(at.y()) || !std::isfinite(at.z()))
            return false;
        direction = nav_ecef_to_rae({at.x(), at.y(), at.z()}, site);
        break;
    }
    default:
        // No target: the look angles are what was stored.
        return true;
    }
    designate.mutable_look()->set_az(direction.azimuth);
    designate.mutable_look()->set_el(direction.elevation);
    designate.mutable_look()->set_range(direction.range); // metres
    return true;
}

// A moved site sees every positioned target from elsewhere.
void Simulator::followSite()
{
    for (const auto& item : designates) {
        auto& designate = as<Nd::Designate>(item);
        // This has to be a copy, since aim overwrites look in place. The comparison is exact, so
        // the smallest change in an angle or range sends an event, while an hcs target gives the
        // same look again and stays silent.
        const CoordHcs before = designate.look();
        aim(designate);
        if (before.SerializeAsString() == designate.look().SerializeAsString())
            continue;
        event("Designate", itemEvent(&Nd::Event::mutable_look, designate));
    }
}

void Simulator::addDesignateRoutes()
{
    const auto designate = [](const char* guid, const char* name, const char* description, double az, double el) {
        auto item = std::make_shared<Nd::Designate>();
        item->set_guid(guid);
        item->set_name(name);
        item->set_desc(description);
        item->mutable_hcs()->set_az(az);
        item->mutable_hcs()->set_el(el);
        *item->mutable_look() = item->hcs();
        return item;
    };
    designates = {designate("dsg-1", "Boresight tower", "Collimation tower, 1.2 km north-east", 42.5, 1.8),
                  designate("dsg-2", "Maintenance", "Park for maintenance", 180.0, 10.0)};
    // The name getter is what nameTaken reads through, so the list needs it here. The list holds
    // the address of designates, not a copy, so the handlers see later changes.
    const ListOf<Nd::Designate> list(designates, &Nd::Designate::guid, NotFound, &Nd::Designate::name);
    constexpr const char* NotANumber = "The target's position is not a finite number.";
    constexpr const char* Taken = "A designate with this name already exists.";
    const auto announce = [this](Nd::Designate* (Nd::Event::*field)()) {
        return [this, field](const Nd::Designate& designate) { event("Designate", itemEvent(field, designate)); };
    };
    route(path("Designate", "GetDesignates"),
          typed<Nd::GetDesignatesRequest>([list](const auto&, const auto&) { return list.stream(); }));
    // The look angles a client sends along are those it read; where the antenna looks follows the target.
    route(path("Designate", "Create"), typed<Nd::Designate>([this, list, announce](const auto& request, const auto&) {
              return list.add<Nd::CreateReply>(
                  [&](Nd::Designate& candidate) -> Verdict {
                      if (request.name().empty())
                          return Refusal{ErrorInvalidArg, "A designate needs a name."};
                      candidate = request;
                      // The new guid replaces whatever the client sent, and has to be set before
                      // nameTaken. That check passes over an item with the candidate's own key, so
                      // a request reusing a stored guid could otherwise repeat that item's name.
                      candidate.set_guid(newId("dsg"));
                      if (list.nameTaken(candidate))
                          return Refusal{ErrorAlreadyExists, Taken};
                      if (!aim(candidate))
                          return Refusal{ErrorInvalidArg, NotANumber};
                      return {};
                  },
                  announce(&Nd::Event::mutable_created), replyWith(&Nd::CreateReply::mutable_designate));
          }));
    route(path("Designate", "Update"), typed<Nd::Designate>([this, list, announce](const auto& request, const auto&) {
              return list.change(
                  request.guid(),
                  [&](Nd::Designate& designate) -> Verdict {
                      if (list.nameTaken(request))
                          return Refusal{ErrorAlreadyExists, Taken};
                      // Works on a copy because a change that refuses must leave the stored item
                      // as it was. The whole item is replaced, so fields the request leaves out
                      // are cleared.
                      Nd::Designate updated = request;
                      if (!aim(updated))
                          return Refusal{ErrorInvalidArg, NotANumber};
                      designate = updated;
                      return {};
                  },
                  announce(&Nd::Event::mutable_updated));
          }));
    route(path("Designate", "Remove"), typed<Nd::Designate>([list, announce](const auto& request, const auto&) {
              return list.remove(request.guid(), announce(&Nd::Event::mutable_removed));
          }));
    // The sun from the site and the real time: a low-precision almanac, good to a few tenths
    // of a degree.
    route(path("Designate", "GetSunPosition"), typed<Nd::GetSunPositionRequest>([this](const auto&, const auto&) {
              // Days since noon on 1 January 2000, which is 10957.5 days after the Unix epoch:
              // 946728000 seconds gives 0.
              const double days = (nowSeconds() + clockOffset) / 86400.0 - 10957.5;
              const double mean = std::fmod(280.460 + 0.9856474 * days, 360.0) * Pi / 180;
              const double anomaly = std::fmod(357.528 + 0.9856003 * days, 360.0) * Pi / 180;
              // Corrects the mean longitude for the elliptical orbit: at an anomaly of 90 degrees
              // the sun is 1.915 degrees ahead.
              const double ecliptic = mean + (1.915 * std::sin(anomaly) + 0.020 * std::sin(2 * anomaly)) * Pi / 180;
              const double obliquity = (23.439 - 0.0000004 * days) * Pi / 180;
              const double ra = std::atan2(std::cos(obliquity) * std::sin(ecliptic), std::cos(ecliptic));
              const double declination = std::asin(std::sin(obliquity) * std::sin(ecliptic));
              const double sidereal = std::fmod(280.46061837 + 360.98564736629 * days + settings.longitude, 360.0);
              // The hour angle may lie outside one turn, which is harmless as only its sine and
              // cosine are used.
              const double hour = sidereal * Pi / 180 - ra;
              const double lat = settings.latitude * Pi / 180;
              const double el = std::asin(std::sin(lat) * std::sin(declination)
                                          + std::cos(lat) * std::cos(declination) * std::cos(hour));
              double az =
                  std::atan2(-std::sin(hour), std::tan(declination) * std::cos(lat) - std::sin(lat) * std::cos(hour));
              // fmod keeps the sign of its input, so a turn is added first: -90 becomes 270, and
              // 90 becomes 450 and then 90.
              az = std::fmod(az * 180 / Pi + 360.0, 360.0);
              auto reply = std::make_shared<CoordHcs>();
              reply->set_az(az);
              reply->set_el(el * 180 / Pi);
              return one(reply);
          }));
}

} // namespace Zelvorin::Testing
