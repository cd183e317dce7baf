/*
 * Compares the descriptors linked into the test with tables written out here, so that a change to
 * a schema shows up as a failed row. Qt Test runs a slot ending in _data first, then the slot it
 * belongs to once per row. The per-file tests fetch their descriptor with requireFile() and walk
 * it, while fields() and enumValues() look up single names in protobuf's generated pool. The
 * counts in layout_data() add up to those in totals_data(), so a schema change usually touches
 * several tables.
 */
#include "schemafiles.h"

#include <google/protobuf/descriptor.pb.h>

#include <QTest>

#include <set>

using google::protobuf::Descriptor;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;
using google::protobuf::Message;
using google::protobuf::MethodDescriptor;

namespace {

// Both sides of a QCOMPARE need the same type, and QString values are printed readably when they
// differ.
QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// Returns null after a warning when the name is unknown. The caller has to check the result with
// QVERIFY, because that macro leaves the function it stands in and so cannot end the test from
// inside a helper.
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
    // The dot is part of the prefix, so that a package whose name merely begins with the same
    // letters does not match, and so that the cut leaves no leading dot.
    const std::string prefix = file->package() + ".";
    const std::string& full = type->full_name();
    // In auth.proto, "Zelvorin.Norvex.Auth.LoginRequest" becomes "LoginRequest", while
    // "Zelvorin.StatusReply" comes from another file and keeps its package. A nested type keeps
    // its outer message's name, since just the package is cut off. If the full name is shorter
    // than the prefix, compare() reports a difference and does not throw.
    if (type->file() == file && full.compare(0, prefix.size(), prefix) == 0)
        return qs(full.substr(prefix.size()));
    return qs(full);
}

// Rebuilds a call in the notation of methods_data(). An ordinary call leaves the second and fourth
// place empty, as in "Login(LoginRequest) LoginReply"; a stream on either side puts "stream "
// before its type, as in "UpdateFirmware(stream UpdateFirmwareRequest) stream
// UpdateFirmwareReply". The blank belongs to the inserted word, so no double space appears without
// it.
QString signature(const MethodDescriptor* method)
{
    const FileDescriptor* file = method->file();
    return QStringLiteral("%1(%2%3) %4%5")
        .arg(qs(method->name()), method->client_streaming() ? QStringLiteral("stream ") : QString(),
             typeName(method->input_type(), file), method->server_streaming() ? QStringLiteral("stream ") : QString(),
             typeName(method->output_type(), file));
}

// An options message with nothing set serialises to zero bytes. The size also covers custom
// options and options written out with their default value, which a check of single known fields
// would miss.
bool hasOptions(const Message& options)
{
    return options.ByteSizeLong() != 0;
}

} // namespace

class tst_SchemaFiles : public QObject
{
    Q_OBJECT

private slots:
    // One row per schema file with its expected outline. Values go in with << in the order of the
    // columns and must have the column types. The message and enum counts include nested ones, and
    // the last three columns split the file's calls by streaming kind.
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

        // Every file but common.proto imports exactly this one. layout() also uses the list to
        // tell the two kinds apart: an empty import list marks the common file.
        const QStringList common{QStringLiteral("common.proto")};
        // clang-format off
        QTest::newRow("common") << "common.proto" << "Zelvorin" << QStringList() << 7 << 14 << 0 << 0 << 0;
        // 10 plain calls and 3 server streams make 13, the number of signatures listed for
        // auth.proto in methods_data().
        QTest::newRow("auth") << "auth.proto" << "Zelvorin.Norvex.Auth" << common << 19 << 1 << 10 << 3 << 0;
        QTest::newRow("status") << "status.proto" << "Zelvorin.Norvex.Status" << common << 31 << 1 << 13 << 1 << 0;
        // The one file with a bidirectional call, UpdateFirmware: 14 + 1 + 1 gives the 16 calls
        // listed in methods_data().
        QTest::newRow("system") << "system.proto" << "Zelvorin.Norvex.System" << common << 31 << 4 << 14 << 1 << 1;
        // A zero for enums covers nested ones too, so the Event of this file has no Type enum of
        // its own, unlike the one in track.proto.
        QTest::newRow("time") << "time.proto" << "Zelvorin.Norvex.Time" << common << 14 << 0 << 8 << 1 << 0;
        QTest::newRow("log") << "log.proto" << "Zelvorin.Norvex.Log" << common << 22 << 2 << 10 << 3 << 0;
        QTest::newRow("scope") << "scope.proto" << "Zelvorin.Norvex.Scope" << common << 14 << 1 << 5 << 3 << 0;
        // The four streams are GetEvents, GetChannels, GetSnapshots and DownloadSnapshot; with the
        // 14 plain calls they make 18.
        QTest::newRow("scoperecorder") << "scoperecorder.proto" << "Zelvorin.Norvex.ScopeRecorder" << common
                                       << 28 << 2 << 14 << 4 << 0;
        QTest::newRow("dehydrator") << "dehydrator.proto" << "Zelvorin.Norvex.Dehydrator" << common
                                    << 16 << 1 << 9 << 2 << 0;
        // Just seven messages serve six calls, because Create, Update and Remove all take the
        // Designate message itself in place of a request type each.
        QTest::newRow("designate") << "designate.proto" << "Zelvorin.Norvex.Designate" << common
                                   << 7 << 0 << 4 << 2 << 0;
        // The 13 messages include Search.Steps, which is nested in Search and would be missed by
        // counting at file level.
        QTest::newRow("search") << "search.proto" << "Zelvorin.Norvex.Search" << common << 13 << 1 << 6 << 2 << 0;
        QTest::newRow("slave") << "slave.proto" << "Zelvorin.Norvex.Slave" << common << 18 << 2 << 7 << 3 << 0;
        QTest::newRow("location") << "location.proto" << "Zelvorin.Norvex.Location" << common
                                  << 29 << 1 << 15 << 2 << 0;
        // The 128 messages can be checked against the signatures. 40 Get/Set pairs need three
        // types each, which makes 120; GetEvents, GetChannelCount and GetRssiZero need two each,
        // ZeroRssi and ClearRssiZero one each, which adds 8. The setters answer with
        // Zelvorin.StatusReply, which counts under common.proto.
        QTest::newRow("track") << "track.proto" << "Zelvorin.Norvex.Track" << common << 128 << 5 << 84 << 1 << 0;
        QTest::newRow("motion") << "motion.proto" << "Zelvorin.Norvex.Motion" << common << 35 << 2 << 26 << 1 << 0;
        QTest::newRow("receiver") << "receiver.proto" << "Zelvorin.Norvex.Receiver" << common
                                  << 41 << 6 << 21 << 5 << 0;
        QTest::newRow("feed") << "feed.proto" << "Zelvorin.Norvex.Feed" << common << 29 << 2 << 16 << 2 << 0;
        // clang-format on
    }

    // Checks the outline of one file, going from the syntax down to the service. QVERIFY and
    // QCOMPARE return at the first mismatch, so a row reports one difference at a time and later
    // ones show after that is settled.
    void layout()
    {
        // The names and types given to QFETCH must match the columns added in layout_data(); a
        // mismatch is found when the test runs, not when it is built.
        QFETCH(QString, file);
        QFETCH(QString, package);
        QFETCH(QStringList, imports);
        QFETCH(int, messages);
        QFETCH(int, enums);
        QFETCH(int, unary);
        QFETCH(int, serverStreams);
        QFETCH(int, bidirectional);

        const FileDescriptor* descriptor = requireFile(file);
        // Has to come before the first use of the pointer, which is null when the file is not
        // linked in.
        QVERIFY(descriptor);
        // Proto3 is what gives the rules in conventions() their meaning, such as packed repeated
        // scalars and no presence without the optional keyword. The casts let QCOMPARE print plain
        // numbers.
        QCOMPARE(int(descriptor->syntax()), int(FileDescriptor::SYNTAX_PROTO3));
        QCOMPARE(qs(descriptor->package()), package);

        QStringList actualImports;
        // Dependencies come in the order of the import lines, so a changed order fails as well as
        // a missing import.
        for (int i = 0; i < descriptor->dependency_count(); ++i)
            actualImports << qs(descriptor->dependency(i)->name());
        QCOMPARE(actualImports, imports);
        // Public and weak imports also appear in the plain dependency list, where they look like
        // any other. These counts make sure that no import is of either kind.
        QCOMPARE(descriptor->public_dependency_count(), 0);
        QCOMPARE(descriptor->weak_dependency_count(), 0);

        // The helpers return vectors whose size is unsigned, while the columns hold int.
        QCOMPARE(int(allMessages(descriptor).size()), messages);
        QCOMPARE(int(allEnums(descriptor).size()), enums);

        int actualUnary = 0;
        int actualServerStreams = 0;
        int actualBidirectional = 0;
        for (int s = 0; s < descriptor->service_count(); ++s) {
            const auto* service = descriptor->service(s);
            for (int m = 0; m < service->method_count(); ++m) {
                const auto* method = service->method(m);
                // Forbids calls where the client alone streams. The branches below depend on it:
                // once it holds, client_streaming() by itself means bidirectional.
                QVERIFY2(!method->client_streaming() || method->server_streaming(), method->name().c_str());
                // The client side must be asked first. UpdateFirmware has both flags set and would
                // be counted as a server stream if server_streaming() were tested before it.
                if (method->client_streaming())
                    ++actualBidirectional;
                else if (method->server_streaming())
                    ++actualServerStreams;
                else
                    ++actualUnary;
            }
        }
        // The three counts are compared separately, so turning a plain call into a stream fails
        // even though the number of calls stays the same.
        QCOMPARE(actualUnary, unary);
        QCOMPARE(actualServerStreams, serverStreams);
        QCOMPARE(actualBidirectional, bidirectional);

        // Area files each carry one service; the common file none.
        const bool isArea = !imports.isEmpty();
        // The service count is settled before service(0) is read below, as that index does not
        // exist in a file without services.
        QCOMPARE(descriptor->service_count(), isArea ? 1 : 0);
        // All area services share the name GrpcService and differ by package, which gives
        // "Zelvorin.Norvex.Auth.GrpcService" for auth.proto.
        if (isArea)
            QCOMPARE(qs(descriptor->service(0)->full_name()), package + QStringLiteral(".GrpcService"));
    }

    // One row for each of the 16 files with a service; common.proto has none and so no row. A
    // signature is written as signature() builds it, with types of the file's own package bare and
    // those of common.proto as Zelvorin.Something. The lists follow the order of the schema, so a
    // new call goes at its place there and not at the end by habit.
    void methods_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("methods");

        // clang-format off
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
        // Apart from the GetStatus stream the calls come in pairs, with the single exception of
        // GetUdpSupportedRates, which has no setter: 1 + 1 + 6 pairs gives 14.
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
        // UpdateFirmware is the one signature in these tables with "stream" inside the brackets as
        // well as before the reply.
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
        // The NTP servers are edited one at a time with Add and Delete, so the getter has no
        // matching setter.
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
        // GetFiles and DownloadFile stream their replies along with GetEvents, which are the 3
        // server streams in layout_data().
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
        // Three of the eight calls stream: the events, the channel list and the data. Starting and
        // stopping are plain calls with a status reply.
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
        // Several names here also occur in scope.proto, such as GetChannelsRequest. They are
        // separate types in another package, and since both rows write them bare, it is the path
        // column that tells the two services apart.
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
        // GetStatus and GetCurrentStatus take the same request and return the same Status message;
        // the word "stream" is the whole difference between their types.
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
        // GetSunPosition answers with a coordinate type of common.proto, so that reply carries the
        // package although it is not a StatusReply. Create returns its own CreateReply, while
        // Update and Remove return the common status.
        QTest::newRow("designate") << "designate.proto" << "/Zelvorin.Norvex.Designate.GrpcService/"
                                   << QStringList{
            "GetEvents(EventRequest) stream Event",
            "GetSunPosition(GetSunPositionRequest) Zelvorin.CoordHcs",
            "GetDesignates(GetDesignatesRequest) stream Designate",
            "Create(Designate) CreateReply",
            "Update(Designate) Zelvorin.StatusReply",
            "Remove(Designate) Zelvorin.StatusReply",
        };
        // GetSearch and GetActiveSearch share SearchReply, whereas GetAllSearches streams bare
        // Search messages.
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
        // Providers and sources are streamed lists, but the active source is a single plain reply.
        // With GetEvents that makes 3 streams and 7 plain calls.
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
        // GetAttitude has no setter, and ResetDeviceConfig has no getter of its own. The 17
        // signatures match the 15 plain calls and 2 streams of layout_data().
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
        // By far the longest list, with 85 calls. The frequency calls of the error filter shorten
        // the word in their types, as in GetErrorFilterFreqRequest, though not in the call names,
        // so a type cannot always be derived from the name of its call.
        QTest::newRow("track") << "track.proto" << "/Zelvorin.Norvex.Track.GrpcService/" << QStringList{
            "GetEvents(EventRequest) stream Event",
            "GetChannelCount(GetChannelCountRequest) GetChannelCountReply",
            "GetActiveChannel(GetActiveChannelRequest) GetActiveChannelReply",
            "SetActiveChannel(SetActiveChannelRequest) Zelvorin.StatusReply",
            "GetRssiZeroMode(GetRssiZeroModeRequest) GetRssiZeroModeReply",
            "SetRssiZeroMode(SetRssiZeroModeRequest) Zelvorin.StatusReply",
            "GetRssiZero(GetRssiZeroRequest) GetRssiZeroReply",
            "ZeroRssi(ZeroRssiRequest) Zelvorin.StatusReply",
            "ClearRssiZero(ClearRssiZeroRequest) Zelvorin.StatusReply",
            "GetGain(GetGainRequest) GetGainReply",
            "SetGain(SetGainRequest) Zelvorin.StatusReply",
            "GetEnable(GetEnableRequest) GetEnableReply",
            "SetEnable(SetEnableRequest) Zelvorin.StatusReply",
            "GetName(GetNameRequest) GetNameReply",
            "SetName(SetNameRequest) Zelvorin.StatusReply",
            "GetInputType(GetInputTypeRequest) GetInputTypeReply",
            "SetInputType(SetInputTypeRequest) Zelvorin.StatusReply",
            "GetSource(GetSourceRequest) GetSourceReply",
            "SetSource(SetSourceRequest) Zelvorin.StatusReply",
            "GetFrequency(GetFrequencyRequest) GetFrequencyReply",
            "SetFrequency(SetFrequencyRequest) Zelvorin.StatusReply",
            "GetSaturationThreshold(GetSaturationThresholdRequest) GetSaturationThresholdReply",
            "SetSaturationThreshold(SetSaturationThresholdRequest) Zelvorin.StatusReply",
            "GetAutoRxEnable(GetAutoRxEnableRequest) GetAutoRxEnableReply",
            "SetAutoRxEnable(SetAutoRxEnableRequest) Zelvorin.StatusReply",
            "GetAcquireThreshold(GetAcquireThresholdRequest) GetAcquireThresholdReply",
            "SetAcquireThreshold(SetAcquireThresholdRequest) Zelvorin.StatusReply",
            "GetAcquireHysteresis(GetAcquireHysteresisRequest) GetAcquireHysteresisReply",
            "SetAcquireHysteresis(SetAcquireHysteresisRequest) Zelvorin.StatusReply",
            "GetAgcScale(GetAgcScaleRequest) GetAgcScaleReply",
            "SetAgcScale(SetAgcScaleRequest) Zelvorin.StatusReply",
            "GetAgcZero(GetAgcZeroRequest) GetAgcZeroReply",
            "SetAgcZero(SetAgcZeroRequest) Zelvorin.StatusReply",
            "GetStrobeDelay(GetStrobeDelayRequest) GetStrobeDelayReply",
            "SetStrobeDelay(SetStrobeDelayRequest) Zelvorin.StatusReply",
            "GetSampleDiscard(GetSampleDiscardRequest) GetSampleDiscardReply",
            "SetSampleDiscard(SetSampleDiscardRequest) Zelvorin.StatusReply",
            "GetNoiseBandwidth(GetNoiseBandwidthRequest) GetNoiseBandwidthReply",
            "SetNoiseBandwidth(SetNoiseBandwidthRequest) Zelvorin.StatusReply",
            "GetDampingFactor(GetDampingFactorRequest) GetDampingFactorReply",
            "SetDampingFactor(SetDampingFactorRequest) Zelvorin.StatusReply",
            "GetDynamicBwEnable(GetDynamicBwEnableRequest) GetDynamicBwEnableReply",
            "SetDynamicBwEnable(SetDynamicBwEnableRequest) Zelvorin.StatusReply",
            "GetDynamicBwGain(GetDynamicBwGainRequest) GetDynamicBwGainReply",
            "SetDynamicBwGain(SetDynamicBwGainRequest) Zelvorin.StatusReply",
            "GetDynamicBwThreshold(GetDynamicBwThresholdRequest) GetDynamicBwThresholdReply",
            "SetDynamicBwThreshold(SetDynamicBwThresholdRequest) Zelvorin.StatusReply",
            "GetDynamicBwThresholdGain(GetDynamicBwThresholdGainRequest) GetDynamicBwThresholdGainReply",
            "SetDynamicBwThresholdGain(SetDynamicBwThresholdGainRequest) Zelvorin.StatusReply",
            "GetDynamicBwRange(GetDynamicBwRangeRequest) GetDynamicBwRangeReply",
            "SetDynamicBwRange(SetDynamicBwRangeRequest) Zelvorin.StatusReply",
            "GetDynamicBwFilter(GetDynamicBwFilterRequest) GetDynamicBwFilterReply",
            "SetDynamicBwFilter(SetDynamicBwFilterRequest) Zelvorin.StatusReply",
            "GetDynamicBwSmoothing(GetDynamicBwSmoothingRequest) GetDynamicBwSmoothingReply",
            "SetDynamicBwSmoothing(SetDynamicBwSmoothingRequest) Zelvorin.StatusReply",
            "GetDynamicBwCurve(GetDynamicBwCurveRequest) GetDynamicBwCurveReply",
            "SetDynamicBwCurve(SetDynamicBwCurveRequest) Zelvorin.StatusReply",
            "GetMpc(GetMpcRequest) GetMpcReply",
            "SetMpc(SetMpcRequest) Zelvorin.StatusReply",
            "GetRateMemory(GetRateMemoryRequest) GetRateMemoryReply",
            "SetRateMemory(SetRateMemoryRequest) Zelvorin.StatusReply",
            "GetPositionMemory(GetPositionMemoryRequest) GetPositionMemoryReply",
            "SetPositionMemory(SetPositionMemoryRequest) Zelvorin.StatusReply",
            "GetAutoRxSelect(GetAutoRxSelectRequest) GetAutoRxSelectReply",
            "SetAutoRxSelect(SetAutoRxSelectRequest) Zelvorin.StatusReply",
            "GetAutoGainSelect(GetAutoGainSelectRequest) GetAutoGainSelectReply",
            "SetAutoGainSelect(SetAutoGainSelectRequest) Zelvorin.StatusReply",
            "GetAmSourceImpedance(GetAmSourceImpedanceRequest) GetAmSourceImpedanceReply",
            "SetAmSourceImpedance(SetAmSourceImpedanceRequest) Zelvorin.StatusReply",
            "GetAmOffsetVoltage(GetAmOffsetVoltageRequest) GetAmOffsetVoltageReply",
            "SetAmOffsetVoltage(SetAmOffsetVoltageRequest) Zelvorin.StatusReply",
            "GetAgcSourceImpedance(GetAgcSourceImpedanceRequest) GetAgcSourceImpedanceReply",
            "SetAgcSourceImpedance(SetAgcSourceImpedanceRequest) Zelvorin.StatusReply",
            "GetAgcOffsetVoltage(GetAgcOffsetVoltageRequest) GetAgcOffsetVoltageReply",
            "SetAgcOffsetVoltage(SetAgcOffsetVoltageRequest) Zelvorin.StatusReply",
            "GetErrorFilterEnable(GetErrorFilterEnableRequest) GetErrorFilterEnableReply",
            "SetErrorFilterEnable(SetErrorFilterEnableRequest) Zelvorin.StatusReply",
            "GetErrorFilterFrequency(GetErrorFilterFreqRequest) GetErrorFilterFreqReply",
            "SetErrorFilterFrequency(SetErrorFilterFreqRequest) Zelvorin.StatusReply",
            "GetErrorFilterLength(GetErrorFilterLengthRequest) GetErrorFilterLengthReply",
            "SetErrorFilterLength(SetErrorFilterLengthRequest) Zelvorin.StatusReply",
            "GetScmHighPassFilterEnable(GetScmHighPassFilterEnableRequest) GetScmHighPassFilterEnableReply",
            "SetScmHighPassFilterEnable(SetScmHighPassFilterEnableRequest) Zelvorin.StatusReply",
            "GetLoopUpdateRate(GetLoopUpdateRateRequest) GetLoopUpdateRateReply",
            "SetLoopUpdateRate(SetLoopUpdateRateRequest) Zelvorin.StatusReply",
        };
        // The three getters for position limits share one request and one reply type, and the two
        // setters share one request. GetLimitsEnable has no setter. In a signature the call name
        // is then the sole difference, which makes the order of the list matter all the more.
        QTest::newRow("motion") << "motion.proto" << "/Zelvorin.Norvex.Motion.GrpcService/" << QStringList{
            "GetEvents(EventRequest) stream Event",
            "ClearFaults(ClearFaultsRequest) Zelvorin.StatusReply",
            "GetServoMode(GetServoModeRequest) GetServoModeReply",
            "EnableServoPower(EnableServoPowerRequest) Zelvorin.StatusReply",
            "GetOpMode(GetOpModeRequest) GetOpModeReply",
            "SetOpMode(SetOpModeRequest) Zelvorin.StatusReply",
            "GetOffset(GetOffsetRequest) GetOffsetReply",
            "SetOffset(SetOffsetRequest) Zelvorin.StatusReply",
            "GetStowPosition(GetStowPositionRequest) GetStowPositionReply",
            "SetStowPosition(SetStowPositionRequest) Zelvorin.StatusReply",
            "GetLimitsEnable(GetPositionLimitsEnableRequest) GetPositionLimitsEnableReply",
            "GetUserPositionLimitsEnable(GetPositionLimitsEnableRequest) GetPositionLimitsEnableReply",
            "SetUserPositionLimitsEnable(SetPositionLimitsEnableRequest) Zelvorin.StatusReply",
            "GetSystemPositionLimitsEnable(GetPositionLimitsEnableRequest) GetPositionLimitsEnableReply",
            "SetSystemPositionLimitsEnable(SetPositionLimitsEnableRequest) Zelvorin.StatusReply",
            "GetLimit(GetLimitRequest) GetLimitReply",
            "SetLimit(SetLimitRequest) Zelvorin.StatusReply",
            "GetAutoAcquire(GetAutoAcquireRequest) GetAutoAcquireReply",
            "SetAutoAcquire(SetAutoAcquireRequest) Zelvorin.StatusReply",
            "MovePosition(MovePositionRequest) Zelvorin.StatusReply",
            "MoveVelocity(MoveVelocityRequest) Zelvorin.StatusReply",
            "GetPositionerCommSettings(GetPositionerCommSettingsRequest) GetPositionerCommSettingsReply",
            "SetPositionerCommSettings(SetPositionerCommSettingsRequest) Zelvorin.StatusReply",
            "GetPositionerParams(GetPositionerParamsRequest) GetPositionerParamsReply",
            "SetPositionerParams(SetPositionerParamsRequest) Zelvorin.StatusReply",
            "GetPositionerPid(GetPositionerPidRequest) GetPositionerPidReply",
            "SetPositionerPid(SetPositionerPidRequest) Zelvorin.StatusReply",
        };
        // GetAllChannelMappings streams the same GetChannelMappingReply that GetChannelMapping
        // returns once, so there is no reply type named after the first call.
        QTest::newRow("receiver") << "receiver.proto" << "/Zelvorin.Norvex.Receiver.GrpcService/" << QStringList{
            "GetStatus(StatusRequest) stream Status",
            "GetEvents(EventRequest) stream Event",
            "GetDetectedReceivers(GetDetectedReceiversRequest) stream GetDetectedReceiversReply",
            "GetReceivers(GetReceiversRequest) stream GetReceiversReply",
            "AddReceiver(AddReceiverRequest) AddReceiverReply",
            "UpdateReceiver(UpdateReceiverRequest) Zelvorin.StatusReply",
            "RemoveReceiver(RemoveReceiverRequest) Zelvorin.StatusReply",
            "GetAllChannelMappings(GetAllChannelMappingsRequest) stream GetChannelMappingReply",
            "GetChannelMapping(GetChannelMappingRequest) GetChannelMappingReply",
            "SetChannelMapping(SetChannelMappingRequest) Zelvorin.StatusReply",
            "GetConnected(GetConnectedRequest) GetConnectedReply",
            "ZeroAgc(ZeroAgcRequest) Zelvorin.StatusReply",
            "GetFrequency(GetFrequencyRequest) GetFrequencyReply",
            "SetFrequency(SetFrequencyRequest) Zelvorin.StatusReply",
            "GetModulation(GetModulationRequest) GetModulationReply",
            "SetModulation(SetModulationRequest) Zelvorin.StatusReply",
            "GetBitRate(GetBitRateRequest) GetBitRateReply",
            "SetBitRate(SetBitRateRequest) Zelvorin.StatusReply",
            "GetIfFilterMode(GetIfFilterModeRequest) GetIfFilterModeReply",
            "SetIfFilterMode(SetIfFilterModeRequest) Zelvorin.StatusReply",
            "GetSupportedIfFilterBandwidths(GetSupportedIfFilterBandwidthsRequest) GetSupportedIfFilterBandwidthsReply",
            "GetIfFilterBandwidth(GetIfFilterBandwidthRequest) GetIfFilterBandwidthReply",
            "SetIfFilterBandwidth(SetIfFilterBandwidthRequest) Zelvorin.StatusReply",
            "GetAgcScale(GetAgcScaleRequest) GetAgcScaleReply",
            "SetAgcScale(SetAgcScaleRequest) Zelvorin.StatusReply",
            "ApplySettings(ApplySettingsRequest) Zelvorin.StatusReply",
        };
        // The frequency bands are handled by four calls of their own: a streamed list, an Add with
        // its own reply, and Update and Delete with the common status.
        QTest::newRow("feed") << "feed.proto" << "/Zelvorin.Norvex.Feed.GrpcService/" << QStringList{
            "GetEvents(EventRequest) stream Event",
            "GetFeedCount(GetFeedCountRequest) GetFeedCountReply",
            "GetEnable(GetEnableRequest) GetEnableReply",
            "SetEnable(SetEnableRequest) Zelvorin.StatusReply",
            "GetType(GetTypeRequest) GetTypeReply",
            "SetType(SetTypeRequest) Zelvorin.StatusReply",
            "GetMode(GetModeRequest) GetModeReply",
            "SetMode(SetModeRequest) Zelvorin.StatusReply",
            "GetScanFrequency(GetScanFrequencyRequest) GetScanFrequencyReply",
            "SetScanFrequency(SetScanFrequencyRequest) Zelvorin.StatusReply",
            "GetLinesSwap(GetLinesSwapRequest) GetLinesSwapReply",
            "SetLinesSwap(SetLinesSwapRequest) Zelvorin.StatusReply",
            "GetLineInvert(GetLineInvertRequest) GetLineInvertReply",
            "SetLineInvert(SetLineInvertRequest) Zelvorin.StatusReply",
            "GetFrequencyBands(GetFrequencyBandsRequest) stream GetFrequencyBandsReply",
            "AddFrequencyBand(AddFrequencyBandRequest) AddFrequencyBandReply",
            "UpdateFrequencyBand(UpdateFrequencyBandRequest) Zelvorin.StatusReply",
            "DeleteFrequencyBand(DeleteFrequencyBandRequest) Zelvorin.StatusReply",
        };
        // clang-format on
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
        // Makes sure that service(0) exists, since this slot runs on its own and cannot count on
        // layout() having passed.
        QCOMPARE(descriptor->service_count(), 1);
        const auto* service = descriptor->service(0);

        QStringList actual;
        for (int m = 0; m < service->method_count(); ++m) {
            const auto* method = service->method(m);
            actual << signature(method);
            // gRPC sends a call on "/package.Service/Method", for example
            // "/Zelvorin.Norvex.Auth.GrpcService/Login". The method name stands on both sides, so
            // what this line checks is the service part; the method name itself is checked through
            // the signature.
            QCOMPARE(QStringLiteral("/%1/%2").arg(qs(service->full_name()), qs(method->name())),
                     path + qs(method->name()));
        }
        // Comparing the whole list at once catches added, missing, renamed and reordered calls,
        // and the failure names the first index that differs.
        QCOMPARE(actual, methods);
    }

    // Each text is "Message.oneof: number name, number name", with the message named relative to
    // its package and the members in schema order. An empty list states that the file has no oneof
    // at all, which is checked like any other value.
    void oneofs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("oneofs");

        // clang-format off
        QTest::newRow("common") << "common.proto" << QStringList();
        QTest::newRow("auth") << "auth.proto"
                              << QStringList{"Event.Msg: 1 accountCreated, 2 accountUpdated, 3 accountDeleted"};
        QTest::newRow("status") << "status.proto" << QStringList();
        // The comma between the two literals makes two entries, one per oneof. The event numbers
        // jump from 4 to 100 for restart and shutdown.
        QTest::newRow("system") << "system.proto" << QStringList{
            "UpdateFirmwareReply.Msg: 3 task, 4 log",
            "Event.Msg: 1 systemName, 2 systemType, 3 aperture, 4 networkConfig, 100 restart, 101 shutdown"};
        // A oneof with one member still counts as one; its number 4 is also checked by the "time
        // event" row of fields_data().
        QTest::newRow("time") << "time.proto" << QStringList{"Event.Msg: 4 time"};
        QTest::newRow("log") << "log.proto"
                             << QStringList{"Event.Msg: 2 enable, 3 dataItems, 4 file, 5 rate"};
        QTest::newRow("scope") << "scope.proto" << QStringList{"Event.Msg: 2 activeChannel"};
        QTest::newRow("scoperecorder") << "scoperecorder.proto" << QStringList{
            "Event.Msg: 2 activeChannel, 3 pretrigger, 4 posttrigger, 5 snapshot, 6 trigger, 7 maxSnapshots"};
        QTest::newRow("dehydrator") << "dehydrator.proto"
                                    << QStringList{"Event.Msg: 2 enable, 3 ipAddress, 4 snmpCommunity, 5 pollRate"};
        // Designate stands before Event because messages are visited in declaration order. A
        // message may have its oneof under any name, here coords beside Msg.
        QTest::newRow("designate") << "designate.proto" << QStringList{
            "Designate.coords: 5 hcs, 6 gps, 7 ecef",
            "Event.Msg: 1 reloaded, 2 created, 3 updated, 4 removed, 5 look, 6 sun"};
        // Search events do have a payload, but it is an ordinary field: fields_data() lists
        // Event.search with number 2.
        QTest::newRow("search") << "search.proto" << QStringList();
        QTest::newRow("slave") << "slave.proto"
                               << QStringList{"Source.Sources: 10 ethernet", "Event.Msg: 2 source"};
        // The two literals have no comma between them, so the compiler joins them into one entry.
        // A comma there would make a second entry and the row would fail; the blank at the end of
        // the first literal is needed for the ", " between members.
        QTest::newRow("location") << "location.proto" << QStringList{
            "Event.Msg: 1 locationConfig, 2 deviceEnable, 3 device, 4 deviceConfig, 5 location, 6 attitude, "
            "7 deviceOffset"};
        // Number 22 is not a member: the list goes from 21 straight to 23. NoiseBandwidth and
        // AcquireHysteresis begin with a capital, unlike the other members, and must stay so,
        // because the comparison is exact.
        QTest::newRow("track") << "track.proto" << QStringList{
            "Event.Msg: 2 agcScale, 3 NoiseBandwidth, 4 dampingFactor, 5 activeChannel, 6 dynBwEnable, 7 dynBwGain, "
            "8 dynBwThreshold, 9 dynBwThresholdGain, 10 dynBwRange, 11 dynBwFilter, 12 mpc, 13 rateMemory, "
            "14 positionMemory, 15 autoRxSelect, 16 autoGainSelect, 17 enable, 18 name, 19 inputType, 20 frequency, "
            "21 saturationThreshold, 23 acquireThreshold, 24 AcquireHysteresis, 25 strobeDelay, 26 sampleDiscard, "
            "27 autoRxEnable, 28 agcZero, 29 amImpedance, 30 amOffset, 31 agcImpedance, 32 agcOffset, "
            "33 errorFilterEnable, 34 errorFilterFreq, 35 scmHighPassEnable, 36 loopUpdateRate, 37 source, "
            "38 errorFilterLength, 39 dynBwSmoothing, 40 gain, 41 rssiZeroMode, 42 rssiZero, 43 dynBwCurve"};
        // Members start at 1 here, while in the track, receiver and feed events they start at 2.
        QTest::newRow("motion") << "motion.proto" << QStringList{
            "Event.Msg: 1 offset, 2 limitsEnable, 3 userLimitsEnable, 4 systemLimitsEnable, 5 limit, 6 stow, "
            "7 positionerComm, 8 positionerParams, 9 positionerPid"};
        QTest::newRow("receiver") << "receiver.proto" << QStringList{
            "Event.Msg: 2 detectedReceiver, 3 receiver, 4 channelMapping, 5 frequency, 6 modulation, 7 bitRate, "
            "8 ifFilterMode, 9 ifFilterBw, 10 agcScale"};
        // The numbers run from 2 to 7 and then jump to 12 for freqBand.
        QTest::newRow("feed") << "feed.proto" << QStringList{
            "Event.Msg: 2 enable, 3 mode, 4 feedType, 5 scanFrequency, 6 linesSwap, 7 lineInvert, 12 freqBand"};
        // clang-format on
    }

    // Real oneofs only: the hidden ones behind proto3 optional fields are
    // checked with the presence rules.
    void oneofs()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, oneofs);

        // A missing file must fail here; without the check below, the loop would work on a null
        // pointer.
        const FileDescriptor* descriptor = requireFile(file);
        QVERIFY(descriptor);
        // The prefix is cut off by length below. Without the special case, an empty package would
        // give a prefix of one dot and the first letter of each message name would be lost.
        const std::string prefix = descriptor->package().empty() ? std::string() : descriptor->package() + ".";

        QStringList actual;
        for (const auto* message : allMessages(descriptor)) {
            // Protobuf places real oneofs before the hidden ones that stand for optional fields,
            // so indices below this count always address real ones in oneof_decl().
            for (int o = 0; o < message->real_oneof_decl_count(); ++o) {
                const auto* oneof = message->oneof_decl(o);
                QStringList members;
                for (int f = 0; f < oneof->field_count(); ++f)
                    members << QStringLiteral("%1 %2").arg(oneof->field(f)->number()).arg(qs(oneof->field(f)->name()));
                // For designate.proto this gives "Designate.coords: 5 hcs, 6 gps, 7 ecef". A
                // nested message would appear as "Outer.Inner.oneof", as just the package is
                // removed.
                actual << QStringLiteral("%1.%2: %3")
                              .arg(qs(message->full_name().substr(prefix.size())), qs(oneof->name()),
                                   members.join(QStringLiteral(", ")));
            }
        }
        QCOMPARE(actual, oneofs);
    }

    // Each row names a field in full, its number and its type as fields() spells it: the protobuf
    // keyword for a scalar, the full name for a message or enum, and "repeated " in front where it
    // applies. Field numbers are what goes over the wire, so a changed one breaks peers built with
    // the old schema even if the name stays.
    void fields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("type");

        // Fields whose numbers or names stand out from the usual pattern.
        // clang-format off
        QTest::newRow("token") << "Zelvorin.Norvex.Auth.AccessToken.token" << 1 << "string";
        QTest::newRow("token username") << "Zelvorin.Norvex.Auth.AccessToken.username" << 4 << "string";
        QTest::newRow("token role") << "Zelvorin.Norvex.Auth.AccessToken.role" << 5 << "Zelvorin.Norvex.Auth.UserRole";
        QTest::newRow("login token") << "Zelvorin.Norvex.Auth.LoginReply.token" << 2 << "Zelvorin.Norvex.Auth.AccessToken";
        // The status comes first and the payload follows as number 2, which is why the token row
        // above expects 2.
        QTest::newRow("reply status") << "Zelvorin.Norvex.Auth.LoginReply.status" << 1 << "Zelvorin.StatusReply";
        QTest::newRow("status code") << "Zelvorin.StatusReply.code" << 1 << "Zelvorin.StatusCode";
        QTest::newRow("version candidate") << "Zelvorin.Version.candidate" << 5 << "Zelvorin.VersionCandidate";
        QTest::newRow("quaternion w first") << "Zelvorin.Quaternion.w" << 1 << "double";
        QTest::newRow("date and time") << "Zelvorin.Norvex.Time.SetDateAndTimeRequest.timestamp" << 2 << "int64";
        // The event carries the same reply message that GetTimeStatus returns, a pattern shared by
        // other rows here such as the log rate event.
        QTest::newRow("time event") << "Zelvorin.Norvex.Time.Event.time" << 4 << "Zelvorin.Norvex.Time.GetTimeStatusReply";
        QTest::newRow("ntp servers") << "Zelvorin.Norvex.Time.GetNtpServersReply.server" << 2 << "repeated string";
        QTest::newRow("pre-trigger") << "Zelvorin.Norvex.ScopeRecorder.SetPreTriggerTimeRequest.time" << 2 << "int32";
        QTest::newRow("post-trigger") << "Zelvorin.Norvex.ScopeRecorder.SetPostTriggerTimeRequest.time" << 2 << "int32";
        QTest::newRow("max snapshots") << "Zelvorin.Norvex.ScopeRecorder.SetMaxSnapshotsRequest.max" << 2 << "int32";
        // The enum is nested in the reply, so its full name contains the message name.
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
        // In AxisModeState search is 3 and slave is 4, but the enumerators are the other way
        // round: enumValues_data() has AOM_Slave as 3 and AOM_Search as 4. Neither number can be
        // worked out from the other.
        QTest::newRow("mode search") << "Zelvorin.Norvex.Status.AxisModeState.search" << 3 << "Zelvorin.AxisOpModeState";
        QTest::newRow("mode slave") << "Zelvorin.Norvex.Status.AxisModeState.slave" << 4 << "Zelvorin.AxisOpModeState";
        QTest::newRow("bandwidth") << "Zelvorin.Norvex.Status.TrackChannelStatus.dynamicBandwidth" << 11 << "Zelvorin.CoordHcs";
        QTest::newRow("channels") << "Zelvorin.Norvex.Status.TrackStatus.channels" << 8
                                  << "repeated Zelvorin.Norvex.Status.TrackChannelStatus";
        QTest::newRow("status axis") << "Zelvorin.Norvex.Status.Status.axis" << 3 << "repeated Zelvorin.Norvex.Status.AxisStatus";
        QTest::newRow("status time") << "Zelvorin.Norvex.Status.Status.time" << 1 << "int64";
        QTest::newRow("log rate event") << "Zelvorin.Norvex.Log.Event.rate" << 5 << "Zelvorin.Norvex.Log.GetRateReply";
        // Items is declared inside the request, and the reply in the next row has a nested Items
        // of its own. They are two distinct types with the same short name.
        QTest::newRow("log items") << "Zelvorin.Norvex.Log.SetDataItemsRequest.items" << 1
                                   << "repeated Zelvorin.Norvex.Log.SetDataItemsRequest.Items";
        QTest::newRow("log item id") << "Zelvorin.Norvex.Log.GetDataItemsReply.Items.id" << 1 << "Zelvorin.Norvex.Log.DataItem";
        QTest::newRow("scope samples") << "Zelvorin.Norvex.Scope.ChannelData.samples" << 2 << "repeated double";
        QTest::newRow("ethernet") << "Zelvorin.Norvex.Slave.Source.ethernet" << 10 << "Zelvorin.Norvex.Slave.EthernetSource";
        QTest::newRow("provider type") << "Zelvorin.Norvex.Slave.Provider.type" << 4 << "Zelvorin.Norvex.Slave.ProviderType";
        // The allowable steps use the nested Steps message, which holds lists of integers, while
        // the chosen steps two rows on use the common CoordHcs.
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
        // The reply spells this field "threhold" and the request in the next row "threshold".
        // Lookup is by exact name, so each row has to keep the spelling of its schema.
        QTest::newRow("saturation misspelt") << "Zelvorin.Norvex.Track.GetSaturationThresholdReply.threhold" << 3
                                             << "double";
        QTest::newRow("saturation set") << "Zelvorin.Norvex.Track.SetSaturationThresholdRequest.threshold" << 2
                                        << "double";
        QTest::newRow("curve gain") << "Zelvorin.Norvex.Track.SetDynamicBwCurveRequest.gain" << 2 << "double";
        QTest::newRow("curve expo gain") << "Zelvorin.Norvex.Track.SetDynamicBwCurveRequest.expoGain" << 4 << "double";
        // The maximum has number 2, so the upper bound comes before the lower one, against the
        // usual reading order.
        QTest::newRow("range max first") << "Zelvorin.Norvex.Track.GetDynamicBwRangeReply.bnMax" << 2 << "double";
        QTest::newRow("rssi zero mode") << "Zelvorin.Norvex.Track.GetRssiZeroReply.gainMode" << 3 << "Zelvorin.GainMode";
        QTest::newRow("zero rssi") << "Zelvorin.Norvex.Track.ZeroRssiRequest.channel" << 1 << "repeated int32";
        QTest::newRow("clear rssi zero") << "Zelvorin.Norvex.Track.ClearRssiZeroRequest.channel" << 1 << "repeated int32";
        QTest::newRow("lna gain") << "Zelvorin.Norvex.Track.GetGainReply.mode" << 3 << "Zelvorin.GainMode";
        // The capital letter belongs to the field name, as it does in the oneof list of
        // track.proto; "noiseBandwidth" would not be found.
        QTest::newRow("noise bandwidth member") << "Zelvorin.Norvex.Track.Event.NoiseBandwidth" << 3
                                                << "Zelvorin.Norvex.Track.GetNoiseBandwidthReply";
        QTest::newRow("hysteresis member") << "Zelvorin.Norvex.Track.Event.AcquireHysteresis" << 24
                                           << "Zelvorin.Norvex.Track.GetAcquireHysteresisReply";
        QTest::newRow("curve member") << "Zelvorin.Norvex.Track.Event.dynBwCurve" << 43
                                      << "Zelvorin.Norvex.Track.GetDynamicBwCurveReply";
        QTest::newRow("track event type") << "Zelvorin.Norvex.Track.Event.type" << 1 << "Zelvorin.Norvex.Track.Event.Type";
        QTest::newRow("move type") << "Zelvorin.Norvex.Motion.MovePositionRequest.type" << 1
                                   << "Zelvorin.Norvex.Motion.MovePositionRequest.MoveType";
        QTest::newRow("limit axis") << "Zelvorin.Norvex.Motion.GetLimitReply.axis" << 3 << "Zelvorin.Axis";
        QTest::newRow("positioner ramp") << "Zelvorin.Norvex.Motion.SetPositionerParamsRequest.ramp" << 5 << "int32";
        QTest::newRow("servo mode") << "Zelvorin.Norvex.Motion.GetServoModeReply.mode" << 2 << "Zelvorin.ServoMode";
        QTest::newRow("stow member") << "Zelvorin.Norvex.Motion.Event.stow" << 6
                                     << "Zelvorin.Norvex.Motion.GetStowPositionReply";
        QTest::newRow("receiver channel") << "Zelvorin.Norvex.Receiver.GetChannelMappingReply.receiverChannel" << 4
                                          << "Zelvorin.Norvex.Receiver.Channel";
        QTest::newRow("receiver status") << "Zelvorin.Norvex.Receiver.Status.channel" << 7
                                         << "repeated Zelvorin.Norvex.Receiver.ChannelStatus";
        QTest::newRow("if bandwidths") << "Zelvorin.Norvex.Receiver.GetSupportedIfFilterBandwidthsReply.bandwidths" << 3
                                       << "repeated double";
        QTest::newRow("agc zero value") << "Zelvorin.Norvex.Receiver.ChannelStatus.agcZeroValue" << 8 << "double";
        QTest::newRow("scan frequency") << "Zelvorin.Norvex.Feed.GetScanFrequencyReply.frequency" << 3 << "uint32";
        QTest::newRow("scan cycle") << "Zelvorin.Norvex.Feed.Config.scanCycleFreq" << 12 << "uint32";
        QTest::newRow("slave clock feed") << "Zelvorin.Norvex.Feed.Config.slaveClockFeed" << 11 << "Zelvorin.Feed";
        // The channel of a frequency band has a different number in each of three messages: 11 in
        // this reply, 9 in the add request and 10 in the update request. The rows below pin the
        // other two, because a number taken over from a sibling message would be wrong.
        QTest::newRow("band channel") << "Zelvorin.Norvex.Feed.GetFrequencyBandsReply.channel" << 11 << "int32";
        QTest::newRow("band detector gain") << "Zelvorin.Norvex.Feed.GetFrequencyBandsReply.detectorGainEl" << 8
                                            << "double";
        QTest::newRow("add band channel") << "Zelvorin.Norvex.Feed.AddFrequencyBandRequest.channel" << 9 << "int32";
        QTest::newRow("add band gain") << "Zelvorin.Norvex.Feed.AddFrequencyBandRequest.detGainAz" << 5 << "double";
        QTest::newRow("update band channel") << "Zelvorin.Norvex.Feed.UpdateFrequencyBandRequest.channel" << 10 << "int32";
        // Number 11 is the beamwidth here, but it is the channel in GetFrequencyBandsReply.
        QTest::newRow("update band beamwidth") << "Zelvorin.Norvex.Feed.UpdateFrequencyBandRequest.beamwidth" << 11
                                               << "double";
        QTest::newRow("feed type member") << "Zelvorin.Norvex.Feed.Event.feedType" << 4
                                          << "Zelvorin.Norvex.Feed.GetTypeReply";
        QTest::newRow("band member") << "Zelvorin.Norvex.Feed.Event.freqBand" << 12
                                     << "Zelvorin.Norvex.Feed.GetFrequencyBandsReply";
        // clang-format on
    }

    void fields()
    {
        QFETCH(QString, field);
        QFETCH(int, number);
        QFETCH(QString, type);

        schemaFiles(); // registers every file with the pool
        // The generated pool holds the descriptors of all linked schemas and finds a field by
        // package, message and field name together. An unknown name gives null, so a renamed field
        // fails at the check below and not with a wrong number.
        const FieldDescriptor* descriptor =
            google::protobuf::DescriptorPool::generated_pool()->FindFieldByName(field.toStdString());
        QVERIFY2(descriptor, qPrintable(field));
        QCOMPARE(descriptor->number(), number);

        QString actualType;
        // message_type() is null for anything but a message and enum_type() for anything but an
        // enum, so the scalar case is what remains. The order matters because type_name() would
        // just say "message" or "enum" for the first two.
        if (descriptor->message_type())
            actualType = qs(descriptor->message_type()->full_name());
        else if (descriptor->enum_type())
            actualType = qs(descriptor->enum_type()->full_name());
        else
            actualType = QString::fromLatin1(descriptor->type_name());
        // Added last, so that it applies to all three kinds: "repeated string", but also "repeated
        // Zelvorin.Norvex.Status.AxisStatus".
        if (descriptor->is_repeated())
            actualType.prepend(QStringLiteral("repeated "));
        QCOMPARE(actualType, type);
    }

    // In protobuf an enum value is a sibling of its enum, not a child. Its full name therefore
    // leaves the enum out: "Zelvorin.SM_On", not "Zelvorin.ServoMode.SM_On". For an enum nested in
    // a message, the message name is part of it, as in "Zelvorin.Norvex.Log.Event.RateChagned".
    void enumValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("number");

        QTest::newRow("success") << "Zelvorin.Success" << 0;
        QTest::newRow("already open") << "Zelvorin.ErrorAlreadyOpen" << 7;
        // The code 9 is also the one used for "Permission Denied!" in the tests of
        // Zelvorin::Core::Status.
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
        // Lies far outside the range below NumOfFeeds, which is 4, so an array sized by that count
        // cannot be indexed with it.
        QTest::newRow("all feeds") << "Zelvorin.F_FeedAll" << 255;
        QTest::newRow("conical scan") << "Zelvorin.FT_Conical_Scan" << 3;
        QTest::newRow("degrees C") << "Zelvorin.U_DegreesC" << 4;
        QTest::newRow("release") << "Zelvorin.VC_Release" << 4;
        QTest::newRow("factory role") << "Zelvorin.Norvex.Auth.USER_ROLE_FACTORY" << 4;
        QTest::newRow("udp type") << "Zelvorin.Norvex.Status.UT_Standard_V1" << 1;
        QTest::newRow("gps power") << "Zelvorin.Norvex.System.SA_GpsPower" << 2;
        // The user actions start at 101; number 10 is then 101 + 9 = 110 in the next row, which
        // pins both ends of the run.
        QTest::newRow("user action 1") << "Zelvorin.Norvex.System.SA_UserAction1" << 101;
        QTest::newRow("user action 10") << "Zelvorin.Norvex.System.SA_UserAction10" << 110;
        QTest::newRow("pointer") << "Zelvorin.Norvex.System.ST_Pointer" << 1;
        QTest::newRow("servo network") << "Zelvorin.Norvex.System.SN_Servo" << 1;
        QTest::newRow("update failed") << "Zelvorin.Norvex.System.UpdateFirmwareReply.UpdateFailed" << 6;
        // The value is looked up under exactly this spelling, so the row and the schema have to
        // change together.
        QTest::newRow("rate misspelt") << "Zelvorin.Norvex.Log.Event.RateChagned" << 5;
        // Channels 1 to 16 take 16 to 31, since 16 + 15 = 31. Checking both ends shows a value
        // slipped in between them without a row for each channel.
        QTest::newRow("track channel 1") << "Zelvorin.Norvex.Log.DI_TRACK_CHANNEL1" << 16;
        QTest::newRow("track channel 16") << "Zelvorin.Norvex.Log.DI_TRACK_CHANNEL16" << 31;
        QTest::newRow("stabilisation item") << "Zelvorin.Norvex.Log.DI_STABILIZATION" << 36;
        // One more than the stabilisation item at 36. Such count entries have to move up when an
        // item is added at the end.
        QTest::newRow("data items") << "Zelvorin.Norvex.Log.NumOfDataItems" << 37;
        QTest::newRow("scope channel") << "Zelvorin.Norvex.Scope.Event.ChannelChanged" << 2;
        QTest::newRow("snapshot deleted") << "Zelvorin.Norvex.ScopeRecorder.Event.SnapshotDeleted" << 10;
        QTest::newRow("snapshot finished") << "Zelvorin.Norvex.ScopeRecorder.GetSnapshotsReply.SS_Finished" << 2;
        QTest::newRow("poll rate") << "Zelvorin.Norvex.Dehydrator.Event.PollRateChanged" << 3;
        QTest::newRow("search steps") << "Zelvorin.Norvex.Search.Event.SearchStepsChanged" << 4;
        QTest::newRow("source stopped") << "Zelvorin.Norvex.Slave.Event.SourceStopped" << 5;
        // An enum field that is not set reads as 0 in proto3, so a Provider without a type counts
        // as ethernet.
        QTest::newRow("ethernet") << "Zelvorin.Norvex.Slave.PT_Ethernet" << 0;
        QTest::newRow("attitude feature") << "Zelvorin.Norvex.Location.DF_Attitude" << 2;
        QTest::newRow("kelmark") << "Zelvorin.Norvex.Track.IT_Kelmark" << 3;
        QTest::newRow("analog dqm") << "Zelvorin.Norvex.Track.IT_AnalogPlusDQM" << 2;
        // Input 16 is 15, so the names count from one and the values from zero. The combiners
        // follow directly, from 16 to 16 + 7 = 23.
        QTest::newRow("input 16") << "Zelvorin.Norvex.Track.S_Input16" << 15;
        QTest::newRow("combiner 1") << "Zelvorin.Norvex.Track.S_Combiner1" << 16;
        QTest::newRow("combiner 8") << "Zelvorin.Norvex.Track.S_Combiner8" << 23;
        QTest::newRow("30% discard") << "Zelvorin.Norvex.Track.SD_30Percent" << 3;
        QTest::newRow("hold and save") << "Zelvorin.Norvex.Track.RZM_HoldAndSave" << 2;
        // Event types and payload numbers are two separate series. This type is 19, while its
        // payload saturationThreshold is member 21; in the same way AcquireThresholdChanged is 21
        // and its payload 23, and DynamicBwCurveChanged is 41 and its payload 43.
        QTest::newRow("saturation changed") << "Zelvorin.Norvex.Track.Event.SaturationThresholdChanged" << 19;
        QTest::newRow("acquire changed") << "Zelvorin.Norvex.Track.Event.AcquireThresholdChanged" << 21;
        // This value and the next begin with a small letter, unlike the other values of the same
        // enum listed here, and the lookup depends on it.
        QTest::newRow("scm lower case") << "Zelvorin.Norvex.Track.Event.scmHighPassEnableChanged" << 33;
        QTest::newRow("loop lower case") << "Zelvorin.Norvex.Track.Event.loopUpdateRateChanged" << 34;
        QTest::newRow("curve changed") << "Zelvorin.Norvex.Track.Event.DynamicBwCurveChanged" << 41;
        QTest::newRow("relative move") << "Zelvorin.Norvex.Motion.MovePositionRequest.Relative" << 1;
        QTest::newRow("axis max decel") << "Zelvorin.Norvex.Motion.AxisMaxDecel" << 9;
        QTest::newRow("system soft negative") << "Zelvorin.Norvex.Motion.SystemSoftPositionNegative" << 13;
        QTest::newRow("combiner") << "Zelvorin.Norvex.Receiver.Combiner" << 2;
        QTest::newRow("receiver channels") << "Zelvorin.Norvex.Receiver.NumOfChannels" << 3;
        // As with the feeds, the special value 255 stands apart from the counted ones:
        // NumOfChannels is 3 and Combiner, the last below it, is 2.
        QTest::newRow("no receiver channel") << "Zelvorin.Norvex.Receiver.None" << 255;
        QTest::newRow("stc") << "Zelvorin.Norvex.Receiver.M_Stc" << 14;
        // The value with the longer name comes first, 13 against 14 for M_Stc, so the two are
        // easily swapped.
        QTest::newRow("ldpc stc") << "Zelvorin.Norvex.Receiver.M_Ldpc_4096_2_3_STC" << 13;
        QTest::newRow("polarities") << "Zelvorin.Norvex.Receiver.NumOfPolarities" << 3;
        QTest::newRow("manual if filter") << "Zelvorin.Norvex.Receiver.IFM_Manual" << 2;
        QTest::newRow("channel map item") << "Zelvorin.Norvex.Receiver.CI_ChannelMap" << 1;
        QTest::newRow("agc scale changed") << "Zelvorin.Norvex.Receiver.Event.AgcScaleChanged" << 11;
        QTest::newRow("freeze cw") << "Zelvorin.Norvex.Feed.M_FreezeCw" << 7;
        QTest::newRow("feed modes") << "Zelvorin.Norvex.Feed.NumOfModes" << 8;
        QTest::newRow("line invert changed") << "Zelvorin.Norvex.Feed.Event.LineInvertChanged" << 5;
        QTest::newRow("band added") << "Zelvorin.Norvex.Feed.Event.FrequencyBandAdded" << 10;
        // Here 12 is an event type. The payload freqBand also has the number 12, but in the oneof,
        // and the types 10 and 12 for added and deleted bands both belong to bands.
        QTest::newRow("band deleted") << "Zelvorin.Norvex.Feed.Event.FrequencyBandDeleted" << 12;
    }

    void enumValues()
    {
        QFETCH(QString, value);
        QFETCH(int, number);

        // Called for its effect alone: it ties the generated classes into the program, without
        // which a static library's objects could be left out and the lookup below would find
        // nothing.
        schemaFiles();
        const auto* descriptor =
            google::protobuf::DescriptorPool::generated_pool()->FindEnumValueByName(value.toStdString());
        // An unknown name gives null; the message then shows the full name that was looked up.
        QVERIFY2(descriptor, qPrintable(value));
        QCOMPARE(descriptor->number(), number);
    }

    // The kind must be one of the keys that totals() fills. Each number is the sum of a column in
    // layout_data(), so a change in one file has to be entered in both tables.
    void totals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("expected");

        // common.proto and the 16 files with a service.
        QTest::newRow("files") << "files" << 17;
        QTest::newRow("messages") << "messages" << 482;
        QTest::newRow("enumerations") << "enums" << 45;
        // 262 plain calls, 36 server streams and 1 bidirectional stream make 299.
        QTest::newRow("calls") << "calls" << 299;
        QTest::newRow("unary calls") << "unary" << 262;
        // The receiver adds the most with 5, followed by the scope recorder with 4.
        QTest::newRow("server streams") << "serverStreams" << 36;
        QTest::newRow("bidirectional streams") << "bidirectional" << 1;
    }

    // The whole protocol, every file together.
    void totals()
    {
        QFETCH(QString, kind);
        QFETCH(int, expected);

        // operator[] creates a missing entry with 0, so the first addition needs no set-up. All
        // the counts are worked out anew for each row, which keeps the rows independent of each
        // other.
        QMap<QString, int> count;
        // A set, so that a file listed twice in schemaFiles() counts once: 17 entries with one
        // repeated would give 16 and fail. The other counts would take in the repeated file twice.
        std::set<const FileDescriptor*> files;
        for (const auto* file : schemaFiles()) {
            files.insert(file);
            count[QStringLiteral("messages")] += int(allMessages(file).size());
            count[QStringLiteral("enums")] += int(allEnums(file).size());
            for (int s = 0; s < file->service_count(); ++s) {
                for (int m = 0; m < file->service(s)->method_count(); ++m) {
                    const auto* method = file->service(s)->method(m);
                    ++count[QStringLiteral("calls")];
                    // Takes any client stream as bidirectional. That is right as long as layout()
                    // holds, which rejects calls where the client alone streams.
                    if (method->client_streaming())
                        ++count[QStringLiteral("bidirectional")];
                    else if (method->server_streaming())
                        ++count[QStringLiteral("serverStreams")];
                    else
                        ++count[QStringLiteral("unary")];
                }
            }
        }
        count[QStringLiteral("files")] = int(files.size());
        // value() does not add an entry, and the default of -1 makes a misspelt kind fail visibly,
        // where 0 could be taken for a real count.
        QCOMPARE(count.value(kind, -1), expected);
    }

    // No options, extensions, maps, reserved ranges or required fields; only
    // the field types the protocol uses; repeated scalars packed; presence only
    // where the protocol gives it.
    void conventions_data()
    {
        QTest::addColumn<QString>("file");
        // The rows come from schemaFiles() and not from a written table, so a newly listed file is
        // held to the conventions without a change here.
        for (const auto* file : schemaFiles())
            QTest::newRow(file->name().c_str()) << qs(file->name());
    }

    void conventions()
    {
        QFETCH(QString, file);
        const FileDescriptor* descriptor = requireFile(file);
        QVERIFY(descriptor);

        // File options such as java_package or go_package would already fail this check.
        QVERIFY(!hasOptions(descriptor->options()));
        QCOMPARE(descriptor->extension_count(), 0);
        for (const auto* enumType : allEnums(descriptor)) {
            QVERIFY2(!hasOptions(enumType->options()), enumType->full_name().c_str());
            QCOMPARE(enumType->reserved_range_count(), 0);
            QCOMPARE(enumType->reserved_name_count(), 0);
            // Proto3 requires the first value to be 0, as it is what an unset field of the enum
            // reads as.
            QCOMPARE(enumType->value(0)->number(), 0);
            // Values carry options of their own, for example deprecated, that the options of the
            // enum do not show.
            for (int v = 0; v < enumType->value_count(); ++v)
                QVERIFY2(!hasOptions(enumType->value(v)->options()), enumType->value(v)->full_name().c_str());
        }
        // The loop also passes for common.proto, which has no service and so nothing to check
        // here.
        for (int s = 0; s < descriptor->service_count(); ++s) {
            const auto* service = descriptor->service(s);
            QVERIFY(!hasOptions(service->options()));
            for (int m = 0; m < service->method_count(); ++m)
                QVERIFY2(!hasOptions(service->method(m)->options()), service->method(m)->full_name().c_str());
        }

        // clang-format off
        static const std::set<FieldDescriptor::Type> allowedTypes{
            FieldDescriptor::TYPE_INT32, FieldDescriptor::TYPE_INT64,  FieldDescriptor::TYPE_UINT32,
            FieldDescriptor::TYPE_DOUBLE, FieldDescriptor::TYPE_BOOL,  FieldDescriptor::TYPE_STRING,
            FieldDescriptor::TYPE_BYTES,  FieldDescriptor::TYPE_ENUM,  FieldDescriptor::TYPE_MESSAGE};
        // clang-format on
        // clang-format off
        static const std::set<std::string> withPresence{
            "Zelvorin.Norvex.System.SetNetworkConfigRequest.ip",
            "Zelvorin.Norvex.System.SetNetworkConfigRequest.netmask",
            "Zelvorin.Norvex.System.SetNetworkConfigRequest.gateway"};
        // clang-format on

        for (const auto* message : allMessages(descriptor)) {
            // Points into the descriptor's own string, which protobuf keeps for the life of the
            // program, so it can be used in the messages throughout the loop.
            const char* name = message->full_name().c_str();
            QVERIFY2(!hasOptions(message->options()), name);
            // A map field is compiled into a repeated field of a nested entry message with this
            // option set, and allMessages() returns that message like any other. Looking for the
            // option is therefore enough to rule out maps.
            QVERIFY2(!message->options().map_entry(), name);
            QCOMPARE(message->extension_count(), 0);
            // Extension ranges reserve numbers for fields declared elsewhere; the line above
            // counts extensions declared inside this message.
            QCOMPARE(message->extension_range_count(), 0);
            QCOMPARE(message->reserved_range_count(), 0);
            QCOMPARE(message->reserved_name_count(), 0);
            for (int f = 0; f < message->field_count(); ++f) {
                const auto* field = message->field(f);
                const char* fieldName = field->full_name().c_str();
                QVERIFY2(!hasOptions(field->options()), fieldName);
                // A field's own JSON name is stored beside its options and not in them, so the
                // check above would not notice it.
                QVERIFY2(!field->has_json_name(), fieldName);
                QVERIFY2(!field->is_required(), fieldName);
                // count() gives 0 or 1 and serves as the condition. Types such as float, uint64
                // and the fixed-width integers are not in the set, so introducing one is a
                // deliberate change to it.
                QVERIFY2(allowedTypes.count(field->type()), fieldName);
                // Strings, bytes and messages cannot be packed, and CPPTYPE_STRING stands for both
                // strings and bytes. Enums are packable and go through the check. So
                // AxisStatus.faultCodes, a repeated int32, is checked, while
                // GetNtpServersReply.server, a repeated string, is passed over.
                if (field->is_repeated() && field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE
                    && field->cpp_type() != FieldDescriptor::CPPTYPE_STRING)
                    QVERIFY2(field->is_packed(), fieldName);
                // Works in both directions: a field outside the set must not be optional, and each
                // of the three in it must be. For the network request this lets a receiver tell an
                // address that was left out from one sent as an empty string. Comparing count()
                // with 1 turns it into a bool, the type of the left side.
                QCOMPARE(field->has_optional_keyword(), withPresence.count(field->full_name()) == 1);
            }
        }
    }
};

NORVEX_APPLESS_TEST_MAIN(tst_SchemaFiles)
#include "tst_schemafiles.moc"
