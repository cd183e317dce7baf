// The simulator's scope and scope recorder: channels, snapshots, their routes and events.
#include "SimulatorLists.h"

namespace Zelvorin::Testing {

namespace {

// The scope and the recorder answer their channel calls alike; only the generated types differ.
template <class Request, class Reply, class ActiveRequest, class ActiveReply, class SetRequest, class RunningRequest,
          class RunningReply, class EventType>
struct ChannelCalls
{
    using GetChannelsRequest = Request;
    using GetChannelsReply = Reply;
    using GetActiveChannelRequest = ActiveRequest;
    using GetActiveChannelReply = ActiveReply;
    using SetActiveChannelRequest = SetRequest;
    using IsRunningRequest = RunningRequest;
    using IsRunningReply = RunningReply;
    using Event = EventType;
};
using ScopeCalls = ChannelCalls<Nsc::GetChannelsRequest, Nsc::GetChannelsReply, Nsc::GetActiveChannelRequest,
                                Nsc::GetActiveChannelReply, Nsc::SetActiveChannelRequest, Nsc::IsRunningRequest,
                                Nsc::IsRunningReply, Nsc::Event>;
using RecorderCalls = ChannelCalls<Nsr::GetChannelsRequest, Nsr::GetChannelsReply, Nsr::GetActiveChannelRequest,
                                   Nsr::GetActiveChannelReply, Nsr::SetActiveChannelRequest, Nsr::IsRunningRequest,
                                   Nsr::IsRunningReply, Nsr::Event>;

// Ids count from 0 and names from 1, so id 0 is "TM1 detector".
std::string detectorName(int id)
{
    return "TM" + std::to_string(id + 1) + " detector";
}

} // namespace

// Registers the four channel routes that the scope and the recorder have in common. The handlers
// keep references to channel and running and the bare service pointer, so all three must outlive
// the routes: pass members and string literals, not locals.
template <class Calls>
void Simulator::addChannelRoutes(const char* service, int& channel, const bool& running)
{
    route(path(service, "GetChannels"), typed<typename Calls::GetChannelsRequest>([this](const auto&, const auto&) {
              HandledCall call;
              for (int id = 0; id < settings.channels; ++id) {
                  auto item = std::make_shared<typename Calls::GetChannelsReply>();
                  item->set_id(id);
                  item->set_name(detectorName(id));
                  call.messages.push_back(item);
              }
              return call;
          }));
    route(path(service, "GetActiveChannel"),
          typed<typename Calls::GetActiveChannelRequest>([&channel](const auto&, const auto&) {
              auto reply = std::make_shared<typename Calls::GetActiveChannelReply>();
              reply->set_id(channel);
              reply->set_name(detectorName(channel));
              return one(reply);
          }));
    route(path(service, "SetActiveChannel"),
          typed<typename Calls::SetActiveChannelRequest>([this, service, &channel](const auto& request, const auto&) {
              // Tested before the assignment, so the stored channel stays between 0 and the number
              // of channels less one. The names and the snapshot signals are derived from it.
              if (request.id() < 0 || request.id() >= settings.channels)
                  return failed<StatusReply>(ErrorNotFound, "No such scope channel.");
              channel = request.id();
              typename Calls::Event event;
              event.set_type(Calls::Event::ChannelChanged);
              event.mutable_activechannel()->set_id(channel);
              event.mutable_activechannel()->set_name(detectorName(channel));
              // Sent under the service's own name, so a change in the scope does not show up as
              // one in the recorder; each keeps its own active channel.
              this->event(service, event);
              return done();
          }));
    route(path(service, "IsRunning"), typed<typename Calls::IsRunningRequest>([&running](const auto&, const auto&) {
              auto reply = std::make_shared<typename Calls::IsRunningReply>();
              // Reads through the reference at the time of the call, so the answer follows later
              // starts and stops.
              reply->set_running(running);
              return one(reply);
          }));
}

void Simulator::addScopeRoutes()
{
    addChannelRoutes<ScopeCalls>("Scope", scopeChannel, scopeRunning);
    // Start and stop differ in one flag, so one handler serves both. It takes the plain message
    // instead of a typed request, as it reads nothing from it. Repeating a start sends the event
    // again.
    for (const bool start : {true, false}) {
        route(path("Scope", start ? "StartSampling" : "StopSampling"),
              [this, start](const Message&, const std::string&) -> std::optional<HandledCall> {
                  scopeRunning = start;
                  Nsc::Event event;
                  event.set_type(start ? Nsc::Event::Started : Nsc::Event::Stopped);
                  this->event("Scope", event);
                  return done();
              });
    }
    route(path("Scope", "GetData"), typed<Nsc::GetDataRequest>([](const auto&, const auto&) {
              HandledCall call;
              // Answers with no message and leaves the stream open instead of ending it.
              call.keepOpen = true;
              return call;
          }));

    // The recorder: the same channels; a trigger records a snapshot for the post-trigger time.
    addChannelRoutes<RecorderCalls>("ScopeRecorder", recorderChannel, recorderRunning);
    route(path("ScopeRecorder", "IsTriggerReady"), typed<Nsr::IsTriggerReadyRequest>([this](const auto&, const auto&) {
              auto reply = std::make_shared<Nsr::IsTriggerReadyReply>();
              // Ready means running with no snapshot in progress. The triggerReady callback below
              // reports the same condition, so the two have to be changed together.
              reply->set_ready(recorderRunning && recordingSnapshot.empty());
              return one(reply);
          }));
    // Reads the state when it is called, so call it after recorderRunning or recordingSnapshot has
    // changed; earlier it would report the old value.
    const auto triggerReady = [this] {
        Nsr::Event event;
        event.set_type(Nsr::Event::TriggerReadyChanged);
        event.mutable_trigger()->set_ready(recorderRunning && recordingSnapshot.empty());
        this->event("ScopeRecorder", event);
    };
    route(path("ScopeRecorder", "Start"), typed<Nsr::StartRequest>([this, triggerReady](const auto&, const auto&) {
              recorderRunning = true;
              Nsr::Event event;
              event.set_type(Nsr::Event::Started);
              this->event("ScopeRecorder", event);
              triggerReady();
              return done();
          }));
    route(path("ScopeRecorder", "Stop"), typed<Nsr::StopRequest>([this, triggerReady](const auto&, const auto&) {
              // A snapshot in progress is not dropped: recordingSnapshot stays set, and
              // finishSnapshot completes it although the recorder has stopped.
              recorderRunning = false;
              Nsr::Event event;
              event.set_type(Nsr::Event::Stopped);
              this->event("ScopeRecorder", event);
              triggerReady();
              return done();
          }));
    const ListOf<Nsr::GetSnapshotsReply, decltype(snapshots)> list(snapshots, &Nsr::GetSnapshotsReply::id,
                                                                   "No snapshot with this identifier.");
    const auto announce = [this](Nsr::Event::Type type) {
        return [this, type](const Nsr::GetSnapshotsReply& snapshot) {
            event("ScopeRecorder", itemEvent(type, &Nsr::Event::mutable_snapshot, snapshot));
        };
    };
    route(path("ScopeRecorder", "Trigger"),
          typed<Nsr::TriggerRequest>([this, list, announce, triggerReady](const auto&, const auto&) {
              return list.add<StatusReply>(
                  [this](Nsr::GetSnapshotsReply& snapshot) -> Verdict {
                      // Both refusals come before an id is drawn. One snapshot at a time is a firm
                      // rule, since a single id and a single due time describe the one in
                      // progress.
                      if (!recorderRunning)
                          return Refusal{ErrorNotAllowed, "The scope recorder is not running."};
                      if (!recordingSnapshot.empty())
                          return Refusal{ErrorNotAllowed, "A snapshot is still being recorded."};
                      snapshot.set_id(newId("snap"));
                      snapshot.set_name(timeText(nowSeconds(), "snapshot-%Y%m%d-%H%M%S"));
                      snapshot.set_description("TM" + std::to_string(recorderChannel + 1)
                                               + " detector, triggered by hand");
                      snapshot.set_datetime(nowSeconds() * 1000); // milliseconds
                      snapshot.set_status(Nsr::GetSnapshotsReply::SS_Recording);
                      return {};
                  },
                  [this, announce, triggerReady](const Nsr::GetSnapshotsReply& snapshot) {
                      // Set before triggerReady runs below, which therefore reports that no
                      // further trigger is possible. Listeners get Triggered, then
                      // SnapshotCreated, then TriggerReadyChanged.
                      recordingSnapshot = snapshot.id();
                      // The steady clock keeps the wait at two seconds even if the system time is
                      // changed meanwhile.
                      snapshotDue = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                      Nsr::Event triggered;
                      triggered.set_type(Nsr::Event::Triggered);
                      event("ScopeRecorder", triggered);
                      announce(Nsr::Event::SnapshotCreated)(snapshot);
                      triggerReady();
                  });
          }));
    route(path("ScopeRecorder", "GetSnapshots"),
          typed<Nsr::GetSnapshotsRequest>([list](const auto&, const auto&) { return list.stream(); }));
    route(path("ScopeRecorder", "DownloadSnapshot"),
          typed<Nsr::DownloadSnapshotRequest>([this, list](const auto& request, const auto&) {
              return list.answer<Nsr::DownloadSnapshotReply>(
                  request.id(), [&](const Nsr::GetSnapshotsReply& snapshot, const File& held) {
                      // The contents are filled in by finishSnapshot, so before that there is
                      // nothing to send.
                      if (snapshot.status() != Nsr::GetSnapshotsReply::SS_Finished)
                          return failed<Nsr::DownloadSnapshotReply>(ErrorNotAllowed,
                                                                    "The snapshot is still being recorded.");
                      return chunks<Nsr::DownloadSnapshotReply>(request.id(), snapshot.name() + ".csv", held.contents,
                                                                settings.chunkDelay);
                  });
          }));
    route(path("ScopeRecorder", "DeleteSnapshot"),
          typed<Nsr::DeleteSnapshotRequest>([this, list, announce, triggerReady](const auto& request, const auto&) {
              return list.remove(request.id(), [&](const Nsr::GetSnapshotsReply& snapshot) {
                  // Deleting the snapshot in progress also ends its recording. This has to come
                  // before triggerReady, which would otherwise still report the trigger as busy.
                  if (recordingSnapshot == snapshot.id())
                      recordingSnapshot.clear();
                  announce(Nsr::Event::SnapshotDeleted)(snapshot);
                  triggerReady();
              });
          }));
}

// A snapshot being recorded ends after its post-trigger time with the samples around the trigger.
void Simulator::finishSnapshot()
{
    // Returns at once unless a snapshot is due, so it can be called as often as wanted. The
    // snapshot ends at the first call after its due time, not by itself.
    if (recordingSnapshot.empty() || std::chrono::steady_clock::now() < snapshotDue)
        return;
    const auto file = std::find_if(snapshots.begin(), snapshots.end(), [&](const File& item) {
        return as<Nsr::GetSnapshotsReply>(item.item).id() == recordingSnapshot;
    });
    // Cleared after the search, which needs the id, but before the early return, so that a
    // snapshot missing from the list cannot block the trigger for good.
    recordingSnapshot.clear();
    if (file == snapshots.end())
        return;
    std::string contents = "time_s,strobe1_v,strobe2_v,am_v,agc_v,dqm_v\n";
    constexpr double Rate = 2000.0;
    // Each channel gets its own frequency, which makes the files easy to tell apart: 20 Hz for
    // channel 0 and 50 Hz for channel 3.
    const double tone = 20.0 + 10.0 * recorderChannel;
    char line[160];
    // Sample 0 is the trigger. At 2000 samples a second the 10000 rows run from -4000 / 2000 =
    // -2.0 s to 5999 / 2000 = 2.9995 s.
    for (int sample = -4000; sample < 6000; ++sample) {
        const double t = sample / Rate;
        // The strobes are a sine and a cosine of the tone, a quarter turn apart, and the AM value
        // runs at twice the tone. The last column is constant within a file: 3.6 for channel 0,
        // 2.8 for channel 2. A row stays below 50 characters, well within the buffer.
        std::snprintf(line, sizeof line, "%.4f,%.4f,%.4f,%.4f,%.4f,%.4f\n", t, 1.2 * std::sin(2 * Pi * tone * t),
                      1.2 * std::cos(2 * Pi * tone * t), 2.5 + 0.8 * std::sin(4 * Pi * tone * t),
                      -2.0 + 0.3 * std::sin(Pi * t), 3.6 - 0.4 * recorderChannel);
        contents += line;
    }
    auto& item = as<Nsr::GetSnapshotsReply>(file->item);
    // Status and size are set on the stored item before it is copied into the event, so the event
    // and later GetSnapshots calls agree. The size is read before the contents are moved.
    item.set_status(Nsr::GetSnapshotsReply::SS_Finished);
    item.set_size(std::int64_t(contents.size()));
    file->contents = std::move(contents);
    Nsr::Event finished;
    finished.set_type(Nsr::Event::SnapshotFinished);
    *finished.mutable_snapshot() = item;
    event("ScopeRecorder", finished);
    Nsr::Event ready;
    ready.set_type(Nsr::Event::TriggerReadyChanged);
    // recorderRunning alone is enough here, since recordingSnapshot was cleared above. It is false
    // if the recorder was stopped while the snapshot was being recorded.
    ready.mutable_trigger()->set_ready(recorderRunning);
    event("ScopeRecorder", ready);
}

} // namespace Zelvorin::Testing
