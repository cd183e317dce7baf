#pragma once

#include "services/ClientService.h"

#include "Zelvorin/Core/Status.h"
#include "slave.pb.h"

#include <QList>

#include <memory>

namespace Zelvorin {

namespace Common {
class ServiceManager;
}

struct SlaveClientServicePrivate;

// Lists the controller's slave providers and sources, reads and sets the active source,
// creates, updates and deletes sources, and follows their changes.
class SlaveClientService : public ClientService
{
    Q_OBJECT

public:
    // The key it is registered under, so callers look it up by its class.
    static constexpr const ClientServiceIdentity& Identity = ClientServiceIds::Slave;

    explicit SlaveClientService(Common::ServiceManager* manager, QObject* parent = nullptr);
    ~SlaveClientService() override;

    void setChannel(std::shared_ptr<grpc::Channel> channel) override;
    void startAsyncStreams(grpc::CompletionQueue* queue) override;
    void stopAsyncStreams() override;

    // Both readers append after what the list holds.
    Core::Status getProviders(QList<Norvex::Slave::Provider>& providers);
    Core::Status getSources(QList<Norvex::Slave::Source>& sources);
    Core::Status getActiveSource(Norvex::Slave::Source& source);
    Core::Status setActiveSource(const Norvex::Slave::Source& source);
    // Sends the whole source; only an accepted create gives it the controller's new id.
    Core::Status createSource(Norvex::Slave::Source& source);
    Core::Status updateSource(const Norvex::Slave::Source& source);
    Core::Status deleteSource(const Norvex::Slave::Source& source);

signals:
    void activeSourceChanged(Zelvorin::Norvex::Slave::Source source);
    void sourceCreated(Zelvorin::Norvex::Slave::Source source);
    void sourceUpdated(Zelvorin::Norvex::Slave::Source source);
    void sourceDeleted(Zelvorin::Norvex::Slave::Source source);
    void sourceStarted(Zelvorin::Norvex::Slave::Source source);
    void sourceStopped(Zelvorin::Norvex::Slave::Source source);

private slots:
    void onEvent(Zelvorin::Norvex::Slave::Event event);

private:
    std::unique_ptr<SlaveClientServicePrivate> d;
};

} // namespace Zelvorin
