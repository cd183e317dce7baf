/*
 * Checks a server list row through its public calls and the child widgets it finds by object name.
 * Each test builds its own row, so no state passes between them; the entry they share is constant.
 * The row is never shown on screen, so the tests read the buttons' own hidden flag. The visibility
 * and signal tests run once for each row of their data functions.
 */
#include "ui/widgets/ServerListItemWidget.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using Zelvorin::ServerEntry;
using Zelvorin::ServerListItemWidget;

namespace {

// The name holds a tag and an ampersand, so a label that took it as rich text would not show it as
// typed.
const ServerEntry kEntry(QStringLiteral("{0a0b0c0d-0000-4000-8000-000000000001}"), QStringLiteral("10.2.3.4"), 50051,
                         QStringLiteral("<b>Roof</b> & mast"), QStringLiteral("HW-9"));

// Searches the row's descendants by object name and type, and gives null when none matches; the
// tests dereference the result at once, so a renamed child crashes them.
template <typename T = QAbstractButton>
T* child(const QWidget& row, const char* name)
{
    return row.findChild<T*>(QString::fromLatin1(name));
}

} // namespace

class TestServerListItemWidget : public QObject
{
    Q_OBJECT

private slots:
    void startsEmptyWithButtonsHidden();
    void showsEntryAsPlainText();
    void buttonsFollowVisibility_data();
    void buttonsFollowVisibility();
    void buttonsSignalTheEntry_data();
    void buttonsSignalTheEntry();
};

void TestServerListItemWidget::startsEmptyWithButtonsHidden()
{
    ServerListItemWidget row;
    QCOMPARE(row.objectName(), QStringLiteral("serverListItemWidget"));
    QCOMPARE(row.serverEntry(), ServerEntry());
    QVERIFY(child<QLabel>(row, "labelName")->text().isEmpty());
    QVERIFY(child<QLabel>(row, "labelAddress")->text().isEmpty());
    for (const char* name : {"connectButton", "editButton", "deleteButton"})
        QVERIFY2(child(row, name)->isHidden(), name);
}

void TestServerListItemWidget::showsEntryAsPlainText()
{
    ServerListItemWidget row;
    row.setServerEntry(kEntry);
    const QLabel* name = child<QLabel>(row, "labelName");
    QCOMPARE(name->text(), kEntry.name());
    // text() returns the string as set in either format, so only this check proves that the tag is
    // not rendered.
    QCOMPARE(name->textFormat(), Qt::PlainText);
    QCOMPARE(child<QLabel>(row, "labelAddress")->text(), QStringLiteral("10.2.3.4:50051"));
    QCOMPARE(row.serverEntry(), kEntry);
}

void TestServerListItemWidget::buttonsFollowVisibility_data()
{
    QTest::addColumn<QList<bool>>("calls");
    QTest::addColumn<bool>("shown");

    QTest::newRow("shown") << QList<bool>{true} << true;
    QTest::newRow("shown then hidden") << QList<bool>{true, false} << false;
    QTest::newRow("hidden twice") << QList<bool>{false, false} << false;
}

// The last call decides: true then false must leave all three buttons hidden. isVisible() would be
// false throughout, as the parent row is not shown.
void TestServerListItemWidget::buttonsFollowVisibility()
{
    QFETCH(QList<bool>, calls);
    QFETCH(bool, shown);

    ServerListItemWidget row;
    for (bool visible : calls)
        row.setButtonsVisible(visible);
    for (const char* name : {"connectButton", "editButton", "deleteButton"})
        QCOMPARE(!child(row, name)->isHidden(), shown);
}

void TestServerListItemWidget::buttonsSignalTheEntry_data()
{
    // The signal travels as SIGNAL() text, which lets one test body spy on signals with different
    // argument types.
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QVariant>("argument");

    QTest::newRow("connect") << QByteArray("connectButton") << QByteArray(SIGNAL(connectRequested(QString)))
                             << QVariant(QStringLiteral("10.2.3.4:50051"));
    QTest::newRow("edit") << QByteArray("editButton") << QByteArray(SIGNAL(editClicked(Zelvorin::ServerEntry)))
                          << QVariant::fromValue(kEntry);
    QTest::newRow("delete") << QByteArray("deleteButton") << QByteArray(SIGNAL(deleteClicked(Zelvorin::ServerEntry)))
                            << QVariant::fromValue(kEntry);
}

void TestServerListItemWidget::buttonsSignalTheEntry()
{
    QFETCH(QByteArray, button);
    QFETCH(QByteArray, signal);
    QFETCH(QVariant, argument);

    ServerListItemWidget row;
    row.setServerEntry(kEntry);
    row.setButtonsVisible(true);
    // The spy records only what is emitted after it is built, so it must precede the click.
    // Exactly one emission is expected, which also catches a doubled connection.
    QSignalSpy spy(&row, signal.constData());
    child(row, button.constData())->click();
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().at(0), argument);
}

NORVEX_TEST_MAIN(TestServerListItemWidget)
#include "tst_serverlistitemwidget.moc"
