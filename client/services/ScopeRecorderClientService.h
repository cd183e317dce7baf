#pragma once

#include "services/ClientReaders.h"
#include "services/ClientService.h"

#include "Zelvorin/Core/Status.h"
#include "scoperecorder.pb.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

namespace Zelvorin {

namespace Common {
class ServiceManager;
}

struct ScopeRecorderClientServicePrivate;

// Runs the scope recorder: its channel, trigger times, start, stop and trigger, and the
// snapshots it keeps with their downloads; passes the recorder's events on as signals.
class ScopeRecorderClientService : public ClientService
{
    Q_OBJECT

public:
    // The key it is registered under, so callers look it up by its class.
    static constexpr const ClientServiceIdentity& Identity = ClientServiceIds::ScopeRecorder;

    explicit ScopeRecorderClientService(Common::ServiceManager* manager, QObject* parent = nullptr);
    ~ScopeRecorderClientService() override;

    void setChannel(std::shared_ptr<grpc::Channel> channel) override;
    void startAsyncStreams(grpc::CompletionQueue* queue) override;
    void stopAsyncStreams() override;

    // Puts each channel's name at the position of its id in `channels`.
    Core::Status getChannels(QList<QString>& channels);
    Core::Status getActiveChannel(int32_t& id, QString& name);
    // Times in whole seconds.
    Core::Status getPreTriggerTime(int32_t& time);
    Core::Status getPostTriggerTime(int32_t& time);
    Core::Status isRecorderRunning(bool& running);
    Core::Status isTriggerReady(bool& ready);
    // Appends the stored snapshots to `snapshots`.
    Core::Status getSnapshots(QList<Norvex::ScopeRecorder::GetSnapshotsReply>& snapshots);
    // Replaces the file at `path` only when the whole download succeeded; `cancel` can end it.
    Core::Status downloadSnapshot(const QString& id, const QString& path, DownloadProgress progress,
                                  CallCancel* cancel = nullptr);
    Core::Status deleteSnapshot(const QString& id);

public slots:
    Core::Status startRecorder();
    Core::Status stopRecorder();
    Core::Status trigger();
    Core::Status setActiveChannel(int id);
    Core::Status setPreTriggerTime(int time);
    Core::Status setPostTriggerTime(int time);

signals:
    // Emitted on the completion-queue thread.
    void onRunningChanged(bool running);
    void onChannelChanged(int channel);
    void onTriggerReadyChanged(bool ready);
    void onSnapshotCreated(Zelvorin::Norvex::ScopeRecorder::GetSnapshotsReply snapshot);
    void onSnapshotFinished(Zelvorin::Norvex::ScopeRecorder::GetSnapshotsReply snapshot);
    void onSnapshotDeleted(Zelvorin::Norvex::ScopeRecorder::GetSnapshotsReply snapshot);

private slots:
    void onEvent(Zelvorin::Norvex::ScopeRecorder::Event event);

private:
    std::unique_ptr<ScopeRecorderClientServicePrivate> d;
};

} // namespace Zelvorin
