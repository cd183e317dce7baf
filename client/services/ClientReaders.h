#pragma once

#include "services/ClientStub.h"

#include "Zelvorin/Core/Status.h"

#include <QList>
#include <QSaveFile>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace Zelvorin {

// Called with the percentage of a download after each chunk.
using DownloadProgress = std::function<void(int)>;

// `number` of `total` as a truncated percentage within 0..100; 0 when the total is unknown.
int downloadProgress(qint64 number, qint64 total);

// A path in `directory` for a file named by the controller: separators, drive colons,
// control characters and ".." are taken out, so the name cannot leave the directory.
QString downloadPath(const QString& directory, const QString& name);

// Puts a channel's name at the position of its id; an id outside the list is appended and logged.
void insertChannelName(QList<QString>& channels, int id, const QString& name);

// A failure of the local file, with the file's own reason.
Core::Status fileError(const QFileDevice& file);

// Reads a channel list stream into `channels` (not cleared first); the last reply's status is
// the answer, and code 0 when the controller sent none.
template <class GrpcService, class Method, class Request>
Core::Status readChannelNames(const ClientStub<GrpcService>& stub, Method method, const Request& request,
                              QList<QString>& channels)
{
    return stub.read(method, request, [&](const auto& reply, Core::Status& result) {
        result = Detail::replyStatus(reply);
        insertChannelName(channels, reply.id(), QString::fromStdString(reply.name()));
        return true;
    });
}

// Reads the active channel's id and name, written whenever the call got through.
template <class GrpcService, class Method, class Request>
Core::Status readActiveChannel(const ClientStub<GrpcService>& stub, Method method, const Request& request, int32_t& id,
                               QString& name)
{
    return stub.call(method, request, [&](const auto& reply) {
        id = reply.id();
        name = QString::fromStdString(reply.name());
    });
}

// Streams a download into `path` byte for byte. The chunks go to a temporary file that replaces
// `path` only when the whole download succeeded, so a refused, failed or short download leaves
// an existing file as it was. The last chunk's status is the answer; a failed write ends it.
// A cancelled download ends as a failure and stores nothing.
template <class GrpcService, class Method, class Request>
Core::Status downloadToFile(const ClientStub<GrpcService>& stub, Method method, const Request& request,
                            const QString& path, const DownloadProgress& progress, CallCancel* cancel = nullptr)
{
    if (!stub.get())
        return Core::Status(1);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fileError(file);
    // clang-format off
    const Core::Status result = stub.read(method, request, [&](const auto& chunk, Core::Status& status) {
        status = Detail::replyStatus(chunk);
        const std::string& data = chunk.data();
        if (file.write(data.data(), qint64(data.size())) != qint64(data.size())) {
            status = fileError(file);
            return false;
        }
        if (progress)
            progress(downloadProgress(chunk.number(), chunk.total()));
        return true;
    }, Core::Status(0), cancel);
    // clang-format on
    if (result)
        return result;
    if (!file.commit())
        return fileError(file);
    return result;
}

} // namespace Zelvorin
