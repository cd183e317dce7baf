/*
 * Converts a frequency band to and from its protobuf messages and compares bands by value. A new
 * band field has to be added to the request builder, the reply conversion and the comparison
 * alike, or it is silently lost in one direction or ignored in equality.
 */
#include "services/FrequencyBand.h"

#include "feed.pb.h"

#include <tuple>

namespace Zelvorin {

namespace {

// The add and update requests name the band's values alike; only their numbers differ.
template <class Request>
Request bandRequest(const FrequencyBand& band)
{
    Request request;
    request.set_feed(band.feed);
    request.set_name(band.name.toStdString());
    request.set_min(band.min);
    request.set_max(band.max);
    // Requests and replies spell the gain fields differently, so the two directions cannot share
    // one template.
    request.set_detgainaz(band.detectorGainAz);
    request.set_detgainel(band.detectorGainEl);
    request.set_alignmentangle(band.alignmentAngle);
    request.set_shearangle(band.shearAngle);
    request.set_channel(band.channel);
    request.set_beamwidth(band.beamwidth);
    return request;
}

auto fields(const FrequencyBand& band)
{
    // The tuple holds references, not copies, so it must not outlive the band passed in.
    return std::tie(band.id, band.feed, band.channel, band.name, band.min, band.max, band.beamwidth,
                    band.detectorGainAz, band.detectorGainEl, band.alignmentAngle, band.shearAngle);
}

} // namespace

FrequencyBand FrequencyBand::fromReply(const Norvex::Feed::GetFrequencyBandsReply& reply)
{
    FrequencyBand band;
    band.id = QString::fromStdString(reply.id());
    band.feed = reply.feed();
    band.channel = reply.channel();
    band.name = QString::fromStdString(reply.name());
    band.min = reply.min();
    band.max = reply.max();
    band.beamwidth = reply.beamwidth();
    band.detectorGainAz = reply.detectorgainaz();
    band.detectorGainEl = reply.detectorgainel();
    band.alignmentAngle = reply.alignmentangle();
    band.shearAngle = reply.shearangle();
    return band;
}

Norvex::Feed::AddFrequencyBandRequest FrequencyBand::toAddRequest() const
{
    return bandRequest<Norvex::Feed::AddFrequencyBandRequest>(*this);
}

Norvex::Feed::UpdateFrequencyBandRequest FrequencyBand::toUpdateRequest() const
{
    auto request = bandRequest<Norvex::Feed::UpdateFrequencyBandRequest>(*this);
    // Added here because the shared builder leaves the id out.
    request.set_id(id.toStdString());
    return request;
}

bool FrequencyBand::operator==(const FrequencyBand& other) const
{
    // Doubles are compared exactly, so 10.1 and 10.1000001 make two bands differ. The id counts
    // too: a band not yet stored differs from the same band once it has its id.
    return fields(*this) == fields(other);
}

} // namespace Zelvorin
