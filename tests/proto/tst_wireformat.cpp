/*
 * Pins down the exact bytes that the generated protobuf classes write and accept, as data-driven
 * Qt tests. In the table-driven tests a _data slot lists messages or prototypes with hex bytes and
 * expected results, and its partner slot takes one row at a time through serialised() or parsed()
 * and compares. Two other tests get a schema file name per row and walk that file's message types
 * by reflection, so a type added to a listed schema is covered without a new row. Messages travel
 * as the Message base class, and a prototype's New() supplies the concrete type. Rows do not
 * depend on one another or on their order.
 */
#include "schemafiles.h"

#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/util/message_differencer.h>

#include <QTest>

#include <functional>
#include <memory>
#include <set>

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::MessageFactory;
using google::protobuf::Reflection;

namespace Auth = Zelvorin::Norvex::Auth;
namespace Dehydrator = Zelvorin::Norvex::Dehydrator;
namespace Designate = Zelvorin::Norvex::Designate;
namespace Feed = Zelvorin::Norvex::Feed;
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

using MessagePtr = std::shared_ptr<const Message>;
using MessageReader = std::function<QVariant(const Message&)>;
// Qt Test stores column values by metatype, so both aliases must be declared before addColumn()
// and QFETCH can use them. The macro specialises a Qt template and therefore has to stand outside
// the anonymous namespace below. MessagePtr is a shared pointer because metatypes must be
// copyable, which a unique_ptr is not.
Q_DECLARE_METATYPE(MessagePtr)
Q_DECLARE_METATYPE(MessageReader)

namespace {

// Fill receives a mutable M& and runs once, before the pointer turns into one to const Message.
// Rows pass a generic lambda, so M is named only in the template argument. Once made, the message
// in a table row can no longer be changed through the pointer.
template <class M, class Fill>
MessagePtr make(Fill fill)
{
    auto message = std::make_shared<M>();
    fill(*message);
    return message;
}

// Serves two purposes: an empty message to encode, and a prototype whose only job is to tell
// parsed() which type to create.
template <class M>
MessagePtr blank()
{
    return std::make_shared<M>();
}

// The conversion goes by the string's length and not by a terminator, so zero bytes inside the
// encoding are kept. Doubles such as 1.0 encode as mostly zero bytes and would otherwise be cut
// short.
QByteArray serialised(const Message& message)
{
    return QByteArray::fromStdString(message.SerializeAsString());
}

// New() creates an empty message of the prototype's own concrete type, so the caller needs no
// template argument; the prototype's field values are not copied. The caller owns the result. A
// message comes back even when parsing fails, so a caller that cares must pass ok and check it
// before trusting the contents.
std::unique_ptr<Message> parsed(const Message& prototype, const QByteArray& bytes, bool* ok = nullptr)
{
    std::unique_ptr<Message> message(prototype.New());
    const bool result = message->ParseFromArray(bytes.constData(), bytes.size());
    if (ok)
        *ok = result;
    return message;
}

// The generated factory hands out the default instance of the compiled class, which it keeps
// ownership of; callers must not delete or change it. It returns null for a type that has no
// generated class linked in.
const Message* prototypeOf(const Descriptor* type)
{
    return MessageFactory::generated_factory()->GetPrototype(type);
}

// Sets a field to the value a reader cannot tell from "not sent".
void setDefault(Message& message, const FieldDescriptor* field)
{
    // Reflection setters are specific to a C++ type and abort on a mismatch, hence a case for each
    // type. They abort on repeated fields too, so the caller must pass a singular field.
    const Reflection* reflection = message.GetReflection();
    // clang-format off
    switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: reflection->SetInt32(&message, field, 0); break;
    case FieldDescriptor::CPPTYPE_INT64: reflection->SetInt64(&message, field, 0); break;
    case FieldDescriptor::CPPTYPE_UINT32: reflection->SetUInt32(&message, field, 0); break;
    case FieldDescriptor::CPPTYPE_UINT64: reflection->SetUInt64(&message, field, 0); break;
    case FieldDescriptor::CPPTYPE_DOUBLE: reflection->SetDouble(&message, field, 0.0); break;
    case FieldDescriptor::CPPTYPE_FLOAT: reflection->SetFloat(&message, field, 0.0f); break;
    case FieldDescriptor::CPPTYPE_BOOL: reflection->SetBool(&message, field, false); break;
    // Zero is a valid choice for any proto3 enum, because proto3 requires the first enum value to
    // be 0.
    case FieldDescriptor::CPPTYPE_ENUM: reflection->SetEnumValue(&message, field, 0); break;
    // CPPTYPE_STRING covers both string and bytes fields, so this one case handles the two.
    case FieldDescriptor::CPPTYPE_STRING: reflection->SetString(&message, field, std::string()); break;
    // Asking for the mutable submessage is enough to make the field present, though nothing is set
    // inside it. This is the one case here that leaves something to send for a plain field: a tag
    // and a length of 0.
    case FieldDescriptor::CPPTYPE_MESSAGE: reflection->MutableMessage(&message, field); break;
    }
    // clang-format on
}

// Lists only the unknown fields of this message itself, in the order they were parsed; a number
// that occurs twice appears twice. Unknown fields inside a submessage belong to that submessage
// and are not reported.
QList<int> unknownFieldNumbers(const Message& message)
{
    QList<int> numbers;
    const auto& unknown = message.GetReflection()->GetUnknownFields(message);
    for (int i = 0; i < unknown.field_count(); ++i)
        numbers << unknown.field(i).number();
    return numbers;
}

// Gives one row per schema file, named after the file so that a failure shows which schema it came
// from. The row carries the name and not the descriptor; the test looks the descriptor up again
// with schemaFile().
void addFileRows()
{
    QTest::addColumn<QString>("file");
    for (const auto* file : schemaFiles())
        QTest::newRow(file->name().c_str()) << QString::fromStdString(file->name());
}

} // namespace

// Qt Test calls each private slot as a test, except that a slot ending in _data runs first and
// fills the table for the slot of the same name. A failed QVERIFY or QCOMPARE returns from the
// slot at once, so later checks for that row are skipped.
class tst_WireFormat : public QObject
{
    Q_OBJECT

private slots:
    void defaultsAreNotSent_data() { addFileRows(); }

    // A message whose fields hold their defaults is zero bytes; only message
    // fields and the three optional network fields are sent when set to a
    // default.
    void defaultsAreNotSent()
    {
        QFETCH(QString, file);
        const auto* descriptor = schemaFile(file.toStdString());
        QVERIFY(descriptor);
        // clang-format off
        static const std::set<std::string> optionalFields{
            "Zelvorin.Norvex.System.SetNetworkConfigRequest.ip",
            "Zelvorin.Norvex.System.SetNetworkConfigRequest.netmask",
            "Zelvorin.Norvex.System.SetNetworkConfigRequest.gateway"};
        // clang-format on

        for (const auto* type : allMessages(descriptor)) {
            // The prototype is itself a message with nothing set, so it doubles as the baseline:
            // it has to encode to zero bytes before single fields are tried.
            const Message* prototype = prototypeOf(type);
            QVERIFY2(prototype, type->full_name().c_str());
            QVERIFY2(serialised(*prototype).isEmpty(), type->full_name().c_str());

            for (int f = 0; f < type->field_count(); ++f) {
                const auto* field = type->field(f);
                // Repeated fields have no single default value to set, and setDefault() would
                // abort on them.
                if (field->is_repeated())
                    continue;
                // A new message for each field keeps the fields apart: any byte in the output can
                // only come from the field under test.
                std::unique_ptr<Message> message(prototype->New());
                setDefault(*message, field);
                // Message fields and proto3 optional fields record whether they were set, so a
                // default is still written for them. A new optional field in the schemas has to be
                // added to the set above or this test fails. Scalar members of a oneof would also
                // be sent, but oneofMembers() checks that the members are messages.
                const bool sent =
                    field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE || optionalFields.count(field->full_name());
                // Passes when exactly one of the two is true. A plain int32 set to 0 has sent
                // false and must give empty output; an optional string set to empty has sent true
                // and must give some bytes.
                QVERIFY2(serialised(*message).isEmpty() != sent, field->full_name().c_str());
            }
        }
    }

    void encoding_data()
    {
        // Each hex string is a run of fields, each starting with a tag equal to field number * 8 +
        // wire type: 0 for varint, 1 for 64-bit, 2 for length-delimited. So 08 is field 1 as a
        // varint and 22 is field 4 with a length. fromHex() skips the spaces, which only group the
        // bytes for the reader.
        QTest::addColumn<MessagePtr>("message");
        QTest::addColumn<QByteArray>("bytes");

        // clang-format off
        QTest::newRow("empty request") << blank<Auth::EventRequest>() << QByteArray();
        QTest::newRow("default snapshot") << blank<Status::Status>() << QByteArray();
        // Setting a plain proto3 field to its default leaves no trace, so a direction of 0/0
        // cannot be told from one that was never filled in.
        QTest::newRow("zero direction") << make<Zelvorin::CoordHcs>([](auto& m) {
            m.set_az(0.0);
            m.set_el(0.0);
        }) << QByteArray();
        // Doubles are fixed 64-bit values, low byte first: 1.0 is 3ff0000000000000 and is written
        // 000000000000f03f. Tags 09 and 11 are fields 1 and 2 with wire type 1.
        QTest::newRow("direction") << make<Zelvorin::CoordHcs>([](auto& m) {
            m.set_az(1.0);
            m.set_el(-90.5);
        }) << QByteArray::fromHex("09 000000000000f03f 11 0000000000a056c0");
        QTest::newRow("status code") << make<Zelvorin::StatusReply>([](auto& m) {
            m.set_code(Zelvorin::ErrorAlreadyOpen);
        }) << QByteArray::fromHex("08 07");
        // Tag 22 is field 4 with length 2 for the text, and 28 is field 5 as a varint holding 3,
        // the admin role.
        QTest::newRow("token fields 4 and 5") << make<Auth::AccessToken>([](auto& m) {
            m.set_username("op");
            m.set_role(Auth::USER_ROLE_ADMIN);
        }) << QByteArray::fromHex("22 02 6f70 28 03");
        QTest::newRow("date and time in field 2") << make<Time::SetDateAndTimeRequest>([](auto& m) {
            m.set_timestamp(1);
        }) << QByteArray::fromHex("10 01");
        // A negative varint is written as its 64-bit two's complement, seven bits per byte, so it
        // takes ten bytes however small its magnitude.
        QTest::newRow("date before 1970") << make<Time::SetDateAndTimeRequest>([](auto& m) {
            m.set_timestamp(-86400);
        }) << QByteArray::fromHex("10 80ddfaffffffffffff01");
        QTest::newRow("pre-trigger in field 2") << make<ScopeRecorder::SetPreTriggerTimeRequest>([](auto& m) {
            m.set_time(15);
        }) << QByteArray::fromHex("10 0f");
        QTest::newRow("pre-trigger of 0") << make<ScopeRecorder::SetPreTriggerTimeRequest>([](auto& m) {
            m.set_time(0);
        }) << QByteArray();
        QTest::newRow("post-trigger in field 2") << make<ScopeRecorder::SetPostTriggerTimeRequest>([](auto& m) {
            m.set_time(1);
        }) << QByteArray::fromHex("10 01");
        QTest::newRow("max snapshots in field 2") << make<ScopeRecorder::SetMaxSnapshotsRequest>([](auto& m) {
            m.set_max(3);
        }) << QByteArray::fromHex("10 03");
        // Tags are varints too. From field 16 on they need two bytes: 16 * 8 + 0 = 128, which is
        // written 80 01.
        QTest::newRow("field 16 varint") << make<Status::AxisStatus>([](auto& m) {
            m.set_servookay(true);
        }) << QByteArray::fromHex("80 01 01");
        // Repeated numbers are packed into one length-delimited field. The tag is 25 * 8 + 2 =
        // 202, written ca 01, followed by the length 2 and the two values without tags of their
        // own.
        QTest::newRow("packed fault codes") << make<Status::AxisStatus>([](auto& m) {
            m.add_faultcodes(1);
            m.add_faultcodes(2);
        }) << QByteArray::fromHex("ca 01 02 01 02");
        QTest::newRow("field 16 of a channel") << make<Status::TrackChannelStatus>([](auto& m) {
            m.set_receiverconnected(true);
        }) << QByteArray::fromHex("80 01 01");
        // Merely touching the mutable submessage makes it present, which puts tag 5a for field 11
        // and a length of 0 on the wire.
        QTest::newRow("empty bandwidth") << make<Status::TrackChannelStatus>([](auto& m) {
            m.mutable_dynamicbandwidth();
        }) << QByteArray::fromHex("5a 00");
        // The event is told apart by its field number alone, as its body is empty: 100 * 8 + 2 =
        // 802 is written a2 06. The shutdown event below uses field 101, which gives aa 06.
        QTest::newRow("restart event") << make<System::Event>([](auto& m) { m.mutable_restart(); })
                                       << QByteArray::fromHex("a2 06 00");
        QTest::newRow("shutdown event") << make<System::Event>([](auto& m) { m.mutable_shutdown(); })
                                        << QByteArray::fromHex("aa 06 00");
        QTest::newRow("time event in field 4") << make<Time::Event>([](auto& m) { m.mutable_time(); })
                                               << QByteArray::fromHex("22 00");
        QTest::newRow("gps designate") << make<Designate::Designate>([](auto& m) { m.mutable_gps(); })
                                       << QByteArray::fromHex("32 00");
        QTest::newRow("ethernet source in field 10") << make<Slave::Source>([](auto& m) { m.mutable_ethernet(); })
                                                     << QByteArray::fromHex("52 00");
        // A single element is still packed, with a length byte in front of it, and not written as
        // a bare varint.
        QTest::newRow("packed steps") << make<Search::Search::Steps>([](auto& m) { m.add_az(5); })
                                      << QByteArray::fromHex("0a 01 05");
        QTest::newRow("packed samples") << make<Scope::ChannelData>([](auto& m) { m.add_samples(1.0); })
                                        << QByteArray::fromHex("12 08 000000000000f03f");
        // The string is built with an explicit length of 2 because its first byte is zero; taken
        // as a C string it would be empty. The expected bytes 00ff show that binary data passes
        // through whole.
        QTest::newRow("firmware chunk") << make<System::UpdateFirmwareRequest>([](auto& m) {
            m.set_number(2);
            m.set_total(3);
            m.set_data(std::string("\x00\xff", 2));
        }) << QByteArray::fromHex("08 02 10 03 1a 02 00ff");
        // Both values are too large for a signed 32-bit integer, whose maximum is 2147483647.
        // Narrowing either field would change the bytes and fail this row.
        QTest::newRow("large log file") << make<Log::GetFilesReply>([](auto& m) {
            m.set_size(3000000000LL);
            m.set_datetime(4102444800000LL);
        }) << QByteArray::fromHex("10 80bcc1960b 28 80b08fe6b277");
        // Nothing ties type to the oneof member: type 3 names the poll rate while field 2 carries
        // the enable message, and both are sent as set. Keeping the two in step is up to whoever
        // fills in the event.
        QTest::newRow("type and other member") << make<Dehydrator::Event>([](auto& m) {
            m.set_type(Dehydrator::Event::PollRateChanged);
            m.mutable_enable()->set_enable(true);
        }) << QByteArray::fromHex("08 03 12 02 1001");
        QTest::newRow("track member in field 16") << make<Track::Event>([](auto& m) {
            m.set_type(Track::Event::AutoGainSelectChanged);
            m.mutable_autogainselect();
        }) << QByteArray::fromHex("08 0e 82 01 00");
        // Tag 43 * 8 + 2 = 346 is written da 02. The length 09 covers the inner tag 11 and the
        // eight bytes of the double.
        QTest::newRow("track member in field 43") << make<Track::Event>([](auto& m) {
            m.set_type(Track::Event::DynamicBwCurveChanged);
            m.mutable_dynbwcurve()->set_gain(1.0);
        }) << QByteArray::fromHex("08 29 da 02 09 11 000000000000f03f");
        // AgcScaleChanged has the value 0, so the type is left out and only the member in field 2
        // appears.
        QTest::newRow("first track type not sent") << make<Track::Event>([](auto& m) {
            m.set_type(Track::Event::AgcScaleChanged);
            m.mutable_agcscale()->set_channel(1);
        }) << QByteArray::fromHex("12 02 1001");
        QTest::newRow("curve gain in field 2") << make<Track::SetDynamicBwCurveRequest>([](auto& m) {
            m.set_gain(1.5);
        }) << QByteArray::fromHex("11 000000000000f83f");
        QTest::newRow("curve of zeros") << make<Track::SetDynamicBwCurveRequest>([](auto& m) {
            m.set_gain(0.0);
            m.set_expomix(0.0);
            m.set_expogain(0.0);
        }) << QByteArray();
        QTest::newRow("channel 0") << make<Track::GetEnableRequest>([](auto& m) { m.set_channel(0); })
                                   << QByteArray();
        QTest::newRow("channel 0 azimuth") << make<Track::GetNoiseBandwidthRequest>([](auto& m) {
            m.set_channel(0);
            m.set_axis(Zelvorin::Az);
        }) << QByteArray();
        // Inside a repeated field a zero is an element like any other and is written, unlike a
        // singular field holding 0. Order and duplicates are kept as added.
        QTest::newRow("zero rssi channels in order") << make<Track::ZeroRssiRequest>([](auto& m) {
            m.add_channel(3);
            m.add_channel(0);
            m.add_channel(3);
        }) << QByteArray::fromHex("0a 03 03 00 03");
        QTest::newRow("clear rssi zero of none") << blank<Track::ClearRssiZeroRequest>() << QByteArray();
        QTest::newRow("saturation in field 3") << make<Track::GetSaturationThresholdReply>([](auto& m) {
            m.set_threhold(2.0);
        }) << QByteArray::fromHex("19 0000000000000040");
        // Although -0.0 compares equal to 0.0, its sign bit is set, so it does not count as the
        // default and is sent in full. The sign is the top bit of the last byte, 80.
        QTest::newRow("negative zero threshold") << make<Track::SetAcquireThresholdRequest>([](auto& m) {
            m.set_threshold(-0.0);
        }) << QByteArray::fromHex("11 0000000000000080");
        // The maximum is field 1 and the minimum field 2. Fields are written by number and not in
        // the order of the setter calls, so 20.0 comes out first even though bnmin is set first.
        QTest::newRow("range maximum first") << make<Track::SetDynamicBwRangeRequest>([](auto& m) {
            m.set_bnmin(5.0);
            m.set_bnmax(20.0);
        }) << QByteArray::fromHex("09 0000000000003440 11 0000000000001440");
        QTest::newRow("strobe delay 255") << make<Track::GetStrobeDelayReply>([](auto& m) { m.set_delay(255); })
                                          << QByteArray::fromHex("18 ff01");
        // 120000 splits into the seven-bit groups 40, 29 and 07 in hex, lowest first. The first
        // two get the continuation bit, giving c0 a9 07.
        QTest::newRow("rate memory timeout") << make<Track::SetRateMemoryRequest>([](auto& m) {
            m.set_timeout(120000);
        }) << QByteArray::fromHex("10 c0a907");
        QTest::newRow("all feeds as 255") << make<Feed::GetFrequencyBandsRequest>([](auto& m) {
            m.set_feed(Zelvorin::F_FeedAll);
        }) << QByteArray::fromHex("08 ff01");
        // F_Feed1 is 0, so a request for the first feed is an empty message, while all feeds in
        // the row above takes two value bytes.
        QTest::newRow("first feed not sent") << make<Feed::GetEnableRequest>([](auto& m) {
            m.set_feed(Zelvorin::F_Feed1);
        }) << QByteArray();
        // The channel sits in field 11 here (tag 58), while the update request in the next row has
        // it in field 10 (tag 50) and uses 11 for the beam width. The numbers cannot be carried
        // over from one message to the other.
        QTest::newRow("band event in field 12") << make<Feed::Event>([](auto& m) {
            m.set_type(Feed::Event::FrequencyBandAdded);
            m.mutable_freqband()->set_channel(2);
        }) << QByteArray::fromHex("08 0a 62 02 5802");
        QTest::newRow("band channel per message") << make<Feed::UpdateFrequencyBandRequest>([](auto& m) {
            m.set_channel(1);
            m.set_beamwidth(1.0);
        }) << QByteArray::fromHex("50 01 59 000000000000f03f");
        // None is 255 and Channel1 is 0, so it is the first channel, not the absence of one, that
        // vanishes from the wire, as the next row shows.
        QTest::newRow("no receiver channel as 255") << make<Receiver::SetChannelMappingRequest>([](auto& m) {
            m.set_receiverchannel(Receiver::None);
        }) << QByteArray::fromHex("18 ff01");
        QTest::newRow("receiver channel 1 not sent") << make<Receiver::SetChannelMappingRequest>([](auto& m) {
            m.set_receiverchannel(Receiver::Channel1);
        }) << QByteArray();
        QTest::newRow("packed bandwidths") << make<Receiver::GetSupportedIfFilterBandwidthsReply>([](auto& m) {
            m.add_bandwidths(1000.0);
        }) << QByteArray::fromHex("1a 08 0000000000408f40");
        // The first entry has no values and is still written as 3a 00. Dropping it would move the
        // second entry to index 0.
        QTest::newRow("receiver channel entries") << make<Receiver::Status>([](auto& m) {
            m.add_channel();
            m.add_channel()->set_rssi(1.0);
        }) << QByteArray::fromHex("3a 00 3a 09 11 000000000000f03f");
        QTest::newRow("move of defaults") << make<Motion::MovePositionRequest>([](auto& m) {
            m.set_type(Motion::MovePositionRequest::Absolute);
            m.set_axis(Zelvorin::Az);
            m.set_position(0.0);
        }) << QByteArray();
        QTest::newRow("relative move") << make<Motion::MovePositionRequest>([](auto& m) {
            m.set_type(Motion::MovePositionRequest::Relative);
            m.set_axis(Zelvorin::El);
        }) << QByteArray::fromHex("08 01 10 01");
        // An enum is encoded like an int32: -1 is sign-extended to 64 bits and takes ten bytes.
        // The cast is needed because the enum has no name for this value.
        QTest::newRow("negative limit type") << make<Motion::GetLimitRequest>([](auto& m) {
            m.set_type(static_cast<Motion::LimitType>(-1));
        }) << QByteArray::fromHex("08 ffffffffffffffffff01");
        QTest::newRow("stow event") << make<Motion::Event>([](auto& m) { m.mutable_stow(); })
                                    << QByteArray::fromHex("32 00");
        // clang-format on
    }

    // The exact bytes on the wire, and the same message parsed back from them.
    void encoding()
    {
        QFETCH(MessagePtr, message);
        QFETCH(QByteArray, bytes);

        // Both sides are turned into spaced hex so that a mismatch prints as readable bytes.
        QCOMPARE(serialised(*message).toHex(' '), bytes.toHex(' '));
        // Callers may use ByteSizeLong() to size a buffer or a length prefix, so it has to agree
        // with what is really written.
        QCOMPARE(int(message->ByteSizeLong()), bytes.size());

        bool ok = false;
        // The message under test also acts as the prototype. Parsing starts from the expected
        // bytes, and only the type is taken from it, so its own values cannot leak into the
        // result.
        const auto back = parsed(*message, bytes, &ok);
        QVERIFY(ok);
        // Compares field by field; on a mismatch the parsed message is printed.
        QVERIFY2(google::protobuf::util::MessageDifferencer::Equals(*back, *message), back->DebugString().c_str());
    }

    void typedReads_data()
    {
        QTest::addColumn<MessagePtr>("prototype");
        QTest::addColumn<QByteArray>("bytes");
        // The reader turns a parsed message into one QVariant. It downcasts with static_cast,
        // which checks nothing at run time, so the type in the lambda must be the same as in the
        // blank<>() of its row.
        QTest::addColumn<MessageReader>("read");
        QTest::addColumn<QVariant>("expected");

        // clang-format off
        QTest::newRow("type names another member") << blank<Dehydrator::Event>()
            << QByteArray::fromHex("08 03 12 02 1001")
            << MessageReader([](const Message& m) {
                   return QVariant(static_cast<const Dehydrator::Event&>(m).pollrate().rate());
               }) << QVariant(0);
        // Proto3 enums are open: a number without a name, here hex 14 = 20, is stored as it is.
        // Code that switches on the enum has to cope with such values.
        QTest::newRow("unknown status code is kept") << blank<Zelvorin::StatusReply>()
            << QByteArray::fromHex("08 14")
            << MessageReader([](const Message& m) {
                   return QVariant(int(static_cast<const Zelvorin::StatusReply&>(m).code()));
               }) << QVariant(20);
        QTest::newRow("unknown snapshot status is kept") << blank<ScopeRecorder::GetSnapshotsReply>()
            << QByteArray::fromHex("30 03")
            << MessageReader([](const Message& m) {
                   return QVariant(int(static_cast<const ScopeRecorder::GetSnapshotsReply&>(m).status()));
               }) << QVariant(3);
        QTest::newRow("unknown role is kept") << blank<Auth::UserAccount>()
            << QByteArray::fromHex("20 07")
            << MessageReader([](const Message& m) {
                   return QVariant(int(static_cast<const Auth::UserAccount&>(m).role()));
               }) << QVariant(7);
        // Only field 2 is on the wire. status() then yields the default instance, whose code is 0,
        // so has_status() is the only way to tell a missing status from an explicit success.
        QTest::newRow("absent reply status is success") << blank<System::GetApertureReply>()
            << QByteArray::fromHex("11 0000000000a056c0")
            << MessageReader([](const Message& m) {
                   const auto& reply = static_cast<const System::GetApertureReply&>(m);
                   return QVariant(QStringLiteral("has %1, code %2, aperture %3")
                                       .arg(reply.has_status())
                                       .arg(reply.status().code())
                                       .arg(reply.aperture()));
               }) << QVariant(QStringLiteral("has 0, code 0, aperture -90.5"));
        QTest::newRow("absent network is wan/lan") << blank<System::GetNetworkConfigReply>()
            << QByteArray::fromHex("1a 01 61")
            << MessageReader([](const Message& m) {
                   return QVariant(int(static_cast<const System::GetNetworkConfigReply&>(m).network()));
               }) << QVariant(int(System::SN_Wanlan));
        // The wire holds two members of the same oneof, field 5 and then field 6. Parsing the
        // second discards the first, so the order of the bytes decides.
        QTest::newRow("last oneof member on the wire wins") << blank<Designate::Designate>()
            << QByteArray::fromHex("2a 00 32 09 09 000000000000f03f")
            << MessageReader([](const Message& m) {
                   const auto& designate = static_cast<const Designate::Designate&>(m);
                   return QVariant(designate.coords_case() == Designate::Designate::kGps
                                   && designate.gps().lat() == 1.0 && !designate.has_hcs());
               }) << QVariant(true);
        // Field 25 arrives once as a plain varint (c8 01 04) and once packed (ca 01 02 05 06). The
        // parser takes both forms and appends in wire order, giving 4,5,6.
        QTest::newRow("packed and unpacked both read") << blank<Status::AxisStatus>()
            << QByteArray::fromHex("c8 01 04 ca 01 02 05 06")
            << MessageReader([](const Message& m) {
                   const auto& axis = static_cast<const Status::AxisStatus&>(m);
                   QStringList codes;
                   for (int code : axis.faultcodes())
                       codes << QString::number(code);
                   return QVariant(codes.join(','));
               }) << QVariant(QStringLiteral("4,5,6"));
        // Type 18 is FrequencyChanged, and field 18 (tag 92 01) is the name member. The type's
        // number is no guide to the field number of its member.
        QTest::newRow("track type names another member") << blank<Track::Event>()
            << QByteArray::fromHex("08 12 92 01 02 1002")
            << MessageReader([](const Message& m) {
                   const auto& event = static_cast<const Track::Event&>(m);
                   return QVariant(event.type() == Track::Event::FrequencyChanged && event.frequency().channel() == 0
                                   && event.name().channel() == 2);
               }) << QVariant(true);
        // A missing type reads as 0, the same as AgcScaleChanged, so here Msg_case() is what shows
        // which member arrived.
        QTest::newRow("track member alone is the first type") << blank<Track::Event>()
            << QByteArray::fromHex("12 00")
            << MessageReader([](const Message& m) {
                   const auto& event = static_cast<const Track::Event&>(m);
                   return QVariant(event.type() == Track::Event::AgcScaleChanged
                                   && event.Msg_case() == Track::Event::kAgcScale);
               }) << QVariant(true);
        // In this reply the maximum is field 2 and the minimum field 3, one higher than in the
        // matching set request. Field 2 holds 20 and field 3 holds 5, which the reader prints as
        // 5-20.
        QTest::newRow("range keeps maximum first") << blank<Track::GetDynamicBwRangeReply>()
            << QByteArray::fromHex("11 0000000000003440 19 0000000000001440")
            << MessageReader([](const Message& m) {
                   const auto& reply = static_cast<const Track::GetDynamicBwRangeReply&>(m);
                   return QVariant(QStringLiteral("%1-%2").arg(reply.bnmin()).arg(reply.bnmax()));
               }) << QVariant(QStringLiteral("5-20"));
        QTest::newRow("unnamed input type is kept") << blank<Track::GetInputTypeReply>()
            << QByteArray::fromHex("18 07")
            << MessageReader([](const Message& m) {
                   return QVariant(int(static_cast<const Track::GetInputTypeReply&>(m).type()));
               }) << QVariant(7);
        QTest::newRow("unnamed source is kept") << blank<Track::SetSourceRequest>()
            << QByteArray::fromHex("10 1e")
            << MessageReader([](const Message& m) {
                   return QVariant(int(static_cast<const Track::SetSourceRequest&>(m).source()));
               }) << QVariant(30);
        QTest::newRow("unnamed sample discard is kept") << blank<Track::GetSampleDiscardReply>()
            << QByteArray::fromHex("18 04")
            << MessageReader([](const Message& m) {
                   return QVariant(int(static_cast<const Track::GetSampleDiscardReply&>(m).discard()));
               }) << QVariant(4);
        // Reading event.mode() does not create the member; it only refers to the default instance,
        // so feed and mode come back as their zero values.
        QTest::newRow("feed event without member") << blank<Feed::Event>()
            << QByteArray::fromHex("08 01")
            << MessageReader([](const Message& m) {
                   const auto& event = static_cast<const Feed::Event&>(m);
                   return QVariant(event.type() == Feed::Event::ModeChanged && !event.has_mode()
                                   && event.mode().feed() == Zelvorin::F_Feed1
                                   && event.mode().mode() == Feed::M_Normal);
               }) << QVariant(true);
        QTest::newRow("receiver channel 255") << blank<Receiver::GetChannelMappingReply>()
            << QByteArray::fromHex("20 ff01")
            << MessageReader([](const Message& m) {
                   return QVariant(int(static_cast<const Receiver::GetChannelMappingReply&>(m).receiverchannel()));
               }) << QVariant(255);
        QTest::newRow("receiver event without member") << blank<Receiver::Event>()
            << QByteArray::fromHex("08 04")
            << MessageReader([](const Message& m) {
                   const auto& event = static_cast<const Receiver::Event&>(m);
                   return QVariant(event.type() == Receiver::Event::ReceiverRemoved && event.receiver().id().empty()
                                   && event.Msg_case() == Receiver::Event::MSG_NOT_SET);
               }) << QVariant(true);
        // The offset arrives first with axis 1 and is dropped when the stow member follows.
        // offset() then reads the default axis, Az, and not the value that was sent.
        QTest::newRow("last motion member wins") << blank<Motion::Event>()
            << QByteArray::fromHex("0a 02 1801 32 00")
            << MessageReader([](const Message& m) {
                   const auto& event = static_cast<const Motion::Event&>(m);
                   return QVariant(event.Msg_case() == Motion::Event::kStow && event.offset().axis() == Zelvorin::Az);
               }) << QVariant(true);
        // Adds the code and the presence flag so that one number checks both: code 0 plus
        // has_status() false gives 0.
        QTest::newRow("absent motion status is success") << blank<Motion::GetOffsetReply>()
            << QByteArray::fromHex("19 000000000000f03f")
            << MessageReader([](const Message& m) {
                   const auto& reply = static_cast<const Motion::GetOffsetReply&>(m);
                   return QVariant(int(reply.status().code()) + int(reply.has_status()));
               }) << QVariant(int(Zelvorin::Success));
        // clang-format on
    }

    // What a reader of the generated classes sees for bytes from a peer; the
    // bytes themselves are sent on again unchanged.
    void typedReads()
    {
        QFETCH(MessagePtr, prototype);
        QFETCH(QByteArray, bytes);
        QFETCH(MessageReader, read);
        QFETCH(QVariant, expected);

        bool ok = false;
        const auto message = parsed(*prototype, bytes, &ok);
        QVERIFY(ok);
        // The comparison is between QVariants, so a row should wrap its expected value in the type
        // its reader returns; that is why the enum readers convert to int.
        QCOMPARE(read(*message), expected);
    }

    void optionalPresence_data()
    {
        QTest::addColumn<QVariant>("ip");
        QTest::addColumn<QVariant>("netmask");
        QTest::addColumn<QVariant>("gateway");
        QTest::addColumn<QByteArray>("bytes");

        // An invalid QVariant stands for a field that is not set, and a valid one holding an empty
        // QString for a field set to empty. The test must ask isValid(): isNull() is true for both
        // and would lose the difference.
        const QVariant absent;
        const QVariant empty = QString();
        QTest::newRow("all absent") << absent << absent << absent << QByteArray();
        QTest::newRow("empty ip") << empty << absent << absent << QByteArray::fromHex("12 00");
        QTest::newRow("empty netmask") << absent << empty << absent << QByteArray::fromHex("1a 00");
        QTest::newRow("empty gateway") << absent << absent << empty << QByteArray::fromHex("22 00");
        QTest::newRow("all empty") << empty << empty << empty << QByteArray::fromHex("12 00 1a 00 22 00");
        // The lengths count characters: 08 for the two addresses of eight and 09 for the mask of
        // nine.
        QTest::newRow("all given") << QVariant(QStringLiteral("10.0.0.2")) << QVariant(QStringLiteral("255.0.0.0"))
                                   << QVariant(QStringLiteral("10.0.0.1"))
                                   << QByteArray::fromHex("12 08 31302e302e302e32 1a 09 3235352e302e302e30"
                                                          "22 08 31302e302e302e31");
    }

    // An empty address that is present differs on the wire from one that is
    // absent, and the difference survives a parse.
    void optionalPresence()
    {
        QFETCH(QVariant, ip);
        QFETCH(QVariant, netmask);
        QFETCH(QVariant, gateway);
        QFETCH(QByteArray, bytes);

        // Calling a setter marks the field as present even with empty text, so the setter has to
        // be skipped altogether for an absent value.
        System::SetNetworkConfigRequest request;
        if (ip.isValid())
            request.set_ip(ip.toString().toStdString());
        if (netmask.isValid())
            request.set_netmask(netmask.toString().toStdString());
        if (gateway.isValid())
            request.set_gateway(gateway.toString().toStdString());
        QCOMPARE(serialised(request).toHex(' '), bytes.toHex(' '));

        // Parses the row's expected bytes and not the output of request, so reading is checked on
        // its own.
        System::SetNetworkConfigRequest back;
        QVERIFY(back.ParseFromArray(bytes.constData(), bytes.size()));
        QCOMPARE(back.has_ip(), ip.isValid());
        QCOMPARE(back.has_netmask(), netmask.isValid());
        QCOMPARE(back.has_gateway(), gateway.isValid());
        // Holds for absent rows as well: an unset field reads as empty text, and an invalid
        // QVariant converts to an empty string.
        QCOMPARE(QString::fromStdString(back.ip()), ip.toString());

        // Clearing removes the presence too, which setting the field to empty text would not do.
        // On rows without an ip it is a harmless repeat.
        back.clear_ip();
        QVERIFY(!back.has_ip());
    }

    void unknownFieldsSurvive_data()
    {
        QTest::addColumn<MessagePtr>("prototype");
        QTest::addColumn<QByteArray>("bytes");
        // Known fields are written first by number, and unknown ones follow in the order they were
        // parsed. Rows must lay out their bytes that way, or the byte comparison fails though
        // nothing was lost. In the first row fields 1, 4 and 5 are known and come before the
        // unknown 2 and 3.
        QTest::addColumn<QList<int>>("unknown");

        // clang-format off
        QTest::newRow("token fields 2 and 3") << blank<Auth::AccessToken>()
            << QByteArray::fromHex("0a 01 74 22 01 75 28 03 12 02 6869 18 05") << QList<int>{2, 3};
        QTest::newRow("version reply field 3") << blank<System::GetVersionReply>()
            << QByteArray::fromHex("0a 02 0801 12 02 0801 22 01 41 1a 03 616263") << QList<int>{3};
        QTest::newRow("date and time field 1") << blank<Time::SetDateAndTimeRequest>()
            << QByteArray::fromHex("10 05 08 07") << QList<int>{1};
        QTest::newRow("pre-trigger field 1") << blank<ScopeRecorder::SetPreTriggerTimeRequest>()
            << QByteArray::fromHex("08 05") << QList<int>{1};
        // The four unknown fields cover three wire types: varint for 6 and 9, length-delimited for
        // 7 and 64-bit for 8.
        QTest::newRow("source fields 6 to 9") << blank<Slave::Source>()
            << QByteArray::fromHex("0a 01 61 30 01 3a 01 78 41 000000000000f03f 48 02") << QList<int>{6, 7, 8, 9};
        // The unknown field 7 (38 01) sits inside the account and not in the event, so the event's
        // own list is empty. The byte comparison is what shows that the inner field was kept.
        QTest::newRow("unknown inside a member") << blank<Auth::Event>()
            << QByteArray::fromHex("0a 05 0a01 61 38 01") << QList<int>();
        QTest::newRow("track event field 22") << blank<Track::Event>()
            << QByteArray::fromHex("08 13 aa 01 02 1001 b2 01 02 1001") << QList<int>{22};
        QTest::newRow("feed event fields 8 to 11") << blank<Feed::Event>()
            << QByteArray::fromHex("08 0b 62 00 42 00 4a 00 52 00 5a 00") << QList<int>{8, 9, 10, 11};
        // Field 1 is unknown here and therefore comes after the known field 2, in spite of its
        // lower number.
        QTest::newRow("curve field 1") << blank<Track::SetDynamicBwCurveRequest>()
            << QByteArray::fromHex("11 000000000000f83f 09 000000000000f03f") << QList<int>{1};
        // clang-format on
    }

    // Fields this side does not know are kept, copied, merged and sent again.
    void unknownFieldsSurvive()
    {
        QFETCH(MessagePtr, prototype);
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, unknown);

        bool ok = false;
        const auto message = parsed(*prototype, bytes, &ok);
        QVERIFY(ok);
        QCOMPARE(unknownFieldNumbers(*message), unknown);
        QCOMPARE(serialised(*message).toHex(' '), bytes.toHex(' '));

        // CopyFrom() needs both messages to be of the same type, which New() on the row's
        // prototype ensures.
        std::unique_ptr<Message> copy(prototype->New());
        copy->CopyFrom(*message);
        QCOMPARE(serialised(*copy).toHex(' '), bytes.toHex(' '));

        // Merging into an empty message should give the same result as a copy; merging into a
        // filled one would add the unknown fields to those already there.
        std::unique_ptr<Message> merged(prototype->New());
        merged->MergeFrom(*message);
        QCOMPARE(unknownFieldNumbers(*merged), unknown);
        QCOMPARE(serialised(*merged).toHex(' '), bytes.toHex(' '));
    }

    void invalidUtf8_data()
    {
        QTest::addColumn<MessagePtr>("prototype");
        QTest::addColumn<QByteArray>("bytes");
        // Full name of the field that must be refused; an empty string marks bytes that must
        // parse. For nested text it is the field of the inner message type, not the member of the
        // outer one.
        QTest::addColumn<QString>("badField");

        // clang-format off
        QTest::newRow("stray byte") << blank<Zelvorin::StatusReply>() << QByteArray::fromHex("12 01 ff")
                                    << "Zelvorin.StatusReply.description";
        // Byte c3 opens a two-byte sequence, but 28 is not a continuation byte.
        QTest::newRow("broken sequence") << blank<Auth::AccessToken>() << QByteArray::fromHex("0a 02 c328")
                                         << "Zelvorin.Norvex.Auth.AccessToken.token";
        // c0 af would decode to a slash, which has a one-byte form; UTF-8 forbids the longer
        // spelling.
        QTest::newRow("overlong slash") << blank<Auth::UserAccount>() << QByteArray::fromHex("0a 02 c0af")
                                        << "Zelvorin.Norvex.Auth.UserAccount.username";
        // After the letter 41, byte e2 announces three bytes, but the field's length ends the text
        // there.
        QTest::newRow("truncated sequence") << blank<Status::TrackChannelStatus>() << QByteArray::fromHex("12 02 41e2")
                                            << "Zelvorin.Norvex.Status.TrackChannelStatus.frequencyBand";
        // The first element is valid, so the row shows that later elements are checked as well: 80
        // is a continuation byte with nothing before it.
        QTest::newRow("repeated string") << blank<Time::GetNtpServersReply>()
                                         << QByteArray::fromHex("12 03 6e7470 12 01 80")
                                         << "Zelvorin.Norvex.Time.GetNtpServersReply.server";
        QTest::newRow("nested string") << blank<Auth::Event>() << QByteArray::fromHex("0a 03 0a01ff")
                                       << "Zelvorin.Norvex.Auth.UserAccount.username";
        QTest::newRow("channel name") << blank<Track::GetNameReply>() << QByteArray::fromHex("1a 01 ff")
                                      << "Zelvorin.Norvex.Track.GetNameReply.name";
        QTest::newRow("name in track event") << blank<Track::Event>() << QByteArray::fromHex("92 01 03 1a01ff")
                                             << "Zelvorin.Norvex.Track.GetNameReply.name";
        QTest::newRow("positioner address") << blank<Motion::GetPositionerCommSettingsReply>()
                                            << QByteArray::fromHex("12 02 c328")
                                            << "Zelvorin.Norvex.Motion.GetPositionerCommSettingsReply.ip";
        QTest::newRow("receiver in event") << blank<Receiver::Event>() << QByteArray::fromHex("1a 03 0a01ff")
                                           << "Zelvorin.Norvex.Receiver.GetReceiversReply.id";
        QTest::newRow("band name") << blank<Feed::GetFrequencyBandsReply>() << QByteArray::fromHex("22 01 ff")
                                   << "Zelvorin.Norvex.Feed.GetFrequencyBandsReply.name";
        // The last three rows are the accepted cases: c2 b0 is a proper two-byte character, and
        // the two bytes fields hold data that a text field would refuse.
        QTest::newRow("degree sign") << blank<Zelvorin::StatusReply>() << QByteArray::fromHex("12 02 c2b0")
                                     << QString();
        QTest::newRow("bytes field") << blank<System::UpdateFirmwareRequest>() << QByteArray::fromHex("1a 02 ffc3")
                                     << QString();
        QTest::newRow("download bytes") << blank<Log::DownloadFileReply>() << QByteArray::fromHex("2a 01 ff")
                                        << QString();
        // clang-format on
    }

    // Text fields must hold valid UTF-8, and a refusal names the field; bytes
    // fields take anything.
    void invalidUtf8()
    {
        QFETCH(MessagePtr, prototype);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, badField);

        // SetLogHandler() takes a plain function pointer, so the lambda cannot capture anything; a
        // static can be reached without a capture. As it outlives the call, it has to be emptied
        // for each row.
        static QStringList logged;
        logged.clear();
        auto* previous =
            google::protobuf::SetLogHandler([](google::protobuf::LogLevel, const char*, int, const std::string& text) {
                logged << QString::fromStdString(text);
            });
        bool ok = false;
        parsed(*prototype, bytes, &ok);
        // The old handler goes back before the first check, because a failing QCOMPARE returns at
        // once and would leave this one installed for later tests.
        google::protobuf::SetLogHandler(previous);

        QCOMPARE(ok, badField.isEmpty());
        // Accepted bytes must not log anything. For refused ones the name is looked for inside its
        // quotes, so a longer name that merely contains it does not match.
        if (badField.isEmpty())
            QVERIFY(logged.isEmpty());
        else
            QVERIFY2(logged.join('\n').contains(QLatin1Char('\'') + badField + QLatin1Char('\'')),
                     qPrintable(logged.join('\n')));
    }

    void oneofMembers_data() { addFileRows(); }

    // Setting a member clears the one set before; a oneof never set reports no
    // member and reads each member as its default instance.
    void oneofMembers()
    {
        QFETCH(QString, file);
        const auto* descriptor = schemaFile(file.toStdString());
        QVERIFY(descriptor);

        for (const auto* type : allMessages(descriptor)) {
            const Message* prototype = prototypeOf(type);
            const Reflection* reflection = prototype->GetReflection();
            // Protobuf wraps each proto3 optional field in a synthetic oneof of its own.
            // real_oneof_decl_count() leaves those out, and they are listed after the real ones,
            // so these indexes are valid for oneof_decl().
            for (int o = 0; o < type->real_oneof_decl_count(); ++o) {
                const auto* oneof = type->oneof_decl(o);
                std::unique_ptr<Message> message(prototype->New());
                QVERIFY(!reflection->HasOneof(*message, oneof));
                for (int f = 0; f < oneof->field_count(); ++f) {
                    const auto* member = oneof->field(f);
                    // GetMessage() and MutableMessage() below abort on other types, so a scalar
                    // member must stop the test here. defaultsAreNotSent() relies on the same
                    // rule.
                    QCOMPARE(member->cpp_type(), FieldDescriptor::CPPTYPE_MESSAGE);
                    // Compares addresses, not contents: an unset member reads as the one shared
                    // default instance, the same object the factory returns as prototype.
                    QCOMPARE(&reflection->GetMessage(*message, member), prototypeOf(member->message_type()));
                }

                const FieldDescriptor* previous = nullptr;
                for (int f = 0; f < oneof->field_count(); ++f) {
                    const auto* member = oneof->field(f);
                    // The members are set in turn on the same message, so each step after the
                    // first replaces a member that is really there.
                    reflection->MutableMessage(message.get(), member);
                    QCOMPARE(reflection->GetOneofFieldDescriptor(*message, oneof), member);
                    if (previous)
                        QVERIFY2(!reflection->HasField(*message, previous), previous->full_name().c_str());
                    previous = member;
                }
                // Only the last member is sent: its tag and an empty body.
                const auto bytes = serialised(*message);
                bool ok = false;
                const auto back = parsed(*prototype, bytes, &ok);
                QVERIFY(ok);
                // After the loop previous points to the last member, the only one still set and so
                // the one the parsed message must report.
                QCOMPARE(reflection->GetOneofFieldDescriptor(*back, oneof), previous);
                QCOMPARE(int(back->ByteSizeLong()), bytes.size());

                // Nothing outside the oneof was ever set, so clearing it has to bring the message
                // back to zero bytes.
                reflection->ClearOneof(message.get(), oneof);
                QVERIFY(!reflection->HasOneof(*message, oneof));
                QVERIFY(serialised(*message).isEmpty());
            }
        }
    }

    // The generated accessors: a second member replaces the first.
    void typedOneofReplacement()
    {
        Designate::Designate designate;
        designate.mutable_hcs()->set_az(12.5);
        QCOMPARE(designate.coords_case(), Designate::Designate::kHcs);
        // Switching to another member throws away the first one's contents: az reads 0.0
        // afterwards and not the 12.5 set before.
        designate.mutable_ecef()->set_x(3.0);
        QCOMPARE(designate.coords_case(), Designate::Designate::kEcef);
        QVERIFY(!designate.has_hcs());
        QCOMPARE(designate.hcs().az(), 0.0);

        System::UpdateFirmwareReply reply;
        reply.mutable_task()->set_complete(40);
        reply.mutable_log()->set_message("line");
        QCOMPARE(reply.Msg_case(), System::UpdateFirmwareReply::kLog);
        QCOMPARE(reply.task().complete(), 0);

        // Clears whichever member is set, here the log, without the caller having to know which.
        reply.clear_Msg();
        QCOMPARE(reply.Msg_case(), System::UpdateFirmwareReply::MSG_NOT_SET);

        Track::Event event;
        // The same replacement with two other members of the larger Track event; the noise
        // bandwidth of 2.5 is lost once the hysteresis is set.
        event.mutable_noisebandwidth()->set_value(2.5);
        event.mutable_acquirehysteresis()->set_hysteresis(1.0);
        QCOMPARE(event.Msg_case(), Track::Event::kAcquireHysteresis);
        QVERIFY(!event.has_noisebandwidth());
        QCOMPARE(event.noisebandwidth().value(), 0.0);
    }
};

// The include that follows brings in the moc output, which a Q_OBJECT class defined in a .cpp file
// needs. It must come after the class, since that code refers to the full definition.
NORVEX_APPLESS_TEST_MAIN(tst_WireFormat)
#include "tst_wireformat.moc"
