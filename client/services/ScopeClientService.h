#pragma once

#include "services/ClientService.h"

#include "Zelvorin/Core/Status.h"
#include "scope.pb.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

namespace Zelvorin {

namespace Common {
class ServiceManager;
}

struct ScopeClientServicePrivate;

// Lists the live scope's channels, selects the active one, starts and stops sampling, and
// passes the scope's events and sample blocks on as signals.
class ScopeClientService : public ClientService
{
    Q_OBJECT

public:
    // The key it is registered under, so callers look it up by its class.
    static constexpr const ClientServiceIdentity& Identity = ClientServiceIds::Scope;

    explicit ScopeClientService(Common::ServiceManager* manager, QObject* parent = nullptr);
    ~ScopeClientService() override;

    void setChannel(std::shared_ptr<grpc::Channel> channel) override;
    void startAsyncStreams(grpc::CompletionQueue* queue) override;
    void stopAsyncStreams() override;

    // Puts each channel's name at the position of its id in `channels`.
    Core::Status getChannels(QList<QString>& channels);
    Core::Status getActiveChannel(int32_t& id, QString& name);
    Core::Status isSamplingRunning(bool& running);

public slots:
    Core::Status StartSampling();
    Core::Status StopSampling();
    Core::Status setActiveChannel(int id);

signals:
    // Emitted on the completion-queue thread.
    void onRunningChanged(bool running);
    void onChannelChanged(int channel);
    // Samples of one channel taken at `rate` per second, which is always positive and finite.
    void onChannelData(int channel, double rate, QList<double> data);

private slots:
    void onEvent(Zelvorin::Norvex::Scope::Event event);
    void onData(Zelvorin::Norvex::Scope::GetDataReply data);

private:
    std::unique_ptr<ScopeClientServicePrivate> d;
};

} // namespace Zelvorin
