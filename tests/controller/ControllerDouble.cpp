/*
 * Runs a gRPC server with TLS on the loopback address and answers calls from scripts, a test's
 * handler, stored values or stream items. A call enters live in admit, its messages pass through
 * received to dispatch, which picks the kind of answer, and release removes the entry. One mutex
 * guards the call, token and script state shared by test threads, gRPC callbacks and scheduler
 * jobs; the functions ending in Locked and the answer and respond helpers expect it to be held.
 * Answers leave through sendLocked and endLocked, which keep them back during a stall.
 */
#include "ControllerDouble.h"

#include "CallReactor.h"
#include "GenericService.h"
#include "Scheduler.h"
#include "TestCertificates.h"
#include "TokenCredentials.h"
#include "TwoAxisAntenna.h"
#include "SchemaFiles.h"

#include "auth.pb.h"
#include "common.pb.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>

#include <random>

namespace Zelvorin::Testing {

using google::protobuf::Message;
using google::protobuf::MethodDescriptor;

namespace {

constexpr const char* StatusStream = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";
constexpr const char* AuthService = "Zelvorin.Norvex.Auth.GrpcService";

// The authority kept in `directory`; made and written there (the key readable by its owner
// only) when it is missing or unusable. The server pair is new at every start.
TestCertificates keptCertificates(const std::string& directory)
{
    const std::string certificatePath = directory + "/ca.crt";
    const std::string keyPath = directory + "/ca.key";
    const std::string certificate = readWholeFile(certificatePath);
    const std::string key = readWholeFile(keyPath);
    if (!certificate.empty() && !key.empty()) {
        TestCertificates kept = TestCertificates::signedBy(certificate, key);
        if (kept.isValid())
            return kept;
    }
    constexpr long Year = 365L * 24 * 3600;
    TestCertificates made = TestCertificates::create(Year);
    if (!made.isValid())
        return made;
    // Just the key is written here. The constructor writes the certificate to ca.crt in the same
    // directory, so the next start finds both halves.
    writeWholeFile(keyPath, made.caKey, true);
    return made;
}

bool isKeepAlive(const MethodDescriptor* method)
{
    return method && method->service()->full_name() == AuthService && method->name() == "KeepAlive";
}

std::string pathOf(const MethodDescriptor* method)
{
    return "/" + method->service()->full_name() + "/" + method->name();
}

std::string serialized(const Message& message)
{
    std::string bytes;
    // The partial form skips the check for required fields, so a half-filled message still yields
    // bytes.
    message.SerializePartialToString(&bytes);
    return bytes;
}

std::string randomToken()
{
    std::random_device device;
    std::string token;
    const char* digits = "0123456789abcdef";
    for (int i = 0; i < 32; ++i)
        token += digits[device() % 16];
    return token;
}

// Writes the code into the reply's StatusReply: the reply itself or its `status` field.
void setStatus(Message* reply, int code, const std::string& description)
{
    Message* status = reply;
    // Both ways to the cast below compare descriptors first, so status is known to be a
    // StatusReply there. A reply that neither is one nor has such a field is left untouched.
    if (reply->GetDescriptor() != StatusReply::descriptor()) {
        const auto* field = reply->GetDescriptor()->FindFieldByName("status");
        if (!field || field->message_type() != StatusReply::descriptor())
            return;
        status = reply->GetReflection()->MutableMessage(reply, field);
    }
    auto* typed = static_cast<StatusReply*>(status);
    typed->set_code(static_cast<StatusCode>(code));
    typed->set_description(description);
}

} // namespace

ControllerDouble::ControllerDouble(Options options)
    : options(std::move(options))
    , scheduler(std::make_unique<Scheduler>())
    , antenna(std::make_unique<TwoAxisAntenna>())
{
    schemaFileCount();
    // The parameter has been moved from and hides the member of the same name, hence this->
    // throughout the body. Without a directory there is nowhere to keep an authority, so the
    // shared certificates are used.
    const TestCertificates certificates = this->options.keepAuthority && !this->options.directory.empty()
                                              ? keptCertificates(this->options.directory)
                                              : TestCertificates::shared();
    caPem = certificates.caCertificate;
    serverKeyPem = certificates.serverKey;
    serverCertificatePem = certificates.serverCertificate;
    if (!this->options.directory.empty() && !caPem.empty())
        writeWholeFile(caCertificatePath(), caPem, false);
}

ControllerDouble::~ControllerDouble()
{
    // Scheduled jobs capture this and lock its mutex. The scheduler is therefore destroyed
    // explicitly, while the mutex, the live calls and the antenna still exist, and after stop has
    // ended the calls those jobs work on.
    stopAntenna();
    stop();
    scheduler.reset();
}

bool ControllerDouble::start()
{
    // Starting a running double succeeds without touching it. An empty key leaves nothing to serve
    // TLS with, so that case fails before a builder is set up.
    if (server)
        return true;
    if (serverKeyPem.empty())
        return false;
    grpc::SslServerCredentialsOptions ssl;
    ssl.pem_key_cert_pairs.push_back({serverKeyPem, serverCertificatePem});
    grpc::ServerBuilder builder;
    int selected = 0;
    builder.AddListeningPort("127.0.0.1:" + std::to_string(options.port), grpc::SslServerCredentials(ssl), &selected);
    // With port sharing off, a port held by another server makes the start fail instead of
    // splitting incoming connections between the two.
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    // The client pings every second, with or without calls: never hold that against it.
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MIN_RECV_PING_INTERVAL_WITHOUT_DATA_MS, 100);
    // Zero lifts the limit on early pings altogether, so even pings closer together than the 100
    // ms above do not close the connection.
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MAX_PING_STRIKES, 0);
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
    service = std::make_unique<GenericService>(*this);
    builder.RegisterCallbackGenericService(service.get());
    server = builder.BuildAndStart();
    // The builder leaves selected at 0 when the port could not be bound. Both pointers are cleared
    // then, so isRunning reports false and start can be tried again.
    if (!server || selected == 0) {
        server.reset();
        service.reset();
        return false;
    }
    // Port 0 asks the system for a free port. Keeping the number it chose lets a stop followed by
    // a start come back on the same port, where existing channels still dial.
    options.port = selected;
    return true;
}

void ControllerDouble::stop()
{
    if (!server)
        return;
    // Calls are ended with UNAVAILABLE before the shutdown, so clients see a lost connection. Work
    // kept back by a stall is dropped as well; otherwise lifting the stall later would run jobs
    // for calls that are over.
    cutStreams();
    {
        std::lock_guard lock(mutex);
        heldCalls.clear();
    }
    // A deadline of now cancels what is still running instead of waiting for it. The mutex must be
    // free here, because Wait lasts until the calls are done and their release takes it.
    server->Shutdown(std::chrono::system_clock::now());
    server->Wait();
    // The server refers to the registered service, so it has to go first.
    server.reset();
    service.reset();
}

bool ControllerDouble::isRunning() const
{
    return server != nullptr;
}

int ControllerDouble::port() const
{
    return options.port;
}

std::string ControllerDouble::target() const
{
    return "127.0.0.1:" + std::to_string(options.port);
}

std::string ControllerDouble::caCertificate() const
{
    return caPem;
}

std::string ControllerDouble::caCertificatePath() const
{
    return options.directory.empty() ? std::string() : options.directory + "/ca.crt";
}

std::shared_ptr<grpc::Channel> ControllerDouble::createChannel(
    std::function<std::string()> token, grpc::ChannelArguments arguments,
    std::vector<std::unique_ptr<grpc::experimental::ClientInterceptorFactoryInterface>> interceptors,
    const std::string& via) const
{
    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = caPem;
    auto credentials = grpc::CompositeChannelCredentials(
        grpc::SslCredentials(ssl),
        grpc::MetadataCredentialsFromPlugin(std::make_unique<TokenCredentials>(std::move(token))));
    // Capping the reconnect delay at 200 ms lets a channel find a restarted double quickly; the
    // library's default would let the delay grow to minutes.
    arguments.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 200);
    const std::string dialled = via.empty() ? target() : via;
    if (!interceptors.empty())
        return grpc::experimental::CreateCustomChannelWithInterceptors(dialled, credentials, arguments,
                                                                       std::move(interceptors));
    return grpc::CreateCustomChannel(dialled, credentials, arguments);
}

std::string ControllerDouble::issueToken(const std::string& username)
{
    std::lock_guard lock(mutex);
    // Logs an account in without a password and regardless of refuseLogins. The token works like
    // one from login but is not added to granted, and an unknown user name gives an empty string.
    for (const DoubleAccount& account : options.accounts) {
        if (account.username == username) {
            const std::string token = randomToken();
            tokens[token] = username;
            lastKeepAlive[token] = std::chrono::steady_clock::now();
            return token;
        }
    }
    return {};
}

void ControllerDouble::setRefuseLogins(bool refuse)
{
    std::lock_guard lock(mutex);
    refuseLogins = refuse;
}

void ControllerDouble::forgetTokens()
{
    std::lock_guard lock(mutex);
    // The two maps are cleared together, since a token is known by the first and timed by the
    // second. Calls already admitted go on; the next one that needs a token is refused.
    tokens.clear();
    lastKeepAlive.clear();
}

void ControllerDouble::setTokenRefusal(grpc::Status refusal)
{
    std::lock_guard lock(mutex);
    tokenRefusal = std::move(refusal);
}

void ControllerDouble::setLoginTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(mutex);
    loginTimeout = timeout;
}

void ControllerDouble::script(const std::string& method, CallScript script)
{
    std::lock_guard lock(mutex);
    scripts[method].push_back(std::move(script));
}

void ControllerDouble::clearScripts()
{
    std::lock_guard lock(mutex);
    scripts.clear();
}

bool ControllerDouble::setValues(const std::string& setMethod, const Message& request)
{
    const auto slash = setMethod.rfind('/');
    // Turns "/a.B/SetX" into the full name "a.B.SetX" for the descriptor pool. A path without a
    // slash or an unknown method gives null, and the result is then false, as it is for a request
    // of the wrong type. No change event is pushed, unlike for a Set that arrives as a call.
    const auto* method = slash == std::string::npos
                             ? nullptr
                             : google::protobuf::DescriptorPool::generated_pool()->FindMethodByName(
                                 setMethod.substr(1, slash - 1) + "." + setMethod.substr(slash + 1));
    std::lock_guard lock(mutex);
    return method && method->input_type() == request.GetDescriptor() && values.store(method, request);
}

void ControllerDouble::setStreamItems(const std::string& method, std::vector<std::shared_ptr<const Message>> items,
                                      std::optional<grpc::Status> end, std::chrono::milliseconds interval)
{
    // Items are turned into bytes before the lock is taken, so the caller may change its messages
    // afterwards. A second call for the same method replaces the list.
    std::vector<std::string> bytes;
    for (const auto& item : items)
        bytes.push_back(serialized(*item));
    std::lock_guard lock(mutex);
    streamItems[method] = {std::move(bytes), std::move(end), interval};
}

void ControllerDouble::setStreamItemsFor(int calls, const std::string& method,
                                         std::vector<std::shared_ptr<const Message>> items,
                                         std::optional<grpc::Status> end, std::chrono::milliseconds interval)
{
    std::vector<std::string> bytes;
    for (const auto& item : items)
        bytes.push_back(serialized(*item));
    std::lock_guard lock(mutex);
    // The number counts down as streams are opened. When it reaches 0 the list from
    // setStreamItems, if there is one, takes over again.
    streamItemsOnce[method] = {StreamItems{std::move(bytes), std::move(end), interval}, calls};
}

int ControllerDouble::push(const std::string& method, const Message& message)
{
    std::lock_guard lock(mutex);
    return pushLocked(method, serialized(message));
}

int ControllerDouble::pushLocked(const std::string& method, const std::string& bytes)
{
    // Pushed messages are lost during a stall, not kept for later, and the count of 0 tells the
    // caller so.
    if (stalled)
        return 0;
    int count = 0;
    for (auto& [id, call] : live) {
        // The open flag is tested first because a call to an unknown method has a null descriptor,
        // which pathOf would dereference. Such a call is not marked open. The same order matters
        // in the other loops over live.
        if (call.open && pathOf(call.method) == method) {
            call.reactor->send(bytes);
            ++count;
        }
    }
    return count;
}

int ControllerDouble::endStreams(const std::string& method, const grpc::Status& status)
{
    std::lock_guard lock(mutex);
    int count = 0;
    for (auto& [id, call] : live) {
        if (call.open && pathOf(call.method) == method) {
            // The entry stays in live until the reactor reports that it is done; clearing open
            // takes it out of pushes and counts at once. Output held by a stall is discarded, so
            // the status is not preceded by old messages.
            call.open = false;
            call.held.clear();
            call.reactor->end(status);
            ++count;
        }
    }
    return count;
}

int ControllerDouble::cutStreams()
{
    std::lock_guard lock(mutex);
    // Unlike endStreams this takes in calls that are not open, such as a unary call still waiting
    // for its answer. The gone flag makes dispatch and finishRequests ignore whatever still
    // arrives for them.
    for (auto& [id, call] : live) {
        call.open = false;
        call.gone = true;
        call.held.clear();
        call.reactor->end(grpc::Status(grpc::StatusCode::UNAVAILABLE, "connection cut"));
    }
    return static_cast<int>(live.size());
}

void ControllerDouble::setStalled(bool stall)
{
    std::vector<std::function<void()>> resumed;
    {
        std::lock_guard lock(mutex);
        // Setting the state it already has changes nothing, so held work is not released twice.
        if (stalled == stall)
            return;
        stalled = stall;
        if (stall)
            return;
        // Held output is flushed in the order it was produced and under the same lock that cleared
        // the flag, so a newer message cannot overtake it.
        for (auto& [id, call] : live) {
            for (HeldOutput& output : call.held) {
                if (output.end) {
                    call.record->answered = std::chrono::steady_clock::now();
                    call.reactor->end(*output.end);
                }
                else
                    call.reactor->send(std::move(output.message));
            }
            call.held.clear();
        }
        // Each job locks the mutex itself, and running one inside this block would deadlock.
        // Taking the list out first also leaves heldCalls empty for a stall that begins while the
        // jobs run.
        resumed.swap(heldCalls);
    }
    // On the caller's thread, so every held call has had its answer begun once this returns.
    for (const std::function<void()>& job : resumed)
        job();
}

bool ControllerDouble::isStalled() const
{
    std::lock_guard lock(mutex);
    return stalled;
}

void ControllerDouble::sendLocked(std::uint64_t id, std::string message)
{
    // Delayed jobs may fire after their call has been released, so an unknown id is normal and the
    // message is dropped.
    const auto call = live.find(id);
    if (call == live.end())
        return;
    if (stalled)
        call->second.held.push_back({std::move(message), std::nullopt});
    else
        call->second.reactor->send(std::move(message));
}

void ControllerDouble::endLocked(std::uint64_t id, const grpc::Status& status)
{
    const auto call = live.find(id);
    if (call == live.end())
        return;
    if (stalled) {
        call->second.held.push_back({{}, status});
    } else {
        // The answer time is taken when the end is handed to the reactor. An end held by a stall
        // gets its time in setStalled, so the recorded delay includes the stall.
        call->second.record->answered = std::chrono::steady_clock::now();
        call->second.reactor->end(status);
    }
}

int ControllerDouble::openStreams(const std::string& method) const
{
    std::lock_guard lock(mutex);
    return openStreamsLocked(method);
}

int ControllerDouble::openStreamsLocked(const std::string& method) const
{
    int count = 0;
    for (const auto& [id, call] : live)
        count += call.open && (method.empty() || pathOf(call.method) == method) ? 1 : 0;
    return count;
}

std::map<std::string, int> ControllerDouble::openStreamsByMethod() const
{
    std::lock_guard lock(mutex);
    std::map<std::string, int> open;
    for (const auto& [id, call] : live) {
        if (call.open)
            ++open[pathOf(call.method)];
    }
    return open;
}

bool ControllerDouble::waitForOpenStreams(const std::string& method, int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex);
    // Returns true once the count is reached, even if more streams are open, and false on timeout.
    // The wait gives up the mutex, which lets calls arrive meanwhile.
    return changed.wait_for(lock, timeout, [&] { return openStreamsLocked(method) >= count; });
}

void ControllerDouble::setFirmwareChunks(int chunks)
{
    std::lock_guard lock(mutex);
    firmwareChunks = chunks;
}

void ControllerDouble::setFirmwareEpilogue(std::vector<std::shared_ptr<const Message>> replies)
{
    std::lock_guard lock(mutex);
    firmwareEpilogue.clear();
    for (const auto& reply : replies)
        firmwareEpilogue.push_back(serialized(*reply));
}

void ControllerDouble::endUpload(std::uint64_t id)
{
    // Reached with the mutex held, either when the set number of chunks has arrived or when the
    // client finishes sending. The extra replies have to go before the status, since nothing can
    // follow it.
    for (const std::string& reply : firmwareEpilogue)
        sendLocked(id, reply);
    endLocked(id, grpc::Status::OK);
}

void ControllerDouble::runAntenna(double rateHz)
{
    std::lock_guard lock(mutex);
    // A rate of 20 gives 1000 / 20 = 50 ms. Rates of zero or below count as 0.001, which is
    // 1,000,000 ms, and 3000 would round down to 0, so it becomes 1 ms. On a running antenna the
    // new period takes effect from the next tick.
    antennaPeriod = std::chrono::milliseconds(std::max(1, static_cast<int>(1000.0 / std::max(rateHz, 0.001))));
    if (antennaRunning)
        return;
    antennaRunning = true;
    nextAntennaTick = Scheduler::Clock::now() + antennaPeriod;
    scheduler->at(nextAntennaTick, [this] { antennaTick(); });
}

bool ControllerDouble::commandAntenna(const google::protobuf::Message& move)
{
    std::lock_guard lock(mutex);
    return antenna->command(move);
}

void ControllerDouble::stopAntenna()
{
    std::lock_guard lock(mutex);
    antennaRunning = false;
}

void ControllerDouble::setTrackChannels(int count)
{
    std::lock_guard lock(mutex);
    antenna->setTrackChannels(count);
}

void ControllerDouble::antennaTick()
{
    std::lock_guard lock(mutex);
    if (!antennaRunning)
        return;
    // The step is computed before pushLocked looks at the stall, so the antenna keeps moving while
    // its statuses are dropped.
    pushLocked(StatusStream, serialized(antenna->step(antennaPeriod)));
    // Each tick is due one period after the one before, so the rate holds however late the
    // thread wakes; a tick missed by more than a period is dropped rather than sent in a burst.
    nextAntennaTick += antennaPeriod;
    const auto now = Scheduler::Clock::now();
    // With a period of 50 ms, a tick due at 1000 that runs at 1020 is followed by one at 1050. If
    // it runs at 1120 instead, 1050 is more than one period behind, and the next tick is due at
    // once, at 1120.
    if (nextAntennaTick < now - antennaPeriod)
        nextAntennaTick = now;
    scheduler->at(nextAntennaTick, [this] { antennaTick(); });
}

void ControllerDouble::setHandler(CallHandler handle)
{
    std::lock_guard lock(mutex);
    handler = std::move(handle);
}

void ControllerDouble::setAccounts(std::vector<DoubleAccount> accounts)
{
    std::lock_guard lock(mutex);
    // Tokens already given out stay valid even when their account is no longer in the list,
    // because tokenValid does not look at the accounts.
    options.accounts = std::move(accounts);
}

void ControllerDouble::deliver(std::uint64_t id, const HandledCall& answer)
{
    std::vector<std::string> messages;
    for (const auto& message : answer.messages)
        messages.push_back(serialized(*message));
    // Runs with the mutex held, after the handler has returned. An answer that keeps the call open
    // sends its messages at once and leaves its end and interval unused.
    if (!answer.keepOpen) {
        respondPaced(id, std::move(messages), answer.end, answer.interval);
        return;
    }
    const auto call = live.find(id);
    if (call == live.end())
        return;
    for (std::string& message : messages)
        sendLocked(id, std::move(message));
    keepOpenLocked(id);
}

// One message now and the next after `interval`, so a slow download stays slow end to end.
void ControllerDouble::respondPaced(std::uint64_t id, std::vector<std::string> messages, grpc::Status end,
                                    std::chrono::milliseconds interval)
{
    // Three messages at 100 ms go out at 0, 100 and 200 ms, the last one together with the end,
    // because a single remaining message takes this branch. The caller holds the mutex, and the
    // scheduled step locks it again for itself.
    if (interval.count() <= 0 || messages.size() < 2) {
        respond(id, std::move(messages), std::move(end), {});
        return;
    }
    // Once the call has been released the chain stops here, and no further step is scheduled.
    if (!live.count(id))
        return;
    sendLocked(id, std::move(messages.front()));
    messages.erase(messages.begin());
    scheduler->after(interval, [this, id, interval, messages = std::move(messages), end = std::move(end)]() mutable {
        std::lock_guard lock(mutex);
        respondPaced(id, std::move(messages), std::move(end), interval);
    });
}

std::map<std::string, int> ControllerDouble::callsByMethod() const
{
    std::lock_guard lock(mutex);
    std::map<std::string, int> counts;
    for (const auto& record : records)
        ++counts[record->method];
    return counts;
}

std::vector<RecordedCall> ControllerDouble::calls(const std::string& method) const
{
    // The records are copied under the lock because running calls go on filling them. They come in
    // order of arrival, and an empty method selects all of them.
    std::lock_guard lock(mutex);
    std::vector<RecordedCall> result;
    for (const auto& record : records) {
        if (method.empty() || record->method == method)
            result.push_back(*record);
    }
    return result;
}

std::vector<std::string> ControllerDouble::grantedTokens() const
{
    std::lock_guard lock(mutex);
    return granted;
}

std::vector<std::string> ControllerDouble::loggedOutTokens() const
{
    std::lock_guard lock(mutex);
    std::vector<std::string> result;
    // Derived from the recorded calls, so clearCalls empties this list too. It shows the tokens
    // that clients sent with a Logout, whether or not they were still valid; granted, in contrast,
    // is a list of its own.
    for (const auto& record : records) {
        if (record->method != "/" + std::string(AuthService) + "/Logout")
            continue;
        const auto [first, last] = record->metadata.equal_range("accesstoken");
        for (auto entry = first; entry != last; ++entry)
            result.push_back(entry->second);
    }
    return result;
}

void ControllerDouble::clearCalls()
{
    std::lock_guard lock(mutex);
    // Live calls share ownership of their records and go on filling them, but a call that began
    // before this point no longer shows up in the results.
    records.clear();
}

bool ControllerDouble::waitForCalls(const std::string& method, int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex);
    // A call counts once its first request has been recorded, so a call refused for its token
    // before anything was read does not satisfy the wait.
    return changed.wait_for(lock, timeout, [&] {
        int seen = 0;
        for (const auto& record : records)
            seen += (method.empty() || record->method == method) && !record->requests.empty() ? 1 : 0;
        return seen >= count;
    });
}

bool ControllerDouble::waitForRequests(const std::string& method, int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex);
    // Counts messages instead of calls: one upload with three chunks adds 3. An empty method
    // matches nothing here, unlike in waitForCalls.
    return changed.wait_for(lock, timeout, [&] {
        size_t seen = 0;
        for (const auto& record : records)
            seen += record->method == method ? record->requests.size() : 0;
        return seen >= size_t(count);
    });
}

std::uint64_t ControllerDouble::admit(CallReactor* reactor, grpc::GenericCallbackServerContext* context,
                                      const MethodDescriptor* method, std::shared_ptr<RecordedCall>& record)
{
    record = std::make_shared<RecordedCall>();
    record->method = context->method();
    record->arrived = std::chrono::steady_clock::now();
    for (const auto& [key, value] : context->client_metadata())
        record->metadata.emplace(std::string(key.data(), key.size()), std::string(value.data(), value.size()));
    const auto deadline = context->deadline();
    // The maximum time point stands for a call without a deadline, and the field is then left
    // unset. Otherwise the time remaining on arrival is stored, not the absolute moment.
    if (deadline != std::chrono::system_clock::time_point::max())
        record->deadline =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::system_clock::now());
    // The entry is complete before the reactor starts an operation. This runs inside the reactor's
    // constructor, and gRPC holds back operations begun there until the reactor is handed over, so
    // no read completes before the id is stored.
    std::lock_guard lock(mutex);
    const std::uint64_t id = nextId++;
    records.push_back(record);
    LiveCall& call = live[id];
    call.reactor = reactor;
    call.method = method;
    call.record = record;
    changed.notify_all();
    // An unknown method has to be ruled out first, because needsToken dereferences the descriptor.
    if (!method) {
        reactor->end(grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "unknown method"));
    } else if (stalled) {
        // The request is read and recorded; the token is checked when the call goes on.
        reactor->readNext();
    } else if (needsToken(method) && !tokenValid(record->metadata)) {
        reactor->end(tokenRefusal);
    } else {
        // Remembers that the token was accepted, so later messages of the same call are not
        // checked again even if the login expires meanwhile.
        call.admitted = true;
        reactor->readNext();
    }
    return id;
}

bool ControllerDouble::needsToken(const MethodDescriptor* method) const
{
    // A keep-alive without a valid login is let through, because genericReply reports that case
    // inside the reply instead of failing the call.
    return method->name() != "Login" && !isKeepAlive(method);
}

bool ControllerDouble::tokenValid(const std::multimap<std::string, std::string>& metadata)
{
    const auto now = std::chrono::steady_clock::now();
    const auto [first, last] = metadata.equal_range("accesstoken");
    for (auto entry = first; entry != last; ++entry) {
        // A call may carry several entries under this key, and one valid token among them is
        // enough.
        if (!tokens.count(entry->second))
            continue;
        const auto kept = lastKeepAlive.find(entry->second);
        // Expiry is found when a token is used, not by a timer. With a timeout of 5000 ms, a token
        // last kept alive 5001 ms ago is removed from both maps here, while one at exactly 5000
        // still passes. A timeout of zero turns expiry off.
        if (loginTimeout.count() > 0 && kept != lastKeepAlive.end() && now - kept->second > loginTimeout) {
            tokens.erase(entry->second);
            lastKeepAlive.erase(kept);
            continue;
        }
        return true;
    }
    return false;
}

void ControllerDouble::keptAlive(const std::multimap<std::string, std::string>& metadata)
{
    // Checked first, so a keep-alive that comes too late does not revive its login.
    if (!tokenValid(metadata))
        return;
    const auto [first, last] = metadata.equal_range("accesstoken");
    for (auto entry = first; entry != last; ++entry) {
        if (const auto kept = lastKeepAlive.find(entry->second); kept != lastKeepAlive.end())
            kept->second = std::chrono::steady_clock::now();
    }
}

void ControllerDouble::received(std::uint64_t id, const MethodDescriptor* method, const std::string& bytes,
                                RecordedCall& record)
{
    std::shared_ptr<Message> request = ValueStore::newMessage(method->input_type());
    // Parsing needs no shared state and is done before locking. A message that fails to parse is
    // still recorded, raw bytes included, and dispatch turns it into an error.
    const bool parsed = request->ParseFromString(bytes);
    std::unique_lock lock(mutex);
    record.rawRequests.push_back(bytes);
    record.requests.push_back(request);
    changed.notify_all();
    // The login is refreshed on arrival, even if a stall or a script keeps the answer back.
    if (isKeepAlive(method))
        keptAlive(record.metadata);
    dispatch(lock, id, method, std::move(request), parsed);
}

void ControllerDouble::dispatch(std::unique_lock<std::mutex>& lock, std::uint64_t id, const MethodDescriptor* method,
                                std::shared_ptr<Message> request, bool parsed)
{
    // Called with the lock held, both for new messages and for those replayed after a stall. A
    // call that was cut or cancelled in between gets no answer.
    const auto call = live.find(id);
    if (call == live.end() || call->second.gone)
        return;
    if (stalled) {
        // The job calls dispatch again from the top, so a new stall simply queues it once more. No
        // further read is started meanwhile, which leaves an upload waiting after the message it
        // has already delivered.
        heldCalls.push_back([this, id, method, request, parsed] {
            std::unique_lock relock(mutex);
            dispatch(relock, id, method, request, parsed);
        });
        return;
    }
    // Kept by the reactor too, but not past the handler's unlocked call without this.
    const std::shared_ptr<RecordedCall> recorded = call->second.record;
    const RecordedCall& record = *recorded;
    // Reached by calls that arrived during a stall. Their token is judged now, so a login that
    // expired while they were held is refused.
    if (!call->second.admitted) {
        if (needsToken(method) && !tokenValid(record.metadata)) {
            call->second.reactor->end(tokenRefusal);
            return;
        }
        call->second.admitted = true;
    }
    const auto scripted = scripts.find(pathOf(method));
    // A script waiting for the method goes before the handler. Uploads and malformed requests do
    // not reach the handler either.
    if (parsed && handler && !method->client_streaming() && (scripted == scripts.end() || scripted->second.empty())) {
        std::string user;
        const auto [first, last] = record.metadata.equal_range("accesstoken");
        for (auto entry = first; entry != last && user.empty(); ++entry) {
            // The first token that is known gives the user name; with none, as in a Login, the
            // handler gets an empty string.
            if (const auto token = tokens.find(entry->second); token != tokens.end())
                user = token->second;
        }
        // The handler may call back into the double.
        const CallHandler handle = handler;
        // While the lock is released other threads may change live and scripts, so the iterators
        // found above must not be used after this point. What is needed later is looked up again
        // by id.
        lock.unlock();
        const std::optional<HandledCall> answer = handle(pathOf(method), *request, user);
        lock.lock();
        if (answer) {
            deliver(id, *answer);
            return;
        }
        // The handler declined, and the built-in answer follows unless the call ended while it
        // ran.
        if (!live.count(id))
            return;
    }
    // Client streaming is tested before server streaming, so a method that streams both ways is
    // answered as an upload, one reply for each chunk.
    if (!parsed)
        endLocked(id, grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "malformed request"));
    else if (method->client_streaming())
        answerUpload(id, method, *request);
    else if (method->server_streaming())
        answerServerStream(id, method);
    else
        answerUnary(id, method, *request, record.metadata);
}

void ControllerDouble::clientDone(std::uint64_t id)
{
    std::lock_guard lock(mutex);
    finishRequests(id);
}

void ControllerDouble::finishRequests(std::uint64_t id)
{
    const auto call = live.find(id);
    if (call == live.end() || call->second.gone)
        return;
    // The client's end waits its turn behind messages held earlier, since the jobs run in the
    // order they were queued.
    if (stalled) {
        heldCalls.push_back([this, id] {
            std::lock_guard lock(mutex);
            finishRequests(id);
        });
        return;
    }
    // Methods without client streaming are read just once, so a failed read means that the client
    // sent no request. For an upload it is the normal end of the data.
    if (call->second.method && call->second.method->client_streaming())
        endUpload(id);
    else
        endLocked(id, grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "no request"));
}

void ControllerDouble::cancelled(std::uint64_t id)
{
    std::lock_guard lock(mutex);
    const auto call = live.find(id);
    if (call != live.end()) {
        // The entry is kept, because the reactor still exists until it calls release. The flags
        // stop pushes, cadence ticks and held requests from acting on it.
        call->second.open = false;
        call->second.gone = true;
    }
    changed.notify_all();
}

void ControllerDouble::release(std::uint64_t id)
{
    std::lock_guard lock(mutex);
    if (const auto call = live.find(id); call != live.end()) {
        call->second.record->ended = std::chrono::steady_clock::now();
        // The reactor deletes itself right after this returns. Jobs still scheduled carry the id
        // and not the pointer, and find nothing under it.
        live.erase(call);
    }
    uploadedChunks.erase(id);
    changed.notify_all();
}

std::optional<CallScript> ControllerDouble::takeScript(const std::string& method)
{
    const auto found = scripts.find(method);
    if (found == scripts.end() || found->second.empty())
        return std::nullopt;
    // The front script serves calls until its count is used up. With times at 2, the first call
    // leaves 1 and the second reaches 0 and removes it. A count of zero or less is not counted
    // down, so that script stays in front of later ones until clearScripts.
    CallScript script = found->second.front();
    if (script.times > 0 && --found->second.front().times == 0)
        found->second.erase(found->second.begin());
    return script;
}

std::unique_ptr<Message> ControllerDouble::scriptedReply(const MethodDescriptor* method, const CallScript& script) const
{
    std::unique_ptr<Message> reply = ValueStore::newMessage(method->output_type());
    // A scripted reply of another type is ignored and the default message is used. The status code
    // is applied afterwards, so it overrides one in the scripted reply.
    if (script.reply && script.reply->GetDescriptor() == reply->GetDescriptor())
        reply->CopyFrom(*script.reply);
    if (script.statusCode)
        setStatus(reply.get(), *script.statusCode, script.description);
    return reply;
}

void ControllerDouble::answerUnary(std::uint64_t id, const MethodDescriptor* method, const Message& request,
                                   const std::multimap<std::string, std::string>& metadata)
{
    const std::optional<CallScript> script = takeScript(pathOf(method));
    if (!script) {
        respond(id, {serialized(*genericReply(method, request, metadata))}, grpc::Status::OK, {});
        return;
    }
    // The script has been used up all the same, and the call stays in live until the client gives
    // up or the streams are cut.
    if (script->neverAnswer)
        return;
    std::function<void()> answer;
    // An error takes precedence over a reply. Either way a scripted call bypasses genericReply, so
    // a scripted Login grants no token and a scripted Set stores no value.
    if (!script->error.ok())
        answer = [this, id, error = script->error, delay = script->delay] { respond(id, {}, error, delay); };
    else
        answer = [this, id, reply = serialized(*scriptedReply(method, *script)), delay = script->delay] {
            respond(id, {reply}, grpc::Status::OK, delay);
        };
    // A held answer waits for releaseHeld, and its delay starts to run from then, not from the
    // arrival of the call.
    if (script->held)
        heldAnswers[pathOf(method)].push_back(std::move(answer));
    else
        answer();
}

int ControllerDouble::releaseHeld(const std::string& method)
{
    std::lock_guard lock(mutex);
    // The list is emptied before the answers run, so each is used once. The result includes
    // answers whose calls have ended meanwhile and which therefore send nothing.
    std::vector<std::function<void()>> answers = std::exchange(heldAnswers[method], {});
    for (const std::function<void()>& answer : answers)
        answer();
    return int(answers.size());
}

std::unique_ptr<Message> ControllerDouble::genericReply(const MethodDescriptor* method, const Message& request,
                                                        const std::multimap<std::string, std::string>& metadata)
{
    // The schema's answer to a keep-alive whose login is not (or no longer) valid.
    if (isKeepAlive(method) && !tokenValid(metadata)) {
        auto reply = ValueStore::newMessage(method->output_type());
        setStatus(reply.get(), ErrorAlreadyOpen, "Login no longer valid");
        return reply;
    }
    if (method->service()->full_name() == AuthService) {
        if (method->name() == "Login")
            return login(request);
        if (method->name() == "Logout") {
            const auto [first, last] = metadata.equal_range("accesstoken");
            for (auto entry = first; entry != last; ++entry) {
                // The token leaves both maps here, and the code then goes on to the ordinary reply
                // below.
                tokens.erase(entry->second);
                lastKeepAlive.erase(entry->second);
            }
        }
    }
    // A stored change is announced to the open GetEvents streams of the same service before the
    // caller gets its own reply.
    if (values.store(method, request)) {
        if (const std::unique_ptr<Message> event = values.changeEvent(method, request))
            pushLocked("/" + method->service()->full_name() + "/GetEvents", serialized(*event));
    }
    std::unique_ptr<Message> reply = ValueStore::newMessage(method->output_type());
    // Replies are filled from stored values just for methods whose name begins with "Get"; others
    // return the default message.
    if (method->name().rfind("Get", 0) == 0)
        values.answer(method, request, reply.get());
    antenna->command(request);
    return reply;
}

std::unique_ptr<Message> ControllerDouble::login(const Message& request)
{
    const auto& credentials = static_cast<const Norvex::Auth::LoginRequest&>(request);
    auto reply = std::make_unique<Norvex::Auth::LoginReply>();
    for (const DoubleAccount& account : options.accounts) {
        // With refuseLogins set, every account is skipped, and the loop ends in the refusal below.
        if (refuseLogins || account.username != credentials.username() || account.password != credentials.password())
            continue;
        const std::string token = randomToken();
        tokens[token] = account.username;
        granted.push_back(token);
        lastKeepAlive[token] = std::chrono::steady_clock::now();
        reply->mutable_token()->set_token(token);
        reply->mutable_token()->set_username(account.username);
        reply->mutable_token()->set_role(static_cast<Norvex::Auth::UserRole>(account.role));
        return reply;
    }
    // The refusal is carried in the reply's status, while the call itself still ends with OK.
    setStatus(reply.get(), ErrorPermissionDenied, refuseLogins ? "Logins refused" : "Invalid user name or password");
    return reply;
}

void ControllerDouble::answerServerStream(std::uint64_t id, const MethodDescriptor* method)
{
    const std::string path = pathOf(method);
    // The sources are tried in order: a scripted error or silence, the counted items, the standing
    // items, then the built-in answers. A script with neither an error nor neverAnswer is used up
    // here without changing the answer.
    const std::optional<CallScript> script = takeScript(path);
    if (script && !script->error.ok()) {
        respond(id, {}, script->error, script->delay);
        return;
    }
    // Opened and never answered, whatever the list holds.
    if (script && script->neverAnswer) {
        // Marked open so that waitForOpenStreams sees it, but without the cadence that
        // keepOpenLocked would start.
        live[id].open = true;
        changed.notify_all();
        return;
    }
    if (const auto once = streamItemsOnce.find(path); once != streamItemsOnce.end() && once->second.second > 0) {
        --once->second.second;
        const StreamItems served = once->second.first;
        respondSlowly(id, served);
        return;
    }
    const auto items = streamItems.find(path);
    if (items != streamItems.end()) {
        respondSlowly(id, items->second);
        return;
    }
    if (method->service()->full_name() == AuthService && method->name() == "GetUserAccounts") {
        std::vector<std::string> accounts;
        for (const DoubleAccount& account : options.accounts) {
            Norvex::Auth::UserAccount item;
            item.set_username(account.username);
            item.set_role(static_cast<Norvex::Auth::UserRole>(account.role));
            accounts.push_back(serialized(item));
        }
        respond(id, accounts, grpc::Status::OK, {});
        return;
    }
    // A stored list (files, snapshots, designates...) the test did not fill is empty, as on a
    // fresh controller; live streams and downloads stay open for pushed messages.
    const std::string& name = method->name();
    const bool isLive = name == "GetEvents" || name == "GetStatus" || name == "GetData";
    if (name.rfind("Get", 0) == 0 && !isLive) {
        respond(id, {}, grpc::Status::OK, {});
        return;
    }
    keepOpenLocked(id);
}

void ControllerDouble::keepOpenLocked(std::uint64_t id)
{
    // The id must still be in live, since the index operator would otherwise insert an entry
    // without a reactor. Callers hold the mutex and have looked the call up before.
    live[id].open = true;
    if (streamCadence.count() > 0) {
        // The cadence is fixed when the stream opens; a later setStreamCadence affects streams
        // opened after it, and zero means no ticks.
        const std::chrono::milliseconds every = streamCadence;
        scheduler->after(every, [this, id, every] { cadenceTick(id, every); });
    }
    changed.notify_all();
}

void ControllerDouble::setStreamCadence(std::chrono::milliseconds every)
{
    std::lock_guard lock(mutex);
    streamCadence = every;
}

void ControllerDouble::cadenceTick(std::uint64_t id, std::chrono::milliseconds every)
{
    std::lock_guard lock(mutex);
    const auto call = live.find(id);
    // Returning without scheduling another tick ends the chain once the stream is closed, cut or
    // released.
    if (call == live.end() || call->second.gone || !call->second.open)
        return;
    // The status stream has a rate of its own (the antenna's, or whoever pushes statuses).
    const bool fed = pathOf(call->second.method) == StatusStream;
    // An empty message is the default of every message type.
    if (!stalled && !fed)
        call->second.reactor->send(std::string());
    // Ticks go on through a stall and on the status stream even though nothing is sent, so the
    // cadence is still alive when the stall ends.
    scheduler->after(every, [this, id, every] { cadenceTick(id, every); });
}

void ControllerDouble::answerUpload(std::uint64_t id, const MethodDescriptor* method, const Message&)
{
    // Runs once for each chunk and takes a script each time, so a script with times at 1 affects a
    // single chunk and not the whole upload.
    const int chunks = ++uploadedChunks[id];
    const std::optional<CallScript> script = takeScript(pathOf(method));
    if (script && !script->error.ok()) {
        respond(id, {}, script->error, {});
        return;
    }
    CallReactor* reactor = live[id].reactor;
    // A withheld reply: the double reads on, so a chunk sent without waiting is recorded.
    if (script && script->neverAnswer) {
        reactor->readNext();
        return;
    }
    sendLocked(id, serialized(*scriptedReply(method, script.value_or(CallScript()))));
    // With firmwareChunks at 3, the third chunk ends the upload. If the reply to the third is
    // withheld, this test is not reached for it, and the fourth ends the upload because 4 >= 3. At
    // zero the client decides when the upload ends.
    if (firmwareChunks > 0 && chunks >= firmwareChunks)
        endUpload(id);
    else
        reactor->readNext();
}

// Each item, then the end, one interval after the one before; without an end the call stays open.
void ControllerDouble::respondSlowly(std::uint64_t id, const StreamItems& items)
{
    // Without an interval but with an end there is nothing to pace, so the items and the status go
    // out in one step.
    if (items.interval.count() <= 0 && items.end) {
        respond(id, items.items, *items.end, {});
        return;
    }
    // Three items at 100 ms are due at 100, 200 and 300 ms, and the end at 400. The jobs are
    // scheduled up front and look the call up when they fire, so an early release makes the rest
    // harmless.
    std::chrono::milliseconds due = items.interval;
    for (const std::string& item : items.items) {
        scheduler->after(due, [this, id, item] {
            std::lock_guard lock(mutex);
            sendLocked(id, item);
        });
        due += items.interval;
    }
    if (items.end)
        respond(id, {}, *items.end, due);
}

void ControllerDouble::respond(std::uint64_t id, std::vector<std::string> messages, grpc::Status end,
                               std::chrono::milliseconds delay)
{
    // The caller holds the mutex, but the delayed job runs later on its own and has to lock it. It
    // comes back with a zero delay and takes the direct path below.
    if (delay.count() > 0) {
        scheduler->after(delay, [this, id, messages = std::move(messages), end = std::move(end)]() mutable {
            std::lock_guard lock(mutex);
            respond(id, std::move(messages), std::move(end), {});
        });
        return;
    }
    if (!live.count(id))
        return;
    // The status goes last, because the reactor ignores messages sent after its end has been set.
    // During a stall both are queued in this same order.
    for (std::string& message : messages)
        sendLocked(id, std::move(message));
    endLocked(id, end);
}

} // namespace Zelvorin::Testing
