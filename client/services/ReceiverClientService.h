#pragma once

#include "services/ClientService.h"

#include "Zelvorin/Core/Status.h"
#include "receiver.pb.h"

#include <QList>
#include <QString>

#include <memory>

namespace Zelvorin {

namespace Common {
class ServiceManager;
}

struct ReceiverClientServicePrivate;

// Lists and manages the controller's receivers and channel mappings, reads, sets and applies
// the receiver settings of a tracking channel, and passes receiver status and events on.
class ReceiverClientService : public ClientService
{
    Q_OBJECT

public:
    // The key it is registered under, so callers look it up by its class.
    static constexpr const ClientServiceIdentity& Identity = ClientServiceIds::Receiver;

    explicit ReceiverClientService(Common::ServiceManager* manager, QObject* parent = nullptr);
    ~ReceiverClientService() override;

    void setChannel(std::shared_ptr<grpc::Channel> channel) override;
    void startAsyncStreams(grpc::CompletionQueue* queue) override;
    void stopAsyncStreams() override;

    // The two readers append to the caller's list without clearing it.
    Core::Status getReceivers(QList<Norvex::Receiver::GetReceiversReply>& receivers);
    Core::Status addReceiver(const QString& name, const QString& ip, QString& id);
    Core::Status updateReceiver(const QString& id, const QString& name, const QString& ip);
    Core::Status removeReceiver(const QString& id);
    Core::Status getAllChannelMappings(QList<Norvex::Receiver::GetChannelMappingReply>& mappings);
    Core::Status setChannelMapping(int channel, const QString& receiverId, Norvex::Receiver::Channel receiverChannel);
    Core::Status zeroAgc(int channel);
    Core::Status getFrequency(int channel, double& frequency);
    Core::Status setFrequency(int channel, double frequency);
    Core::Status getModulation(int channel, Norvex::Receiver::Modulation& modulation);
    Core::Status setModulation(int channel, Norvex::Receiver::Modulation modulation);
    Core::Status getBitRate(int channel, double& rate);
    Core::Status setBitRate(int channel, double rate);
    Core::Status getIfFilterMode(int channel, Norvex::Receiver::IfFilterMode& mode);
    Core::Status setIfFilterMode(int channel, Norvex::Receiver::IfFilterMode mode);
    // Replaces the list only when the call got through.
    Core::Status getSupportedIfFilterBandwidths(int channel, QList<double>& bandwidths);
    Core::Status getIfFilterBandwidth(int channel, double& bandwidth);
    Core::Status setIfFilterBandwidth(int channel, double bandwidth);
    Core::Status getAgcScale(int channel, double& scale);
    Core::Status setAgcScale(int channel, double scale);
    Core::Status applySettings(int channel);

signals:
    // All emitted on the completion-queue thread, each with its own copy.
    void statusReady(Zelvorin::Norvex::Receiver::Status status);
    void detectedReceiverAdded(QString ip, QString model, QString alias);
    void detectedReceiverRemoved(QString ip);
    void channelMapChanged(Zelvorin::Norvex::Receiver::GetChannelMappingReply map);
    void receiverAdded(Zelvorin::Norvex::Receiver::GetReceiversReply rcvr);
    void receiverUpdated(Zelvorin::Norvex::Receiver::GetReceiversReply rcvr);
    void receiverRemoved(Zelvorin::Norvex::Receiver::GetReceiversReply rcvr);

protected slots:
    void onEvent(Zelvorin::Norvex::Receiver::Event event);

private:
    std::unique_ptr<ReceiverClientServicePrivate> d;
};

} // namespace Zelvorin
