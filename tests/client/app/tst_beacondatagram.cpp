/*
 * Feeds altered beacon datagrams to BeaconDatagram::parse and checks which are refused and what
 * the accepted ones yield. Most cases start from a well-formed datagram of BeaconSender; the
 * helpers return a changed copy, with the checksum left stale or made right again, so a row can
 * aim at one rule. The offsets used show the layout: 128 bytes with big-endian words, a 24-byte
 * header holding the checksum at 20, then 104 payload bytes with the name at 24 and the port at
 * 120. The last test covers the sender and time that parse is handed beside the bytes.
 */
#include "app/BeaconDatagram.h"

#include "BeaconSender.h"

#include <QtEndian>
#include <QTest>

using Zelvorin::BeaconDatagram;
using Zelvorin::Testing::BeaconSender;

namespace {

QByteArray wellFormed(const QByteArray& name = "KMRB-7", const QByteArray& hardwareId = "HW-0042", quint32 port = 50051)
{
    return BeaconSender::datagram({name, hardwareId, port});
}

QByteArray withByte(QByteArray bytes, int offset, int delta)
{
    // The result is cut back to one byte, so a step past 0 or 255 wraps. The checksum is left
    // stale, so a changed payload byte no longer matches it.
    bytes[offset] = char(quint8(bytes.at(offset)) + delta);
    return bytes;
}

QByteArray withWord(QByteArray bytes, int offset, quint32 value)
{
    // Writes four bytes in network order, so offset + 4 must not pass the end of the array.
    qToBigEndian(value, bytes.data() + offset);
    return bytes;
}

quint32 wordOf(const QByteArray& bytes, int offset)
{
    return qFromBigEndian<quint32>(bytes.constData() + offset);
}

// Payload bytes written as given, then the checksum made right again.
QByteArray withPayload(QByteArray bytes, int offset, const QByteArray& data)
{
    // As many bytes go out as come in, so the datagram stays 128 bytes long if the data fits
    // behind the offset. A row that wants a wrong checksum has to set word 20 afterwards.
    bytes.replace(offset, data.size(), data);
    BeaconSender::fixChecksum(bytes);
    return bytes;
}

} // namespace

class TestBeaconDatagram : public QObject
{
    Q_OBJECT

private slots:
    void rejected_data();
    void rejected();
    void accepted_data();
    void accepted();
    void senderAndTimeCarried();
};

void TestBeaconDatagram::rejected_data()
{
    QTest::addColumn<QByteArray>("datagram");

    const QByteArray good = wellFormed();
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("127 bytes") << good.left(127);
    QTest::newRow("129 bytes") << good + '\0';
    // 65507 is the largest UDP payload over IPv4: 65535 less 20 and 8 header bytes. Its first 128
    // bytes are a valid beacon, so a parser that looked at the prefix alone would accept it.
    QTest::newRow("65507 bytes") << good + QByteArray(65507 - 128, '\0');
    QTest::newRow("total length 127") << withWord(good, 8, 127);
    QTest::newRow("total length 129") << withWord(good, 8, 129);
    QTest::newRow("payload length 103") << withWord(good, 12, 103);
    QTest::newRow("payload length 105") << withWord(good, 12, 105);
    QTest::newRow("checksum one less") << withWord(good, 20, wordOf(good, 20) - 1);
    QTest::newRow("checksum one more") << withWord(good, 20, wordOf(good, 20) + 1);
    QTest::newRow("magic lower-case") << QByteArray(good).replace(0, 8, "zlvnorvx");
    QTest::newRow("magic first byte off") << withByte(good, 0, 1);
    QTest::newRow("magic last byte off") << withByte(good, 7, -1);
    QTest::newRow("first payload byte changed") << withByte(good, 24, 1);
    QTest::newRow("hardware id byte changed") << withByte(good, 100, 1);
    QTest::newRow("last payload byte changed") << withByte(good, 127, 1);
    // Zeros add up to the zero checksum they carry, so the magic or the lengths have to refuse
    // this one.
    QTest::newRow("all zero") << QByteArray(128, '\0');
    // 104 bytes of 255 add up to 26520; kept in a single byte that is 152, which must not pass for
    // the full sum.
    QTest::newRow("all 0xFF payload, sum with carry lost")
        << withWord(withPayload(good, 24, QByteArray(104, '\xff')), 20, 26520 & 0xFF);
}

void TestBeaconDatagram::rejected()
{
    QFETCH(QByteArray, datagram);
    QVERIFY(!BeaconDatagram::parse(datagram, QHostAddress::LocalHost, QDateTime::currentDateTime()));
}

void TestBeaconDatagram::accepted_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("hardwareId");
    QTest::addColumn<int>("port");

    const QByteArray good = wellFormed();
    const QByteArray name31(31, 'n');
    const QByteArray id32 = "0123456789abcdef0123456789ABCDEF";

    // clang-format off
    QTest::newRow("well formed") << good << "KMRB-7" << "HW-0042" << 50051;
    // Accepted with the checksum untouched, so the sum does not cover this header word.
    QTest::newRow("reserved header word changed") << withWord(good, 16, 0xDEADBEEF) << "KMRB-7" << "HW-0042" << 50051;
    QTest::newRow("reserved payload changed, checksum fixed")
        << withPayload(withPayload(good, 56, QByteArray(32, 'r')), 124, "zzzz") << "KMRB-7" << "HW-0042" << 50051;
    QTest::newRow("31-character name") << wellFormed(name31) << QString(name31) << "HW-0042" << 50051;
    // The name field has 32 bytes but yields at most 31 characters, whereas a hardware id may fill
    // all 32 of its own.
    QTest::newRow("32-byte name without zero") << withPayload(good, 24, QByteArray(32, 'x'))
                                                << QString(31, 'x') << "HW-0042" << 50051;
    QTest::newRow("name ends at first zero") << withPayload(good, 24, QByteArray("ab\0cd", 5)) << "ab" << "HW-0042" << 50051;
    QTest::newRow("markup in name is kept as text")
        << wellFormed("<b>x</b><img src=a>") << "<b>x</b><img src=a>" << "HW-0042" << 50051;
    QTest::newRow("32-byte hardware id without zero") << wellFormed("KMRB-7", id32) << "KMRB-7" << QString(id32) << 50051;
    QTest::newRow("empty texts") << wellFormed("", "") << "" << "" << 50051;
    // 0x0001C383 is 65536 + 50051; the low 16 bits are kept, which leaves 50051.
    QTest::newRow("port bytes 00 01 C3 83") << withPayload(good, 120, QByteArray("\x00\x01\xC3\x83", 4))
                                            << "KMRB-7" << "HW-0042" << 50051;
    QTest::newRow("port high bits ignored") << wellFormed("KMRB-7", "HW-0042", 0xFFFF0000u | 6000u)
                                            << "KMRB-7" << "HW-0042" << 6000;
    // clang-format on

    const QByteArray allFf = withWord(withPayload(good, 24, QByteArray(104, '\xff')), 20, 26520);
    // The expected texts go through the local 8-bit conversion because what a 0xFF byte becomes
    // depends on the encoding in use.
    QTest::newRow("all 0xFF payload, checksum 26520") << allFf << QString::fromLocal8Bit(QByteArray(31, '\xff'))
                                                      << QString::fromLocal8Bit(QByteArray(32, '\xff')) << 65535;
}

void TestBeaconDatagram::accepted()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, name);
    QFETCH(QString, hardwareId);
    QFETCH(int, port);

    const auto beacon = BeaconDatagram::parse(datagram, QHostAddress::LocalHost, QDateTime::currentDateTime());
    QVERIFY(beacon);
    QCOMPARE(beacon->name(), name);
    QCOMPARE(beacon->hardwareId(), hardwareId);
    QCOMPARE(int(beacon->port()), port);
}

void TestBeaconDatagram::senderAndTimeCarried()
{
    const QHostAddress sender(QStringLiteral("192.0.2.17"));
    const QDateTime heard(QDate(2026, 3, 1), QTime(12, 30, 5));
    // Address and time are the caller's; the uri joins that address with the port from the
    // payload.
    const auto beacon = BeaconDatagram::parse(wellFormed(), sender, heard);
    QVERIFY(beacon);
    QCOMPARE(beacon->address(), sender);
    QCOMPARE(beacon->time(), heard);
    QCOMPARE(beacon->uri(), QStringLiteral("192.0.2.17:50051"));
}

NORVEX_GUILESS_TEST_MAIN(TestBeaconDatagram)
#include "tst_beacondatagram.moc"
