// The simulator's frequency bands: the list, the routes that change and answer it, and its events.
#include "SimulatorLists.h"

namespace Zelvorin::Testing {

// Fills the list of frequency bands and registers the routes that read and change it. An add or an
// update turns its request into a complete band, checks the range against the other bands, and
// only then stores and announces it; a delete goes straight to the list. The handlers outlive this
// call, so they hold the helpers by value and reach the shared bands through the simulator or the
// list's pointer.
void Simulator::addFeedRoutes()
{
    const struct
    {
        const char* name;
        double min, max, beamwidth, gainAz, gainEl, alignment, shear;
    } table[] = {{"L-Band Lower", 1435, 1535, 3.2, 0.95, 0.97, -1.5, 0},
                 {"L-Band Upper", 1535, 1850, 2.9, 0.98, 1.01, -1.25, 0},
                 {"S-Band", 2200, 2400, 2.1, 1.12, 1.08, 0.75, -0.2},
                 {"C-Band", 4400, 5250, 1.1, 1.35, 1.4, 2.5, 0.1}};
    // These rows go straight into the vector, with no event and no overlap check, so the table
    // itself has to keep its ranges apart. L-Band Lower and Upper meet at 1535, which is allowed.
    for (const auto& row : table) {
        auto band = std::make_shared<Nf::GetFrequencyBandsReply>();
        band->set_id(newId("band"));
        band->set_feed(F_Feed1);
        band->set_name(row.name);
        band->set_min(row.min);
        band->set_max(row.max);
        band->set_beamwidth(row.beamwidth);
        band->set_detectorgainaz(row.gainAz);
        band->set_detectorgainel(row.gainEl);
        band->set_alignmentangle(row.alignment);
        band->set_shearangle(row.shear);
        bands.push_back(band);
    }
    // Two bands of a feed overlap when their ranges share more than an edge.
    const auto overlaps = [this](const Nf::GetFrequencyBandsReply& candidate) {
        return std::any_of(bands.begin(), bands.end(), [&](const auto& item) {
            const auto& other = as<Nf::GetFrequencyBandsReply>(item);
            // Beside 1535 to 1850, a candidate from 1850 to 2200 passes because 1850 < 1850 is
            // false, while one from 1800 to 2200 overlaps. Bands of different feeds may share a
            // range, and a band is not compared with its stored self.
            return other.id() != candidate.id() && other.feed() == candidate.feed() && candidate.min() < other.max()
                   && other.min() < candidate.max();
        });
    };
    // An add and an update carry the same fields.
    const auto bandFrom = [](const auto& request) {
        Nf::GetFrequencyBandsReply band;
        band.set_feed(request.feed());
        band.set_name(request.name());
        band.set_min(request.min());
        band.set_max(request.max());
        band.set_detectorgainaz(request.detgainaz());
        band.set_detectorgainel(request.detgainel());
        band.set_alignmentangle(request.alignmentangle());
        band.set_shearangle(request.shearangle());
        band.set_channel(request.channel());
        band.set_beamwidth(request.beamwidth());
        return band;
    };
    const auto refusal = [overlaps](const Nf::GetFrequencyBandsReply& band) -> Verdict {
        // Written as a negation so that a NaN at either end is refused too, along with equal ends.
        if (!(band.min() < band.max()))
            return Refusal{ErrorInvalidArg, "The band's minimum is not below its maximum."};
        if (overlaps(band))
            return Refusal{ErrorAlreadyExists, "The frequency range overlaps another band."};
        return {};
    };
    // No name getter is given, so nameTaken must not be called on this list; band names may
    // repeat.
    const ListOf<Nf::GetFrequencyBandsReply> list(bands, &Nf::GetFrequencyBandsReply::id);
    const auto announce = [this](Nf::Event::Type type) {
        return [this, type](const Nf::GetFrequencyBandsReply& band) {
            event("Feed", itemEvent(type, &Nf::Event::mutable_freqband, band));
        };
    };
    route(path("Feed", "GetFeedCount"), typed<Nf::GetFeedCountRequest>([](const auto&, const auto&) {
              auto reply = std::make_shared<Nf::GetFeedCountReply>();
              reply->set_count(1);
              return one(reply);
          }));
    route(path("Feed", "GetFrequencyBands"),
          typed<Nf::GetFrequencyBandsRequest>([list](const auto& request, const auto&) {
              // Sends copies of the matching bands, so a later update of the list does not alter a
              // reply already made.
              return list.stream([&](const Nf::GetFrequencyBandsReply& band) {
                  return request.feed() == F_FeedAll || band.feed() == request.feed()
                             ? std::make_shared<Nf::GetFrequencyBandsReply>(band)
                             : nullptr;
              });
          }));
    route(
        path("Feed", "AddFrequencyBand"),
        typed<Nf::AddFrequencyBandRequest>([this, list, bandFrom, refusal, announce](const auto& request, const auto&) {
            return list.add<Nf::AddFrequencyBandReply>(
                [&](Nf::GetFrequencyBandsReply& band) {
                    band = bandFrom(request);
                    // The check runs before the id is drawn, so a refused band uses up no
                    // identifier.
                    const Verdict why = refusal(band);
                    if (!why)
                        band.set_id(newId("band"));
                    return why;
                },
                announce(Nf::Event::FrequencyBandAdded), replyWithId<Nf::AddFrequencyBandReply>());
        }));
    route(path("Feed", "UpdateFrequencyBand"),
          typed<Nf::UpdateFrequencyBandRequest>([list, bandFrom, refusal, announce](const auto& request, const auto&) {
              return list.change(
                  request.id(),
                  [&](Nf::GetFrequencyBandsReply& item) {
                      Nf::GetFrequencyBandsReply band = bandFrom(request);
                      // bandFrom leaves the id unset, and it has to be set before the check.
                      // Without it, widening S-Band from 2400 to 2450 would be refused as
                      // overlapping its own stored range.
                      band.set_id(request.id());
                      const Verdict why = refusal(band);
                      if (!why)
                          item = band;
                      return why;
                  },
                  announce(Nf::Event::FrequencyBandUpdated));
          }));
    route(path("Feed", "DeleteFrequencyBand"),
          typed<Nf::DeleteFrequencyBandRequest>([list, announce](const auto& request, const auto&) {
              // The request needs just the id; the event carries the whole band as it was before
              // removal.
              return list.remove(request.id(), announce(Nf::Event::FrequencyBandDeleted));
          }));
}

} // namespace Zelvorin::Testing
