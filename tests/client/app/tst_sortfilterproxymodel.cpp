/*
 * Runs a SortFilterProxyModel over small string lists to check its row count signal and its
 * mapping from proxy rows to source rows. The count spy is cleared before each later step, so a
 * signal from an earlier step cannot satisfy the next check.
 */
#include "app/SortFilterProxyModel.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTest>

using namespace Zelvorin;

class TestSortFilterProxyModel : public QObject
{
    Q_OBJECT

private slots:
    void countFollowsFilterAndReset();
    void sourceIndex();
};

// Hiding or showing rows, a new source and a reset source each change the count.
void TestSortFilterProxyModel::countFollowsFilterAndReset()
{
    QStringListModel source({"alpha", "beta", "gamma"});
    SortFilterProxyModel proxy;
    QSignalSpy count(&proxy, &SortFilterProxyModel::countChanged);
    proxy.setSourceModel(&source);
    QVERIFY(count.count() >= 1);
    QCOMPARE(proxy.rowCount(), 3);

    count.clear();
    // "a" occurs in all three strings and hides nothing; "mm" then leaves only "gamma", so the
    // count drops from 3 to 1.
    proxy.setFilterFixedString(QStringLiteral("a"));
    proxy.setFilterFixedString(QStringLiteral("mm"));
    QCOMPARE(proxy.rowCount(), 1);
    QVERIFY(count.count() >= 1);

    count.clear();
    source.setStringList({"mmx", "mmy"});
    QCOMPARE(proxy.rowCount(), 2);
    QVERIFY(count.count() >= 1);

    count.clear();
    QStringListModel other({"mm"});
    proxy.setSourceModel(&other);
    QCOMPARE(proxy.rowCount(), 1);
    QVERIFY(count.count() >= 1);
}

void TestSortFilterProxyModel::sourceIndex()
{
    QStringListModel source({"c", "a", "b"});
    SortFilterProxyModel proxy;
    QCOMPARE(proxy.getSourceIndex(0), -1);
    QVERIFY(proxy.roleNames().isEmpty());
    proxy.setSourceModel(&source);
    proxy.sort(0);
    // Sorted, the rows read a, b, c, which are source rows 1, 2 and 0.
    QCOMPARE(proxy.getSourceIndex(0), 1);
    QCOMPARE(proxy.getSourceIndex(2), 0);
    QCOMPARE(proxy.getSourceIndex(3), -1);
    QCOMPARE(proxy.getSourceIndex(-1), -1);
    QCOMPARE(proxy.roleNames(), source.roleNames());
}

NORVEX_TEST_MAIN(TestSortFilterProxyModel)
#include "tst_sortfilterproxymodel.moc"
