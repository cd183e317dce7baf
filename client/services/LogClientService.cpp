#include "services/LogClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientStub.h"

#include "log.grpc.pb.h"

#include <algorithm>

namespace Zelvorin {

using namespace Norvex::Log;
using Stub = GrpcService::Stub;
using EventStream = Grpc::AsyncClientStream<EventRequest, Event>;

struct LogClientServicePrivate
{
    explicit LogClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    Common::ServiceManager* manager;
    ClientStub<GrpcService> stub;
    std::unique_ptr<EventStream> eventStream;
};

LogClientService::LogClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    qRegisterMetaType<Event>();
    qRegisterMetaType<GetFilesReply>();
    d = std::make_unique<LogClientServicePrivate>(manager);
}

LogClientService::~LogClientService() = default;

void LogClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel));
}

void LogClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    startStream(
        d->eventStream, queue, d->stub.streamFactory(&Stub::AsyncGetEvents), [this](Event& event) { onEvent(event); },
        QStringLiteral("Log"));
}

void LogClientService::stopAsyncStreams()
{
    stopStream(d->eventStream);
}

void LogClientService::onEvent(Event event)
{
    switch (event.type()) {
    case Event::LogStarted:
        emit onLoggingStarted(event.file());
        break;
    case Event::LogStopped:
        emit onLoggingStopped(event.file());
        break;
    case Event::DataItemsChanged:
        for (const auto& item : event.dataitems().items())
            emit onDataItemChanged(int(item.id()), item.enable());
        break;
    case Event::FileDeleted:
        emit onFileDeleted(event.file());
        break;
    case Event::EnableChanged:
        emit onEnableChanged(event.enable().enable());
        break;
    case Event::RateChagned:
        emit onRateChanged(event.rate().rate());
        break;
    default:
        break;
    }
}

Core::Status LogClientService::getSupportedRates(QList<int32_t>& rates)
{
    if (d->stub.get())
        rates.clear();
    return d->stub.call(&Stub::GetSupportedRates, GetSupportedRatesRequest(), [&](const auto& reply) {
        for (const int32_t rate : reply.rate())
            rates.append(rate);
    });
}

Core::Status LogClientService::getRate(int32_t& rate)
{
    return d->stub.call(&Stub::GetRate, GetRateRequest(), [&](const auto& reply) { rate = reply.rate(); });
}

Core::Status LogClientService::setRate(int32_t rate)
{
    SetRateRequest request;
    request.set_rate(rate);
    return d->stub.call(&Stub::SetRate, request);
}

Core::Status LogClientService::getEnable(bool& enable)
{
    return d->stub.call(&Stub::GetEnable, GetEnableRequest(), [&](const auto& reply) { enable = reply.enable(); });
}

Core::Status LogClientService::getDataItems(QList<bool>& items)
{
    if (d->stub.get())
        items = QList<bool>(NumOfDataItems, false);
    return d->stub.call(&Stub::GetDataItems, GetDataItemsRequest(), [&](const auto& reply) {
        // Placed by id, whatever order the controller lists them in; unknown ids have no entry.
        for (const auto& item : reply.items()) {
            if (item.id() >= 0 && item.id() < NumOfDataItems)
                items[item.id()] = item.enable();
        }
    });
}

Core::Status LogClientService::setDataItems(const QList<bool>& items)
{
    SetDataItemsRequest request;
    for (int i = 0; i < items.size(); ++i) {
        auto* item = request.add_items();
        item->set_id(DataItem(i));
        item->set_enable(items[i]);
    }
    return d->stub.call(&Stub::SetDataItems, request);
}

Core::Status LogClientService::getDataItems(QMap<int, bool>& items)
{
    items.clear();
    return d->stub.call(&Stub::GetDataItems, GetDataItemsRequest(), [&](const auto& reply) {
        for (const auto& item : reply.items()) {
            if (item.id() >= 0 && item.id() < NumOfDataItems)
                items.insert(item.id(), item.enable());
        }
    });
}

Core::Status LogClientService::setDataItems(const QMap<int, bool>& items)
{
    SetDataItemsRequest request;
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        auto* item = request.add_items();
        item->set_id(DataItem(it.key()));
        item->set_enable(it.value());
    }
    return d->stub.call(&Stub::SetDataItems, request);
}

Core::Status LogClientService::startLogging(const QString& name, const QString& description)
{
    StartRequest request;
    request.set_name(name.toStdString());
    request.set_description(description.toStdString());
    return d->stub.call(&Stub::Start, request);
}

Core::Status LogClientService::stopLogging()
{
    return d->stub.call(&Stub::Stop, StopRequest());
}

Core::Status LogClientService::getFiles(QList<GetFilesReply>& files)
{
    return d->stub.read(&Stub::GetFiles, GetFilesRequest(), [&](const GetFilesReply& file, Core::Status&) {
        files.append(file);
        return true;
    });
}

Core::Status LogClientService::downloadFile(const QString& id, const QString& path, DownloadProgress progress,
                                            CallCancel* cancel)
{
    DownloadFileRequest request;
    request.set_id(id.toStdString());
    return downloadToFile(d->stub, &Stub::DownloadFile, request, path, progress, cancel);
}

Core::Status LogClientService::deleteLogFile(const QString& id)
{
    DeleteLogFileRequest request;
    request.set_id(id.toStdString());
    return d->stub.call(&Stub::DeleteLogFile, request);
}

} // namespace Zelvorin
