// The simulator's time: the clock servers, their routes and events.
#include "SimulatorLists.h"

namespace Zelvorin::Testing {

// Binds six Time handlers over two pieces of state: the server list and clockOffset. The handlers
// capture this, so the simulator has to outlive the routes it registers here.
void Simulator::addTimeRoutes()
{
    ntpServers = {"0.pool.ntp.org", "1.pool.ntp.org", "192.168.10.1"};
    route(path("Time", "GetNtpServers"), typed<Nt::GetNtpServersRequest>([this](const auto&, const auto&) {
              auto reply = std::make_shared<Nt::GetNtpServersReply>();
              for (const std::string& server : ntpServers)
                  reply->add_server(server);
              return one(reply);
          }));
    // A server is its own key; the list has no events.
    const ListOf<std::string, decltype(ntpServers)> list(
        ntpServers, [](const std::string& server) { return server; }, "This NTP server is not listed.");
    const auto unannounced = [](const std::string&) {};
    route(path("Time", "AddNtpServer"),
          typed<Nt::AddNtpServerRequest>([list, unannounced](const auto& request, const auto&) {
              return list.add<StatusReply>(
                  [&](std::string& server) -> Verdict {
                      // An empty name or one holding a space, tab or line feed is refused. Such a
                      // name would also upset the blank-separated columns that timeStatus prints.
                      // Nothing is looked up, so "clock7" passes.
                      if (request.server().empty() || request.server().find_first_of(" \t\n") != std::string::npos)
                          return Refusal{ErrorInvalidArg, "Not a server name or address."};
                      if (list.item(request.server()))
                          return Refusal{ErrorAlreadyExists, "This NTP server is already listed."};
                      // The entry is filled in only after both checks have passed, and the empty
                      // verdict then accepts it.
                      server = request.server();
                      return {};
                  },
                  unannounced);
          }));
    route(path("Time", "DeleteNtpServer"),
          typed<Nt::DeleteNtpServerRequest>([list, unannounced](const auto& request, const auto&) {
              return list.remove(request.server(), unannounced);
          }));
    route(path("Time", "GetDateAndTime"), typed<Nt::GetDateAndTimeRequest>([this](const auto&, const auto&) {
              auto reply = std::make_shared<Nt::GetDateAndTimeReply>();
              // The host's clock is never touched; the simulated one is the host's time shifted by
              // clockOffset.
              reply->set_timestamp(nowSeconds() + clockOffset);
              return one(reply);
          }));
    route(path("Time", "SetDateAndTime"), typed<Nt::SetDateAndTimeRequest>([this](const auto& request, const auto&) {
              // Zero and negative times are refused before clockOffset changes, so a bad request
              // leaves the clock running as it was.
              if (request.timestamp() <= 0)
                  return failed<StatusReply>(ErrorInvalidArg, "Not a date and time.");
              // Keeping the difference, not the time itself, lets the clock go on ticking. Set to
              // 1000 when the host says 400, the offset is 600, and five seconds later
              // GetDateAndTime answers 405 + 600 = 1005.
              clockOffset = request.timestamp() - nowSeconds();
              return done();
          }));
    route(path("Time", "GetTimeStatus"), typed<Nt::GetTimeStatusRequest>([this](const auto&, const auto&) {
              return one(std::make_shared<Nt::GetTimeStatusReply>(timeStatus()));
          }));
}

// What the clock daemon says about its sources, as it prints it.
Nt::GetTimeStatusReply Simulator::timeStatus() const
{
    // A slow sine that stays within 12 microseconds either way and repeats about every 251 units
    // of simulatedTime (2 pi times 40).
    const double drift = 0.000012 * std::sin(simulatedTime / 40.0);
    char tracking[1024];
    // The sign of the drift goes into the word, the size into the number: -0.000012 prints as
    // "0.000012000 seconds slow", and exactly zero counts as fast. The last offset is half the
    // drift and keeps its sign. An empty list gives "none" as the reference.
    std::snprintf(tracking, sizeof tracking,
                  "Reference ID    : C0A80A01 (%s)\n"
                  "Stratum         : 3\n"
                  "Ref time (UTC)  : %s\n"
                  "System time     : %.9f seconds %s of NTP time\n"
                  "Last offset     : %+.9f seconds\n"
                  "RMS offset      : 0.000021345 seconds\n"
                  "Frequency       : 4.217 ppm slow\n"
                  "Residual freq   : +0.001 ppm\n"
                  "Skew            : 0.034 ppm\n"
                  "Root delay      : 0.012345678 seconds\n"
                  "Root dispersion : 0.000456789 seconds\n"
                  "Update interval : 64.2 seconds\n"
                  "Leap status     : Normal\n",
                  ntpServers.empty() ? "none" : ntpServers.back().c_str(),
                  timeText(nowSeconds() - 17, "%a %b %d %H:%M:%S %Y").c_str(), std::abs(drift),
                  drift < 0 ? "slow" : "fast", drift / 2);
    std::string sources = "MS Name/IP address         Stratum Poll Reach LastRx Last sample\n"
                          "===============================================================================\n";
    std::string stats = "Name/IP Address            NP  NR  Span  Frequency  Freq Skew  Offset  Std Dev\n"
                        "==============================================================================\n";
    int index = 0;
    for (const std::string& server : ntpServers) {
        char line[256];
        // Both tables use this one offset, so they agree. Each server swings by 12 around its own
        // centre, 5 further up per place in the list: the third one, index 2, moves between -2 and
        // 22.
        const double offset = 12.0 * std::sin(simulatedTime / 30.0 + index) + 5.0 * index;
        // The star goes to the last server, the same one the tracking text names; the others get a
        // plus. With three servers the marks are +, + and *.
        std::snprintf(line, sizeof line, "^%c %-27s %d   6   377    %2d   %+6.0fus[%+6.0fus] +/-   %2dms\n",
                      index + 1 == int(ntpServers.size()) ? '*' : '+', server.c_str(), 2 + index % 2, 17 + index * 9,
                      offset, offset - 3.0, 14 + index * 3);
        sources += line;
        std::snprintf(line, sizeof line, "%-26s %3d %3d  %4dm   %+8.3f   %8.3f  %+6.0fus  %5.0fus\n", server.c_str(),
                      12 - index, 7, 17 + index, 0.012 * (index + 1), 0.103 + 0.02 * index, offset, 28.0 + 4 * index);
        stats += line;
        ++index;
    }
    Nt::GetTimeStatusReply reply;
    // With no servers listed, both tables consist of their headings alone.
    reply.set_sources(sources);
    reply.set_sourcestats(stats);
    reply.set_tracking(tracking);
    return reply;
}

} // namespace Zelvorin::Testing
