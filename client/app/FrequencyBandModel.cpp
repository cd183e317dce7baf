/*
 * Presents the frequency bands of all feeds as a table in which a band stored for two channels
 * takes two rows. The list is read as a whole by load(), at the start and after a feed type
 * change, while the added, updated and deleted signals touch single rows. Those rows are found
 * through bandKey(), the same key the base model is given, so both have to keep agreeing.
 */
#include "app/FrequencyBandModel.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "services/FeedClientService.h"

namespace Zelvorin {

namespace {

// The id alone is not unique: a band is stored once per tracking channel. Channels are digits
// only, so the last separator splits the key unambiguously.
std::string bandKey(const FrequencyBand& band)
{
    // A band "S1" on channels 0 and 1 gives the keys "S1\n0" and "S1\n1", hence two separate rows.
    return band.id.toStdString() + '\n' + std::to_string(band.channel);
}

} // namespace

// The eleven headings pair with the cases 0 to 10 in cell() by position, so a new column needs the
// count, the heading and the case changed together.
FrequencyBandModel::FrequencyBandModel(AppData& data, QObject* parent)
    : RecordListModel(data, parent, bandKey, 11,
                      {tr("Id"), tr("Feed"), tr("Channel"), tr("Name"), tr("Min Freq. [MHz]"), tr("Max Freq. [MHz]"),
                       tr("3 dB Beamwidth [\u00B0]"), tr("Det. Gain Az [\u00B0/V]"), tr("Det. Gain El [\u00B0/V]"),
                       tr("Alignment Angle [\u00B0]"), tr("El Shear Angle [\u00B0]")})
{
    setIncompleteText(tr("The list of frequency bands could not be read completely."));
    follower->follow<FeedClientService>([this](FeedClientService& service) {
        follower->link(&service, &FeedClientService::frequencyBandAdded, this, &FrequencyBandModel::onBandAdded);
        follower->link(&service, &FeedClientService::frequencyBandUpdated, this, &FrequencyBandModel::onBandUpdated);
        follower->link(&service, &FeedClientService::frequencyBandDeleted, this, &FrequencyBandModel::onBandDeleted);
        follower->link(&service, &FeedClientService::typeChanged, this, &FrequencyBandModel::onFeedTypeChanged);
        load();
    });
    // Comes last, when the callback above is registered and the incomplete text is set.
    follower->startIfConnected();
}

void FrequencyBandModel::load()
{
    loadList<FeedClientService>(
        [](FeedClientService& feed) {
            ListRead<QList<FrequencyBand>> bands;
            // Asks for the bands of all feeds in one call, so a type change of any one feed
            // reloads the whole table.
            bands.took(feed.getFrequencyBands(F_FeedAll, bands.value));
            return bands;
        },
        [this](QList<FrequencyBand> bands) { replaceRows(std::move(bands)); });
}

void FrequencyBandModel::onFeedTypeChanged(Feed, FeedType)
{
    // Another feed type brings another band table.
    load();
}

void FrequencyBandModel::onBandAdded(FrequencyBand band)
{
    appendRow(band);
}

void FrequencyBandModel::onBandUpdated(FrequencyBand band)
{
    // The key is built from the incoming band, so id and channel must be those of the existing
    // row. A band with a changed id or channel counts as a different one and is ignored here.
    const int row = firstRow(bandKey(band));
    if (row >= 0)
        replaceRow(row, band);
}

void FrequencyBandModel::onBandDeleted(FrequencyBand band)
{
    // Deleting a band on one channel leaves its rows for other channels in place.
    const int row = firstRow(bandKey(band));
    if (row >= 0)
        removeRowAt(row);
}

QVariant FrequencyBandModel::cell(const FrequencyBand& band, int column, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case 0:
        return band.id;
    case 1:
        // Converted to a plain integer, so the view displays a number and not an enum type.
        return int(band.feed);
    case 2:
        // Channels are stored from 0 and shown from 1: stored channel 0 appears as 1. The key
        // keeps the stored number.
        return band.channel + 1;
    case 3:
        return band.name;
    case 4:
        return band.min;
    case 5:
        return band.max;
    case 6:
        return band.beamwidth;
    case 7:
        return band.detectorGainAz;
    case 8:
        return band.detectorGainEl;
    case 9:
        return band.alignmentAngle;
    case 10:
        return band.shearAngle;
    default:
        return {};
    }
}

} // namespace Zelvorin
