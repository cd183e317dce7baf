#pragma once

#include "services/ClientService.h"

#include "Zelvorin/Core/Status.h"
#include "search.pb.h"

#include <QList>
#include <QString>

#include <memory>

namespace Zelvorin {

namespace Common {
class ServiceManager;
}

struct SearchClientServicePrivate;

// Lists the controller's search patterns, reads and sets the active one, changes a pattern's
// radius, velocity and steps per axis, and follows the pattern changes.
class SearchClientService : public ClientService
{
    Q_OBJECT

public:
    // The key it is registered under, so callers look it up by its class.
    static constexpr const ClientServiceIdentity& Identity = ClientServiceIds::Search;

    explicit SearchClientService(Common::ServiceManager* manager, QObject* parent = nullptr);
    ~SearchClientService() override;

    void setChannel(std::shared_ptr<grpc::Channel> channel) override;
    void startAsyncStreams(grpc::CompletionQueue* queue) override;
    void stopAsyncStreams() override;

    // Appends every pattern after what the list holds.
    Core::Status getAllSearches(QList<Norvex::Search::Search>& searches);
    Core::Status getActiveSearch(Norvex::Search::Search& search);
    Core::Status setActiveSearch(const QString& uid);
    Core::Status setSearchRadius(const QString& uid, Axis axis, double radius);
    Core::Status setSearchVelocity(const QString& uid, Axis axis, double velocity);
    Core::Status setSearchSteps(const QString& uid, Axis axis, qint32 steps);

signals:
    void onActiveSearchChanged(Zelvorin::Norvex::Search::Search search);
    void onSearchChanged(Zelvorin::Norvex::Search::Search search);

private slots:
    void onEvent(Zelvorin::Norvex::Search::Event event);

private:
    std::unique_ptr<SearchClientServicePrivate> d;
};

} // namespace Zelvorin
