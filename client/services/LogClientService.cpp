/*
 * Turns logger operations into gRPC calls on one client stub, and the controller's event stream
 * into Qt signals. A method fills a request message, hands it to the stub and, where a value comes
 * back, copies it from the reply into the caller's reference argument through a lambda; the
 * returned status tells how the call went. setChannel gives the stub its channel and
 * startAsyncStreams takes its stream factory from the same stub, so the channel has to come first.
 * Events run the other way, from the stream through onEvent to a signal.
 */
#include "services/LogClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientStub.h"

#include "log.grpc.pb.h"

#include <algorithm>

namespace Zelvorin {

namespace LogRpc = Norvex::Log;
using LogStub = LogRpc::GrpcService::Stub;
using LogEventStream = Grpc::AsyncClientStream<LogRpc::EventRequest, LogRpc::Event>;

// Members are destroyed in reverse order, so the event stream goes before the stub whose factory
// it was started with; keep eventStream declared last.
struct LogClientServicePrivate
{
    explicit LogClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    Common::ServiceManager* manager;
    ClientStub<LogRpc::GrpcService> stub;
    std::unique_ptr<LogEventStream> eventStream;
};

LogClientService::LogClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    // A queued connection to another thread copies the signal's arguments through Qt's meta-type
    // system, which has to know these protobuf classes.
    qRegisterMetaType<LogRpc::Event>();
    qRegisterMetaType<LogRpc::GetFilesReply>();
    d = std::make_unique<LogClientServicePrivate>(manager);
}

// Defaulted here because unique_ptr can delete the private struct only where its full definition
// is visible; the header just declares it.
LogClientService::~LogClientService() = default;

void LogClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel), watch());
}

void LogClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    startStream(
        d->eventStream, queue, d->stub.streamFactory(&LogStub::AsyncGetEvents),
        [this](LogRpc::Event& event) { onEvent(event); }, QStringLiteral("Log"));
}

void LogClientService::stopAsyncStreams()
{
    stopStream(d->eventStream);
}

// Takes the event by value, so the signals are built from a copy and not from the message the
// stream handed over.
void LogClientService::onEvent(LogRpc::Event event)
{
    switch (event.type()) {
    case LogRpc::Event::LogStarted:
        emit onLoggingStarted(event.file());
        break;
    case LogRpc::Event::LogStopped:
        emit onLoggingStopped(event.file());
        break;
    case LogRpc::Event::DataItemsChanged:
        // One signal per listed item: an event with three items emits three signals, and one
        // without items emits none.
        for (const auto& item : event.dataitems().items())
            emit onDataItemChanged(int(item.id()), item.enable());
        break;
    case LogRpc::Event::FileDeleted:
        emit onFileDeleted(event.file());
        break;
    case LogRpc::Event::EnableChanged:
        emit onEnableChanged(event.enable().enable());
        break;
    case LogRpc::Event::RateChagned:
        emit onRateChanged(event.rate().rate());
        break;
    default:
        break;
    }
}

Core::Status LogClientService::getSupportedRates(QList<int32_t>& rates)
{
    // The lambda below only appends, so old rates have to go first; without a stub the list is not
    // cleared here.
    if (d->stub.get())
        rates.clear();
    return d->stub.call(&LogStub::GetSupportedRates, LogRpc::GetSupportedRatesRequest(), [&](const auto& reply) {
        for (const int32_t rate : reply.rate())
            rates.append(rate);
    });
}

Core::Status LogClientService::getRate(int32_t& rate)
{
    return d->stub.call(&LogStub::GetRate, LogRpc::GetRateRequest(), [&](const auto& reply) { rate = reply.rate(); });
}

Core::Status LogClientService::setRate(int32_t rate)
{
    LogRpc::SetRateRequest request;
    request.set_rate(rate);
    return d->stub.call(&LogStub::SetRate, request);
}

Core::Status LogClientService::getEnable(bool& enable)
{
    return d->stub.call(&LogStub::GetEnable, LogRpc::GetEnableRequest(),
                        [&](const auto& reply) { enable = reply.enable(); });
}

Core::Status LogClientService::getDataItems(QList<bool>& items)
{
    // The full size is set before the call because the lambda assigns by index and does not grow
    // the list. Items the reply leaves out stay false.
    if (d->stub.get())
        items = QList<bool>(LogRpc::NumOfDataItems, false);
    return d->stub.call(&LogStub::GetDataItems, LogRpc::GetDataItemsRequest(), [&](const auto& reply) {
        // Placed by id, whatever order the controller lists them in; unknown ids have no entry.
        for (const auto& item : reply.items()) {
            if (item.id() >= 0 && item.id() < LogRpc::NumOfDataItems)
                items[item.id()] = item.enable();
        }
    });
}

Core::Status LogClientService::setDataItems(const QList<bool>& items)
{
    LogRpc::SetDataItemsRequest request;
    // The position in the list is the item's id: {true, false, true} sends 0 as enabled, 1 as
    // disabled and 2 as enabled.
    for (int i = 0; i < items.size(); ++i) {
        auto* item = request.add_items();
        item->set_id(LogRpc::DataItem(i));
        item->set_enable(items[i]);
    }
    return d->stub.call(&LogStub::SetDataItems, request);
}

Core::Status LogClientService::getDataItems(QMap<int, bool>& items)
{
    // Cleared whether or not there is a stub, unlike the list overload, so entries of an earlier
    // read cannot pass for new ones.
    items.clear();
    return d->stub.call(&LogStub::GetDataItems, LogRpc::GetDataItemsRequest(), [&](const auto& reply) {
        for (const auto& item : reply.items()) {
            // Same id range as the list overload. insert replaces an existing entry, so the later
            // one counts if an id is listed twice.
            if (item.id() >= 0 && item.id() < LogRpc::NumOfDataItems)
                items.insert(item.id(), item.enable());
        }
    });
}

Core::Status LogClientService::setDataItems(const QMap<int, bool>& items)
{
    LogRpc::SetDataItemsRequest request;
    // QMap iterates in ascending key order; an empty map sends a request without items.
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        auto* item = request.add_items();
        item->set_id(LogRpc::DataItem(it.key()));
        item->set_enable(it.value());
    }
    return d->stub.call(&LogStub::SetDataItems, request);
}

Core::Status LogClientService::startLogging(const QString& name, const QString& description)
{
    LogRpc::StartRequest request;
    // toStdString produces UTF-8, the encoding protobuf string fields expect.
    request.set_name(name.toStdString());
    request.set_description(description.toStdString());
    return d->stub.call(&LogStub::Start, request);
}

Core::Status LogClientService::stopLogging()
{
    return d->stub.call(&LogStub::Stop, LogRpc::StopRequest());
}

Core::Status LogClientService::getFiles(QList<LogRpc::GetFilesReply>& files)
{
    return d->stub.read(&LogStub::GetFiles, LogRpc::GetFilesRequest(),
                        [&](const LogRpc::GetFilesReply& file, Core::Status&) {
                            // The list is not emptied first: reading three files twice into the
                            // same list leaves six entries.
                            files.append(file);
                            return true;
                        });
}

Core::Status LogClientService::downloadFile(const QString& id, const QString& path, DownloadProgress progress,
                                            CallCancel* cancel)
{
    LogRpc::DownloadFileRequest request;
    request.set_id(id.toStdString());
    return downloadToFile(d->stub, &LogStub::DownloadFile, request, path, progress, cancel);
}

Core::Status LogClientService::deleteLogFile(const QString& id)
{
    LogRpc::DeleteLogFileRequest request;
    request.set_id(id.toStdString());
    return d->stub.call(&LogStub::DeleteLogFile, request);
}

} // namespace Zelvorin
