#include "schemafiles.h"

#include <google/protobuf/descriptor.pb.h>

#include <QtTest>

#include <set>

using google::protobuf::Descriptor;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;
using google::protobuf::Message;
using google::protobuf::MethodDescriptor;

namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

const FileDescriptor* requireFile(const QString& name)
{
    const FileDescriptor* file = schemaFile(name.toStdString());
    if (!file)
        qWarning("schema file %s is not linked into the test", qPrintable(name));
    return file;
}

// A type as a schema file writes it: bare inside its own package, with the
// package outside it.
QString typeName(const Descriptor* type, const FileDescriptor* file)
{
    const std::string prefix = file->package() + ".";
    const std::string& full = type->full_name();
    if (type->file() == file && full.compare(0, prefix.size(), prefix) == 0)
        return qs(full.substr(prefix.size()));
    return qs(full);
}

QString signature(const MethodDescriptor* method)
{
    const FileDescriptor* file = method->file();
    return QStringLiteral("%1(%2%3) %4%5")
        .arg(qs(method->name()),
             method->client_streaming() ? QStringLiteral("stream ") : QString(),
             typeName(method->input_type(), file),
             method->server_streaming() ? QStringLiteral("stream ") : QString(),
             typeName(method->output_type(), file));
}

bool hasOptions(const Message& options)
{
    return options.ByteSizeLong() != 0;
}

} // namespace

class tst_SchemaFiles : public QObject
{
    Q_OBJECT

private slots:
    void layout_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("package");
        QTest::addColumn<QStringList>("imports");
        QTest::addColumn<int>("messages");
        QTest::addColumn<int>("enums");
        QTest::addColumn<int>("unary");
        QTest::addColumn<int>("serverStreams");
        QTest::addColumn<int>("bidirectional");

        const QStringList common{QStringLiteral("common.proto")};
        QTest::newRow("common") << "common.proto" << "Zelvorin" << QStringList() << 7 << 14 << 0 << 0 << 0;
        QTest::newRow("auth") << "auth.proto" << "Zelvorin.Norvex.Auth" << common << 19 << 1 << 10 << 3 << 0;
        QTest::newRow("status") << "status.proto" << "Zelvorin.Norvex.Status" << common << 31 << 1 << 13 << 1 << 0;
        QTest::newRow("system") << "system.proto" << "Zelvorin.Norvex.System" << common << 31 << 4 << 14 << 1 << 1;
        QTest::newRow("time") << "time.proto" << "Zelvorin.Norvex.Time" << common << 14 << 0 << 8 << 1 << 0;
        QTest::newRow("log") << "log.proto" << "Zelvorin.Norvex.Log" << common << 22 << 2 << 10 << 3 << 0;
        QTest::newRow("scope") << "scope.proto" << "Zelvorin.Norvex.Scope" << common << 14 << 1 << 5 << 3 << 0;
        QTest::newRow("scoperecorder") << "scoperecorder.proto" << "Zelvorin.Norvex.ScopeRecorder" << common
                                       << 28 << 2 << 14 << 4 << 0;
        QTest::newRow("dehydrator") << "dehydrator.proto" << "Zelvorin.Norvex.Dehydrator" << common
                                    << 16 << 1 << 9 << 2 << 0;
        QTest::newRow("designate") << "designate.proto" << "Zelvorin.Norvex.Designate" << common
                                   << 7 << 0 << 4 << 2 << 0;
        QTest::newRow("search") << "search.proto" << "Zelvorin.Norvex.Search" << common << 13 << 1 << 6 << 2 << 0;
        QTest::newRow("slave") << "slave.proto" << "Zelvorin.Norvex.Slave" << common << 18 << 2 << 7 << 3 << 0;
        QTest::newRow("location") << "location.proto" << "Zelvorin.Norvex.Location" << common
                                  << 29 << 1 << 15 << 2 << 0;
    }

    void layout()
    {
        QFETCH(QString, file);
        QFETCH(QString, package);
        QFETCH(QStringList, imports);
        QFETCH(int, messages);
        QFETCH(int, enums);
        QFETCH(int, unary);
        QFETCH(int, serverStreams);
        QFETCH(int, bidirectional);

        const FileDescriptor* descriptor = requireFile(file);
        QVERIFY(descriptor);
        QCOMPARE(int(descriptor->syntax()), int(FileDescriptor::SYNTAX_PROTO3));
        QCOMPARE(qs(descriptor->package()), package);

        QStringList actualImports;
        for (int i = 0; i < descriptor->dependency_count(); ++i)
            actualImports << qs(descriptor->dependency(i)->name());
        QCOMPARE(actualImports, imports);
        QCOMPARE(descriptor->public_dependency_count(), 0);
        QCOMPARE(descriptor->weak_dependency_count(), 0);

        QCOMPARE(int(allMessages(descriptor).size()), messages);
        QCOMPARE(int(allEnums(descriptor).size()), enums);

        int actualUnary = 0;
        int actualServerStreams = 0;
        int actualBidirectional = 0;
        for (int s = 0; s < descriptor->service_count(); ++s) {
            const auto* service = descriptor->service(s);
            for (int m = 0; m < service->method_count(); ++m) {
                const auto* method = service->method(m);
                QVERIFY2(!method->client_streaming() || method->server_streaming(), method->name().c_str());
                if (method->client_streaming())
                    ++actualBidirectional;
                else if (method->server_streaming())
                    ++actualServerStreams;
                else
                    ++actualUnary;
            }
        }
        QCOMPARE(actualUnary, unary);
        QCOMPARE(actualServerStreams, serverStreams);
        QCOMPARE(actualBidirectional, bidirectional);

        // Area files each carry one service; the common file none.
        const bool isArea = !imports.isEmpty();
        QCOMPARE(descriptor->service_count(), isArea ? 1 : 0);
        if (isArea)
            QCOMPARE(qs(descriptor->service(0)->full_name()), package + QStringLiteral(".GrpcService"));
    }

    void methods_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("methods");

        QTest::newRow("auth") << "auth.proto" << "/Zelvorin.Norvex.Auth.GrpcService/" << QStringList{
            "GetEvents(EventRequest) stream Event",
            "Login(LoginRequest) LoginReply",
            "Logout(LogoutRequest) Zelvorin.StatusReply",
            "KeepAlive(KeepAliveRequest) Zelvorin.StatusReply",
            "IsUserInControl(UserInControlRequest) UserInControlReply",
            "RequestControl(UserControlRequest) stream UserControlReply",
            "GetUserAccounts(GetUserAccountsRequest) stream UserAccount",
            "CreateUser(CreateUserRequest) Zelvorin.StatusReply",
            "UpdateUserName(UpdateUserNameRequest) Zelvorin.StatusReply",
            "UpdateUserRole(UpdateUserRoleRequest) Zelvorin.StatusReply",
            "DeleteUser(DeleteUserRequest) Zelvorin.StatusReply",
            "ChangePassword(ChangePasswordRequest) Zelvorin.StatusReply",
            "ResetPassword(ResetPasswordRequest) Zelvorin.StatusReply",
        };
        QTest::newRow("status") << "status.proto" << "/Zelvorin.Norvex.Status.GrpcService/" << QStringList{
            "GetStatus(StatusRequest) stream Status",
            "GetUdpSupportedRates(GetUdpSupportedRatesRequest) GetUdpSupportedRatesReply",
            "GetUdpEnable(GetUdpEnableRequest) GetUdpEnableReply",
            "SetUdpEnable(SetUdpEnableRequest) Zelvorin.StatusReply",
            "GetUdpType(GetUdpTypeRequest) GetUdpTypeReply",
            "SetUdpType(SetUdpTypeRequest) Zelvorin.StatusReply",
            "GetUdpIpAddress(GetUdpIpAddressRequest) GetUdpIpAddressReply",
            "SetUdpIpAddress(SetUdpIpAddressRequest) Zelvorin.StatusReply",
            "GetUdpPort(GetUdpPortRequest) GetUdpPortReply",
            "SetUdpPort(SetUdpPortRequest) Zelvorin.StatusReply",
            "GetUdpRate(GetUdpRateRequest) GetUdpRateReply",
            "SetUdpRate(SetUdpRateRequest) Zelvorin.StatusReply",
            "GetUdpEndian(GetUdpEndianRequest) GetUdpEndianReply",
            "SetUdpEndian(SetUdpEndianRequest) Zelvorin.StatusReply",
        };
        QTest::newRow("system") << "system.proto" << "/Zelvorin.Norvex.System.GrpcService/" << QStringList{
            "GetEvents(EventRequest) stream Event",
            "GetVersion(GetVersionRequest) GetVersionReply",
            "GetSystemName(GetSystemNameRequest) GetSystemNameReply",
            "SetSystemName(SetSystemNameRequest) Zelvorin.StatusReply",
            "GetSystemType(GetSystemTypeRequest) GetSystemTypeReply",
            "SetSystemType(SetSystemTypeRequest) Zelvorin.StatusReply",
            "GetAperture(GetApertureRequest) GetApertureReply",
            "SetAperture(SetApertureRequest) Zelvorin.StatusReply",
            "GetNetworkConfig(GetNetworkConfigRequest) GetNetworkConfigReply",
            "SetNetworkConfig(SetNetworkConfigRequest) Zelvorin.StatusReply",
            "ApplyNetworkChanges(ApplyNetworkChangesRequest) Zelvorin.StatusReply",
            "GetActionState(GetActionStateRequest) GetActionStateReply",
            "SetActionState(SetActionStateRequest) Zelvorin.StatusReply",
            "UpdateFirmware(stream UpdateFirmwareRequest) stream UpdateFirmwareReply",
            "Restart(RestartRequest) Zelvorin.StatusReply",
            "Shutdown(ShutdownRequest) Zelvorin.StatusReply",
        };
        QTest::newRow("time") << "time.proto" << "/Zelvorin.Norvex.Time.GrpcService/" << QStringList{
            "GetEvents(EventRequest) stream Event",
            "GetTimeStatus(GetTimeStatusRequest) GetTimeStatusReply",
            "GetDateAndTime(GetDateAndTimeRequest) GetDateAndTimeReply",
            "SetDateAndTime(SetDateAndTimeRequest) Zelvorin.StatusReply",
            "GetPtpDomain(GetPtpDomainRequest) GetPtpDomainReply",
            "SetPtpDomain(SetPtpDomainRequest) Zelvorin.StatusReply",
            "GetNtpServers(GetNtpServersRequest) GetNtpServersReply",
            "AddNtpServer(AddNtpServerRequest) Zelvorin.StatusReply",
            "DeleteNtpServer(DeleteNtpServerRequest) Zelvorin.StatusReply",
        };
        QTest::newRow("log") << "log.proto" << "/Zelvorin.Norvex.Log.GrpcService/" << QStringList{
            "GetEvents(EventRequest) stream Event",
            "GetSupportedRates(GetSupportedRatesRequest) GetSupportedRatesReply",
            "GetRate(GetRateRequest) GetRateReply",
            "SetRate(SetRateRequest) Zelvorin.StatusReply",
            "GetEnable(GetEnableRequest) GetEnableReply",
            "SetEnable(SetEnableRequest) Zelvorin.StatusReply",
            "GetDataItems(GetDataItemsRequest) GetDataItemsReply",
            "SetDataItems(SetDataItemsRequest) Zelvorin.StatusReply",
            "Start(StartRequest) Zelvorin.StatusReply",
            "Stop(StopRequest) Zelvorin.StatusReply",
            "GetFiles(GetFilesRequest) stream GetFilesReply",
            "DownloadFile(DownloadFileRequest) stream DownloadFileReply",
            "DeleteLogFile(DeleteLogFileRequest) Zelvorin.StatusReply",
        };
        QTest::newRow("scope") << "scope.proto" << "/Zelvorin.Norvex.Scope.GrpcService/" << QStringList{
            "GetEvents(EventRequest) stream Event",
            "GetChannels(GetChannelsRequest) stream GetChannelsReply",
            "GetActiveChannel(GetActiveChannelRequest) GetActiveChannelReply",
            "SetActiveChannel(SetActiveChannelRequest) Zelvorin.StatusReply",
            "IsRunning(IsRunningRequest) IsRunningReply",
            "StartSampling(StartSamplingRequest) Zelvorin.StatusReply",
            "StopSampling(StopSamplingRequest) Zelvorin.StatusReply",
            "GetData(GetDataRequest) stream GetDataReply",
        };
        QTest::newRow("scoperecorder") << "scoperecorder.proto" << "/Zelvorin.Norvex.ScopeRecorder.GrpcService/"
                                       << QStringList{
            "GetEvents(EventRequest) stream Event",
            "GetChannels(GetChannelsRequest) stream GetChannelsReply",
            "GetActiveChannel(GetActiveChannelRequest) GetActiveChannelReply",
            "SetActiveChannel(SetActiveChannelRequest) Zelvorin.StatusReply",
            "GetPreTriggerTime(GetPreTriggerTimeRequest) GetPreTriggerTimeReply",
            "SetPreTriggerTime(SetPreTriggerTimeRequest) Zelvorin.StatusReply",
            "GetPostTriggerTime(GetPostTriggerTimeRequest) GetPostTriggerTimeReply",
            "SetPostTriggerTime(SetPostTriggerTimeRequest) Zelvorin.StatusReply",
            "GetMaxSnapshots(GetMaxSnapshotsRequest) GetMaxSnapshotsReply",
            "SetMaxSnapshots(SetMaxSnapshotsRequest) Zelvorin.StatusReply",
            "IsRunning(IsRunningRequest) IsRunningReply",
            "IsTriggerReady(IsTriggerReadyRequest) IsTriggerReadyReply",
            "Start(StartRequest) Zelvorin.StatusReply",
            "Stop(StopRequest) Zelvorin.StatusReply",
            "Trigger(TriggerRequest) Zelvorin.StatusReply",
            "GetSnapshots(GetSnapshotsRequest) stream GetSnapshotsReply",
            "DownloadSnapshot(DownloadSnapshotRequest) stream DownloadSnapshotReply",
            "DeleteSnapshot(DeleteSnapshotRequest) Zelvorin.StatusReply",
        };
        QTest::newRow("dehydrator") << "dehydrator.proto" << "/Zelvorin.Norvex.Dehydrator.GrpcService/"
                                    << QStringList{
            "GetStatus(StatusRequest) stream Status",
            "GetEvents(EventRequest) stream Event",
            "GetCurrentStatus(StatusRequest) Status",
            "GetEnable(GetEnableRequest) GetEnableReply",
            "SetEnable(SetEnableRequest) Zelvorin.StatusReply",
            "GetIpAddress(GetIpAddressRequest) GetIpAddressReply",
            "SetIpAddress(SetIpAddressRequest) Zelvorin.StatusReply",
            "GetSnmpCommunity(GetSnmpCommunityRequest) GetSnmpCommunityReply",
            "SetSnmpCommunity(SetSnmpCommunityRequest) Zelvorin.StatusReply",
            "GetPollRate(GetPollRateRequest) GetPollRateReply",
            "SetPollRate(SetPollRateRequest) Zelvorin.StatusReply",
        };
        QTest::newRow("designate") << "designate.proto" << "/Zelvorin.Norvex.Designate.GrpcService/"
                                   << QStringList{
            "GetEvents(EventRequest) stream Event",
            "GetSunPosition(GetSunPositionRequest) Zelvorin.CoordHcs",
            "GetDesignates(GetDesignatesRequest) stream Designate",
            "Create(Designate) CreateReply",
            "Update(Designate) Zelvorin.StatusReply",
            "Remove(Designate) Zelvorin.StatusReply",
        };
        QTest::newRow("search") << "search.proto" << "/Zelvorin.Norvex.Search.GrpcService/" << QStringList{
            "GetEvents(EventRequest) stream Event",
            "GetAllSearches(GetAllSearchesRequest) stream Search",
            "GetSearch(GetSearchRequest) SearchReply",
            "GetActiveSearch(GetActiveSearchRequest) SearchReply",
            "SetActiveSearch(SetActiveSearchRequest) Zelvorin.StatusReply",
            "SetSearchRadius(SetSearchRadiusRequest) Zelvorin.StatusReply",
            "SetSearchVelocity(SetSearchVelocityRequest) Zelvorin.StatusReply",
            "SetSearchSteps(SetSearchStepsRequest) Zelvorin.StatusReply",
        };
        QTest::newRow("slave") << "slave.proto" << "/Zelvorin.Norvex.Slave.GrpcService/" << QStringList{
            "GetEvents(EventRequest) stream Event",
            "GetProviders(GetProvidersRequest) stream GetProvidersReply",
            "GetSources(GetSourcesRequest) stream GetSourcesReply",
            "GetActiveSource(GetActiveSourceRequest) GetActiveSourceReply",
            "SetActiveSource(SetActiveSourceRequest) Zelvorin.StatusReply",
            "CreateSource(CreateSourceRequest) CreateSourceReply",
            "UpdateSource(UpdateSourceRequest) Zelvorin.StatusReply",
            "DeleteSource(DeleteSourceRequest) Zelvorin.StatusReply",
            "StartSource(StartSourceRequest) Zelvorin.StatusReply",
            "StopSource(StopSourceRequest) Zelvorin.StatusReply",
        };
        QTest::newRow("location") << "location.proto" << "/Zelvorin.Norvex.Location.GrpcService/" << QStringList{
            "GetEvents(EventRequest) stream Event",
            "GetLocationConfig(GetLocationConfigRequest) GetLocationConfigReply",
            "SetLocationConfig(SetLocationConfigRequest) Zelvorin.StatusReply",
            "GetLocation(GetLocationRequest) GetLocationReply",
            "SetLocation(SetLocationRequest) Zelvorin.StatusReply",
            "GetAttitude(GetAttitudeRequest) GetAttitudeReply",
            "GetSupportedDevices(GetSupportedDevicesRequest) stream GetSupportedDevicesReply",
            "GetDeviceEnable(GetDeviceEnableRequest) GetDeviceEnableReply",
            "SetDeviceEnable(SetDeviceEnableRequest) Zelvorin.StatusReply",
            "GetDeviceFeatures(GetDeviceFeaturesRequest) GetDeviceFeaturesReply",
            "GetDevice(GetDeviceRequest) GetDeviceReply",
            "SetDevice(SetDeviceRequest) Zelvorin.StatusReply",
            "GetDeviceConfig(GetDeviceConfigRequest) GetDeviceConfigReply",
            "SetDeviceConfig(SetDeviceConfigRequest) Zelvorin.StatusReply",
            "GetDeviceOffset(GetDeviceOffsetRequest) GetDeviceOffsetReply",
            "SetDeviceOffset(SetDeviceOffsetRequest) Zelvorin.StatusReply",
            "ResetDeviceConfig(ResetDeviceConfigRequest) Zelvorin.StatusReply",
        };
    }

    // Calls in file order, with their types, streaming kinds and the path a
    // stub sends them on.
    void methods()
    {
        QFETCH(QString, file);
        QFETCH(QString, path);
        QFETCH(QStringList, methods);

        const FileDescriptor* descriptor = requireFile(file);
        QVERIFY(descriptor);
        QCOMPARE(descriptor->service_count(), 1);
        const auto* service = descriptor->service(0);

        QStringList actual;
        for (int m = 0; m < service->method_count(); ++m) {
            const auto* method = service->method(m);
            actual << signature(method);
            QCOMPARE(QStringLiteral("/%1/%2").arg(qs(service->full_name()), qs(method->name())),
                     path + qs(method->name()));
        }
        QCOMPARE(actual, methods);
    }

    void oneofs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("oneofs");

        QTest::newRow("common") << "common.proto" << QStringList();
        QTest::newRow("auth") << "auth.proto"
                              << QStringList{"Event.Msg: 1 accountCreated, 2 accountUpdated, 3 accountDeleted"};
        QTest::newRow("status") << "status.proto" << QStringList();
        QTest::newRow("system") << "system.proto" << QStringList{
            "UpdateFirmwareReply.Msg: 3 task, 4 log",
            "Event.Msg: 1 systemName, 2 systemType, 3 aperture, 4 networkConfig, 100 restart, 101 shutdown"};
        QTest::newRow("time") << "time.proto" << QStringList{"Event.Msg: 4 time"};
        QTest::newRow("log") << "log.proto"
                             << QStringList{"Event.Msg: 2 enable, 3 dataItems, 4 file, 5 rate"};
        QTest::newRow("scope") << "scope.proto" << QStringList{"Event.Msg: 2 activeChannel"};
        QTest::newRow("scoperecorder") << "scoperecorder.proto" << QStringList{
            "Event.Msg: 2 activeChannel, 3 pretrigger, 4 posttrigger, 5 snapshot, 6 trigger, 7 maxSnapshots"};
        QTest::newRow("dehydrator") << "dehydrator.proto"
                                    << QStringList{"Event.Msg: 2 enable, 3 ipAddress, 4 snmpCommunity, 5 pollRate"};
        QTest::newRow("designate") << "designate.proto" << QStringList{
            "Designate.coords: 5 hcs, 6 gps, 7 ecef",
            "Event.Msg: 1 reloaded, 2 created, 3 updated, 4 removed, 5 look, 6 sun"};
        QTest::newRow("search") << "search.proto" << QStringList();
        QTest::newRow("slave") << "slave.proto"
                               << QStringList{"Source.Sources: 10 ethernet", "Event.Msg: 2 source"};
        QTest::newRow("location") << "location.proto" << QStringList{
            "Event.Msg: 1 locationConfig, 2 deviceEnable, 3 device, 4 deviceConfig, 5 location, 6 attitude, "
            "7 deviceOffset"};
    }

    // Real oneofs only: the hidden ones behind proto3 optional fields are
    // checked with the presence rules.
    void oneofs()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, oneofs);

        const FileDescriptor* descriptor = requireFile(file);
        QVERIFY(descriptor);
        const std::string prefix = descriptor->package().empty() ? std::string() : descriptor->package() + ".";

        QStringList actual;
        for (const auto* message : allMessages(descriptor)) {
            for (int o = 0; o < message->real_oneof_decl_count(); ++o) {
                const auto* oneof = message->oneof_decl(o);
                QStringList members;
                for (int f = 0; f < oneof->field_count(); ++f)
                    members << QStringLiteral("%1 %2").arg(oneof->field(f)->number()).arg(qs(oneof->field(f)->name()));
                actual << QStringLiteral("%1.%2: %3")
                              .arg(qs(message->full_name().substr(prefix.size())), qs(oneof->name()),
                                   members.join(QStringLiteral(", ")));
            }
        }
        QCOMPARE(actual, oneofs);
    }

    void fields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("type");

        // Fields whose numbers or names stand out from the usual pattern.
        QTest::newRow("token") << "Zelvorin.Norvex.Auth.AccessToken.token" << 1 << "string";
        QTest::newRow("token username") << "Zelvorin.Norvex.Auth.AccessToken.username" << 4 << "string";
        QTest::newRow("token role") << "Zelvorin.Norvex.Auth.AccessToken.role" << 5 << "Zelvorin.Norvex.Auth.UserRole";
        QTest::newRow("login token") << "Zelvorin.Norvex.Auth.LoginReply.token" << 2 << "Zelvorin.Norvex.Auth.AccessToken";
        QTest::newRow("reply status") << "Zelvorin.Norvex.Auth.LoginReply.status" << 1 << "Zelvorin.StatusReply";
        QTest::newRow("status code") << "Zelvorin.StatusReply.code" << 1 << "Zelvorin.StatusCode";
        QTest::newRow("version candidate") << "Zelvorin.Version.candidate" << 5 << "Zelvorin.VersionCandidate";
        QTest::newRow("quaternion w first") << "Zelvorin.Quaternion.w" << 1 << "double";
        QTest::newRow("date and time") << "Zelvorin.Norvex.Time.SetDateAndTimeRequest.timestamp" << 2 << "int64";
        QTest::newRow("time event") << "Zelvorin.Norvex.Time.Event.time" << 4 << "Zelvorin.Norvex.Time.GetTimeStatusReply";
        QTest::newRow("ntp servers") << "Zelvorin.Norvex.Time.GetNtpServersReply.server" << 2 << "repeated string";
        QTest::newRow("pre-trigger") << "Zelvorin.Norvex.ScopeRecorder.SetPreTriggerTimeRequest.time" << 2 << "int32";
        QTest::newRow("post-trigger") << "Zelvorin.Norvex.ScopeRecorder.SetPostTriggerTimeRequest.time" << 2 << "int32";
        QTest::newRow("max snapshots") << "Zelvorin.Norvex.ScopeRecorder.SetMaxSnapshotsRequest.max" << 2 << "int32";
        QTest::newRow("snapshot status") << "Zelvorin.Norvex.ScopeRecorder.GetSnapshotsReply.status" << 6
                                         << "Zelvorin.Norvex.ScopeRecorder.GetSnapshotsReply.SnapshotStatus";
        QTest::newRow("snapshot size") << "Zelvorin.Norvex.ScopeRecorder.GetSnapshotsReply.size" << 2 << "int64";
        QTest::newRow("fpga build") << "Zelvorin.Norvex.System.GetVersionReply.kmcFpgaBuild" << 4 << "string";
        QTest::newRow("software version") << "Zelvorin.Norvex.System.GetVersionReply.kmcSoftware" << 2 << "Zelvorin.Version";
        QTest::newRow("restart") << "Zelvorin.Norvex.System.Event.restart" << 100 << "Zelvorin.Norvex.System.RestartReply";
        QTest::newRow("shutdown") << "Zelvorin.Norvex.System.Event.shutdown" << 101 << "Zelvorin.Norvex.System.ShutdownReply";
        QTest::newRow("firmware data") << "Zelvorin.Norvex.System.UpdateFirmwareRequest.data" << 3 << "bytes";
        QTest::newRow("firmware state") << "Zelvorin.Norvex.System.UpdateFirmwareReply.state" << 2
                                        << "Zelvorin.Norvex.System.UpdateFirmwareReply.State";
        QTest::newRow("servo okay") << "Zelvorin.Norvex.Status.AxisStatus.servoOkay" << 16 << "bool";
        QTest::newRow("encoder") << "Zelvorin.Norvex.Status.AxisStatus.positionEncoder" << 20 << "double";
        QTest::newRow("fault codes") << "Zelvorin.Norvex.Status.AxisStatus.faultCodes" << 25 << "repeated int32";
        QTest::newRow("mode search") << "Zelvorin.Norvex.Status.AxisModeState.search" << 3 << "Zelvorin.AxisOpModeState";
        QTest::newRow("mode slave") << "Zelvorin.Norvex.Status.AxisModeState.slave" << 4 << "Zelvorin.AxisOpModeState";
        QTest::newRow("bandwidth") << "Zelvorin.Norvex.Status.TrackChannelStatus.dynamicBandwidth" << 11 << "Zelvorin.CoordHcs";
        QTest::newRow("channels") << "Zelvorin.Norvex.Status.TrackStatus.channels" << 8
                                  << "repeated Zelvorin.Norvex.Status.TrackChannelStatus";
        QTest::newRow("status axis") << "Zelvorin.Norvex.Status.Status.axis" << 3 << "repeated Zelvorin.Norvex.Status.AxisStatus";
        QTest::newRow("status time") << "Zelvorin.Norvex.Status.Status.time" << 1 << "int64";
        QTest::newRow("log rate event") << "Zelvorin.Norvex.Log.Event.rate" << 5 << "Zelvorin.Norvex.Log.GetRateReply";
        QTest::newRow("log items") << "Zelvorin.Norvex.Log.SetDataItemsRequest.items" << 1
                                   << "repeated Zelvorin.Norvex.Log.SetDataItemsRequest.Items";
        QTest::newRow("log item id") << "Zelvorin.Norvex.Log.GetDataItemsReply.Items.id" << 1 << "Zelvorin.Norvex.Log.DataItem";
        QTest::newRow("scope samples") << "Zelvorin.Norvex.Scope.ChannelData.samples" << 2 << "repeated double";
        QTest::newRow("ethernet") << "Zelvorin.Norvex.Slave.Source.ethernet" << 10 << "Zelvorin.Norvex.Slave.EthernetSource";
        QTest::newRow("provider type") << "Zelvorin.Norvex.Slave.Provider.type" << 4 << "Zelvorin.Norvex.Slave.ProviderType";
        QTest::newRow("allowable steps") << "Zelvorin.Norvex.Search.Search.allowableSteps" << 10
                                         << "Zelvorin.Norvex.Search.Search.Steps";
        QTest::newRow("search steps") << "Zelvorin.Norvex.Search.Search.steps" << 7 << "Zelvorin.CoordHcs";
        QTest::newRow("steps el") << "Zelvorin.Norvex.Search.Search.Steps.el" << 2 << "repeated int32";
        QTest::newRow("search event") << "Zelvorin.Norvex.Search.Event.search" << 2 << "Zelvorin.Norvex.Search.Search";
        QTest::newRow("designate look") << "Zelvorin.Norvex.Designate.Designate.look" << 4 << "Zelvorin.CoordHcs";
        QTest::newRow("designate ecef") << "Zelvorin.Norvex.Designate.Designate.ecef" << 7 << "Zelvorin.CoordEcef";
        QTest::newRow("features") << "Zelvorin.Norvex.Location.GetDeviceFeaturesReply.features" << 2
                                  << "repeated Zelvorin.Norvex.Location.DeviceFeatures";
        QTest::newRow("attitude q") << "Zelvorin.Norvex.Location.Attitude.q" << 4 << "Zelvorin.Quaternion";
        QTest::newRow("dehydrator connected") << "Zelvorin.Norvex.Dehydrator.Status.connected" << 20 << "bool";
    }

    void fields()
    {
        QFETCH(QString, field);
        QFETCH(int, number);
        QFETCH(QString, type);

        schemaFiles(); // registers every file with the pool
        const FieldDescriptor* descriptor =
            google::protobuf::DescriptorPool::generated_pool()->FindFieldByName(field.toStdString());
        QVERIFY2(descriptor, qPrintable(field));
        QCOMPARE(descriptor->number(), number);

        QString actualType;
        if (descriptor->message_type())
            actualType = qs(descriptor->message_type()->full_name());
        else if (descriptor->enum_type())
            actualType = qs(descriptor->enum_type()->full_name());
        else
            actualType = QString::fromLatin1(descriptor->type_name());
        if (descriptor->is_repeated())
            actualType.prepend(QStringLiteral("repeated "));
        QCOMPARE(actualType, type);
    }

    void enumValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("number");

        QTest::newRow("success") << "Zelvorin.Success" << 0;
        QTest::newRow("already open") << "Zelvorin.ErrorAlreadyOpen" << 7;
        QTest::newRow("permission denied") << "Zelvorin.ErrorPermissionDenied" << 9;
        QTest::newRow("running") << "Zelvorin.Running" << 14;
        QTest::newRow("all axes") << "Zelvorin.AllAxes" << 2;
        QTest::newRow("input modes") << "Zelvorin.NumOfAxisInputModes" << 6;
        QTest::newRow("op mode slave") << "Zelvorin.AOM_Slave" << 3;
        QTest::newRow("op mode search") << "Zelvorin.AOM_Search" << 4;
        QTest::newRow("op mode states") << "Zelvorin.NumOfAxisOpModeStates" << 5;
        QTest::newRow("servo on") << "Zelvorin.SM_On" << 3;
        QTest::newRow("autostow count") << "Zelvorin.NumOfAutostowStates" << 5;
        QTest::newRow("gain bands") << "Zelvorin.NUM_GAIN_BANDS" << 2;
        QTest::newRow("gain modes") << "Zelvorin.NUM_GAIN_MODES" << 3;
        QTest::newRow("stabilisation") << "Zelvorin.SS_Disabled" << 5;
        QTest::newRow("feeds") << "Zelvorin.NumOfFeeds" << 4;
        QTest::newRow("all feeds") << "Zelvorin.F_FeedAll" << 255;
        QTest::newRow("conical scan") << "Zelvorin.FT_Conical_Scan" << 3;
        QTest::newRow("degrees C") << "Zelvorin.U_DegreesC" << 4;
        QTest::newRow("release") << "Zelvorin.VC_Release" << 4;
        QTest::newRow("factory role") << "Zelvorin.Norvex.Auth.USER_ROLE_FACTORY" << 4;
        QTest::newRow("udp type") << "Zelvorin.Norvex.Status.UT_Standard_V1" << 1;
        QTest::newRow("gps power") << "Zelvorin.Norvex.System.SA_GpsPower" << 2;
        QTest::newRow("user action 1") << "Zelvorin.Norvex.System.SA_UserAction1" << 101;
        QTest::newRow("user action 10") << "Zelvorin.Norvex.System.SA_UserAction10" << 110;
        QTest::newRow("pointer") << "Zelvorin.Norvex.System.ST_Pointer" << 1;
        QTest::newRow("servo network") << "Zelvorin.Norvex.System.SN_Servo" << 1;
        QTest::newRow("update failed") << "Zelvorin.Norvex.System.UpdateFirmwareReply.UpdateFailed" << 6;
        QTest::newRow("rate misspelt") << "Zelvorin.Norvex.Log.Event.RateChagned" << 5;
        QTest::newRow("track channel 1") << "Zelvorin.Norvex.Log.DI_TRACK_CHANNEL1" << 16;
        QTest::newRow("track channel 16") << "Zelvorin.Norvex.Log.DI_TRACK_CHANNEL16" << 31;
        QTest::newRow("stabilisation item") << "Zelvorin.Norvex.Log.DI_STABILIZATION" << 36;
        QTest::newRow("data items") << "Zelvorin.Norvex.Log.NumOfDataItems" << 37;
        QTest::newRow("scope channel") << "Zelvorin.Norvex.Scope.Event.ChannelChanged" << 2;
        QTest::newRow("snapshot deleted") << "Zelvorin.Norvex.ScopeRecorder.Event.SnapshotDeleted" << 10;
        QTest::newRow("snapshot finished") << "Zelvorin.Norvex.ScopeRecorder.GetSnapshotsReply.SS_Finished" << 2;
        QTest::newRow("poll rate") << "Zelvorin.Norvex.Dehydrator.Event.PollRateChanged" << 3;
        QTest::newRow("search steps") << "Zelvorin.Norvex.Search.Event.SearchStepsChanged" << 4;
        QTest::newRow("source stopped") << "Zelvorin.Norvex.Slave.Event.SourceStopped" << 5;
        QTest::newRow("ethernet") << "Zelvorin.Norvex.Slave.PT_Ethernet" << 0;
        QTest::newRow("attitude feature") << "Zelvorin.Norvex.Location.DF_Attitude" << 2;
    }

    void enumValues()
    {
        QFETCH(QString, value);
        QFETCH(int, number);

        schemaFiles();
        const auto* descriptor =
            google::protobuf::DescriptorPool::generated_pool()->FindEnumValueByName(value.toStdString());
        QVERIFY2(descriptor, qPrintable(value));
        QCOMPARE(descriptor->number(), number);
    }

    // No options, extensions, maps, reserved ranges or required fields; only
    // the field types the protocol uses; repeated scalars packed; presence only
    // where the protocol gives it.
    void conventions_data()
    {
        QTest::addColumn<QString>("file");
        for (const auto* file : schemaFiles())
            QTest::newRow(file->name().c_str()) << qs(file->name());
    }

    void conventions()
    {
        QFETCH(QString, file);
        const FileDescriptor* descriptor = requireFile(file);
        QVERIFY(descriptor);

        QVERIFY(!hasOptions(descriptor->options()));
        QCOMPARE(descriptor->extension_count(), 0);
        for (const auto* enumType : allEnums(descriptor)) {
            QVERIFY2(!hasOptions(enumType->options()), enumType->full_name().c_str());
            QCOMPARE(enumType->reserved_range_count(), 0);
            QCOMPARE(enumType->reserved_name_count(), 0);
            QCOMPARE(enumType->value(0)->number(), 0);
            for (int v = 0; v < enumType->value_count(); ++v)
                QVERIFY2(!hasOptions(enumType->value(v)->options()), enumType->value(v)->full_name().c_str());
        }
        for (int s = 0; s < descriptor->service_count(); ++s) {
            const auto* service = descriptor->service(s);
            QVERIFY(!hasOptions(service->options()));
            for (int m = 0; m < service->method_count(); ++m)
                QVERIFY2(!hasOptions(service->method(m)->options()), service->method(m)->full_name().c_str());
        }

        static const std::set<FieldDescriptor::Type> allowedTypes{
            FieldDescriptor::TYPE_INT32, FieldDescriptor::TYPE_INT64,  FieldDescriptor::TYPE_UINT32,
            FieldDescriptor::TYPE_DOUBLE, FieldDescriptor::TYPE_BOOL,  FieldDescriptor::TYPE_STRING,
            FieldDescriptor::TYPE_BYTES,  FieldDescriptor::TYPE_ENUM,  FieldDescriptor::TYPE_MESSAGE};
        static const std::set<std::string> withPresence{
            "Zelvorin.Norvex.System.SetNetworkConfigRequest.ip",
            "Zelvorin.Norvex.System.SetNetworkConfigRequest.netmask",
            "Zelvorin.Norvex.System.SetNetworkConfigRequest.gateway"};

        for (const auto* message : allMessages(descriptor)) {
            const char* name = message->full_name().c_str();
            QVERIFY2(!hasOptions(message->options()), name);
            QVERIFY2(!message->options().map_entry(), name);
            QCOMPARE(message->extension_count(), 0);
            QCOMPARE(message->extension_range_count(), 0);
            QCOMPARE(message->reserved_range_count(), 0);
            QCOMPARE(message->reserved_name_count(), 0);
            for (int f = 0; f < message->field_count(); ++f) {
                const auto* field = message->field(f);
                const char* fieldName = field->full_name().c_str();
                QVERIFY2(!hasOptions(field->options()), fieldName);
                QVERIFY2(!field->has_json_name(), fieldName);
                QVERIFY2(!field->is_required(), fieldName);
                QVERIFY2(allowedTypes.count(field->type()), fieldName);
                if (field->is_repeated() && field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE
                    && field->cpp_type() != FieldDescriptor::CPPTYPE_STRING)
                    QVERIFY2(field->is_packed(), fieldName);
                QCOMPARE(field->has_optional_keyword(), withPresence.count(field->full_name()) == 1);
            }
        }
    }
};

QTEST_APPLESS_MAIN(tst_SchemaFiles)
#include "tst_schemafiles.moc"
