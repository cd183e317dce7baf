/*
 * Checks that a BeaconListItemWidget shows the texts of its beacon unrendered, even when they
 * contain markup, and offers a connect button that signals the beacon's address and port. A new
 * row is blank with the button hidden until setBeacon and setConnectVisible are called. Setting a
 * beacon that differs only in its time leaves the held one in place.
 */
#include "ui/widgets/BeaconListItemWidget.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using Zelvorin::Beacon;
using Zelvorin::BeaconListItemWidget;

namespace {

const QDateTime kHeard(QDate(2026, 1, 2), QTime(3, 4, 5));

// Everything but name and time is fixed, so two beacons made here differ only in what the caller
// passes.
Beacon beacon(const QString& name, const QDateTime& time = kHeard)
{
    return Beacon(time, QHostAddress(QStringLiteral("10.5.6.7")), 50061, name, QStringLiteral("<i>HW</i>"));
}

QString label(const QWidget& row, const char* name)
{
    return row.findChild<QLabel*>(QString::fromLatin1(name))->text();
}

} // namespace

class TestBeaconListItemWidget : public QObject
{
    Q_OBJECT

private slots:
    void startsEmptyWithConnectHidden();
    void showsBeaconAsPlainText();
    void sameBeaconKeepsStoredTime();
    void connectSignalsTarget_data();
    void connectSignalsTarget();
};

void TestBeaconListItemWidget::startsEmptyWithConnectHidden()
{
    BeaconListItemWidget row;
    QCOMPARE(row.objectName(), QStringLiteral("beaconListItemWidget"));
    for (const char* name : {"labelName", "labelHwid", "labelAddress"})
        QVERIFY2(label(row, name).isEmpty(), name);
    // The row is never shown, so isVisible would be false in any case; isHidden tells whether the
    // button itself was hidden.
    QVERIFY(row.findChild<QPushButton*>(QStringLiteral("connectButton"))->isHidden());
}

void TestBeaconListItemWidget::showsBeaconAsPlainText()
{
    BeaconListItemWidget row;
    row.setBeacon(beacon(QStringLiteral("<img src=x>Mast")));
    QCOMPARE(label(row, "labelName"), QStringLiteral("<img src=x>Mast"));
    QCOMPARE(label(row, "labelHwid"), QStringLiteral("<i>HW</i>"));
    QCOMPARE(label(row, "labelAddress"), QStringLiteral("10.5.6.7:50061"));
    // A label's text() returns the markup whatever the format, so the comparisons above cannot
    // show how it is drawn. The default format would render tags such as <i>, hence this check;
    // labels whose names end in "Static" are left out.
    for (const QLabel* value : row.findChildren<QLabel*>())
        if (!value->objectName().endsWith(QLatin1String("Static")))
            QCOMPARE(value->textFormat(), Qt::PlainText);
}

void TestBeaconListItemWidget::sameBeaconKeepsStoredTime()
{
    BeaconListItemWidget row;
    row.setBeacon(beacon(QStringLiteral("Mast")));
    // Only the time differs, by 60 seconds, so the first time stays. The changed name further down
    // replaces the beacon as a whole, its time included.
    row.setBeacon(beacon(QStringLiteral("Mast"), kHeard.addSecs(60)));
    QCOMPARE(row.beacon().time(), kHeard);
    row.setBeacon(beacon(QStringLiteral("Renamed"), kHeard.addSecs(60)));
    QCOMPARE(row.beacon().time(), kHeard.addSecs(60));
    QCOMPARE(label(row, "labelName"), QStringLiteral("Renamed"));
}

void TestBeaconListItemWidget::connectSignalsTarget_data()
{
    QTest::addColumn<bool>("visible");
    QTest::newRow("shown") << true;
    QTest::newRow("hidden again") << false;
}

void TestBeaconListItemWidget::connectSignalsTarget()
{
    QFETCH(bool, visible);

    BeaconListItemWidget row;
    row.setBeacon(beacon(QStringLiteral("Mast")));
    row.setConnectVisible(true);
    // The button was made visible just before, so the "hidden again" row tests the way back and
    // not merely the starting state.
    row.setConnectVisible(visible);
    auto* connect = row.findChild<QPushButton*>(QStringLiteral("connectButton"));
    QCOMPARE(!connect->isHidden(), visible);
    QSignalSpy spy(&row, &BeaconListItemWidget::connectRequested);
    // click() also works on a hidden button as long as it is enabled, so both rows expect exactly
    // one signal.
    connect->click();
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().at(0).toString(), QStringLiteral("10.5.6.7:50061"));
}

NORVEX_TEST_MAIN(TestBeaconListItemWidget)
#include "tst_beaconlistitemwidget.moc"
