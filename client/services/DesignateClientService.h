#pragma once

#include "services/ClientService.h"

#include "Zelvorin/Core/Status.h"
#include "designate.pb.h"

#include <QList>

#include <memory>

namespace Zelvorin {

namespace Common {
class ServiceManager;
}

struct DesignateClientServicePrivate;

// Lists, creates, updates and removes the controller's stored pointing targets, reads the
// sun's position as the controller computes it, and follows their changes.
class DesignateClientService : public ClientService
{
    Q_OBJECT

public:
    // The key it is registered under, so callers look it up by its class.
    static constexpr const ClientServiceIdentity& Identity = ClientServiceIds::Designate;

    explicit DesignateClientService(Common::ServiceManager* manager, QObject* parent = nullptr);
    ~DesignateClientService() override;

    void setChannel(std::shared_ptr<grpc::Channel> channel) override;
    void startAsyncStreams(grpc::CompletionQueue* queue) override;
    void stopAsyncStreams() override;

    // Appends every designate after what the list holds.
    Core::Status getDesignates(QList<Norvex::Designate::Designate>& designates);
    Core::Status getSunPosition(double& az, double& el);
    // Sends the designate as given; only an accepted create gives it the controller's guid.
    Core::Status createDesignate(Norvex::Designate::Designate& des);
    Core::Status updateDesignate(const Norvex::Designate::Designate& des);
    Core::Status removeDesignate(const Norvex::Designate::Designate& des);

signals:
    void onReloaded();
    void onCreated(Zelvorin::Norvex::Designate::Designate des);
    void onUpdate(Zelvorin::Norvex::Designate::Designate des);
    void onRemoved(Zelvorin::Norvex::Designate::Designate des);
    void sunPositionChanged(double az, double el);

private slots:
    void onEvent(Zelvorin::Norvex::Designate::Event event);

private:
    std::unique_ptr<DesignateClientServicePrivate> d;
};

} // namespace Zelvorin
