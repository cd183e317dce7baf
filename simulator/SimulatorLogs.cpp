// The simulator's log files: the list, the routes that change, answer and download it, and its events.
#include "SimulatorLists.h"

namespace Zelvorin::Testing {

// Builds a log's entry with a fresh id but without a size, as its contents do not exist yet;
// addLogFile and stopLog set the size once they have them. The time comes in as seconds and is
// stored a thousand times larger, so code that reads it back has to divide, as stopLog does.
std::shared_ptr<Message> Simulator::logItem(const std::string& name, const std::string& description, std::int64_t when)
{
    auto item = std::make_shared<Nl::GetFilesReply>();
    item->set_id(newId("log"));
    item->set_name(name);
    item->set_description(description);
    item->set_datetime(when * 1000); // milliseconds
    return item;
}

// Adds a finished log in one go, for the files that are there from the start. Unlike stopLog, it
// sends no event.
void Simulator::addLogFile(const std::string& name, const std::string& description, std::int64_t when)
{
    auto item = logItem(name, description, when);
    std::string contents = logContents(name, when, settings.logSizeKiB, 10);
    // The size is taken before the next line moves the contents away; after that the string can no
    // longer be measured.
    as<Nl::GetFilesReply>(item).set_size(std::int64_t(contents.size()));
    logFiles.push_back({item, std::move(contents)});
}

void Simulator::addLogRoutes()
{
    // One reading of the clock serves all three files, so their spacing is fixed. They go in
    // oldest first: three days less an hour is 71 hours ago, two days less two hours is 46, and
    // the last is 24.
    const std::int64_t now = nowSeconds();
    addLogFile("pass-0417", "Morning pass, TM1 and TM2", now - 3 * 86400 + 3600);
    addLogFile("pass-0418", "Afternoon pass", now - 2 * 86400 + 7200);
    addLogFile("boresight", "Boresight check after maintenance", now - 86400);
    // Gives each data item an entry, on or off, so that GetDataItems can list them all. The items
    // up to DI_VEL_ACT_EL start switched on, and of the later ones just DI_TRACK_CHANNEL.
    for (int item = Nl::DI_OP_MODE_AZ; item < Nl::NumOfDataItems; ++item)
        dataItems[item] = item <= Nl::DI_VEL_ACT_EL || item == Nl::DI_TRACK_CHANNEL;
    const ListOf<Nl::GetFilesReply, decltype(logFiles)> list(logFiles, &Nl::GetFilesReply::id,
                                                             "No log file with this identifier.");
    route(path("Log", "GetSupportedRates"), typed<Nl::GetSupportedRatesRequest>([](const auto&, const auto&) {
              auto reply = std::make_shared<Nl::GetSupportedRatesReply>();
              for (const int rate : {1, 2, 5, 10, 20, 50, 100})
                  reply->add_rate(rate);
              return one(reply);
          }));
    route(path("Log", "GetDataItems"), typed<Nl::GetDataItemsRequest>([this](const auto&, const auto&) {
              auto reply = std::make_shared<Nl::GetDataItemsReply>();
              for (const auto& [id, enable] : dataItems) {
                  auto* item = reply->add_items();
                  item->set_id(static_cast<Nl::DataItem>(id));
                  item->set_enable(enable);
              }
              return one(reply);
          }));
    route(path("Log", "SetDataItems"), typed<Nl::SetDataItemsRequest>([this](const auto& request, const auto&) {
              // All ids are checked before the first one is stored, so a request with one bad id
              // changes nothing and sends no event. If an id comes twice, the later entry wins.
              for (const auto& item : request.items()) {
                  if (item.id() < 0 || item.id() >= Nl::NumOfDataItems)
                      return failed<StatusReply>(ErrorInvalidArg, "Not a data item.");
              }
              Nl::Event event;
              event.set_type(Nl::Event::DataItemsChanged);
              for (const auto& item : request.items())
                  dataItems[item.id()] = item.enable();
              // The event carries the whole set and not just the items of the request, so a
              // listener can replace what it holds.
              for (const auto& [id, enable] : dataItems) {
                  auto* out = event.mutable_dataitems()->add_items();
                  out->set_id(static_cast<Nl::DataItem>(id));
                  out->set_enable(enable);
              }
              // The local variable hides the member function of the same name, hence the explicit
              // this.
              this->event("Log", event);
              return done();
          }));
    // Logging is on while a log runs; its start and its end come with its file, the switch with its state.
    const auto switched = [this](bool on) {
        Nl::Event event;
        event.set_type(Nl::Event::EnableChanged);
        event.mutable_enable()->set_enable(on);
        this->event("Log", event);
    };
    // Does not check for a log that is already running: it would replace that one's entry before
    // it reached logFiles. Callers test recording first.
    const auto startLog = [this, switched](const std::string& name, const std::string& description) {
        recording = logItem(name, description, nowSeconds());
        Nl::Event event;
        event.set_type(Nl::Event::LogStarted);
        *event.mutable_file() = as<Nl::GetFilesReply>(recording);
        this->event("Log", event);
        switched(true);
    };
    // Needs a running log, since it dereferences the entry without a test. The contents are made
    // here, at the end, from the name and start time kept in the entry.
    const auto stopLog = [this, switched] {
        // The move leaves recording null, so when the events below go out GetEnable already
        // answers off and a new log may start.
        const auto item = std::move(recording);
        auto& file = as<Nl::GetFilesReply>(item);
        std::string contents = logContents(file.name(), file.datetime() / 1000, settings.logSizeKiB, 10);
        file.set_size(std::int64_t(contents.size()));
        logFiles.push_back({item, std::move(contents)});
        Nl::Event event;
        event.set_type(Nl::Event::LogStopped);
        *event.mutable_file() = file;
        this->event("Log", event);
        switched(false);
    };
    route(path("Log", "Start"), typed<Nl::StartRequest>([this, startLog](const auto& request, const auto&) {
              // The running log is checked first, so a second start is refused as already open
              // even when its name is empty too.
              if (recording)
                  return failed<StatusReply>(ErrorAlreadyOpen, "A log is already running.");
              if (request.name().empty())
                  return failed<StatusReply>(ErrorInvalidArg, "A log needs a name.");
              startLog(request.name(), request.description());
              return done();
          }));
    route(path("Log", "Stop"), typed<Nl::StopRequest>([this, stopLog](const auto&, const auto&) {
              if (!recording)
                  return failed<StatusReply>(ErrorNotAllowed, "No log is running.");
              stopLog();
              return done();
          }));
    route(path("Log", "GetEnable"), typed<Nl::GetEnableRequest>([this](const auto&, const auto&) {
              auto reply = std::make_shared<Nl::GetEnableReply>();
              // No separate flag is kept: logging is on exactly while recording holds an entry.
              reply->set_enable(recording != nullptr);
              return one(reply);
          }));
    // The switch itself: on starts a log named after its start, off ends the one that runs.
    route(path("Log", "SetEnable"),
          typed<Nl::SetEnableRequest>([this, startLog, stopLog](const auto& request, const auto&) {
              // Asking for the state that already holds succeeds without an event, where Start and
              // Stop refuse.
              if (request.enable() && !recording)
                  startLog(timeText(nowSeconds(), "log-%Y%m%d-%H%M%S"), "");
              else if (!request.enable() && recording)
                  stopLog();
              return done();
          }));
    route(path("Log", "GetFiles"),
          typed<Nl::GetFilesRequest>([list](const auto&, const auto&) { return list.stream(); }));
    // A running log cannot be found here, nor by DeleteLogFile, because it joins logFiles when it
    // stops.
    route(path("Log", "DownloadFile"), typed<Nl::DownloadFileRequest>([this, list](const auto& request, const auto&) {
              return list.answer<Nl::DownloadFileReply>(
                  request.id(), [&](const Nl::GetFilesReply& file, const File& held) {
                      return chunks<Nl::DownloadFileReply>(request.id(), file.name() + ".csv", held.contents,
                                                           settings.chunkDelay);
                  });
          }));
    route(path("Log", "DeleteLogFile"), typed<Nl::DeleteLogFileRequest>([this, list](const auto& request, const auto&) {
              return list.remove(request.id(), [this](const Nl::GetFilesReply& file) {
                  event("Log", itemEvent(Nl::Event::FileDeleted, &Nl::Event::mutable_file, file));
              });
          }));
}

} // namespace Zelvorin::Testing
