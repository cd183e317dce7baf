/*
 * Runs the same checks over three settings pages that show a list with Add, Edit and Remove:
 * designates, receivers and slave sources. A kind value picks the page, the model, the service and
 * the removal method, and tables of rows hold the cases. The start() helper serves fixed items
 * from the controller double, logs in and waits until the lists are loaded and the event streams
 * open; then a page is built and clicked. Removal is checked in two halves, the request sent by
 * the page and the controller's event that really takes the row away.
 */
#include "ui/settings/DesignatesSettingsPanel.h"
#include "ui/settings/ReceiverMissionPanel.h"
#include "ui/settings/SlaveMissionPanel.h"

#include "services/DesignateClientService.h"
#include "services/ReceiverClientService.h"
#include "services/SlaveClientService.h"
#include "ui/dialogs/ItemDialog.h"

#include "SettingsBench.h"
#include "TestMain.h"

#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// Five helpers below branch on this: makePage(), modelOf(), pushRemoved(), removalMethod() and
// serviceOf(). Apart from makePage(), they treat whatever is not one of the first two kinds as
// slaves, so a new kind needs a branch in each or it would quietly be tested as slaves.
enum class ListKind {
    Designates,
    Receivers,
    Slaves,
};

// Each ends with a slash, so a method name can be appended as it is: this one with "GetEvents"
// gives the full path of the designate event stream.
const std::string DesignateService = "/Zelvorin.Norvex.Designate.GrpcService/";
const std::string ReceiverService = "/Zelvorin.Norvex.Receiver.GrpcService/";
const std::string SlaveService = "/Zelvorin.Norvex.Slave.GrpcService/";

// Copies the message to the heap behind the common base type, so callers may pass temporaries or
// loop locals and items of different types fit the same stream call.
template <class Message>
std::shared_ptr<const google::protobuf::Message> sharedMessage(const Message& message)
{
    return std::make_shared<Message>(message);
}

Norvex::Designate::Designate designateItem(const char* guid, const char* name, double az)
{
    Norvex::Designate::Designate result;
    result.set_guid(guid);
    result.set_name(name);
    // A negative azimuth means no coordinates: the sub-message is not touched and so stays unset.
    // The elevation is 10 for the others.
    if (az >= 0) {
        result.mutable_hcs()->set_az(az);
        result.mutable_hcs()->set_el(10);
    }
    return result;
}

Norvex::Receiver::GetReceiversReply receiverItem(const char* id, const char* name, const char* ip)
{
    Norvex::Receiver::GetReceiversReply result;
    result.set_id(id);
    result.set_name(name);
    result.set_ip(ip);
    return result;
}

Norvex::Slave::Source sourceItem(const char* id, const char* name, const char* desc)
{
    Norvex::Slave::Source result;
    result.set_id(id);
    result.set_name(name);
    result.set_desc(desc);
    // Same id as the one provider that serveListItems() sends, so the source refers to a provider
    // that exists.
    result.set_providerid("eth");
    return result;
}

// Three items on each list, in an order no column sorts them in; the designates end with one
// without coordinates.
void serveListItems(ControllerDouble& controller)
{
    // Served in model order. The receivers' addresses end in 3, 1, 2 and the slaves' descriptions
    // are zulu, alpha, mike, so sorting on them moves rows; listSelectionRows() depends on exactly
    // these values, and start() on the numbers of items.
    controller.setStreamItems(DesignateService + "GetDesignates", {sharedMessage(designateItem("d1", "Alpha", 30)),
                                                                   sharedMessage(designateItem("d2", "Bravo", 20)),
                                                                   sharedMessage(designateItem("d3", "Charlie", 10)),
                                                                   sharedMessage(designateItem("d4", "Sun", -1))});
    controller.setStreamItems(ReceiverService + "GetReceivers",
                              {sharedMessage(receiverItem("r1", "Alpha", "10.0.0.3")),
                               sharedMessage(receiverItem("r2", "Bravo", "10.0.0.1")),
                               sharedMessage(receiverItem("r3", "Charlie", "10.0.0.2"))});
    Norvex::Slave::GetProvidersReply provider;
    provider.mutable_provider()->set_id("eth");
    provider.mutable_provider()->set_name("Ethernet");
    controller.setStreamItems(SlaveService + "GetProviders", {sharedMessage(provider)});
    std::vector<std::shared_ptr<const google::protobuf::Message>> sources;
    for (const auto& item :
         {sourceItem("s1", "Alpha", "zulu"), sourceItem("s2", "Bravo", "alpha"), sourceItem("s3", "Charlie", "mike")}) {
        Norvex::Slave::GetSourcesReply reply;
        *reply.mutable_source() = item;
        sources.push_back(sharedMessage(reply));
    }
    controller.setStreamItems(SlaveService + "GetSources", sources);
}

// The page has no parent, so the caller owns it; the tests put it in a unique_ptr.
QWidget* makePage(ListKind kind, AppData& data)
{
    switch (kind) {
    case ListKind::Designates:
        return new DesignatesSettingsPanel(data);
    case ListKind::Receivers:
        return new ReceiverMissionPanel(data);
    case ListKind::Slaves:
        return new SlaveMissionPanel(data);
    }
    return nullptr;
}

// The list as the bench holds it, before any sorting by a page. Row numbers here are model rows,
// which can differ from the rows of the view.
const QAbstractItemModel& modelOf(ListKind kind, AppData& data)
{
    switch (kind) {
    case ListKind::Designates:
        return data.designateModel;
    case ListKind::Receivers:
        return data.receiverModel;
    case ListKind::Slaves:
        break;
    }
    return data.slaveModel;
}

// The controller reports the removal of the model row's item.
void pushRemoved(ListKind kind, ModelBench& bench, int row)
{
    // The event carries a copy of the item, taken from the model while the row is still there, so
    // the row number must be valid at the time of the call. The expected 1 needs the event stream
    // that start() waited for. A failed comparison returns from this helper alone.
    AppData& data = *bench.data;
    if (kind == ListKind::Designates) {
        Norvex::Designate::Event event;
        *event.mutable_removed() = data.designateModel.get(row);
        QCOMPARE(bench.controller->push(DesignateService + "GetEvents", event), 1);
    } else if (kind == ListKind::Receivers) {
        Norvex::Receiver::Event event;
        event.set_type(Norvex::Receiver::Event::ReceiverRemoved);
        *event.mutable_receiver() = data.receiverModel.get(row);
        QCOMPARE(bench.controller->push(ReceiverService + "GetEvents", event), 1);
    } else {
        Norvex::Slave::Event event;
        event.set_type(Norvex::Slave::Event::SourceDeleted);
        *event.mutable_source() = data.slaveModel.get(row);
        QCOMPARE(bench.controller->push(SlaveService + "GetEvents", event), 1);
    }
}

QTableView* listTableOf(const QWidget* page)
{
    return child<QTableView>(page, "table");
}

// Goes through the viewport like an operator's click, so the view's own selection rules and the
// item's flags apply, which selecting through the selection model would bypass. The row is counted
// as displayed, and the page must be shown for the cell to have a place.
void clickListRow(const QWidget* page, int viewRow)
{
    QTableView* view = listTableOf(page);
    const QRect cell = view->visualRect(view->model()->index(viewRow, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

// "edit remove" states as "on"/"off".
QString editRemoveOf(const QWidget* page)
{
    return QStringLiteral("%1 %2").arg(child(page, "editButton")->isEnabled() ? "on" : "off",
                                       child(page, "removeButton")->isEnabled() ? "on" : "off");
}

// The one dialog the page has open, or null.
QDialog* openListDialog(const QWidget* page)
{
    QDialog* found = nullptr;
    for (QDialog* dialog : page->findChildren<QDialog*>()) {
        // A dialog that has ended can still be a child of the page until its deferred deletion
        // runs, so hidden ones are passed over.
        if (!dialog->isVisible())
            continue;
        // Two open dialogs give null as well, so a caller that expects one also fails when a
        // second has opened.
        if (found)
            return nullptr;
        found = dialog;
    }
    return found;
}

// The modal dialogs the page has open.
int openListDialogs(const QWidget* page)
{
    int open = 0;
    for (const QDialog* dialog : page->findChildren<QDialog*>())
        open += dialog->isVisible() ? 1 : 0;
    return open;
}

// One role on one page. An empty notice means the label must be missing or empty, since gates()
// reads a missing label as an empty string.
struct ListGateRow
{
    const char* tag;
    ListKind kind;
    const char* user;
    const char* notice; // empty: none
    bool editable;
};

const char* const DesignatesNotice =
    "<b><font color='#FF0000'>You do not have permission to edit or change designates settings.</font></b>";
const char* const ReceiversNotice =
    "<b><font color='#FF0000'>You do not have permission to edit or change track settings.</font></b>";
const char* const SlavesNotice =
    "<b><font color='#FF0000'>You do not have permission to edit or change slave settings.</font></b>";

// Built on the first call and kept, so the references that tests take into it stay valid. The data
// functions hand over just the index of a row, which spares the struct a Qt metatype.
const std::vector<ListGateRow>& listGateRows()
{
    static const std::vector<ListGateRow> rows = {
        {"designates, view", ListKind::Designates, "viewer", DesignatesNotice, false},
        {"designates, operate", ListKind::Designates, "operator", "", true},
        {"designates, admin", ListKind::Designates, "admin", "", true},
        {"designates, factory", ListKind::Designates, "factory", "", true},
        {"designates, invalid", ListKind::Designates, "invalid", DesignatesNotice, false},
        {"receivers, view", ListKind::Receivers, "viewer", ReceiversNotice, false},
        {"receivers, operate", ListKind::Receivers, "operator", "", true},
        {"receivers, admin", ListKind::Receivers, "admin", "", true},
        {"receivers, factory", ListKind::Receivers, "factory", "", true},
        {"receivers, role 7", ListKind::Receivers, "odd", ReceiversNotice, false},
        {"slaves, view", ListKind::Slaves, "viewer", SlavesNotice, false},
        {"slaves, operate", ListKind::Slaves, "operator", "", true},
        {"slaves, admin", ListKind::Slaves, "admin", "", true},
        {"slaves, factory", ListKind::Slaves, "factory", "", true},
        {"slaves, invalid", ListKind::Slaves, "invalid", SlavesNotice, false},
    };
    return rows;
}

// Clicking a row of the table as the operator sorted it, then Edit and Remove (or Delete).
struct ListSelectionRow
{
    const char* tag;
    ListKind kind;
    int sortColumn; // -1: the model's order
    int viewRow;
    int modelRow;     // the item the page must act on
    const char* name; // its name, as Edit's dialog shows it
    QStringList removal;
    bool refused;
};

// Sorted by column 2, the receivers stand as Bravo (.1), Charlie (.2), Alpha (.3), so view row 0
// is model row 1 and view row 2 is model row 0. The slaves stand as Bravo (alpha), Charlie (mike),
// Alpha (zulu), with the same mapping. Taking the view row for a model row would thus hit another
// item. Removing a designate sends the whole message, the other two send the id alone.
const std::vector<ListSelectionRow>& listSelectionRows()
{
    // clang-format off
    static const std::vector<ListSelectionRow> rows = {
        {"designates, the whole message", ListKind::Designates, -1, 1, 1, "Bravo",
         {"Remove {guid: \"d2\" name: \"Bravo\" hcs { az: 20 el: 10 }}"}, false},
        {"designates, refused", ListKind::Designates, -1, 2, 2, "Charlie",
         {"Remove {guid: \"d3\" name: \"Charlie\" hcs { az: 10 el: 10 }}"}, true},
        {"receivers by address", ListKind::Receivers, 2, 0, 1, "Bravo", {"RemoveReceiver {id: \"r2\"}"}, false},
        {"receivers by address, refused", ListKind::Receivers, 2, 2, 0, "Alpha", {"RemoveReceiver {id: \"r1\"}"}, true},
        {"slaves by description", ListKind::Slaves, 2, 2, 0, "Alpha", {"DeleteSource {id: \"s1\"}"}, false},
        {"slaves by description, refused", ListKind::Slaves, 2, 0, 1, "Bravo", {"DeleteSource {id: \"s2\"}"}, true},
    };
    // clang-format on
    return rows;
}

// Serves twice in selectionToItem(): to script the refusal and to pick out the requests to
// compare, so it must be the method's name as the service has it.
const char* removalMethod(ListKind kind)
{
    switch (kind) {
    case ListKind::Designates:
        return "Remove";
    case ListKind::Receivers:
        return "RemoveReceiver";
    case ListKind::Slaves:
        break;
    }
    return "DeleteSource";
}

QString serviceOf(ListKind kind)
{
    switch (kind) {
    case ListKind::Designates:
        return QStringLiteral("Designate");
    case ListKind::Receivers:
        return QStringLiteral("Receiver");
    case ListKind::Slaves:
        break;
    }
    return QStringLiteral("Slave");
}

} // namespace

class TestListSettingsPanel : public QObject
{
    Q_OBJECT

public:
    explicit TestListSettingsPanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void gates_data();
    void gates();
    void selectionToItem_data();
    void selectionToItem();
    void noneOrSeveralSelected_data();
    void noneOrSeveralSelected();
    void designateWithoutCoordinates();
    void columnsShowWhatTheyHold_data();
    void columnsShowWhatTheyHold();
    void designateDetailsWrapWhole();

private:
    // Logged in as `user`, the lists loaded and their events flowing.
    void start(const char* user);

    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestListSettingsPanel::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

// A new bench for each data row, so a refusal scripted or an item removed in one row does not
// reach the next.
void TestListSettingsPanel::init()
{
    bench = settingsBench();
    bench->addService<DesignateClientService>();
    bench->addService<ReceiverClientService>();
    bench->addService<SlaveClientService>();
}

void TestListSettingsPanel::cleanup()
{
    bench.reset();
}

// The items are set up before the login so that the first load finds them. Afterwards it waits for
// the three event streams and for the row counts, because an event pushed earlier could find no
// stream or a half-filled list. A check that fails in here ends this helper and not the test.
void TestListSettingsPanel::start(const char* user)
{
    serveListItems(*bench->controller);
    QVERIFY(bench->connectAndLogin(QString::fromLatin1(user)));
    QVERIFY(bench->startStreams(DesignateService + "GetEvents"));
    for (const std::string& events : {ReceiverService + "GetEvents", SlaveService + "GetEvents"})
        QVERIFY(bench->controller->waitForOpenStreams(events, 1, ModelBench::Timeout));
    QTRY_COMPARE(bench->data->designateModel.rowCount(), 4);
    QTRY_COMPARE(bench->data->receiverModel.rowCount(), 3);
    QTRY_COMPARE(bench->data->slaveModel.rowCount(), 3);
}

void TestListSettingsPanel::gates_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(listGateRows().size()); ++i)
        QTest::addRow("%s", listGateRows()[size_t(i)].tag) << i;
}

// The table is shown to everybody; only who may edit gets the buttons.
void TestListSettingsPanel::gates()
{
    QFETCH(int, index);
    const ListGateRow& row = listGateRows()[size_t(index)];
    start(row.user);
    // Built after start(), when the role is known and the models are filled.
    std::unique_ptr<QWidget> page(makePage(row.kind, *bench->data));
    page->resize(800, 500);
    page->show();

    const QLabel* notice = page->findChild<QLabel*>(QStringLiteral("notice"));
    QCOMPARE(notice ? notice->text() : QString(), QString::fromLatin1(row.notice));
    if (notice) {
        QCOMPARE(notice->alignment(), Qt::AlignCenter);
        QVERIFY(notice->wordWrap());
    }
    // Without the right to edit, the table is disabled but still holds all rows, while the three
    // buttons are gone from the page.
    QCOMPARE(listTableOf(page.get())->isEnabled(), row.editable);
    QCOMPARE(listTableOf(page.get())->model()->rowCount(), modelOf(row.kind, *bench->data).rowCount());
    for (const char* button : {"addButton", "editButton", "removeButton"})
        QCOMPARE(child(page.get(), button)->isVisible(), row.editable);
    QCOMPARE(child(page.get(), "addButton")->isEnabled(), row.editable);
    // Nothing is selected yet, so Edit and Remove are off for a role that may edit as well.
    QCOMPARE(editRemoveOf(page.get()), QStringLiteral("off off"));
}

void TestListSettingsPanel::selectionToItem_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(listSelectionRows().size()); ++i)
        QTest::addRow("%s", listSelectionRows()[size_t(i)].tag) << i;
}

// The clicked row's item is the one acted on, wherever the sort put it; a refusal is one line
// and the row stays until the controller reports the removal.
void TestListSettingsPanel::selectionToItem()
{
    QFETCH(int, index);
    const ListSelectionRow& row = listSelectionRows()[size_t(index)];
    start("operator");
    std::unique_ptr<QWidget> page(makePage(row.kind, *bench->data));
    page->resize(800, 500);
    page->show();
    QTableView* view = listTableOf(page.get());
    // The table is sorted before the click, so the clicked row number is a position in the sorted
    // view.
    if (row.sortColumn >= 0)
        view->sortByColumn(row.sortColumn, Qt::AscendingOrder);
    const QAbstractItemModel& model = modelOf(row.kind, *bench->data);
    const int rows = model.rowCount();

    clickListRow(page.get(), row.viewRow);
    QCOMPARE(editRemoveOf(page.get()), QStringLiteral("on on"));
    // Compares the clicked row with the expected model row cell by cell, which confirms the
    // mapping in the table of cases before anything is sent.
    for (int column = 0; column < model.columnCount(); ++column)
        QCOMPARE(view->model()->index(row.viewRow, column).data(), model.index(row.modelRow, column).data());

    // Edit opens the item's dialog on a copy of the clicked row's item, modal, without waiting;
    // Add opens it empty. Either is deleted when it ends and sends nothing on its own.
    bench->controller->clearCalls();
    for (const char* button : {"editButton", "addButton"}) {
        child<QPushButton>(page.get(), button)->click();
        // Reached while the dialog is still open, because click() returns at once; a dialog run in
        // its own event loop would hold the test here.
        QDialog* dialog = openListDialog(page.get());
        QVERIFY2(dialog, button);
        QVERIFY(dialog->isModal());
        const bool editing = QByteArray(button) == "editButton";
        auto* item = qobject_cast<ItemDialog*>(dialog);
        QVERIFY(item);
        QCOMPARE(item->isEditing(), editing);
        QCOMPARE(child<QLineEdit>(dialog, "name")->text(), editing ? QString::fromLatin1(row.name) : QString());
        // A QPointer turns null when its object is destroyed, which makes the deletion visible
        // without touching a dead dialog.
        QPointer<QDialog> ended = dialog;
        dialog->reject();
        // Runs the pending deferred deletions now, as the test does not return to the event loop
        // by itself at this point.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(ended.isNull());
    }
    QCOMPARE(requests(*bench, serviceOf(row.kind), ""), QStringList());
    if (row.refused) {
        CallScript refused;
        refused.statusCode = 10;
        refused.description = "in use";
        // Builds the same path as the service constants, for example
        // "/Zelvorin.Norvex.Receiver.GrpcService/RemoveReceiver". It is scripted just before the
        // click on Remove.
        bench->controller->script(QStringLiteral("/Zelvorin.Norvex.%1.GrpcService/%2")
                                      .arg(serviceOf(row.kind), removalMethod(row.kind))
                                      .toStdString(),
                                  refused);
    }
    const ErrorSeen seen = applyAndRead(child<QPushButton>(page.get(), "removeButton"));
    // The request is the same whether or not the controller refuses it; the refusal shows up in
    // the error box alone.
    QCOMPARE(requests(*bench, serviceOf(row.kind), removalMethod(row.kind)), row.removal);
    QCOMPARE(seen.shown, row.refused);
    if (row.refused) {
        QVERIFY(seen.windowModal);
        QCOMPARE(seen.errors.count(QStringLiteral("<br/>")), 0);
        QVERIFY2(seen.errors.endsWith(QStringLiteral(" - in use")), qPrintable(seen.errors));
        const QString heading = row.kind == ListKind::Designates  ? QStringLiteral("Failed to remove designate.")
                                : row.kind == ListKind::Receivers ? QStringLiteral("Failed to delete receiver.")
                                                                  : QStringLiteral("Failed to delete slave source.");
        QCOMPARE(seen.message, heading + QStringLiteral(" The following errors occurred: <br>"));
    }
    // Nothing leaves the table before the controller's event.
    QCOMPARE(model.rowCount(), rows);
    // The row is still selected after the answer, so the buttons stay on until the event arrives.
    QCOMPARE(editRemoveOf(page.get()), QStringLiteral("on on"));

    // Read before the event is pushed, because afterwards this model row belongs to another item
    // or does not exist.
    const QVariant removedName = model.index(row.modelRow, 0).data();
    const QVariant removedSecond = model.index(row.modelRow, 1).data();
    pushRemoved(row.kind, *bench, row.modelRow);
    // The event arrives over a stream, hence the wait. The view's own model must have followed by
    // then, with or without sorting in between.
    QTRY_COMPARE(model.rowCount(), rows - 1);
    QCOMPARE(view->model()->rowCount(), rows - 1);
    // The buttons follow what the view still selects, never the item gone.
    const QModelIndexList selected = view->selectionModel()->selectedRows(0);
    // The view may or may not move its selection to a neighbour when the row goes, and both are
    // accepted: one selected row means both buttons on, none means both off.
    QCOMPARE(editRemoveOf(page.get()), selected.size() == 1 ? QStringLiteral("on on") : QStringLiteral("off off"));
    for (const QModelIndex& index : selected)
        QVERIFY(index.data() != removedName || index.siblingAtColumn(1).data() != removedSecond);
}

void TestListSettingsPanel::noneOrSeveralSelected_data()
{
    QTest::addColumn<int>("kind");
    // The number of rows to select, starting from the top: 0 or 2, the cases on either side of the
    // single selection that the buttons need.
    QTest::addColumn<int>("selected");
    for (const auto& [name, kind] :
         {std::pair{"designates", ListKind::Designates}, std::pair{"receivers", ListKind::Receivers},
          std::pair{"slaves", ListKind::Slaves}}) {
        QTest::addRow("%s, none", name) << int(kind) << 0;
        QTest::addRow("%s, two", name) << int(kind) << 2;
    }
}

// Without exactly one selected row Edit and Remove are off and their slots do nothing.
void TestListSettingsPanel::noneOrSeveralSelected()
{
    QFETCH(int, kind);
    QFETCH(int, selected);
    start("operator");
    std::unique_ptr<QWidget> page(makePage(ListKind(kind), *bench->data));
    page->show();
    QTableView* view = listTableOf(page.get());
    // Selects through the selection model, since a plain click replaces the selection. The Rows
    // flag extends the one cell to its whole row, which selectedRows() needs in order to count it.
    for (int row = 0; row < selected; ++row)
        view->selectionModel()->select(view->model()->index(row, 1),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(view->selectionModel()->selectedRows().size(), selected);
    QCOMPARE(editRemoveOf(page.get()), QStringLiteral("off off"));
    bench->controller->clearCalls();
    auto* list = qobject_cast<ListSettingsPanel*>(page.get());
    QVERIFY(list);
    // The slots are called directly, because a click on a disabled button would not reach them;
    // the guard has to be in the slots too.
    list->onEdit();
    list->onRemove();
    QCOMPARE(openListDialogs(page.get()), 0);
    QCOMPARE(requests(*bench, serviceOf(ListKind(kind)), ""), QStringList());
}

// The system's own designates are listed but cannot be picked.
void TestListSettingsPanel::designateWithoutCoordinates()
{
    start("operator");
    DesignatesSettingsPanel page(*bench->data);
    page.resize(800, 500);
    page.show();
    QTableView* view = listTableOf(&page);
    QVERIFY(view->verticalHeader()->isVisible());
    // The designates page shows the model itself with nothing in between, so the view rows used
    // here are model rows.
    QCOMPARE(view->model(), static_cast<QAbstractItemModel*>(&bench->data->designateModel));
    // Row 3 is "Sun", the item served without coordinates.
    clickListRow(&page, 3);
    QCOMPARE(view->selectionModel()->selectedRows().size(), 0);
    QCOMPARE(editRemoveOf(&page), QStringLiteral("off off"));
    clickListRow(&page, 0);
    QCOMPARE(editRemoveOf(&page), QStringLiteral("on on"));
    QCOMPARE(view->selectionModel()->selectedRows().first().row(), 0);
    // Clicked with another row selected: the selection has to be dropped, or Remove would still
    // act on row 0 after a click elsewhere.
    clickListRow(&page, 3);
    QCOMPARE(view->selectionModel()->selectedRows().size(), 0);
    QCOMPARE(editRemoveOf(&page), QStringLiteral("off off"));
}

void TestListSettingsPanel::columnsShowWhatTheyHold_data()
{
    QTest::addColumn<int>("kind");
    for (const auto& [name, kind] :
         {std::pair{"designates", ListKind::Designates}, std::pair{"receivers", ListKind::Receivers},
          std::pair{"slaves", ListKind::Slaves}})
        QTest::addRow("%s", name) << int(kind);
}

// On a page with room to spare no column cuts its caption or a cell, and the last one reaches
// the table's edge.
void TestListSettingsPanel::columnsShowWhatTheyHold()
{
    QFETCH(int, kind);
    start("operator");
    std::unique_ptr<QWidget> page(makePage(ListKind(kind), *bench->data));
    page->resize(1100, 500);
    page->show();
    // Column widths are settled once the window is laid out, so measuring waits until it is
    // exposed.
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    QTableView* view = listTableOf(page.get());
    QHeaderView* header = view->horizontalHeader();
    int last = -1;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        last = column;
        // The width needed is the largest of the caption's size hint and the hints of all cells in
        // the column, so a column passes when its widest content fits.
        int needed = header->sectionSizeHint(column);
        for (int row = 0; row < view->model()->rowCount(); ++row)
            needed = qMax(needed, view->sizeHintForIndex(view->model()->index(row, column)).width());
        QVERIFY2(
            view->columnWidth(column) >= needed,
            qPrintable(QStringLiteral("column %1: %2 < %3").arg(column).arg(view->columnWidth(column)).arg(needed)));
    }
    // Fails when all columns are hidden, in which case the loop checked nothing and there is no
    // last column to measure.
    QVERIFY(last >= 0);
    // Left edge plus width of the last visible column must equal the header's visible width: less
    // would leave a gap, more would mean scrolling sideways.
    QCOMPARE(header->sectionViewportPosition(last) + header->sectionSize(last), header->viewport()->width());
}

// On a narrow page the details wrap, and their rows grow to show every line: taller than the row
// of the designate that has none.
void TestListSettingsPanel::designateDetailsWrapWhole()
{
    start("operator");
    DesignatesSettingsPanel page(*bench->data);
    page.resize(420, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTableView* view = listTableOf(&page);
    // Serves both as the row of the designate without details and as the number of rows above it,
    // which holds as long as "Sun" is the last item served; the next line checks that it is there.
    const int sun = 3;
    QCOMPARE(view->model()->index(sun, 0).data().toString(), QStringLiteral("Sun"));
    // Row heights may be adjusted after the window appears, so each comparison is retried while
    // events are handled. The row without details gives the height of a single line.
    for (int row = 0; row < sun; ++row)
        QTRY_VERIFY2(view->rowHeight(row) > view->rowHeight(sun), qPrintable(QString::number(row)));
}

NORVEX_ISOLATED_TEST_MAIN(TestListSettingsPanel)
#include "tst_listsettingspanel.moc"
