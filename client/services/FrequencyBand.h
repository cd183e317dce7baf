#pragma once

#include "common.pb.h"

#include <QMetaType>
#include <QString>

namespace Zelvorin {

namespace Norvex::Feed {
class GetFrequencyBandsReply;
class AddFrequencyBandRequest;
class UpdateFrequencyBandRequest;
} // namespace Norvex::Feed

// One frequency band of a feed's table, as the client keeps it. An empty id means the band is
// not stored on the controller yet.
struct FrequencyBand
{
    QString id;
    Feed feed = F_Feed1;
    int channel = 0;
    QString name;
    double min = 0.0;            // MHz
    double max = 0.0;            // MHz
    double beamwidth = 0.0;      // 3 dB, degrees
    double detectorGainAz = 0.0; // degrees per volt
    double detectorGainEl = 0.0; // degrees per volt
    double alignmentAngle = 0.0; // degrees
    double shearAngle = 0.0;     // degrees

    // The band a reply or event carries; the reply's status is not part of the band.
    static FrequencyBand fromReply(const Norvex::Feed::GetFrequencyBandsReply& reply);
    // A new band goes out without its id; an update names the band by it.
    Norvex::Feed::AddFrequencyBandRequest toAddRequest() const;
    Norvex::Feed::UpdateFrequencyBandRequest toUpdateRequest() const;

    bool operator==(const FrequencyBand& other) const;
    bool operator!=(const FrequencyBand& other) const { return !(*this == other); }
};

} // namespace Zelvorin

Q_DECLARE_METATYPE(Zelvorin::FrequencyBand)
