/*
 * Checks the server selection dialog against a live ServerModel: its two lists, the buttons on
 * their rows, the manual add and edit dialog, and the ways of leaving. Each test builds its own
 * AppData, feeds the model through save() and heard(), and reads the result back from the dialog's
 * child widgets and signals. Widgets are found by object name, button text or creation order, so
 * renaming or reordering them in the dialog breaks the helpers. Saved servers persist in
 * QSettings, which initTestCase() redirects to a temporary directory and init() empties between
 * tests. Actions that open a modal dialog block, so their answers are scheduled beforehand.
 */
#include "ui/dialogs/ServerSelectionDialog.h"

#include "TestMain.h"
#include "app/AppData.h"
#include "app/ServerModel.h"
#include "ui/widgets/BeaconListItemWidget.h"
#include "ui/widgets/ServerListItemWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QMessageBox>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <functional>

using Zelvorin::Beacon;
using Zelvorin::BeaconListItemWidget;
using Zelvorin::ServerEntry;
using Zelvorin::ServerListItemWidget;
using Zelvorin::AppData;
using Zelvorin::ServerModel;
using Zelvorin::ServerSelectionDialog;

namespace {

// The entry goes to the model with an empty id and is returned afterwards, so that callers can use
// its id() to address the saved server, as followsTheModel() does in its update.
ServerEntry save(ServerModel& model, const QString& name, const QString& address, quint16 port,
                 const QString& hardwareId = {})
{
    ServerEntry entry(QString(), address, port, name, hardwareId);
    model.addServer(entry);
    return entry;
}

// Stamped with the current time, so the next expiry check sees it as just heard. The hardware id
// follows the name: "Mast" gives "HW-Mast", so a beacon with a new name also carries a new
// hardware id.
Beacon heard(const QString& name, const QString& address, quint16 port = 50051)
{
    return Beacon(QDateTime::currentDateTime(), QHostAddress(address), port, name, QStringLiteral("HW-") + name);
}

// The server most tests start from, saved at 10.0.0.1 on the default port.
ServerEntry saveRoof(ServerModel& model, const QString& hardwareId = {})
{
    return save(model, QStringLiteral("Roof"), QStringLiteral("10.0.0.1"), 50051, hardwareId);
}

// Two saved servers, the roof and the yard, and one heard by its beacon.
void saveTwoAndHear(ServerModel& model, const QString& heardName)
{
    saveRoof(model);
    save(model, QStringLiteral("Yard"), QStringLiteral("10.0.0.2"), 50051);
    model.onBeaconReceived(heard(heardName, QStringLiteral("10.0.1.1")));
}

// Relies on findChildren() returning the saved list before the beacon list. value(0) gives null
// instead of asserting when the dialog has no list.
QListWidget* savedList(const ServerSelectionDialog& dialog)
{
    return dialog.findChildren<QListWidget*>().value(0);
}

QListWidget* beaconList(const ServerSelectionDialog& dialog)
{
    return dialog.findChildren<QListWidget*>().value(1);
}

// Gives null when the row's widget is of another type than Row, which lets a caller verify the
// type by checking the pointer.
template <typename Row>
Row* rowAt(QListWidget* list, int index)
{
    return qobject_cast<Row*>(list->itemWidget(list->item(index)));
}

// What each row of a list shows as its name, top to bottom.
QStringList shownNames(QListWidget* list)
{
    // Names are read from the labels and not from the model, so a row that was not refreshed shows
    // up as a difference.
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->itemWidget(list->item(i))->findChild<QLabel*>(QStringLiteral("labelName"))->text();
    return names;
}

QAbstractButton* button(QWidget* row, const char* name)
{
    return row->findChild<QAbstractButton*>(QString::fromLatin1(name));
}

// Runs against the modal manual server dialog once it is up, then lets exec() return.
void whenModal(std::function<void(QWidget*)> act)
{
    // The zero timer fires only once an event loop runs, which here is the one inside the dialog's
    // exec(). Call this before the click that opens the dialog, because that click does not return
    // until the dialog ends. The blocking click also keeps locals that the action captures by
    // reference alive while it runs.
    QTimer::singleShot(0, qApp, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        // A failed check leaves only this lambda, so the calling test goes on. Callers therefore
        // check separately that their action ran.
        QVERIFY(modal);
        act(modal);
    });
}

// Fills only these three fields, so anything else the dialog holds, such as a hardware id, must
// come through a save untouched.
void fillAndSave(QWidget* dialog, const QString& name, const QString& address, int port)
{
    dialog->findChild<QLineEdit*>(QStringLiteral("name"))->setText(name);
    dialog->findChild<QLineEdit*>(QStringLiteral("ipAddress"))->setText(address);
    dialog->findChild<QSpinBox*>(QStringLiteral("port"))->setValue(port);
    dialog->findChild<QAbstractButton*>(QStringLiteral("saveButton"))->click();
}

} // namespace

class TestServerSelectionDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestServerSelectionDialog(QString isolationError)
        : m_isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void listsWhatTheModelHolds();
    void followsTheModel();
    void deleteButtonRemovesServer();
    void connectEmitsTarget_data();
    void connectEmitsTarget();
    void addThroughManualDialog();
    void replacedWhileAdding();
    void editUpdatesRowInPlace();
    void onlySelectedRowShowsButtons();
    void closing_data();
    void closing();
    void exitModeText_data();
    void exitModeText();

private:
    // Empty when the tests may run; otherwise the reason, which ends the skip message.
    QString m_isolationError;
    // Held as a member so that the directory exists until the last test is done; it is removed
    // with this object.
    QTemporaryDir m_store;
};

void TestServerSelectionDialog::initTestCase()
{
    // A skip in initTestCase() skips the whole test class, so no ServerModel is created without
    // isolation.
    if (!m_isolationError.isEmpty())
        QSKIP(qPrintable("the server model listens for beacons, so it needs a network namespace of its own, and "
                         + m_isolationError));
    QVERIFY(m_store.isValid());
    // Must come before the first QSettings object, since a changed path does not affect existing
    // ones. Without it, init() would clear the settings of the user running the tests.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_store.path());
}

void TestServerSelectionDialog::init()
{
    // Qt Test calls this before every test function and every data row, so servers saved by one do
    // not turn up in the next.
    QSettings().clear();
}

void TestServerSelectionDialog::listsWhatTheModelHolds()
{
    AppData data;
    ServerModel& model = data.serverModel;
    // The model is filled before the dialog exists, which covers the initial fill of both lists;
    // followsTheModel() covers later changes. The tags in the name must reach the label as they
    // are, neither stripped nor escaped.
    saveTwoAndHear(model, QStringLiteral("<b>Mast</b>"));

    ServerSelectionDialog dialog(data);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Server Selection"));
    QCOMPARE(dialog.size(), QSize(640, 480));
    // The expected order is taken from the model, so the test requires the list to match it
    // without fixing what that order is.
    QStringList expected;
    for (const ServerEntry& entry : model.servers())
        expected << entry.name();
    QCOMPARE(shownNames(savedList(dialog)), expected);
    QCOMPARE(shownNames(beaconList(dialog)), QStringList{"<b>Mast</b>"});
    QCOMPARE(savedList(dialog)->item(0)->type(), 1000);
    QCOMPARE(beaconList(dialog)->item(0)->type(), 1000);
}

void TestServerSelectionDialog::followsTheModel()
{
    AppData data;
    ServerModel& model = data.serverModel;
    ServerSelectionDialog dialog(data);
    const ServerEntry roof = saveRoof(model);
    save(model, QStringLiteral("Yard"), QStringLiteral("10.0.0.2"), 50051);
    // The same id marks this as a change to the roof, so its row takes the new name and keeps its
    // place above the yard.
    model.updateServer(ServerEntry(roof.id(), roof.address(), 6000, QStringLiteral("Roof 2"), QString()));
    QCOMPARE(shownNames(savedList(dialog)), (QStringList{"Roof 2", "Yard"}));

    model.onBeaconReceived(heard(QStringLiteral("Mast"), QStringLiteral("10.0.1.1")));
    model.onBeaconReceived(heard(QStringLiteral("Mast renamed"), QStringLiteral("10.0.1.1")));
    model.onBeaconReceived(heard(QStringLiteral("Mast"), QStringLiteral("10.0.1.1"), 6000));
    QCOMPARE(shownNames(beaconList(dialog)), (QStringList{"Mast", "Mast"}));

    QPointer<QWidget> expiring = beaconList(dialog)->itemWidget(beaconList(dialog)->item(0));
    // The invalid time replaces the fresh one for port 50051, so the check that follows drops that
    // entry without any waiting. The entry for port 6000 keeps its recent time and stays.
    model.onBeaconReceived(Beacon(QDateTime(), QHostAddress(QStringLiteral("10.0.1.1")), 50051, {}, {}));
    model.onBeaconCheck();
    QCOMPARE(beaconList(dialog)->count(), 1);
    // Deferred deletions wait for an event loop, which this test does not run, so they are
    // delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(expiring.isNull());
}

// The row's own button leads to the row's removal, so the row must outlive its click.
void TestServerSelectionDialog::deleteButtonRemovesServer()
{
    AppData data;
    ServerModel& model = data.serverModel;
    saveRoof(model);
    ServerSelectionDialog dialog(data);
    dialog.show();
    QListWidget* list = savedList(dialog);
    // Only the selected row shows its buttons, and isVisible() below also needs the dialog itself
    // to be shown.
    list->setCurrentRow(0);
    QPointer<ServerListItemWidget> row = rowAt<ServerListItemWidget>(list, 0);
    QVERIFY(row);
    QAbstractButton* del = button(row, "deleteButton");
    QVERIFY(del->isVisible());
    QTest::mouseClick(del, Qt::LeftButton);

    QVERIFY(model.servers().isEmpty());
    QCOMPARE(list->count(), 0);
    // The list item is already gone, but its widget must still exist: destroying it during the
    // click would free the button while its own signal is being handled.
    QVERIFY(!row.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(row.isNull());
    // Read back from the settings to show that the removal was stored and not just made in memory.
    QSettings store;
    store.beginGroup(QStringLiteral("Client/servers"));
    QVERIFY(store.childGroups().isEmpty());
}

void TestServerSelectionDialog::connectEmitsTarget_data()
{
    QTest::addColumn<bool>("fromSaved");
    QTest::addColumn<QString>("target");
    QTest::newRow("saved row") << true << "10.0.0.1:50051";
    QTest::newRow("detected row") << false << "10.0.1.1:50061";
}

void TestServerSelectionDialog::connectEmitsTarget()
{
    QFETCH(bool, fromSaved);
    QFETCH(QString, target);

    AppData data;
    ServerModel& model = data.serverModel;
    saveRoof(model);
    model.onBeaconReceived(heard(QStringLiteral("Mast"), QStringLiteral("10.0.1.1"), 50061));
    ServerSelectionDialog dialog(data);
    dialog.show();
    QSignalSpy spy(&dialog, &ServerSelectionDialog::connectRequested);
    QListWidget* list = fromSaved ? savedList(dialog) : beaconList(dialog);
    list->setCurrentRow(0);
    QTest::mouseClick(button(list->itemWidget(list->item(0)), "connectButton"), Qt::LeftButton);

    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().at(0).toString(), target);
    // Connecting must accept the dialog as well as emit the target, so both the result and the
    // hiding are checked.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
}

void TestServerSelectionDialog::addThroughManualDialog()
{
    AppData data;
    ServerModel& model = data.serverModel;
    saveRoof(model);
    ServerSelectionDialog dialog(data);
    dialog.show();
    bool sawAddDialog = false;
    // Scheduled before the click on Add, which blocks until the manual dialog is finished.
    whenModal([&sawAddDialog](QWidget* manual) {
        sawAddDialog = manual->windowTitle() == QLatin1String("Add Server");
        fillAndSave(manual, QStringLiteral("Yard"), QStringLiteral("10.0.0.2"), 6000);
    });
    const auto add = dialog.findChildren<QAbstractButton*>();
    auto found =
        std::find_if(add.begin(), add.end(), [](QAbstractButton* b) { return b->text() == QLatin1String("Add"); });
    QVERIFY(found != add.end());
    (*found)->click();

    QVERIFY(sawAddDialog);
    QCOMPARE(model.servers().size(), 2);
    QCOMPARE(shownNames(savedList(dialog)), (QStringList{"Roof", "Yard"}));
}

// The main window replaces the selection dialog while its manual server dialog is open: the
// manual dialog ends with its owner instead of staying open for a window that is gone.
void TestServerSelectionDialog::replacedWhileAdding()
{
    AppData data;
    // Allocated on the heap because it is deleted through deleteLater() during the test; the
    // QPointer turns null when that happens.
    QPointer<ServerSelectionDialog> dialog = new ServerSelectionDialog(data);
    dialog->show();
    QPointer<QWidget> manual;
    bool outlivedItsOwner = false;
    whenModal([&manual, &outlivedItsOwner, dialog](QWidget* opened) {
        manual = opened;
        // Called from inside the manual dialog's event loop, so the deletion is carried out there,
        // while the click on Add is still on the stack.
        dialog->deleteLater();
        // A manual dialog still open a while after its owner went is closed here, and noted.
        QTimer::singleShot(1000, opened, [opened, &outlivedItsOwner] {
            // Reached only if the manual dialog still exists after 1000 ms, because its
            // destruction cancels a timer that has it as context. Closing it lets exec() return,
            // so the test fails instead of hanging.
            outlivedItsOwner = true;
            opened->close();
        });
    });
    const auto buttons = dialog->findChildren<QAbstractButton*>();
    auto add = std::find_if(buttons.begin(), buttons.end(),
                            [](QAbstractButton* b) { return b->text() == QLatin1String("Add"); });
    QVERIFY(add != buttons.end());
    (*add)->click();
    QTRY_VERIFY(dialog.isNull());
    QTRY_VERIFY(manual.isNull());
    QVERIFY(!outlivedItsOwner);
    // A manual dialog that ends with its owner must not save anything.
    QCOMPARE(data.serverModel.servers().size(), 0);
}

void TestServerSelectionDialog::editUpdatesRowInPlace()
{
    AppData data;
    ServerModel& model = data.serverModel;
    const ServerEntry roof = saveRoof(model, QStringLiteral("KMRB-00A1"));
    ServerSelectionDialog dialog(data);
    dialog.show();
    QListWidget* list = savedList(dialog);
    list->setCurrentRow(0);
    ServerListItemWidget* row = rowAt<ServerListItemWidget>(list, 0);
    QString shownAddress;
    whenModal([&shownAddress](QWidget* manual) {
        // Read before fillAndSave() overwrites it, to show that the dialog opened with the
        // server's current address.
        shownAddress = manual->findChild<QLineEdit*>(QStringLiteral("ipAddress"))->text();
        fillAndSave(manual, QStringLiteral("Roof east"), QStringLiteral("10.0.0.7"), 6001);
    });
    button(row, "editButton")->click();

    QCOMPARE(shownAddress, QStringLiteral("10.0.0.1"));
    QCOMPARE(list->count(), 1);
    // Comparing pointers shows that the existing row widget was updated and not replaced by a new
    // one with the same content.
    QCOMPARE(rowAt<ServerListItemWidget>(list, 0), row);
    // The id and hardware id must survive the edit, although fillAndSave() sets neither.
    QCOMPARE(row->serverEntry(), ServerEntry(roof.id(), QStringLiteral("10.0.0.7"), 6001, QStringLiteral("Roof east"),
                                             QStringLiteral("KMRB-00A1")));
    QCOMPARE(row->findChild<QLabel*>(QStringLiteral("labelAddress"))->text(), QStringLiteral("10.0.0.7:6001"));
}

// Rows are picked as the operator picks them: by a click on the row.
void TestServerSelectionDialog::onlySelectedRowShowsButtons()
{
    AppData data;
    ServerModel& model = data.serverModel;
    saveTwoAndHear(model, QStringLiteral("Mast"));
    ServerSelectionDialog dialog(data);
    dialog.show();
    // The clicks below are aimed at row rectangles, so the window has to be laid out and on screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QListWidget* saved = savedList(dialog);
    QListWidget* beacons = beaconList(dialog);
    auto pick = [](QListWidget* list, int index) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(index)).center());
    };
    // isHidden() tells whether the button itself was hidden, whatever the state of its parents,
    // unlike isVisible().
    auto shown = [](QListWidget* list, int index, const char* name) {
        return !button(list->itemWidget(list->item(index)), name)->isHidden();
    };

    pick(saved, 1);
    QVERIFY(!shown(saved, 0, "connectButton"));
    for (const char* name : {"connectButton", "editButton", "deleteButton"})
        QVERIFY2(shown(saved, 1, name), name);

    pick(saved, 0);
    QVERIFY(shown(saved, 0, "connectButton"));
    QVERIFY(!shown(saved, 1, "connectButton"));
    QVERIFY(!shown(saved, 1, "deleteButton"));

    // The two lists share one selection: picking a row in either clears the current row of the
    // other, so at most one row across both offers its buttons. The last block checks the opposite
    // direction.
    pick(beacons, 0);
    QVERIFY(shown(beacons, 0, "connectButton"));
    QVERIFY(!saved->currentIndex().isValid());
    QVERIFY(!shown(saved, 0, "connectButton"));

    pick(saved, 1);
    QVERIFY(!beacons->currentIndex().isValid());
    QVERIFY(!shown(beacons, 0, "connectButton"));
    QVERIFY(shown(saved, 1, "connectButton"));
}

void TestServerSelectionDialog::closing_data()
{
    QTest::addColumn<bool>("exitMode");
    QTest::addColumn<bool>("byEscape");
    QTest::addColumn<int>("answer"); // the button pressed on the exit question; 0 when none may come
    // How many times exitClicked and closeClicked must be emitted, in this column and the next.
    // Declining the question gives 0 and 0.
    QTest::addColumn<int>("exits");
    QTest::addColumn<int>("closes");

    // clang-format off
    QTest::newRow("Escape in exit mode, confirmed") << true << true << int(QMessageBox::Yes) << 1 << 0;
    QTest::newRow("Escape in exit mode, declined") << true << true << int(QMessageBox::No) << 0 << 0;
    QTest::newRow("Escape out of exit mode") << false << true << 0 << 0 << 1;
    // The button leaves at once, without the question that Escape brings up in exit mode.
    QTest::newRow("button in exit mode") << true << false << 0 << 1 << 0;
    QTest::newRow("button out of exit mode") << false << false << 0 << 0 << 1;
    // clang-format on
}

// Escape says what the close button says and leaves the dialog up for the main window to decide;
// in exit mode it asks first, as closing the main window does.
void TestServerSelectionDialog::closing()
{
    QFETCH(bool, exitMode);
    QFETCH(bool, byEscape);
    QFETCH(int, answer);
    QFETCH(int, exits);
    QFETCH(int, closes);

    AppData data;
    ServerSelectionDialog dialog(data);
    // Setting the opposite first makes the second call a real change. A new dialog already reads
    // "Exit" and keeps it when told false, so for exitMode false the calls run true, then false,
    // and only then does the button read "Close".
    dialog.setExitMode(!exitMode);
    dialog.setExitMode(exitMode);
    dialog.show();
    QSignalSpy exited(&dialog, &ServerSelectionDialog::exitClicked);
    QSignalSpy closed(&dialog, &ServerSelectionDialog::closeClicked);
    // QDialog normally rejects and hides itself on Escape; the checks below require that neither
    // happens.
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QStringList asked;
    QTimer answering;
    // The question blocks keyClick() in an event loop of its own, so a repeating timer looks for
    // it and answers from inside that loop.
    connect(&answering, &QTimer::timeout, &answering, [&asked, answer] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible())
                continue;
            asked << box->windowTitle() + QStringLiteral(": ") + box->text();
            // With answer 0 no question is expected; one that comes anyway is answered No so the
            // test can go on, and its entry in asked then fails the comparison.
            if (QAbstractButton* button = box->button(QMessageBox::StandardButton(answer ? answer : QMessageBox::No)))
                button->click();
        }
    });
    answering.start(10);
    if (byEscape) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
    } else {
        const QString text = exitMode ? QStringLiteral("Exit") : QStringLiteral("Close");
        const auto buttons = dialog.findChildren<QAbstractButton*>();
        auto found =
            std::find_if(buttons.begin(), buttons.end(), [&text](QAbstractButton* b) { return b->text() == text; });
        QVERIFY(found != buttons.end());
        (*found)->click();
    }
    answering.stop();

    QCOMPARE(asked, answer ? QStringList{QStringLiteral("Confirm Exit: Exit Norvex Client?")} : QStringList());
    QCOMPARE(exited.size(), exits);
    QCOMPARE(closed.size(), closes);
    QCOMPARE(rejected.size(), 0);
    QVERIFY(dialog.isVisible());

    // A close the program asks for says nothing.
    QVERIFY(dialog.close());
    // The totals must be the same as before close(): for a confirmed Escape, still 1 + 0.
    QCOMPARE(exited.size() + closed.size(), exits + closes);
}

void TestServerSelectionDialog::exitModeText_data()
{
    // The modes are applied in order to a new dialog, and the text is what its button must read
    // afterwards.
    QTest::addColumn<QList<bool>>("modes");
    QTest::addColumn<QString>("text");

    QTest::newRow("as built") << QList<bool>{} << "Exit";
    // Only a change from on to off brings "Close"; false on a new dialog changes nothing.
    QTest::newRow("off while off keeps Exit") << QList<bool>{false} << "Exit";
    QTest::newRow("on") << QList<bool>{true} << "Exit";
    QTest::newRow("on then off") << QList<bool>{true, false} << "Close";
    QTest::newRow("on, off, on") << QList<bool>{true, false, true} << "Exit";
}

void TestServerSelectionDialog::exitModeText()
{
    QFETCH(QList<bool>, modes);
    QFETCH(QString, text);

    AppData data;
    ServerSelectionDialog dialog(data);
    for (bool mode : modes)
        dialog.setExitMode(mode);
    const auto buttons = dialog.findChildren<QAbstractButton*>();
    // Exactly one button may carry the text, so a second one with the same label fails just as a
    // missing one does.
    QCOMPARE(std::count_if(buttons.begin(), buttons.end(), [&text](QAbstractButton* b) { return b->text() == text; }),
             1);
}

NORVEX_ISOLATED_TEST_MAIN(TestServerSelectionDialog)

#include "tst_serverselectiondialog.moc"
