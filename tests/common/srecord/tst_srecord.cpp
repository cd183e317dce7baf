/*
 * Feeds single S-record lines to srecord_parse and compares the decoded fields, or the exact
 * negative result, with a table. Qt Test runs each _data slot before the slot of the same name,
 * and the rows reach the parser through parse(), while the length and null tests call it directly.
 * The count byte covers address, data and checksum; the checksum is the ones' complement of the
 * low byte of the sum of count, address and data.
 */
#include "srecord/srecord.h"

#include <QTest>

#include <cstring>

class tst_SRecord : public QObject
{
    Q_OBJECT

private:
    // Passes the array's own size, so the terminating null that QByteArray keeps is not counted as
    // part of the line.
    static int parse(const QByteArray& line, srecord_s* record)
    {
        return srecord_parse(reinterpret_cast<const unsigned char*>(line.constData()), int(line.size()), record);
    }

private slots:
    void validRecords_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("count");
        QTest::addColumn<quint32>("address");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("checksum");

        // clang-format off
        QTest::newRow("S1 data") << QByteArray("S1130000285F245F2212226A000424290008237C2A") << 1 << 0x13
                                 << quint32(0x0000) << QByteArray::fromHex("285F245F2212226A000424290008237C")
                                 << 0x2A;
        QTest::newRow("S1 lower case") << QByteArray("S1130000285f245f2212226a000424290008237c2a") << 1 << 0x13
                                       << quint32(0x0000)
                                       << QByteArray::fromHex("285F245F2212226A000424290008237C") << 0x2A;
        QTest::newRow("S9 end") << QByteArray("S9030000FC") << 9 << 0x03 << quint32(0) << QByteArray() << 0xFC;
        // The explicit length 12 keeps the two trailing nulls, at which a plain C string
        // constructor would stop. Count 0x0F is 2 address bytes, these 12 and the checksum.
        QTest::newRow("S0 header") << QByteArray("S00F000068656C6C6F202020202000003C") << 0 << 0x0F << quint32(0)
                                   << QByteArray("hello     \0\0", 12) << 0x3C;
        // The type sets the address width: here 3 bytes, so count 8 leaves 8 - 3 - 1 = 4 data
        // bytes. The sum is 0x7B and its complement 0x84.
        QTest::newRow("S2 24-bit address") << QByteArray("S2080123450102030484") << 2 << 0x08
                                           << quint32(0x012345) << QByteArray::fromHex("01020304") << 0x84;
        QTest::newRow("S3 32-bit address") << QByteArray("S30612345678AA3B") << 3 << 0x06 << quint32(0x12345678)
                                           << QByteArray::fromHex("AA") << 0x3B;
        QTest::newRow("S7 end") << QByteArray("S70500000000FA") << 7 << 0x05 << quint32(0) << QByteArray() << 0xFA;
        // The count ends the record after 10 characters, so the two left over must not cause an
        // error.
        QTest::newRow("trailing CR LF ignored") << QByteArray("S9030000FC\r\n") << 9 << 0x03 << quint32(0)
                                                << QByteArray() << 0xFC;
        // The largest data field accepted: 0x83 is 131, less 2 address bytes and the checksum is
        // 128. One byte more is refused in rejectedRecords.
        QTest::newRow("128 data bytes") << QByteArray("S183FFFF" + QByteArray(256, '0') + "7E") << 1 << 0x83
                                        << quint32(0xFFFF) << QByteArray(128, '\0') << 0x7E;
        // clang-format on
    }

    void validRecords()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, type);
        QFETCH(int, count);
        QFETCH(quint32, address);
        QFETCH(QByteArray, data);
        QFETCH(int, checksum);

        srecord_s record;
        // Fills the record with a non-zero pattern, so a field the parser leaves unset does not
        // pass for a parsed zero.
        std::memset(&record, 0xEE, sizeof record);
        QCOMPARE(parse(line, &record), 0);
        QCOMPARE(int(record.type), type);
        QCOMPARE(int(record.count), count);
        QCOMPARE(record.address, address);
        QCOMPARE(int(record.data_length), data.size());
        // The length was compared first, and a failed QCOMPARE leaves the function, so this reads
        // no more bytes than the row expects.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(record.data), record.data_length), data);
        QCOMPARE(int(record.checksum), checksum);
    }

    void rejectedRecords_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("result");

        QTest::newRow("checksum changed") << QByteArray("S1130000285F245F2212226A000424290008237C2B") << -7;
        QTest::newRow("data changed") << QByteArray("S1130000285F245F2212226A000424290008237D2A") << -7;
        // The checksum fits the line, which leaves the type as the only reason to refuse it.
        QTest::newRow("type 4") << QByteArray("S4030000FC") << -5;
        QTest::newRow("starts with T") << QByteArray("T9030000FC") << -1;
        // Ten characters are the minimum: S, type, two for the count, four for a 16-bit address
        // and two for the checksum.
        QTest::newRow("9 characters") << QByteArray("S9030000F") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
        QTest::newRow("type not a digit") << QByteArray("SX030000FC") << -1;
        QTest::newRow("count 1G") << QByteArray("S11G0000285F") << -4;
        // 0X00 is a number to strtoul in base 16, prefix included, but not four hex digits.
        QTest::newRow("X in address") << QByteArray("S1130X00285F245F2212226A000424290008237C2A") << -6;
        QTest::newRow("line shorter than count") << QByteArray("S1130000285F245F2212226A00042429") << -3;
        // Counts that leave the data field out of bounds either way.
        QTest::newRow("count 0xFF short line") << QByteArray("S1FF0000285F245F2212226A000424290008237C2A") << -3;
        // The 510 digits after the count match 0xFF exactly, so the line is long enough and the
        // 252 data bytes are what is refused. In the short line above, the missing characters are
        // reported first, as -3.
        QTest::newRow("count 0xFF full line") << QByteArray("S1FF" + QByteArray(508, '0') + "00") << -2;
        QTest::newRow("count 0x84 one byte too many") << QByteArray("S184FFFF" + QByteArray(258, '0') + "7D") << -2;
        // An S1 record needs at least 3, for address and checksum; a count of 2 would give a data
        // length of -1. The checksum is correct, so it cannot be the cause.
        QTest::newRow("count 0x02 below address") << QByteArray("S1020000FD") << -2;
        QTest::newRow("count 0x00") << QByteArray("S1000000FF") << -2;
        QTest::newRow("S3 count 0x04 below address") << QByteArray("S304000000FB") << -2;
        QTest::newRow("non-hex data") << QByteArray("S1130000285F245F2212226A0004242900082Z7C2A") << -8;
        QTest::newRow("non-hex checksum") << QByteArray("S9030000FG") << -8;
        // Number parsers such as strtoul skip leading blanks, so a space has to be refused as a
        // digit.
        QTest::newRow("space in data") << QByteArray("S1040000 1F8") << -8;
    }

    void rejectedRecords()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, result);
        srecord_s record{};
        QCOMPARE(parse(line, &record), result);
    }

    // The parser must stay inside the length it is given, terminator or not.
    void readsOnlyGivenLength()
    {
        const QByteArray line("S1130000285F245F2212226A000424290008237C2A");
        QByteArray exact(line.size(), '\0');
        std::memcpy(exact.data(), line.constData(), size_t(line.size()));
        srecord_s record{};
        // The 42nd character is in the buffer but outside the length passed. A parser that read on
        // would find a complete record and return 0.
        QCOMPARE(
            srecord_parse(reinterpret_cast<const unsigned char*>(exact.constData()), int(line.size()) - 1, &record),
            -3);
    }

    void nullArguments()
    {
        srecord_s record{};
        // Length 10 is enough for a record, so the null pointer itself must be what is refused.
        QCOMPARE(srecord_parse(nullptr, 10, &record), -1);
        const QByteArray line("S9030000FC");
        QCOMPARE(srecord_parse(reinterpret_cast<const unsigned char*>(line.constData()), 10, nullptr), -1);
        // A negative length must count as too short; converted to unsigned it would look huge.
        QCOMPARE(srecord_parse(reinterpret_cast<const unsigned char*>(line.constData()), -5, &record), -1);
    }
};

NORVEX_GUILESS_TEST_MAIN(tst_SRecord)
#include "tst_srecord.moc"
