#include "connection/StreamBatch.h"

#include <QTest>
#include <QThread>

#include <atomic>

using namespace Zelvorin;

class TestStreamBatch : public QObject
{
    Q_OBJECT

private slots:
    void carriesInOrderAndCountsDrops();
    void refillsWhatTheReceiverLetGo();
    void aKeptBatchStaysAsItWas();
};

namespace {

// Counts how often an item is built anew (copied or default-made) rather than refilled, and how
// many exist: with nothing waiting and none of the test's own, those the batch keeps for refilling.
struct Item
{
    static inline std::atomic<int> built{0};
    static inline std::atomic<int> alive{0};

    Item()
    {
        ++built;
        ++alive;
    }
    explicit Item(int value)
        : value(value)
    {
        ++built;
        ++alive;
    }
    Item(const Item& other)
        : value(other.value)
    {
        ++built;
        ++alive;
    }
    Item(Item&& other) noexcept
        : value(other.value)
    {
        ++alive;
    }
    ~Item() { --alive; }
    Item& operator=(const Item&) = default;
    Item& operator=(Item&&) = default;

    int value = 0;
};

struct Delivery
{
    QList<int> values;
    qint64 skipped = 0;
    int batches = 0;
};

QList<int> valuesOf(const QList<Item>& items)
{
    QList<int> out;
    for (const Item& item : items)
        out << item.value;
    return out;
}

} // namespace

void TestStreamBatch::carriesInOrderAndCountsDrops()
{
    Delivery got;
    Grpc::StreamBatch<Item> batch(this, 4, [&](const QList<Item>& items, qint64 skipped) {
        got.values << valuesOf(items);
        got.skipped += skipped;
        ++got.batches;
    });
    // From another thread, as the stream adds: six into room for four drops the two oldest.
    QThread* adder = QThread::create([&] {
        for (int value = 1; value <= 6; ++value)
            batch.add(Item(value));
    });
    adder->start();
    QVERIFY(adder->wait(5000));
    delete adder;
    QCOMPARE(batch.waiting(), 4);
    QTRY_COMPARE(got.batches, 1);
    QCOMPARE(got.values, QList<int>({3, 4, 5, 6}));
    QCOMPARE(got.skipped, 2);
    // What comes after a delivery arrives as a batch of its own, the drops counted once.
    batch.add(Item(7));
    QTRY_COMPARE(got.batches, 2);
    QCOMPARE(got.values, QList<int>({3, 4, 5, 6, 7}));
    QCOMPARE(got.skipped, 2);
    // A flush hands over at once and lets go of the kept items.
    batch.add(Item(8));
    batch.flush();
    QCOMPARE(got.values.last(), 8);
    QCOMPARE(Item::alive, 0);
}

void TestStreamBatch::refillsWhatTheReceiverLetGo()
{
    Delivery got;
    Grpc::StreamBatch<Item> batch(this, 16, [&](const QList<Item>& items, qint64) {
        got.values << valuesOf(items);
        ++got.batches;
    });
    const Item source(0);
    for (int value = 1; value <= 5; ++value) {
        Item item = source;
        item.value = value;
        batch.add(item);
    }
    QTRY_COMPARE(got.batches, 1);
    QCOMPARE(Item::alive - 1, 5); // besides `source`
    // Refilled, not built: the five kept items take the next five values.
    const int before = Item::built;
    for (int value = 6; value <= 10; ++value) {
        Item item(value);
        batch.add(item);
    }
    QCOMPARE(Item::built - before, 5); // the five local items above, none in the batch
    QCOMPARE(Item::alive - 1, 5); // the five waiting, refilled; none kept besides
    QTRY_COMPARE(got.batches, 2);
    QCOMPARE(got.values, QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Never more kept than the batch holds.
    for (int value = 11; value <= 40; ++value)
        batch.add(Item(value));
    QTRY_COMPARE(got.batches, 3);
    QVERIFY(Item::alive - 1 <= 16);
}

void TestStreamBatch::aKeptBatchStaysAsItWas()
{
    QList<Item> kept;
    int batches = 0;
    Grpc::StreamBatch<Item> batch(this, 8, [&](const QList<Item>& items, qint64) {
        if (kept.isEmpty())
            kept = items;
        ++batches;
    });
    for (int value = 1; value <= 3; ++value)
        batch.add(Item(value));
    QTRY_COMPARE(batches, 1);
    QCOMPARE(Item::alive, 3); // only the kept batch
    for (int value = 4; value <= 6; ++value)
        batch.add(Item(value));
    QTRY_COMPARE(batches, 2);
    QCOMPARE(valuesOf(kept), QList<int>({1, 2, 3}));
    // The second batch was let go of: its items are kept for the next adds.
    QCOMPARE(Item::alive, 3 + 3);
}

NORVEX_TEST_MAIN(TestStreamBatch)
#include "tst_streambatch.moc"
