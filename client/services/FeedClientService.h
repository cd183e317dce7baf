#pragma once

#include "services/ClientService.h"
#include "services/FrequencyBand.h"

#include "Zelvorin/Core/Status.h"
#include "common.pb.h"
#include "feed.pb.h"

#include <QList>
#include <QString>

#include <memory>

namespace Zelvorin {

namespace Common {
class ServiceManager;
}

struct FeedClientServicePrivate;

// Reads and sets the settings of the antenna feeds, keeps their frequency band tables and
// passes the feed's change events on as signals.
class FeedClientService : public ClientService
{
    Q_OBJECT

public:
    // The key it is registered under, so callers look it up by its class.
    static constexpr const ClientServiceIdentity& Identity = ClientServiceIds::Feed;

    explicit FeedClientService(Common::ServiceManager* manager, QObject* parent = nullptr);
    ~FeedClientService() override;

    void setChannel(std::shared_ptr<grpc::Channel> channel) override;
    void startAsyncStreams(grpc::CompletionQueue* queue) override;
    void stopAsyncStreams() override;

    Core::Status getEnable(Zelvorin::Feed feed, bool& enable);
    Core::Status getType(Zelvorin::Feed feed, Zelvorin::FeedType& type);
    Core::Status getMode(Zelvorin::Feed feed, Norvex::Feed::Mode& mode);
    Core::Status getScanFrequency(Zelvorin::Feed feed, quint32& frequency);
    Core::Status getLinesSwap(Zelvorin::Feed feed, bool& swap);
    Core::Status getLineInvert(Zelvorin::Feed feed, int line, bool& invert);
    // Appends the bands of the feed (F_FeedAll for every feed) without clearing the list; stops
    // at the first band the controller reports a failure for and returns that failure.
    Core::Status getFrequencyBands(Zelvorin::Feed feed, QList<FrequencyBand>& bands);

public slots:
    Core::Status setEnable(Zelvorin::Feed feed, bool enable);
    Core::Status setType(Zelvorin::Feed feed, Zelvorin::FeedType type);
    Core::Status setMode(Zelvorin::Feed feed, Zelvorin::Norvex::Feed::Mode mode);
    Core::Status setScanFrequency(Zelvorin::Feed feed, quint32 freq);
    Core::Status setLinesSwap(Zelvorin::Feed feed, bool swap);
    Core::Status setLineInvert(Zelvorin::Feed feed, int line, bool invert);
    // Stores the controller's new id in the band only when the band was stored.
    Core::Status addFrequencyBand(Zelvorin::FrequencyBand& band);
    Core::Status updateFrequencyBand(const Zelvorin::FrequencyBand& band);
    Core::Status deleteFrequencyBand(const QString& id);

signals:
    // All emitted on the completion-queue thread.
    void enableChanged(Zelvorin::Feed feed, bool enable);
    void typeChanged(Zelvorin::Feed feed, Zelvorin::FeedType type);
    void modeChanged(Zelvorin::Feed feed, Zelvorin::Norvex::Feed::Mode mode);
    void scanFrequencyChanged(Zelvorin::Feed feed, unsigned int rate);
    void linesSwapChanged(Zelvorin::Feed feed, bool invert);
    void lineInvertChanged(Zelvorin::Feed feed, int line, bool invert);
    void frequencyBandAdded(Zelvorin::FrequencyBand band);
    void frequencyBandUpdated(Zelvorin::FrequencyBand band);
    void frequencyBandDeleted(Zelvorin::FrequencyBand band);

private slots:
    void onEvent(Zelvorin::Norvex::Feed::Event event);

private:
    std::unique_ptr<FeedClientServicePrivate> d;
};

} // namespace Zelvorin
