#pragma once

#include "app/RecordListModel.h"
#include "services/FrequencyBand.h"

namespace Zelvorin {

// The feed frequency bands stored on the controller, of every feed and tracking channel. A band
// is one row per (id, channel).
class FrequencyBandModel : public RecordListModel<FrequencyBand>
{
    Q_OBJECT

public:
    explicit FrequencyBandModel(AppData& data, QObject* parent = nullptr);

public slots:
    void load();
    void onFeedTypeChanged(Zelvorin::Feed feed, Zelvorin::FeedType type);
    void onBandAdded(Zelvorin::FrequencyBand band);
    void onBandUpdated(Zelvorin::FrequencyBand band);
    void onBandDeleted(Zelvorin::FrequencyBand band);

protected:
    QVariant cell(const FrequencyBand& band, int column, int role) const override;
};

} // namespace Zelvorin
