/*
 * Checks that xmodem_transfer_init sets up a whole transfer whatever its memory held before. Each
 * row supplies the two 64-bit arguments, which must come back unchanged, while state, counter and
 * buffer become zero and block becomes 1.
 */
#include "srecord/xmodem.h"

#include <QTest>

#include <cstring>

class tst_XModem : public QObject
{
    Q_OBJECT

private slots:
    void initResetsState_data()
    {
        QTest::addColumn<quint64>("first");
        QTest::addColumn<quint64>("second");
        QTest::newRow("zeros") << quint64(0) << quint64(0);
        QTest::newRow("values") << quint64(1000) << quint64(0x123456789ABCDEF0ull);
        // With all 64 bits set, a value cut to a narrower type on the way would show.
        QTest::newRow("all ones") << ~quint64(0) << ~quint64(0);
    }

    // A state left over from an earlier transfer must be reset entirely.
    void initResetsState()
    {
        QFETCH(quint64, first);
        QFETCH(quint64, second);
        xmodem_transfer_s transfer;
        std::memset(&transfer, 0xA5, sizeof transfer);

        xmodem_transfer_init(&transfer, first, second);

        QCOMPARE(transfer.state, 0u);
        QCOMPARE(transfer.block, 1u);
        QCOMPARE(transfer.counter, 0u);
        QCOMPARE(quint64(transfer.first), first);
        QCOMPARE(quint64(transfer.second), second);
        // sizeof takes in the entire array, so a buffer whose size differs from XMODEM_BUFFER_SIZE
        // fails as well.
        const QByteArray buffer(reinterpret_cast<const char*>(transfer.buffer), sizeof transfer.buffer);
        QCOMPARE(buffer, QByteArray(XMODEM_BUFFER_SIZE, '\0'));
    }
};

NORVEX_GUILESS_TEST_MAIN(tst_XModem)
#include "tst_xmodem.moc"
