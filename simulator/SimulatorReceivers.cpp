// The simulator's receivers and channel map: the lists, their routes and events.
#include "SimulatorLists.h"

namespace Zelvorin::Testing {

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
        if (channel < 4) {
            mapping->set_receiverid(as<Nr::GetReceiversReply>(receivers[std::size_t(channel / 2)]).id());
            mapping->set_receiverchannel(channel % 2 == 0 ? Nr::Channel1 : Nr::Channel2);
        } else {
            mapping->set_receiverchannel(Nr::None);
        }
        mappings[channel] = mapping;
    }
    const ListOf<Nr::GetReceiversReply> list(receivers, &Nr::GetReceiversReply::id);
    const auto taken = [this](const std::string& id, const std::string& name, const std::string& ip) {
        return std::any_of(receivers.begin(), receivers.end(), [&](const auto& item) {
            const auto& other = as<Nr::GetReceiversReply>(item);
            return other.id() != id && (other.name() == name || other.ip() == ip);
        });
    };
    const auto announce = [this](const Nr::GetReceiversReply& receiver, Nr::Event::Type type) {
        Nr::Event event;
        event.set_type(type);
        *event.mutable_receiver() = receiver;
        this->event("Receiver", event);
    };
    route(path("Receiver", "GetReceivers"),
          typed<Nr::GetReceiversRequest>([this](const auto&, const auto&) { return stream(receivers); }));
    route(path("Receiver", "GetDetectedReceivers"),
          typed<Nr::GetDetectedReceiversRequest>([](const auto&, const auto&) {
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
          typed<Nr::AddReceiverRequest>([this, taken, announce](const auto& request, const auto&) {
              if (request.name().empty() || request.ip().empty())
                  return failed<Nr::AddReceiverReply>(ErrorInvalidArg, "A receiver needs a name and an address.");
              if (taken("", request.name(), request.ip()))
                  return failed<Nr::AddReceiverReply>(ErrorAlreadyExists,
                                                      "A receiver with this name or address already exists.");
              auto receiver = std::make_shared<Nr::GetReceiversReply>();
              receiver->set_id(newId("rx"));
              receiver->set_name(request.name());
              receiver->set_ip(request.ip());
              receivers.push_back(receiver);
              announce(*receiver, Nr::Event::ReceiverAdded);
              auto reply = std::make_shared<Nr::AddReceiverReply>();
              reply->set_id(receiver->id());
              return one(reply);
          }));
    route(path("Receiver", "UpdateReceiver"),
          typed<Nr::UpdateReceiverRequest>([list, taken, announce, this](const auto& request, const auto&) {
              const auto item = list.find(request.id());
              if (item == receivers.end())
                  return failed<StatusReply>(ErrorNotFound, NotFound);
              if (taken(request.id(), request.name(), request.ip()))
                  return failed<StatusReply>(ErrorAlreadyExists,
                                             "A receiver with this name or address already exists.");
              auto& receiver = as<Nr::GetReceiversReply>(*item);
              receiver.set_name(request.name());
              receiver.set_ip(request.ip());
              announce(receiver, Nr::Event::ReceiverUpdated);
              return done();
          }));
    route(path("Receiver", "RemoveReceiver"),
          typed<Nr::RemoveReceiverRequest>([list, announce, this](const auto& request, const auto&) {
              const auto item = list.find(request.id());
              if (item == receivers.end())
                  return failed<StatusReply>(ErrorNotFound, NotFound);
              const Nr::GetReceiversReply removed = as<Nr::GetReceiversReply>(*item);
              receivers.erase(item);
              announce(removed, Nr::Event::ReceiverRemoved);
              // Channels fed by it are no longer mapped.
              for (auto& [channel, mapping] : mappings) {
                  auto& map = as<Nr::GetChannelMappingReply>(mapping);
                  if (map.receiverid() != removed.id())
                      continue;
                  map.clear_receiverid();
                  map.set_receiverchannel(Nr::None);
                  Nr::Event event;
                  event.set_type(Nr::Event::ChannelMappingChanged);
                  *event.mutable_channelmapping() = map;
                  this->event("Receiver", event);
              }
              return done();
          }));
    route(path("Receiver", "GetAllChannelMappings"),
          typed<Nr::GetAllChannelMappingsRequest>([this](const auto&, const auto&) {
              HandledCall call;
              for (const auto& [channel, mapping] : mappings)
                  call.messages.push_back(mapping);
              return call;
          }));
    route(path("Receiver", "GetChannelMapping"),
          typed<Nr::GetChannelMappingRequest>([this](const auto& request, const auto&) {
              const auto found = mappings.find(request.channel());
              if (found == mappings.end())
                  return failed<Nr::GetChannelMappingReply>(ErrorNotFound, "No such tracking channel.");
              return one(found->second);
          }));
    route(path("Receiver", "SetChannelMapping"),
          typed<Nr::SetChannelMappingRequest>([this, list](const auto& request, const auto&) {
              const auto found = mappings.find(request.channel());
              if (found == mappings.end())
                  return failed<StatusReply>(ErrorNotFound, "No such tracking channel.");
              if (!request.receiverid().empty() && list.find(request.receiverid()) == receivers.end())
                  return failed<StatusReply>(ErrorNotFound, "No receiver with this identifier.");
              auto& map = as<Nr::GetChannelMappingReply>(found->second);
              map.set_receiverid(request.receiverid());
              map.set_receiverchannel(request.receiverid().empty() ? Nr::None : request.receiverchannel());
              Nr::Event event;
              event.set_type(Nr::Event::ChannelMappingChanged);
              *event.mutable_channelmapping() = map;
              this->event("Receiver", event);
              return done();
          }));
    route(path("Receiver", "GetConnected"), typed<Nr::GetConnectedRequest>([this](const auto& request, const auto&) {
              auto reply = std::make_shared<Nr::GetConnectedReply>();
              reply->set_channel(request.channel());
              const auto found = mappings.find(request.channel());
              reply->set_connected(found != mappings.end()
                                   && !as<Nr::GetChannelMappingReply>(found->second).receiverid().empty());
              return one(reply);
          }));
    route(path("Receiver", "GetSupportedIfFilterBandwidths"),
          typed<Nr::GetSupportedIfFilterBandwidthsRequest>([](const auto& request, const auto&) {
              auto reply = std::make_shared<Nr::GetSupportedIfFilterBandwidthsReply>();
              reply->set_channel(request.channel());
              // In Hz, as a telemetry receiver's IF filters go: 500 kHz to 20 MHz.
              for (const double bandwidth : {500e3, 1e6, 2e6, 6e6, 10e6, 20e6})
                  reply->add_bandwidths(bandwidth);
              return one(reply);
          }));
}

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
        channel->set_rssi(-62.0 + 3.0 * std::sin(time / 5.0 + output));
        channel->set_dqm(0.8 + 0.1 * std::sin(time / 3.0 + output));
        channel->set_modulation(Nr::M_PcmFmSingleSymbol);
        channel->set_bitrate(5e6);
        channel->set_agcscale(20.0);
    }
    return status;
}

} // namespace Zelvorin::Testing
