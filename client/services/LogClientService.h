#pragma once

#include "services/ClientReaders.h"
#include "services/ClientService.h"

#include "Zelvorin/Core/Status.h"
#include "log.pb.h"

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <memory>

namespace Zelvorin {

namespace Common {
class ServiceManager;
}

struct LogClientServicePrivate;

// Runs the controller's data logger: rates, logged items, starting and stopping logs, and the
// stored log files with their downloads; passes the logger's events on as signals.
class LogClientService : public ClientService
{
    Q_OBJECT

public:
    // The key it is registered under, so callers look it up by its class.
    static constexpr const ClientServiceIdentity& Identity = ClientServiceIds::Log;

    explicit LogClientService(Common::ServiceManager* manager, QObject* parent = nullptr);
    ~LogClientService() override;

    void setChannel(std::shared_ptr<grpc::Channel> channel) override;
    void startAsyncStreams(grpc::CompletionQueue* queue) override;
    void stopAsyncStreams() override;

    // Empties `rates` first whenever a call can be made.
    Core::Status getSupportedRates(QList<int32_t>& rates);
    Core::Status getRate(int32_t& rate);
    Core::Status setRate(int32_t rate);
    Core::Status getEnable(bool& enable);
    // One entry per DataItem, placed by the reply's ids; refilled with NumOfDataItems false entries first.
    Core::Status getDataItems(QList<bool>& items);
    Core::Status setDataItems(const QList<bool>& items);
    // The items the controller listed, by id; ids it left out (or a failed read) are absent.
    Core::Status getDataItems(QMap<int, bool>& items);
    // Sends exactly these ids, so items nobody read are left as the controller has them.
    Core::Status setDataItems(const QMap<int, bool>& items);
    Core::Status startLogging(const QString& name, const QString& description);
    Core::Status stopLogging();
    // Appends the stored log files to `files`.
    Core::Status getFiles(QList<Norvex::Log::GetFilesReply>& files);
    // Replaces the file at `path` only when the whole download succeeded; `cancel` can end it.
    Core::Status downloadFile(const QString& id, const QString& path, DownloadProgress progress,
                              CallCancel* cancel = nullptr);
    Core::Status deleteLogFile(const QString& id);

signals:
    // Emitted on the completion-queue thread.
    void onLoggingStarted(Zelvorin::Norvex::Log::GetFilesReply file);
    void onLoggingStopped(Zelvorin::Norvex::Log::GetFilesReply file);
    void onFileDeleted(Zelvorin::Norvex::Log::GetFilesReply file);
    void onEnableChanged(bool enable);
    void onRateChanged(int32_t rate);
    void onDataItemChanged(int id, bool enable);

private slots:
    void onEvent(Zelvorin::Norvex::Log::Event event);

private:
    std::unique_ptr<LogClientServicePrivate> d;
};

} // namespace Zelvorin
