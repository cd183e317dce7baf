// The generated headers in one translation unit with Qt and SDL, as the
// client's sources include them: names such as Status, None and Success must
// not meet a macro.
#include <QTest>
#include <QtWidgets>

#include <SDL.h>

#include <grpcpp/grpcpp.h>

#include "auth.grpc.pb.h"
#include "common.grpc.pb.h"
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

#include <google/protobuf/util/message_differencer.h>

#include <functional>

using RoundTrip = std::function<bool()>;
// Lets a RoundTrip travel through a test data column, which stores its values by meta type. It has
// to stand at global scope, after the alias and before the first use of the type as a column.
Q_DECLARE_METATYPE(RoundTrip)

namespace {

// A message put into a QVariant, copied and taken out again is unchanged.
template <class M>
RoundTrip viaVariant(M message)
{
    // The lambda keeps its own copy of the message, because the local it was built from in
    // metaTypes_data() is gone by the time metaTypes() calls it. Hiding M behind a std::function
    // lets rows with different message types share one column.
    return [message] {
        const QVariant variant = QVariant::fromValue(message);
        const QVariant copy = variant; // NOLINT: the copy is the point
        // The type is compared first, since value<M>() on a variant of another type would give a
        // default-built M. Equals() then compares the messages field by field.
        return copy.metaType() == QMetaType::fromType<M>()
               && google::protobuf::util::MessageDifferencer::Equals(copy.value<M>(), message);
    };
}

} // namespace

class tst_GeneratedHeaders : public QObject
{
    Q_OBJECT

private slots:
    void macroProneNames_data()
    {
        // Everything is cast to int so that enumerators, a field count and a streaming flag fit
        // the same two columns.
        QTest::addColumn<int>("actual");
        QTest::addColumn<int>("expected");

        // clang-format off
        QTest::newRow("Success") << int(Zelvorin::Success) << 0;
        QTest::newRow("Running") << int(Zelvorin::Running) << 14;
        // Xlib, for one, defines None as the macro 0L. With such a macro in force this name would
        // no longer be an identifier and the line would not compile, so building the file is
        // already half of the test.
        QTest::newRow("receiver None") << int(Zelvorin::Norvex::Receiver::None) << 255;
        QTest::newRow("F_FeedAll") << int(Zelvorin::F_FeedAll) << 255;
        QTest::newRow("Status message fields")
            << Zelvorin::Norvex::Status::Status::descriptor()->field_count() << 6;
        // The flag is a bool, so 1 means that the first method of the first service streams its
        // replies.
        QTest::newRow("Status stream kind")
            << int(Zelvorin::Norvex::Status::Status::descriptor()->file()->service(0)->method(0)->server_streaming())
            << 1;
        // clang-format on
    }

    void macroProneNames()
    {
        QFETCH(int, actual);
        QFETCH(int, expected);
        QCOMPARE(actual, expected);
    }

    void metaTypes_data()
    {
        QTest::addColumn<RoundTrip>("roundTrip");

        Zelvorin::Norvex::Status::Status status;
        status.set_time(1700000000123LL);
        status.set_servomode(Zelvorin::SM_On);
        // Each add_axis() appends a new element, so the snapshot has two axes: one with just a
        // position and one with just a fault code.
        status.add_axis()->set_positionactual(123.25);
        status.add_axis()->add_faultcodes(7);
        status.mutable_track()->add_channels()->set_frequencyband("S");
        QTest::newRow("status snapshot") << viaVariant(status);

        Zelvorin::Norvex::Auth::UserAccount account;
        account.set_username("operator");
        account.set_role(Zelvorin::Norvex::Auth::USER_ROLE_OPERATE);
        account.set_lastlogin(1700000000);
        QTest::newRow("user account") << viaVariant(account);

        Zelvorin::Norvex::Location::Location location;
        location.set_posvalid(true);
        location.mutable_pos()->set_lat(-33.5);
        QTest::newRow("location") << viaVariant(location);

        Zelvorin::Norvex::Log::GetFilesReply file;
        file.set_id("17");
        // Three billion is above 2147483647, the largest 32-bit signed value, so a size cut to 32
        // bits would not survive.
        file.set_size(3000000000LL);
        QTest::newRow("log file") << viaVariant(file);

        Zelvorin::Norvex::Scope::GetDataReply data;
        auto* block = data.add_channel();
        block->set_id(3);
        block->add_samples(0.5);
        block->set_rate(1000.0);
        QTest::newRow("scope data") << viaVariant(data);

        Zelvorin::Norvex::Designate::Event event;
        event.mutable_look()->set_guid("g");
        QTest::newRow("designate event") << viaVariant(event);

        Zelvorin::Norvex::Track::Event trackEvent;
        trackEvent.set_type(Zelvorin::Norvex::Track::Event::DynamicBwRangeChanged);
        // The second mutable_dynbwrange() call returns the submessage made by the first, so both
        // bounds end up in the same payload. Setting the type does not select the payload; the two
        // are set separately.
        trackEvent.mutable_dynbwrange()->set_bnmax(20.0);
        trackEvent.mutable_dynbwrange()->set_bnmin(5.0);
        QTest::newRow("track event") << viaVariant(trackEvent);

        Zelvorin::Norvex::Feed::Event feedEvent;
        feedEvent.set_type(Zelvorin::Norvex::Feed::Event::FrequencyBandUpdated);
        feedEvent.mutable_freqband()->set_id("b1");
        feedEvent.mutable_freqband()->set_feed(Zelvorin::F_FeedAll);
        QTest::newRow("feed event") << viaVariant(feedEvent);

        Zelvorin::Norvex::Receiver::Status receiver;
        receiver.set_id("r1");
        // Three calls give three channels with one field set in each, not one channel with three
        // fields.
        receiver.add_channel()->set_rssi(-61.5);
        receiver.add_channel()->set_modulation(Zelvorin::Norvex::Receiver::M_Stc);
        receiver.add_channel()->set_agczeroed(true);
        QTest::newRow("receiver status") << viaVariant(receiver);

        Zelvorin::Norvex::Receiver::GetChannelMappingReply mapping;
        mapping.set_channel(3);
        mapping.set_receiverid("r1");
        mapping.set_receiverchannel(Zelvorin::Norvex::Receiver::None);
        QTest::newRow("channel mapping") << viaVariant(mapping);
    }

    // The client hands messages to Qt signals by value.
    void metaTypes()
    {
        // The round trip runs here and not while the table is filled, so a failure is reported
        // under the row of its message.
        QFETCH(RoundTrip, roundTrip);
        QVERIFY(roundTrip());
    }

    // Stubs build on a channel in this translation unit too; nothing is sent.
    void stubFromChannel()
    {
        auto channel = grpc::CreateChannel("127.0.0.1:1", grpc::InsecureChannelCredentials());
        auto stub = Zelvorin::Norvex::Status::GrpcService::NewStub(channel);
        QVERIFY(stub);
        // A gRPC channel connects lazily, and passing false asks for the state without starting a
        // connection, so it must still be idle. With true the call itself could set off an attempt
        // to connect.
        QCOMPARE(int(channel->GetState(false)), int(GRPC_CHANNEL_IDLE));
    }
};

NORVEX_APPLESS_TEST_MAIN(tst_GeneratedHeaders)
#include "tst_generatedheaders.moc"
