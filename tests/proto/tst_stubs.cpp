// The generated stubs and service bases over a loopback connection: the path
// each call goes out on, and typed requests and replies served by the
// generated service side.
#include "auth.grpc.pb.h"
#include "dehydrator.grpc.pb.h"
#include "designate.grpc.pb.h"
#include "feed.grpc.pb.h"
#include "location.grpc.pb.h"
#include "log.grpc.pb.h"
#include "motion.grpc.pb.h"
#include "receiver.grpc.pb.h"
#include "scope.grpc.pb.h"
#include "scoperecorder.grpc.pb.h"
#include "search.grpc.pb.h"
#include "slave.grpc.pb.h"
#include "status.grpc.pb.h"
#include "system.grpc.pb.h"
#include "time.grpc.pb.h"
#include "track.grpc.pb.h"

#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/grpcpp.h>

#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Auth = Zelvorin::Norvex::Auth;
namespace Dehydrator = Zelvorin::Norvex::Dehydrator;
namespace Designate = Zelvorin::Norvex::Designate;
namespace Feed = Zelvorin::Norvex::Feed;
namespace Location = Zelvorin::Norvex::Location;
namespace Log = Zelvorin::Norvex::Log;
namespace Motion = Zelvorin::Norvex::Motion;
namespace Receiver = Zelvorin::Norvex::Receiver;
namespace Scope = Zelvorin::Norvex::Scope;
namespace ScopeRecorder = Zelvorin::Norvex::ScopeRecorder;
namespace Search = Zelvorin::Norvex::Search;
namespace Slave = Zelvorin::Norvex::Slave;
namespace Status = Zelvorin::Norvex::Status;
namespace System = Zelvorin::Norvex::System;
namespace Time = Zelvorin::Norvex::Time;
namespace Track = Zelvorin::Norvex::Track;

using ChannelPtr = std::shared_ptr<grpc::Channel>;
using Call = std::function<grpc::Status(const ChannelPtr&)>;
using TypedCall = std::function<QString(const ChannelPtr&)>;
// QFETCH and addColumn carry row values through QVariant, so both function types have to be known
// to the meta-type system. The macro specialises a Qt template, which is why it stands at global
// scope and not in the unnamed namespace below.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(TypedCall)

namespace {

// Gives the call an absolute limit ten seconds from now, so a call that is left unanswered ends
// with DEADLINE_EXCEEDED instead of hanging the test run. It has to be applied before the context
// is handed to a stub, because the deadline is read when the call starts.
void withDeadline(grpc::ClientContext& context)
{
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
}

// Wraps a blocking one-request, one-reply stub method as a Call. Grpc has to be named by the
// caller, since it sits inside Grpc::Stub and can't be deduced from there; Request and Reply
// follow from the method pointer.
template <class Grpc, class Request, class Reply>
Call unary(grpc::Status (Grpc::Stub::*method)(grpc::ClientContext*, const Request&, Reply*))
{
    // Just the method pointer is captured. The row is built before any server exists, and the stub
    // and context come into being when the test hands over its channel.
    return [method](const ChannelPtr& channel) {
        auto stub = Grpc::NewStub(channel);
        grpc::ClientContext context;
        withDeadline(context);
        // The reply is needed as an output argument and then dropped: the Call reports the gRPC
        // status alone.
        Reply reply;
        return (stub.get()->*method)(&context, Request(), &reply);
    };
}

// The counterpart of unary() for methods that answer with a stream of replies. It reduces the
// whole stream to its final status, so both kinds fit the same table column.
template <class Grpc, class Request, class Reply>
Call serverStream(std::unique_ptr<grpc::ClientReader<Reply>> (Grpc::Stub::*method)(grpc::ClientContext*,
                                                                                   const Request&))
{
    return [method](const ChannelPtr& channel) {
        auto stub = Grpc::NewStub(channel);
        // A ClientContext serves one call, so it is made afresh on each run, and it has to outlive
        // the reader that works on it.
        grpc::ClientContext context;
        withDeadline(context);
        auto reader = (stub.get()->*method)(&context, Request());
        Reply reply;
        // Read returns false once the stream has ended, and Finish may then collect the status.
        // When the server refuses the call outright, the first Read already returns false and the
        // loop body doesn't run.
        while (reader->Read(&reply)) {}
        return reader->Finish();
    };
}

// Answers every call it is given with UNIMPLEMENTED and notes the path the
// call came in on.
class RecordingServer
{
public:
    // The server keeps the raw service pointers without owning them, so the caller has to keep the
    // services alive longer than this object. With the default empty list, every call ends up at
    // the generic service.
    explicit RecordingServer(std::vector<grpc::Service*> services = {})
    {
        grpc::ServerBuilder builder;
        // Port 0 lets the system pick a free port, so test runs don't collide on a fixed number.
        // The chosen port is written to m_port during BuildAndStart, not here.
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &m_port);
        for (auto* service : services)
            builder.RegisterService(service);
        // The generic service receives the methods that no registered service declares. A method
        // that a registered service declares goes to that service and leaves no trace in m_paths.
        builder.RegisterAsyncGenericService(&m_generic);
        // The queue has to come from the builder before BuildAndStart, since the server is bound
        // to its queues when it is built.
        m_queue = builder.AddCompletionQueue();
        m_server = builder.BuildAndStart();
        // Started last, because serve() uses the queue and the generic service at once, and the
        // latter can accept requests only after it has been attached to a running server.
        m_thread = std::thread([this] { serve(); });
    }

    // The order matters: set the flag, shut the server down, shut the queue down, then join. The
    // server may still put events on the queue while it shuts down, so the queue follows it; the
    // queue's shutdown in turn is what lets the last loop in serve() end.
    ~RecordingServer()
    {
        {
            // With the flag set under the mutex, serve() has either posted its request before the
            // shutdown or sees the flag and posts none. The lock is released before Shutdown,
            // which waits for a call in progress, while serve() needs the same mutex to note that
            // call's path before finishing it.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_server->Shutdown();
        m_queue->Shutdown();
        // The thread uses the members below, so it has to be gone before they are destroyed.
        // Destroying a std::thread that is still joinable would also terminate the program.
        m_thread.join();
    }

    bool isListening() const { return m_server && m_port > 0; }

    // Builds a new channel on each request. The connection itself is made when a call needs it,
    // and the plaintext credentials have to match those of the listening port.
    ChannelPtr channel() const
    {
        return grpc::CreateChannel("127.0.0.1:" + std::to_string(m_port), grpc::InsecureChannelCredentials());
    }

    // Hands over the noted paths in order of arrival and leaves the list empty, so a path is
    // reported once.
    QStringList takePaths()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_paths, {});
    }

private:
    // Runs on m_thread and handles one generic call at a time: post a request, wait for a call,
    // note its path, send the status, wait until that is done. With a single operation pending at
    // a time, the next event can belong to nothing else, so the tag isn't looked at.
    void serve()
    {
        void* tag = nullptr;
        bool ok = false;
        for (;;) {
            // Context and stream belong to a single call, and gRPC writes to them while an
            // operation is pending. They may leave scope only after that operation's event has
            // come off the queue.
            grpc::GenericServerContext context;
            grpc::GenericServerAsyncReaderWriter stream(&context);
            {
                // A request for the next call may not follow the shutdown.
                std::lock_guard<std::mutex> lock(m_mutex);
                // Leaves the loop rather than the method, so that the queue is still drained at
                // the end.
                if (m_stopping)
                    break;
                // The same queue takes both the notice that a call has arrived and the later
                // events of that call, so one Next loop sees them all.
                m_generic.RequestCall(&context, &stream, m_queue.get(), m_queue.get(), this);
            }
            // Next returns false when the queue is shut down and empty. An ok of false means that
            // the request ended without a call, which is how a pending request comes back when the
            // server shuts down.
            if (!m_queue->Next(&tag, &ok) || !ok)
                break;
            {
                // The path is stored before the status goes out. By the time the client's call
                // returns, takePaths() is sure to find it.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_paths << QString::fromStdString(context.method());
            }
            // The status is sent without reading a request message. The generic service sees every
            // call as a stream of raw bytes, so this one answer serves unary and streaming methods
            // alike.
            stream.Finish(grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "recorded"), this);
            // Waits for the Finish event before context and stream are destroyed. Its ok value is
            // ignored, because a client that has already gone makes no difference here. If Next
            // returns false, the queue is already empty and there is nothing left to drain.
            if (!m_queue->Next(&tag, &ok))
                return;
        }
        // A completion queue has to be emptied before it is destroyed. This blocks until the
        // destructor shuts the queue down and then takes off whatever is left.
        while (m_queue->Next(&tag, &ok)) {}
    }

    int m_port = 0;
    grpc::AsyncGenericService m_generic;
    std::unique_ptr<grpc::ServerCompletionQueue> m_queue;
    // Declared after the generic service and the queue, so it is destroyed before them; members go
    // in reverse order of declaration.
    std::unique_ptr<grpc::Server> m_server;
    // Empty until the constructor body runs, so the mutex, flag and list declared below are
    // already initialised when the thread begins to use them.
    std::thread m_thread;
    // Guards m_stopping and m_paths, which the test thread and the serving thread share.
    std::mutex m_mutex;
    bool m_stopping = false;
    QStringList m_paths;
};

// Serves two methods of the time service with fixed rules. The others keep the generated base
// implementation, which answers UNIMPLEMENTED; the "not served" row relies on that.
class TimeService final : public Time::GrpcService::Service
{
    grpc::Status GetDateAndTime(grpc::ServerContext*, const Time::GetDateAndTimeRequest*,
                                Time::GetDateAndTimeReply* reply) override
    {
        // A negative value shows that the sign survives the trip. The status field of the reply
        // stays unset, so the client reads its default code, the middle 0 in "0 0 -86400".
        reply->set_timestamp(-86400);
        return grpc::Status::OK;
    }

    grpc::Status SetDateAndTime(grpc::ServerContext*, const Time::SetDateAndTimeRequest* request,
                                Zelvorin::StatusReply* reply) override
    {
        // An unacceptable timestamp, zero or below, is reported inside the reply while the gRPC
        // status stays OK. The description echoes the number that arrived, so 1700000000 gives
        // Success and "1700000000".
        reply->set_code(request->timestamp() > 0 ? Zelvorin::Success : Zelvorin::ErrorInvalidArg);
        reply->set_description(std::to_string(request->timestamp()));
        return grpc::Status::OK;
    }
};

// Answers a login from the request's own fields and lists two fixed accounts, so the client's view
// shows whether the fields crossed in both directions.
class AuthService final : public Auth::GrpcService::Service
{
    grpc::Status Login(grpc::ServerContext*, const Auth::LoginRequest* request, Auth::LoginReply* reply) override
    {
        // An unset password reads as an empty string and is refused here as well. The return comes
        // before the reply is touched, and a failed call delivers no reply message to the client.
        if (request->password() != "secret")
            return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "refused");
        // mutable_token() creates the nested message on first use, which makes has_token() true on
        // the client. For the user name "op" the token becomes "t-op".
        reply->mutable_token()->set_token("t-" + request->username());
        reply->mutable_token()->set_username(request->username());
        reply->mutable_token()->set_role(Auth::USER_ROLE_OPERATE);
        return grpc::Status::OK;
    }

    grpc::Status GetUserAccounts(grpc::ServerContext*, const Auth::GetUserAccountsRequest*,
                                 grpc::ServerWriter<Auth::UserAccount>* writer) override
    {
        // The write order is the order in which the client reads, hence "admin,viewer". Returning
        // OK closes the stream.
        for (const char* name : {"admin", "viewer"}) {
            Auth::UserAccount account;
            account.set_username(name);
            writer->Write(account);
        }
        return grpc::Status::OK;
    }
};

class SystemService final : public System::GrpcService::Service
{
    // One reply per chunk, naming the chunk and its size.
    grpc::Status UpdateFirmware(
        grpc::ServerContext*,
        grpc::ServerReaderWriter<System::UpdateFirmwareReply, System::UpdateFirmwareRequest>* stream) override
    {
        System::UpdateFirmwareRequest request;
        // Read returns false once the client has called WritesDone, which ends the loop and the
        // call. Each reply is written before the next chunk is read; the client in "firmware
        // chunks" waits for it before sending on.
        while (stream->Read(&request)) {
            System::UpdateFirmwareReply reply;
            reply.mutable_task()->set_number(request.number());
            // The size of this chunk alone, not a running total: chunks of 16384, 16384 and 5
            // bytes give just those three numbers.
            reply.mutable_task()->set_complete(int64_t(request.data().size()));
            stream->Write(reply);
        }
        return grpc::Status::OK;
    }
};

class DesignateService final : public Designate::GrpcService::Service
{
    grpc::Status GetSunPosition(grpc::ServerContext*, const Designate::GetSunPositionRequest*,
                                Zelvorin::CoordHcs* reply) override
    {
        // Both values are exact binary fractions, so they print as "181.25" and "-2.5" without
        // rounding noise. The coordinates are the reply message itself, with no status wrapped
        // around them.
        reply->set_az(181.25);
        reply->set_el(-2.5);
        return grpc::Status::OK;
    }
};

} // namespace

// Two data-driven tests. Qt Test runs a slot once for each row of the slot with the same name plus
// "_data", so the names have to stay paired.
class tst_Stubs : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a call, not yet made, with the path it should arrive on: a slash, the full
    // service name with its package, a slash and the method name. A renamed package, service or
    // method in the proto files shows up here as a mismatch.
    void paths_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("path");

        // clang-format off
        QTest::newRow("auth events") << serverStream<Auth::GrpcService>(&Auth::GrpcService::Stub::GetEvents)
                                     << "/Zelvorin.Norvex.Auth.GrpcService/GetEvents";
        QTest::newRow("auth login") << unary<Auth::GrpcService>(&Auth::GrpcService::Stub::Login)
                                    << "/Zelvorin.Norvex.Auth.GrpcService/Login";
        QTest::newRow("auth keep-alive") << unary<Auth::GrpcService>(&Auth::GrpcService::Stub::KeepAlive)
                                         << "/Zelvorin.Norvex.Auth.GrpcService/KeepAlive";
        QTest::newRow("auth accounts") << serverStream<Auth::GrpcService>(&Auth::GrpcService::Stub::GetUserAccounts)
                                       << "/Zelvorin.Norvex.Auth.GrpcService/GetUserAccounts";
        // The unqualified Status is the namespace alias from the top of the file; the gRPC result
        // class is written grpc::Status throughout to keep the two apart.
        QTest::newRow("status stream") << serverStream<Status::GrpcService>(&Status::GrpcService::Stub::GetStatus)
                                       << "/Zelvorin.Norvex.Status.GrpcService/GetStatus";
        QTest::newRow("status endian") << unary<Status::GrpcService>(&Status::GrpcService::Stub::SetUdpEndian)
                                       << "/Zelvorin.Norvex.Status.GrpcService/SetUdpEndian";
        // GetEvents exists in many of the services, so the service part of the path is what tells
        // these rows apart.
        QTest::newRow("system events") << serverStream<System::GrpcService>(&System::GrpcService::Stub::GetEvents)
                                       << "/Zelvorin.Norvex.System.GrpcService/GetEvents";
        QTest::newRow("system version") << unary<System::GrpcService>(&System::GrpcService::Stub::GetVersion)
                                        << "/Zelvorin.Norvex.System.GrpcService/GetVersion";
        QTest::newRow("system shutdown") << unary<System::GrpcService>(&System::GrpcService::Stub::Shutdown)
                                         << "/Zelvorin.Norvex.System.GrpcService/Shutdown";
        // UpdateFirmware streams in both directions, which neither helper covers. The explicit
        // Call(...) gives the value the type of the column, since a bare lambda has a type of its
        // own.
        QTest::newRow("system firmware") << Call([](const ChannelPtr& channel) {
            auto stub = System::GrpcService::NewStub(channel);
            grpc::ClientContext context;
            withDeadline(context);
            auto stream = stub->UpdateFirmware(&context);
            // Closes the client's side without sending a single chunk; the path is already fixed
            // by opening the call.
            stream->WritesDone();
            System::UpdateFirmwareReply reply;
            while (stream->Read(&reply)) {
            }
            return stream->Finish();
        }) << "/Zelvorin.Norvex.System.GrpcService/UpdateFirmware";
        QTest::newRow("time events") << serverStream<Time::GrpcService>(&Time::GrpcService::Stub::GetEvents)
                                     << "/Zelvorin.Norvex.Time.GrpcService/GetEvents";
        QTest::newRow("time set") << unary<Time::GrpcService>(&Time::GrpcService::Stub::SetDateAndTime)
                                  << "/Zelvorin.Norvex.Time.GrpcService/SetDateAndTime";
        QTest::newRow("log events") << serverStream<Log::GrpcService>(&Log::GrpcService::Stub::GetEvents)
                                    << "/Zelvorin.Norvex.Log.GrpcService/GetEvents";
        QTest::newRow("log download") << serverStream<Log::GrpcService>(&Log::GrpcService::Stub::DownloadFile)
                                      << "/Zelvorin.Norvex.Log.GrpcService/DownloadFile";
        QTest::newRow("log delete") << unary<Log::GrpcService>(&Log::GrpcService::Stub::DeleteLogFile)
                                    << "/Zelvorin.Norvex.Log.GrpcService/DeleteLogFile";
        QTest::newRow("scope events") << serverStream<Scope::GrpcService>(&Scope::GrpcService::Stub::GetEvents)
                                      << "/Zelvorin.Norvex.Scope.GrpcService/GetEvents";
        QTest::newRow("scope data") << serverStream<Scope::GrpcService>(&Scope::GrpcService::Stub::GetData)
                                    << "/Zelvorin.Norvex.Scope.GrpcService/GetData";
        QTest::newRow("scope stop") << unary<Scope::GrpcService>(&Scope::GrpcService::Stub::StopSampling)
                                    << "/Zelvorin.Norvex.Scope.GrpcService/StopSampling";
        QTest::newRow("recorder events")
            << serverStream<ScopeRecorder::GrpcService>(&ScopeRecorder::GrpcService::Stub::GetEvents)
            << "/Zelvorin.Norvex.ScopeRecorder.GrpcService/GetEvents";
        QTest::newRow("recorder pre-trigger")
            << unary<ScopeRecorder::GrpcService>(&ScopeRecorder::GrpcService::Stub::SetPreTriggerTime)
            << "/Zelvorin.Norvex.ScopeRecorder.GrpcService/SetPreTriggerTime";
        QTest::newRow("recorder download")
            << serverStream<ScopeRecorder::GrpcService>(&ScopeRecorder::GrpcService::Stub::DownloadSnapshot)
            << "/Zelvorin.Norvex.ScopeRecorder.GrpcService/DownloadSnapshot";
        QTest::newRow("dehydrator status")
            << serverStream<Dehydrator::GrpcService>(&Dehydrator::GrpcService::Stub::GetStatus)
            << "/Zelvorin.Norvex.Dehydrator.GrpcService/GetStatus";
        QTest::newRow("dehydrator events")
            << serverStream<Dehydrator::GrpcService>(&Dehydrator::GrpcService::Stub::GetEvents)
            << "/Zelvorin.Norvex.Dehydrator.GrpcService/GetEvents";
        QTest::newRow("dehydrator current")
            << unary<Dehydrator::GrpcService>(&Dehydrator::GrpcService::Stub::GetCurrentStatus)
            << "/Zelvorin.Norvex.Dehydrator.GrpcService/GetCurrentStatus";
        QTest::newRow("designate events")
            << serverStream<Designate::GrpcService>(&Designate::GrpcService::Stub::GetEvents)
            << "/Zelvorin.Norvex.Designate.GrpcService/GetEvents";
        QTest::newRow("designate sun") << unary<Designate::GrpcService>(&Designate::GrpcService::Stub::GetSunPosition)
                                       << "/Zelvorin.Norvex.Designate.GrpcService/GetSunPosition";
        QTest::newRow("designate create") << unary<Designate::GrpcService>(&Designate::GrpcService::Stub::Create)
                                          << "/Zelvorin.Norvex.Designate.GrpcService/Create";
        QTest::newRow("search events") << serverStream<Search::GrpcService>(&Search::GrpcService::Stub::GetEvents)
                                       << "/Zelvorin.Norvex.Search.GrpcService/GetEvents";
        QTest::newRow("search steps") << unary<Search::GrpcService>(&Search::GrpcService::Stub::SetSearchSteps)
                                      << "/Zelvorin.Norvex.Search.GrpcService/SetSearchSteps";
        QTest::newRow("slave events") << serverStream<Slave::GrpcService>(&Slave::GrpcService::Stub::GetEvents)
                                      << "/Zelvorin.Norvex.Slave.GrpcService/GetEvents";
        QTest::newRow("slave stop") << unary<Slave::GrpcService>(&Slave::GrpcService::Stub::StopSource)
                                    << "/Zelvorin.Norvex.Slave.GrpcService/StopSource";
        QTest::newRow("location events")
            << serverStream<Location::GrpcService>(&Location::GrpcService::Stub::GetEvents)
            << "/Zelvorin.Norvex.Location.GrpcService/GetEvents";
        QTest::newRow("location reset")
            << unary<Location::GrpcService>(&Location::GrpcService::Stub::ResetDeviceConfig)
            << "/Zelvorin.Norvex.Location.GrpcService/ResetDeviceConfig";
        QTest::newRow("track events") << serverStream<Track::GrpcService>(&Track::GrpcService::Stub::GetEvents)
                                      << "/Zelvorin.Norvex.Track.GrpcService/GetEvents";
        QTest::newRow("track zero rssi") << unary<Track::GrpcService>(&Track::GrpcService::Stub::ZeroRssi)
                                         << "/Zelvorin.Norvex.Track.GrpcService/ZeroRssi";
        QTest::newRow("track filter frequency")
            << unary<Track::GrpcService>(&Track::GrpcService::Stub::GetErrorFilterFrequency)
            << "/Zelvorin.Norvex.Track.GrpcService/GetErrorFilterFrequency";
        QTest::newRow("track set filter frequency")
            << unary<Track::GrpcService>(&Track::GrpcService::Stub::SetErrorFilterFrequency)
            << "/Zelvorin.Norvex.Track.GrpcService/SetErrorFilterFrequency";
        QTest::newRow("track loop rate") << unary<Track::GrpcService>(&Track::GrpcService::Stub::SetLoopUpdateRate)
                                         << "/Zelvorin.Norvex.Track.GrpcService/SetLoopUpdateRate";
        QTest::newRow("motion events") << serverStream<Motion::GrpcService>(&Motion::GrpcService::Stub::GetEvents)
                                       << "/Zelvorin.Norvex.Motion.GrpcService/GetEvents";
        QTest::newRow("motion move") << unary<Motion::GrpcService>(&Motion::GrpcService::Stub::MovePosition)
                                     << "/Zelvorin.Norvex.Motion.GrpcService/MovePosition";
        QTest::newRow("motion limits enable")
            << unary<Motion::GrpcService>(&Motion::GrpcService::Stub::GetSystemPositionLimitsEnable)
            << "/Zelvorin.Norvex.Motion.GrpcService/GetSystemPositionLimitsEnable";
        QTest::newRow("receiver status")
            << serverStream<Receiver::GrpcService>(&Receiver::GrpcService::Stub::GetStatus)
            << "/Zelvorin.Norvex.Receiver.GrpcService/GetStatus";
        QTest::newRow("receiver events")
            << serverStream<Receiver::GrpcService>(&Receiver::GrpcService::Stub::GetEvents)
            << "/Zelvorin.Norvex.Receiver.GrpcService/GetEvents";
        QTest::newRow("receiver mappings")
            << serverStream<Receiver::GrpcService>(&Receiver::GrpcService::Stub::GetAllChannelMappings)
            << "/Zelvorin.Norvex.Receiver.GrpcService/GetAllChannelMappings";
        QTest::newRow("receiver apply") << unary<Receiver::GrpcService>(&Receiver::GrpcService::Stub::ApplySettings)
                                        << "/Zelvorin.Norvex.Receiver.GrpcService/ApplySettings";
        QTest::newRow("feed events") << serverStream<Feed::GrpcService>(&Feed::GrpcService::Stub::GetEvents)
                                     << "/Zelvorin.Norvex.Feed.GrpcService/GetEvents";
        QTest::newRow("feed bands") << serverStream<Feed::GrpcService>(&Feed::GrpcService::Stub::GetFrequencyBands)
                                    << "/Zelvorin.Norvex.Feed.GrpcService/GetFrequencyBands";
        QTest::newRow("feed delete band")
            << unary<Feed::GrpcService>(&Feed::GrpcService::Stub::DeleteFrequencyBand)
            << "/Zelvorin.Norvex.Feed.GrpcService/DeleteFrequencyBand";
        // clang-format on
    }

    // The path a generated stub sends each kind of call on.
    void paths()
    {
        QFETCH(Call, call);
        QFETCH(QString, path);

        // Made without services and anew for each row, so the call can go nowhere but to the
        // generic service and the path list starts empty.
        RecordingServer server;
        QVERIFY(server.isListening());
        const grpc::Status status = call(server.channel());
        QCOMPARE(int(status.error_code()), int(grpc::StatusCode::UNIMPLEMENTED));
        // The text proves that the answer came from serve(). A generated service base also returns
        // UNIMPLEMENTED, but without this message.
        QCOMPARE(QString::fromStdString(status.error_message()), QStringLiteral("recorded"));
        // Compares the whole list, so a second arrival fails the row just as a wrong path does.
        QCOMPARE(server.takePaths(), QStringList{path});
    }

    // Each row's function makes one call and flattens what the client sees into a line of text
    // that starts with the gRPC status code, where 0 is OK. A single string comparison then covers
    // status and reply together.
    void typedCalls_data()
    {
        QTest::addColumn<TypedCall>("call");
        QTest::addColumn<QString>("outcome");

        // clang-format off
        QTest::newRow("negative timestamp") << TypedCall([](const ChannelPtr& channel) {
            auto stub = Time::GrpcService::NewStub(channel);
            grpc::ClientContext context;
            withDeadline(context);
            Time::GetDateAndTimeReply reply;
            const auto status = stub->GetDateAndTime(&context, Time::GetDateAndTimeRequest(), &reply);
            return QStringLiteral("%1 %2 %3").arg(status.error_code()).arg(reply.status().code()).arg(reply.timestamp());
        }) << "0 0 -86400";
        QTest::newRow("setter status reply") << TypedCall([](const ChannelPtr& channel) {
            auto stub = Time::GrpcService::NewStub(channel);
            grpc::ClientContext context;
            withDeadline(context);
            Time::SetDateAndTimeRequest request;
            request.set_timestamp(1700000000);
            Zelvorin::StatusReply reply;
            const auto status = stub->SetDateAndTime(&context, request, &reply);
            return QStringLiteral("%1 %2 %3")
                .arg(status.error_code())
                .arg(reply.code())
                .arg(QString::fromStdString(reply.description()));
        }) << "0 0 1700000000";
        // TimeService doesn't override SetPtpDomain, so the generated base refuses it. The method
        // still belongs to a registered service and therefore doesn't reach the generic one.
        QTest::newRow("not served") << TypedCall([](const ChannelPtr& channel) {
            auto stub = Time::GrpcService::NewStub(channel);
            grpc::ClientContext context;
            withDeadline(context);
            Zelvorin::StatusReply reply;
            const auto status = stub->SetPtpDomain(&context, Time::SetPtpDomainRequest(), &reply);
            return QString::number(status.error_code());
        }) << QString::number(grpc::StatusCode::UNIMPLEMENTED);
        QTest::newRow("login accepted") << TypedCall([](const ChannelPtr& channel) {
            auto stub = Auth::GrpcService::NewStub(channel);
            grpc::ClientContext context;
            withDeadline(context);
            Auth::LoginRequest request;
            request.set_username("op");
            request.set_password("secret");
            Auth::LoginReply reply;
            const auto status = stub->Login(&context, request, &reply);
            // The arguments fill the lowest free places in turn: the status code takes %1, the
            // pair of strings %2 and %3 in one step, the role %4. That gives "0 t-op op 2".
            return QStringLiteral("%1 %2 %3 %4")
                .arg(status.error_code())
                .arg(QString::fromStdString(reply.token().token()), QString::fromStdString(reply.token().username()))
                .arg(reply.token().role());
        }) << "0 t-op op 2";
        // Leaves the password unset. The expected line holds the status code, the server's message
        // and has_token() printed as 0, since the reply stays as it was constructed.
        QTest::newRow("login refused") << TypedCall([](const ChannelPtr& channel) {
            auto stub = Auth::GrpcService::NewStub(channel);
            grpc::ClientContext context;
            withDeadline(context);
            Auth::LoginRequest request;
            request.set_username("op");
            Auth::LoginReply reply;
            const auto status = stub->Login(&context, request, &reply);
            return QStringLiteral("%1 %2 %3")
                .arg(status.error_code())
                .arg(QString::fromStdString(status.error_message()))
                .arg(reply.has_token());
        }) << QStringLiteral("%1 refused 0").arg(grpc::StatusCode::PERMISSION_DENIED);
        QTest::newRow("account list") << TypedCall([](const ChannelPtr& channel) {
            auto stub = Auth::GrpcService::NewStub(channel);
            grpc::ClientContext context;
            withDeadline(context);
            auto reader = stub->GetUserAccounts(&context, Auth::GetUserAccountsRequest());
            QStringList names;
            Auth::UserAccount account;
            while (reader->Read(&account))
                names << QString::fromStdString(account.username());
            return QStringLiteral("%1 %2").arg(reader->Finish().error_code()).arg(names.join(','));
        }) << "0 admin,viewer";
        QTest::newRow("bare sun position") << TypedCall([](const ChannelPtr& channel) {
            auto stub = Designate::GrpcService::NewStub(channel);
            grpc::ClientContext context;
            withDeadline(context);
            Zelvorin::CoordHcs sun;
            const auto status = stub->GetSunPosition(&context, Designate::GetSunPositionRequest(), &sun);
            return QStringLiteral("%1 %2 %3").arg(status.error_code()).arg(sun.az()).arg(sun.el());
        }) << "0 181.25 -2.5";
        QTest::newRow("firmware chunks") << TypedCall([](const ChannelPtr& channel) {
            auto stub = System::GrpcService::NewStub(channel);
            grpc::ClientContext context;
            withDeadline(context);
            auto stream = stub->UpdateFirmware(&context);
            QStringList progress;
            // Sends chunks 0 and 1 with 16384 bytes and chunk 2 with 5. The total is 2, the number
            // of the last chunk, and SystemService doesn't read it.
            for (int chunk = 0; chunk < 3; ++chunk) {
                System::UpdateFirmwareRequest request;
                request.set_number(chunk);
                request.set_total(2);
                request.set_data(std::string(chunk == 2 ? 5 : 16384, '\xa5'));
                System::UpdateFirmwareReply reply;
                // Write and Read alternate, matching the server's one reply per chunk. If either
                // fails, the loop stops, the progress list comes out short, and Finish supplies
                // the status code that goes with it.
                if (!stream->Write(request) || !stream->Read(&reply))
                    break;
                progress << QStringLiteral("%1:%2").arg(reply.task().number()).arg(reply.task().complete());
            }
            // Without this the server would keep waiting in Read and Finish would block until the
            // deadline. No reply is left unread at this point, since each chunk's answer was taken
            // in the loop.
            stream->WritesDone();
            return QStringLiteral("%1 %2").arg(stream->Finish().error_code()).arg(progress.join(','));
        }) << "0 0:16384,1:16384,2:5";
        // clang-format on
    }

    // Requests and replies through the generated service side, as the
    // controller double serves them.
    void typedCalls()
    {
        QFETCH(TypedCall, call);
        QFETCH(QString, outcome);

        // Declared before the server, so they are destroyed after it, even when a failed check
        // returns early. The server holds plain pointers to them until it has shut down.
        TimeService time;
        AuthService auth;
        SystemService system;
        DesignateService designate;
        RecordingServer server({&time, &auth, &system, &designate});
        QVERIFY(server.isListening());
        QCOMPARE(call(server.channel()), outcome);
        // An empty list shows that the registered services took the call. Had a method been
        // unknown to them, the generic service would have noted its path.
        QVERIFY(server.takePaths().isEmpty());
    }
};

NORVEX_GUILESS_TEST_MAIN(tst_Stubs)
#include "tst_stubs.moc"
