/*
 * Drives the manual server dialog the way a user would: tests find its widgets by object name,
 * fill them in, click a button, then compare the dialog's result and fields with the server model
 * behind it. A fresh AppData per test supplies that model, and saved() seeds it with entries to
 * edit or collide with. The model and the settings are shared state, so the settings are moved to
 * a temporary directory before the first test and cleared before each row. An accepted save has to
 * close the dialog and change the model; a refused one has to leave both as they were.
 */
#include "ui/dialogs/ManualServerDialog.h"

#include "TestMain.h"
#include "app/AppData.h"
#include "app/ServerModel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using Zelvorin::ManualServerDialog;
using Zelvorin::ServerEntry;
using Zelvorin::AppData;
using Zelvorin::ServerModel;

namespace {

// Holds pointers to widgets that belong to the dialog, so a form must not outlive the dialog it
// was built from. The object names are the contract: findChild returns null for a name it does not
// find, so a widget renamed in the dialog has to be renamed here too.
struct ManualServerForm
{
    explicit ManualServerForm(ManualServerDialog& dialog)
        : name(dialog.findChild<QLineEdit*>(QStringLiteral("name")))
        , address(dialog.findChild<QLineEdit*>(QStringLiteral("ipAddress")))
        , port(dialog.findChild<QSpinBox*>(QStringLiteral("port")))
        , save(dialog.findChild<QPushButton*>(QStringLiteral("saveButton")))
        , cancel(dialog.findChild<QPushButton*>(QStringLiteral("cancelButton")))
    {
    }

    // Sets the fields from code, which emits textChanged but not textEdited. The port passes
    // through the spin box's range: 65536 would arrive as 65535, so rows that compare the port
    // afterwards need values from 100 to 65535.
    void fill(const QString& nameText, const QString& addressText, int portValue)
    {
        name->setText(nameText);
        address->setText(addressText);
        port->setValue(portValue);
    }

    QLineEdit* name;
    QLineEdit* address;
    QSpinBox* port;
    QPushButton* save;
    QPushButton* cancel;
};

// Seeds the model with an entry built without an id and returns that same variable after the add,
// so callers can use its id() as the key into servers(). The name is fixed to "Saved", which the
// duplicate messages in refusals_data() quote.
ServerEntry saved(ServerModel& model, const QString& address, quint16 port, const QString& hardwareId = {})
{
    ServerEntry entry(QString(), address, port, QStringLiteral("Saved"), hardwareId);
    model.addServer(entry);
    return entry;
}

} // namespace

// Qt Test runs the private slots in declaration order and feeds a test from the slot of the same
// name ending in _data. The tests do not build on one another: init() clears the settings between
// them.
class TestManualServerDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestManualServerDialog(QString isolationError)
        : m_isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void startsWithDefaults_data();
    void startsWithDefaults();
    void portStaysInRange_data();
    void portStaysInRange();
    void add_data();
    void add();
    void editKeepsIdentityAndHardwareId();
    void failedEditStaysOpen();
    void sameEntryChangesNoField();
    void cancelChangesNothing();
    void refusals_data();
    void refusals();
    void messagesFitTheDialog();

private:
    // Empty when the process has its own network namespace; otherwise the reason it has none,
    // which ends up in the skip message.
    QString m_isolationError;
    // Lives as long as the test object, so the redirected settings path stays valid for the whole
    // run; the directory is removed with it.
    QTemporaryDir m_store;
};

void TestManualServerDialog::initTestCase()
{
    // A skip raised in initTestCase() skips the whole class, so no AppData gets built without
    // isolation.
    if (!m_isolationError.isEmpty())
        QSKIP(qPrintable("the server model listens for beacons, so it needs a network namespace of its own, and "
                         + m_isolationError));
    QVERIFY(m_store.isValid());
    // setPath() affects just the QSettings objects created afterwards, so this has to come before
    // the first AppData. It keeps the run away from the user's own settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_store.path());
}

void TestManualServerDialog::init()
{
    // Runs before each data row as well as before each plain test. The size checks count from an
    // empty model, so entries left in the settings by an earlier row would upset them.
    QSettings().clear();
}

void TestManualServerDialog::startsWithDefaults_data()
{
    QTest::addColumn<bool>("editMode");
    QTest::addColumn<QString>("title");
    // Qt Test turns plain string literals into QString for these rows, so they match the QString
    // column.
    QTest::newRow("add") << false << "Add Server";
    QTest::newRow("edit") << true << "Edit Server";
}

void TestManualServerDialog::startsWithDefaults()
{
    QFETCH(bool, editMode);
    QFETCH(QString, title);

    AppData data;
    ManualServerDialog dialog(data, editMode);
    const ManualServerForm form(dialog);
    QCOMPARE(dialog.windowTitle(), title);
    QVERIFY(form.name->text().isEmpty());
    QVERIFY(form.address->text().isEmpty());
    QCOMPARE(form.port->value(), 50051);
    // An untouched dialog hands back a default entry even though its port field shows 50051.
    // sameEntryChangesNoField() builds on this starting state.
    QCOMPARE(dialog.serverEntry(), ServerEntry());
}

void TestManualServerDialog::portStaysInRange_data()
{
    QTest::addColumn<int>("typed");
    QTest::addColumn<int>("kept");
    // The rows sit on both limits and one step outside them: 99 is raised to 100, 65536 is lowered
    // to 65535, and the limits themselves are kept.
    QTest::newRow("below") << 99 << 100;
    QTest::newRow("lowest") << 100 << 100;
    QTest::newRow("highest") << 65535 << 65535;
    QTest::newRow("above") << 65536 << 65535;
}

void TestManualServerDialog::portStaysInRange()
{
    QFETCH(int, typed);
    QFETCH(int, kept);

    AppData data;
    ManualServerDialog dialog(data, false);
    ManualServerForm form(dialog);
    // QSpinBox::setValue() clamps to the box's minimum and maximum, so reading the value back
    // reveals the range the dialog configured.
    form.port->setValue(typed);
    QCOMPARE(form.port->value(), kept);
}

void TestManualServerDialog::add_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("storedUri");

    QTest::newRow("new target") << "10.0.0.2" << 50051 << true << "10.0.0.2:50051";
    QTest::newRow("saved address, other port") << "10.0.0.1" << 50052 << true << "10.0.0.1:50052";
    // The refused rows leave storedUri empty because add() returns before reading it.
    QTest::newRow("saved target stays open") << "10.0.0.1" << 50051 << false << "";
    QTest::newRow("a host name is refused, not stored as none") << "mast.local" << 6000 << false << "";
}

void TestManualServerDialog::add()
{
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(bool, accepted);
    QFETCH(QString, storedUri);

    AppData data;
    ServerModel& model = data.serverModel;
    // The entry that the "saved target" row collides with. It also sets the starting count to 1,
    // so an accepted row ends with 2 servers and a refused one with 1.
    saved(model, QStringLiteral("10.0.0.1"), 50051);
    ManualServerDialog dialog(data, false);
    // The dialog has to be visible before the click, or isVisible() could not tell a dialog that
    // closed from one that stayed open.
    dialog.show();
    ManualServerForm form(dialog);
    form.fill(QStringLiteral("New one"), address, port);
    form.save->click();

    QCOMPARE(dialog.isVisible(), !accepted);
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(model.servers().size(), accepted ? 2 : 1);
    if (!accepted) {
        QCOMPARE(form.address->text(), address);
        QCOMPARE(form.port->value(), port);
        return;
    }
    // After an accepted add, the dialog's own entry carries the id under which the model stored
    // it, so the lookup needs no search by address.
    const ServerEntry added = model.servers().value(dialog.serverEntry().id());
    QCOMPARE(added.uri(), storedUri);
    QCOMPARE(added.name(), QStringLiteral("New one"));
}

// An edit has to replace the entry under its old id, so the count stays at 2. The hardware id has
// no field in the form, so it must be carried over from the entry given to setServerEntry().
void TestManualServerDialog::editKeepsIdentityAndHardwareId()
{
    AppData data;
    ServerModel& model = data.serverModel;
    const ServerEntry original = saved(model, QStringLiteral("10.0.0.1"), 50051, QStringLiteral("KMRB-00A1"));
    saved(model, QStringLiteral("10.0.0.2"), 50051);
    ManualServerDialog dialog(data, true);
    dialog.setServerEntry(original);
    dialog.show();
    ManualServerForm form(dialog);
    QCOMPARE(form.name->text(), QStringLiteral("Saved"));
    // The name is selected when the dialog opens for an edit, so typing replaces it straight away.
    QCOMPARE(form.name->selectedText(), QStringLiteral("Saved"));
    QCOMPARE(form.address->text(), QStringLiteral("10.0.0.1"));
    form.fill(QStringLiteral("Edited"), QStringLiteral("10.0.0.9"), 6001);
    form.save->click();

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(model.servers().size(), 2);
    const ServerEntry edited = model.servers().value(original.id());
    QCOMPARE(edited, ServerEntry(original.id(), QStringLiteral("10.0.0.9"), 6001, QStringLiteral("Edited"),
                                 QStringLiteral("KMRB-00A1")));
}

// The entry went away while the dialog was open: the model refuses, and the dialog says so by staying.
void TestManualServerDialog::failedEditStaysOpen()
{
    AppData data;
    ServerModel& model = data.serverModel;
    const ServerEntry original = saved(model, QStringLiteral("10.0.0.1"), 50051);
    ManualServerDialog dialog(data, true);
    dialog.setServerEntry(original);
    dialog.show();
    // Removes the entry behind the dialog's back, while the dialog still holds its copy. It has to
    // happen after setServerEntry() and before the click for the edit to meet a missing id.
    QCOMPARE(model.removeServer(original).code(), 0);
    ManualServerForm form(dialog);
    form.fill(QStringLiteral("Edited"), QStringLiteral("10.0.0.9"), 6001);
    form.save->click();

    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.result() != QDialog::Accepted);
    // A failed edit must not bring the removed server back as a new one.
    QVERIFY(model.servers().isEmpty());
    QCOMPARE(form.name->text(), QStringLiteral("Edited"));
}

void TestManualServerDialog::sameEntryChangesNoField()
{
    AppData data;
    ManualServerDialog dialog(data, false);
    ManualServerForm form(dialog);
    form.fill(QStringLiteral("Typed"), QStringLiteral("10.1.1.1"), 7000);
    // The dialog's entry already equals a default ServerEntry, so setting an equal one must leave
    // typed text alone rather than reload the fields from it.
    dialog.setServerEntry(ServerEntry());
    QCOMPARE(form.name->text(), QStringLiteral("Typed"));
    QCOMPARE(form.address->text(), QStringLiteral("10.1.1.1"));
    QCOMPARE(form.port->value(), 7000);
}

void TestManualServerDialog::cancelChangesNothing()
{
    AppData data;
    ServerModel& model = data.serverModel;
    ManualServerDialog dialog(data, false);
    dialog.show();
    ManualServerForm form(dialog);
    form.fill(QStringLiteral("Typed"), QStringLiteral("10.1.1.1"), 7000);
    form.cancel->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Rejected is also the result of a QDialog that was not closed yet, so this check is the one
    // that proves the click closed it.
    QVERIFY(!dialog.isVisible());
    QVERIFY(model.servers().isEmpty());
}

void TestManualServerDialog::refusals_data()
{
    QTest::addColumn<bool>("editMode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    // The object name of the label expected to show the message, followed by the first words of
    // its text. Comparing the start leaves the rest of the wording free.
    QTest::addColumn<QString>("messageField");
    QTest::addColumn<QString>("messageStart");

    // clang-format off
    QTest::newRow("empty name") << false << "" << "10.0.0.5" << 50051 << "nameMessage" << "Enter a name";
    // Three spaces count as no name, yet refusals() still expects the field to hold them
    // afterwards: the check must not trim what the user typed.
    QTest::newRow("blank name") << false << "   " << "10.0.0.5" << 50051 << "nameMessage" << "Enter a name";
    QTest::newRow("empty address") << false << "Mast" << "" << 50051 << "addressMessage" << "Enter the controller";
    QTest::newRow("host name") << false << "Mast" << "mast.local" << 50051 << "addressMessage" << "Not an IPv4 address";
    QTest::newRow("IPv6 address") << false << "Mast" << "fe80::1" << 50051 << "addressMessage" << "Not an IPv4 address";
    // Well-formed as an IPv4 address but no usable target, so it gets a message of its own rather
    // than "Not an IPv4 address".
    QTest::newRow("any address") << false << "Mast" << "0.0.0.0" << 50051 << "addressMessage" << "0.0.0.0 cannot be";
    QTest::newRow("markup stays text") << false << "Mast" << "<b>10.0.0.1</b>" << 50051 << "addressMessage"
                                       << "Not an IPv4 address";
    QTest::newRow("duplicate on add") << false << "Mast" << "10.0.0.1" << 50051 << "addressMessage"
                                      << "10.0.0.1:50051 is already saved as \"Saved\"";
    QTest::newRow("edit onto another's target") << true << "Mast" << "10.0.0.2" << 50051 << "addressMessage"
                                                << "10.0.0.2:50051 is already saved as \"Saved\"";
    // clang-format on
}

// Nothing unusable is saved: the dialog stays open with the typed values and says why beside
// the field, as plain text.
void TestManualServerDialog::refusals()
{
    QFETCH(bool, editMode);
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QString, messageField);
    QFETCH(QString, messageStart);

    AppData data;
    ServerModel& model = data.serverModel;
    const ServerEntry first = saved(model, QStringLiteral("10.0.0.1"), 50051);
    saved(model, QStringLiteral("10.0.0.2"), 50051);
    // A copy of the whole container, so the later comparison catches a changed entry as well as an
    // added or removed one.
    const auto before = model.servers();
    ManualServerDialog dialog(data, editMode);
    if (editMode)
        dialog.setServerEntry(first);
    dialog.show();
    ManualServerForm form(dialog);
    form.fill(name, address, port);
    form.save->click();

    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.result() != QDialog::Accepted);
    QCOMPARE(model.servers(), before);
    QCOMPARE(form.name->text(), name);
    QCOMPARE(form.address->text(), address);
    auto* message = dialog.findChild<QLabel*>(messageField);
    QVERIFY(message);
    QVERIFY(message->isVisible());
    QCOMPARE(message->textFormat(), Qt::PlainText);
    QVERIFY2(message->text().startsWith(messageStart), qPrintable(message->text()));

    // Put right, the same dialog saves, and the message goes.
    form.fill(QStringLiteral("Mast"), QStringLiteral("10.0.0.7"), 50051);
    form.save->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!message->isVisible());
    const ServerEntry stored = model.servers().value(dialog.serverEntry().id());
    QCOMPARE(stored.uri(), QStringLiteral("10.0.0.7:50051"));
    QCOMPARE(stored.name(), QStringLiteral("Mast"));
    // Two entries were seeded. An edit replaces one of them and leaves 2; an add brings the count
    // to 3.
    QCOMPARE(model.servers().size(), editMode ? 2 : 3);
}

// Two messages at once wrap at the dialog's width, each whole (no line cut, none over another
// widget), and the dialog grows to hold them.
void TestManualServerDialog::messagesFitTheDialog()
{
    AppData data;
    ManualServerDialog dialog(data, false);
    dialog.show();
    // The opening size is taken once the window is really on screen; a size read earlier could
    // still change for reasons other than the messages.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QSize before = dialog.size();
    ManualServerForm form(dialog);
    // An empty name and a host name fail separate checks, so one click brings up both messages.
    form.fill(QString(), QStringLiteral("controller.example"), 50051);
    form.save->click();
    // Showing a label posts a layout request; the geometry read below is stale until that event
    // has been handled.
    QCoreApplication::processEvents();

    auto* nameMessage = dialog.findChild<QLabel*>(QStringLiteral("nameMessage"));
    auto* addressMessage = dialog.findChild<QLabel*>(QStringLiteral("addressMessage"));
    QVERIFY(nameMessage->isVisible() && addressMessage->isVisible());
    QVERIFY(addressMessage->text().startsWith(QStringLiteral("Not an IPv4 address")));
    QCOMPARE(dialog.width(), before.width());
    QVERIFY2(dialog.height() > before.height(), qPrintable(QString::number(dialog.height())));
    // From the left edge of the name label to the right edge of the name field. With a label at x
    // 10 and a field ending at 310, that is 300.
    const int formWidth = form.name->geometry().right() - dialog.findChild<QLabel*>(QStringLiteral("labelName"))->x();
    QList<QWidget*> shown;
    // Direct children share the dialog's coordinate system, so their geometries can be compared
    // with one another; a nested widget's geometry is relative to its own parent.
    for (QWidget* child : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            shown << child;
    for (QLabel* message : {nameMessage, addressMessage}) {
        // As wide as the form, so the words are not stacked one per line.
        QVERIFY2(message->width() >= formWidth,
                 qPrintable(QStringLiteral("%1 of %2").arg(message->width()).arg(formWidth)));
        // heightForWidth() is the height the wrapped text needs at the label's present width. A
        // smaller label would cut off lines.
        QVERIFY2(message->height() >= message->heightForWidth(message->width()),
                 qPrintable(
                     QStringLiteral("%1 < %2").arg(message->height()).arg(message->heightForWidth(message->width()))));
        QVERIFY(dialog.rect().contains(message->geometry()));
        for (QWidget* other : std::as_const(shown))
            if (other != message)
                QVERIFY2(!message->geometry().intersects(other->geometry()), qPrintable(other->objectName()));
    }
}

NORVEX_ISOLATED_TEST_MAIN(TestManualServerDialog)

#include "tst_manualserverdialog.moc"
