// The simulator's receivers and channel map: the lists, their routes and events.
#include "SimulatorLists.h"

namespace Zelvorin::Testing {

// Fills in the starting receivers and channel map, then registers the routes that work on them.
// The receivers come first because the map takes their ids.
void Simulator::addReceiverRoutes()
{
    for (const auto& [name, ip] :
         {std::pair{"Telemetry Rx A", "192.168.10.31"}, std::pair{"Telemetry Rx B", "192.168.10.32"}}) {
        auto receiver = std::make_shared<Nr::GetReceiversReply>();
        receiver->set_id(newId("rx"));
        receiver->set_name(name);
        receiver->set_ip(ip);
        receivers.push_back(receiver);
    }
    for (int channel = 0; channel < settings.channels; ++channel) {
        auto mapping = std::make_shared<Nr::GetChannelMappingReply>();
        mapping->set_channel(channel);
        // The first four channels share the two receivers, two each: channel 3 gives index 3 / 2 =
        // 1, the second receiver, and as an odd number its Channel2. Dividing by two stays inside
        // the list only because the limit of four matches the two receivers added above.
        if (channel < 4) {
            mapping->set_receiverid(as<Nr::GetReceiversReply>(receivers[std::size_t(channel / 2)]).id());
            mapping->set_receiverchannel(channel % 2 == 0 ? Nr::Channel1 : Nr::Channel2);
        } else {
            // Further channels start without a receiver, the same state that RemoveReceiver leaves
            // behind.
            mapping->set_receiverchannel(Nr::None);
        }
        mappings[channel] = mapping;
    }
    const ListOf<Nr::GetReceiversReply> list(receivers, &Nr::GetReceiversReply::id);
    const ListOf<Nr::GetChannelMappingReply, decltype(mappings), int> channels(
        mappings, &Nr::GetChannelMappingReply::channel, "No such tracking channel.");
    constexpr const char* Taken = "A receiver with this name or address already exists.";
    // Tells whether another receiver has this name or this address; one match is enough. The
    // receiver with the given id is passed over, so an update that keeps its own name is not
    // refused, while renaming "Telemetry Rx A" to "Telemetry Rx B" is.
    const auto taken = [this](const std::string& id, const std::string& name, const std::string& ip) {
        return std::any_of(receivers.begin(), receivers.end(), [&](const auto& item) {
            const auto& other = as<Nr::GetReceiversReply>(item);
            return other.id() != id && (other.name() == name || other.ip() == ip);
        });
    };
    // Makes the callback that reports a change of a receiver. The type is bound beforehand, as the
    // list operations hand over just the receiver.
    const auto announce = [this](Nr::Event::Type type) {
        return [this, type](const Nr::GetReceiversReply& receiver) {
            event("Receiver", itemEvent(type, &Nr::Event::mutable_receiver, receiver));
        };
    };
    const auto mapped = [this](const Nr::GetChannelMappingReply& map) {
        event("Receiver", itemEvent(Nr::Event::ChannelMappingChanged, &Nr::Event::mutable_channelmapping, map));
    };
    route(path("Receiver", "GetReceivers"),
          typed<Nr::GetReceiversRequest>([list](const auto&, const auto&) { return list.stream(); }));
    route(path("Receiver", "GetDetectedReceivers"),
          typed<Nr::GetDetectedReceiversRequest>([](const auto&, const auto&) {
              // A fixed answer that does not look at the configured receivers. It names the two
              // from the start and a third one, which leaves a client something to add.
              HandledCall call;
              for (const auto& [ip, model] :
                   {std::pair{"192.168.10.31", "RT-2400"}, std::pair{"192.168.10.32", "RT-2400"},
                    std::pair{"192.168.10.33", "RT-1800"}}) {
                  auto item = std::make_shared<Nr::GetDetectedReceiversReply>();
                  item->set_ip(ip);
                  item->set_model(model);
                  call.messages.push_back(item);
              }
              return call;
          }));
    route(path("Receiver", "AddReceiver"),
          typed<Nr::AddReceiverRequest>([this, list, taken, announce](const auto& request, const auto&) {
              return list.add<Nr::AddReceiverReply>(
                  [&](Nr::GetReceiversReply& receiver) -> Verdict {
                      // Both checks come before the first field is set, so a refused request uses
                      // up no id.
                      if (request.name().empty() || request.ip().empty())
                          return Refusal{ErrorInvalidArg, "A receiver needs a name and an address."};
                      if (taken("", request.name(), request.ip()))
                          return Refusal{ErrorAlreadyExists, Taken};
                      receiver.set_id(newId("rx"));
                      receiver.set_name(request.name());
                      receiver.set_ip(request.ip());
                      return {};
                  },
                  announce(Nr::Event::ReceiverAdded), replyWithId<Nr::AddReceiverReply>());
          }));
    route(path("Receiver", "UpdateReceiver"),
          typed<Nr::UpdateReceiverRequest>([list, taken, announce](const auto& request, const auto&) {
              return list.change(
                  request.id(),
                  [&](Nr::GetReceiversReply& receiver) -> Verdict {
                      // Passes the receiver's own id so that it does not clash with itself. The id
                      // is never rewritten here, so channels mapped to this receiver stay mapped
                      // after a new name or address.
                      if (taken(request.id(), request.name(), request.ip()))
                          return Refusal{ErrorAlreadyExists, Taken};
                      receiver.set_name(request.name());
                      receiver.set_ip(request.ip());
                      return {};
                  },
                  announce(Nr::Event::ReceiverUpdated));
          }));
    route(path("Receiver", "RemoveReceiver"),
          typed<Nr::RemoveReceiverRequest>([list, announce, mapped, this](const auto& request, const auto&) {
              return list.remove(request.id(), [&](const Nr::GetReceiversReply& removed) {
                  // The removal is reported before the channels it affects. With the starting map
                  // and four channels, removing the first receiver sends one ReceiverRemoved and
                  // then two ChannelMappingChanged, for channels 0 and 1.
                  announce(Nr::Event::ReceiverRemoved)(removed);
                  // Channels fed by it are no longer mapped.
                  for (auto& [channel, mapping] : mappings) {
                      auto& map = as<Nr::GetChannelMappingReply>(mapping);
                      if (map.receiverid() != removed.id())
                          continue;
                      // Id and receiver channel are reset together, so that no channel keeps an
                      // input of a receiver that is gone.
                      map.clear_receiverid();
                      map.set_receiverchannel(Nr::None);
                      mapped(map);
                  }
              });
          }));
    route(path("Receiver", "GetAllChannelMappings"),
          typed<Nr::GetAllChannelMappingsRequest>([channels](const auto&, const auto&) { return channels.stream(); }));
    route(path("Receiver", "GetChannelMapping"),
          typed<Nr::GetChannelMappingRequest>([channels](const auto& request, const auto&) {
              return channels.answer<Nr::GetChannelMappingReply>(
                  request.channel(), [](const auto&, const auto& held) { return one(held.second); });
          }));
    route(path("Receiver", "SetChannelMapping"),
          typed<Nr::SetChannelMappingRequest>([list, channels, mapped](const auto& request, const auto&) {
              return channels.change(
                  request.channel(),
                  [&](Nr::GetChannelMappingReply& map) -> Verdict {
                      // An empty id is valid and means unmapping. Any other id must belong to a
                      // known receiver, or the map would point to nothing; this is tested before
                      // the map is touched.
                      if (!request.receiverid().empty() && !list.item(request.receiverid()))
                          return Refusal{ErrorNotFound, "No receiver with this identifier."};
                      map.set_receiverid(request.receiverid());
                      // When unmapping, the receiver channel in the request is ignored and None is
                      // stored, so a channel without a receiver cannot name an input.
                      map.set_receiverchannel(request.receiverid().empty() ? Nr::None : request.receiverchannel());
                      return {};
                  },
                  mapped);
          }));
    route(path("Receiver", "GetConnected"),
          typed<Nr::GetConnectedRequest>([channels](const auto& request, const auto&) {
              auto reply = std::make_shared<Nr::GetConnectedReply>();
              reply->set_channel(request.channel());
              // The item is a null pointer for an unknown channel, which is answered as not
              // connected rather than as an error. Connected means just that a receiver is mapped.
              const auto* map = channels.item(request.channel());
              reply->set_connected(map && !map->receiverid().empty());
              return one(reply);
          }));
    route(path("Receiver", "GetSupportedIfFilterBandwidths"),
          typed<Nr::GetSupportedIfFilterBandwidthsRequest>([](const auto& request, const auto&) {
              auto reply = std::make_shared<Nr::GetSupportedIfFilterBandwidthsReply>();
              // The channel is echoed without a check, and the bandwidths are the same for each
              // one.
              reply->set_channel(request.channel());
              // In Hz, as a telemetry receiver's IF filters go: 500 kHz to 20 MHz.
              for (const double bandwidth : {500e3, 1e6, 2e6, 6e6, 10e6, 20e6})
                  reply->add_bandwidths(bandwidth);
              return one(reply);
          }));
}

// Works out a receiver's status from its entry and the time alone, so equal times give equal
// values and nothing has to be stored between calls. The item must be a GetReceiversReply: the
// static_cast does not check it.
std::unique_ptr<Message> Simulator::receiverStatus(const Message& item, double time) const
{
    const auto& receiver = static_cast<const Nr::GetReceiversReply&>(item);
    auto status = std::make_unique<Nr::Status>();
    status->set_id(receiver.id());
    status->set_name(receiver.name());
    status->set_address(receiver.ip());
    status->set_model("RT-2400");
    status->set_serial("SN-" + receiver.id());
    status->set_location("Equipment rack 2");
    for (int output = 0; output < 2; ++output) {
        auto* channel = status->add_channel();
        channel->set_frequency(2250.5);
        // The level swings between -65 and -59. Adding the output number shifts the phase, so the
        // two channels differ: at time 0 the first gives -62.0 and the second about -59.5. The
        // next line does the same between 0.7 and 0.9.
        channel->set_rssi(-62.0 + 3.0 * std::sin(time / 5.0 + output));
        channel->set_dqm(0.8 + 0.1 * std::sin(time / 3.0 + output));
        channel->set_modulation(Nr::M_PcmFmSingleSymbol);
        channel->set_bitrate(5e6);
        channel->set_agcscale(20.0);
    }
    return status;
}

} // namespace Zelvorin::Testing
