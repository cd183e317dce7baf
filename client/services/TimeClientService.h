#pragma once

#include "services/ClientService.h"

#include "Zelvorin/Core/Status.h"
#include "time.pb.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace Zelvorin {

namespace Common {
class ServiceManager;
}

struct TimeClientServicePrivate;

// Reads and sets the controller's clock, PTP domain and NTP servers, and passes its
// time-synchronisation status on whenever it changes.
class TimeClientService : public ClientService
{
    Q_OBJECT

public:
    // The key it is registered under, so callers look it up by its class.
    static constexpr const ClientServiceIdentity& Identity = ClientServiceIds::Time;

    explicit TimeClientService(Common::ServiceManager* manager, QObject* parent = nullptr);
    ~TimeClientService() override;

    void setChannel(std::shared_ptr<grpc::Channel> channel) override;
    void startAsyncStreams(grpc::CompletionQueue* queue) override;
    void stopAsyncStreams() override;

    Core::Status getTimeStatus(QString& sources, QString& stats, QString& tracking);
    // Seconds since 1970-01-01 00:00:00 UTC.
    Core::Status getDateAndTime(qint64& time);
    Core::Status setDateAndTime(qint64 time);
    Core::Status getPtpDomain(int& domain);
    Core::Status setPtpDomain(int domain);
    // Appends the controller's servers to `servers`.
    Core::Status getNtpServers(QList<QString>& servers);
    Core::Status addNtpServer(const QString& server);
    Core::Status deleteNtpServer(const QString& server);

signals:
    // Emitted on the completion-queue thread.
    void timeStatusChanged(QString sources, QString stats, QString tracking);

private:
    std::unique_ptr<TimeClientServicePrivate> d;
};

} // namespace Zelvorin
