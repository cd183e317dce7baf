/*
 * Checks the receiver page against a scripted controller: who may use its two tables, what an edit
 * in the channel map sends, and what a refusal does. Each test gets a new bench from init(), and
 * open() serves the map, logs in, starts the event stream and returns the page once the map's rows
 * are in. Edits go through the real combo box editor in the table, and their outcome is read from
 * two places: the requests the controller recorded and the text the model shows.
 */
#include "ui/settings/ReceiverMissionPanel.h"

#include "services/ReceiverClientService.h"

#include "LoadChecks.h"
#include "SettingsBench.h"
#include "TestMain.h"

#include <QComboBox>
#include <QTabWidget>
#include <QTableView>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// Ends in a slash so that a method name can be appended directly.
const std::string ReceiverMissionService = "/Zelvorin.Norvex.Receiver.GrpcService/";

std::shared_ptr<const google::protobuf::Message> receiverReply(const char* id, const char* name, const char* ip)
{
    auto result = std::make_shared<Norvex::Receiver::GetReceiversReply>();
    result->set_id(id);
    result->set_name(name);
    result->set_ip(ip);
    return result;
}

// The output is a plain int cast to the enum, which lets serveChannelMap() send a 7.
std::shared_ptr<const google::protobuf::Message> channelMapping(int channel, const char* id, int output)
{
    auto result = std::make_shared<Norvex::Receiver::GetChannelMappingReply>();
    result->set_channel(channel);
    result->set_receiverid(id);
    result->set_receiverchannel(Norvex::Receiver::Channel(output));
    return result;
}

// Two receivers; four tracking channels served out of order: 1 on Bravo's combiner, 3 on nothing,
// 0 on Alpha's first channel, 2 on an Alpha output this client does not know.
void serveChannelMap(ControllerDouble& controller)
{
    controller.setStreamItems(ReceiverMissionService + "GetReceivers",
                              {receiverReply("r1", "Alpha", "10.0.0.3"), receiverReply("r2", "Bravo", "10.0.0.1")});
    controller.setStreamItems(ReceiverMissionService + "GetAllChannelMappings",
                              {channelMapping(1, "r2", 2), channelMapping(3, "", 255), channelMapping(0, "r1", 0),
                               channelMapping(2, "r1", 7)});
}

// The channel map as shown, one "channel | receiver | output" line per view row.
QStringList shownMap(const QTableView* view)
{
    // Reads the display text from the view's own model, in the order and wording the view gets it.
    QStringList lines;
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < 3; ++column)
            cells << model->index(row, column).data().toString();
        lines << cells.join(QStringLiteral(" | "));
    }
    return lines;
}

const QStringList ServedMap = {"1 | Alpha (10.0.0.3) | Channel 1", "2 | Bravo (10.0.0.1) | Combiner",
                               "3 | Alpha (10.0.0.3) | Unknown", "4 | None | None"};

// One edit of one cell. viewRow counts from zero, and column is 1 for the receiver or 2 for the
// output.
struct MappingEditRow
{
    const char* tag;
    int viewRow;
    int column;
    const char* choice; // empty: the editor is closed as it opened
    bool receiversReadFails;
    const char* openedOn; // the editor's text when it opens
    // Request text leaves out fields that hold their default. Moving channel 0 with output 0 to
    // Bravo therefore reads just {receiverId: "r2"}, and choosing None drops receiverId.
    QStringList sent;
    QStringList shownAfter;
};

const std::vector<MappingEditRow>& mappingEditRows()
{
    // clang-format off
    static const std::vector<MappingEditRow> rows = {
        {"another receiver keeps the output", 0, 1, "Bravo (10.0.0.1)", false, "Alpha (10.0.0.3)",
         {"SetChannelMapping {receiverId: \"r2\"}"},
         {"1 | Bravo (10.0.0.1) | Channel 1", ServedMap[1], ServedMap[2], ServedMap[3]}},
        {"None sends an empty id", 1, 1, "None", false, "Bravo (10.0.0.1)",
         {"SetChannelMapping {channel: 1 receiverChannel: Combiner}"},
         {ServedMap[0], "2 | None | None", ServedMap[2], ServedMap[3]}},
        {"another output keeps the receiver", 1, 2, "Channel 2", false, "Combiner",
         {"SetChannelMapping {channel: 1 receiverId: \"r2\" receiverChannel: Channel2}"},
         {ServedMap[0], "2 | Bravo (10.0.0.1) | Channel 2", ServedMap[2], ServedMap[3]}},
        {"an output for an unknown one", 2, 2, "Combiner", false, "",
         {"SetChannelMapping {channel: 2 receiverId: \"r1\" receiverChannel: Combiner}"},
         {ServedMap[0], ServedMap[1], "3 | Alpha (10.0.0.3) | Combiner", ServedMap[3]}},
        {"receiver editor closed unchanged", 0, 1, "", false, "Alpha (10.0.0.3)", {}, ServedMap},
        {"output editor closed unchanged", 1, 2, "", false, "Combiner", {}, ServedMap},
        {"Unknown output closed unchanged", 2, 2, "", false, "", {}, ServedMap},
        {"None receiver closed unchanged", 3, 1, "", false, "None", {}, ServedMap},
        {"failed receiver read closed unchanged", 0, 1, "", true, "", {}, ServedMap},
    };
    // clang-format on
    return rows;
}

} // namespace

class TestReceiverMissionPanel : public QObject
{
    Q_OBJECT

public:
    explicit TestReceiverMissionPanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void gates_data();
    void gates();
    void channelMapEdits_data();
    void channelMapEdits();
    void refusedMapping();

private:
    // Logged in as `user` with the receivers and the map loaded; the page on its Channel Map tab.
    std::unique_ptr<ReceiverMissionPanel> open(const QString& user);

    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestReceiverMissionPanel::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

// Runs before every data row as well, so an edit or a scripted failure in one row cannot reach the
// next.
void TestReceiverMissionPanel::init()
{
    bench = settingsBench();
    bench->addService<ReceiverClientService>();
}

void TestReceiverMissionPanel::cleanup()
{
    // The page is a local of the test function, so it is already gone when the bench it refers to
    // is destroyed here.
    bench.reset();
}

std::unique_ptr<ReceiverMissionPanel> TestReceiverMissionPanel::open(const QString& user)
{
    // The replies have to be in place before the login and the streams start, since the map is
    // loaded from them.
    serveChannelMap(*bench->controller);
    // Failures come back as null because QVERIFY cannot return from a function with a result.
    // Callers must check the page before using it.
    if (!bench->connectAndLogin(user) || !bench->startStreams(ReceiverMissionService + "GetEvents"))
        return nullptr;
    // The map arrives asynchronously; four rows means that all the served mappings are in the
    // model.
    if (!QTest::qWaitFor([this] { return bench->data->receiverChannelModel.rowCount() == 4; }))
        return nullptr;
    auto page = std::make_unique<ReceiverMissionPanel>(*bench->data);
    page->resize(800, 500);
    page->show();
    child<QTabWidget>(page.get(), "tabs")->setCurrentIndex(1);
    return page;
}

void TestReceiverMissionPanel::gates_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("editable");
    QTest::newRow("invalid") << "invalid" << false;
    QTest::newRow("view") << "viewer" << false;
    QTest::newRow("operate") << "operator" << true;
    QTest::newRow("admin") << "admin" << true;
    QTest::newRow("factory") << "factory" << true;
    QTest::newRow("role 7") << "odd" << false;
}

// Both tabs show their tables to everybody; only who may edit can use them.
void TestReceiverMissionPanel::gates()
{
    QFETCH(QString, user);
    QFETCH(bool, editable);
    const std::unique_ptr<ReceiverMissionPanel> page = open(user);
    QVERIFY(page);
    const auto* tabs = child<QTabWidget>(page.get(), "tabs");
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Receivers"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Channel Map"));
    const auto* map = child<QTableView>(page.get(), "channelMap");
    QCOMPARE(map->isEnabled(), editable);
    QCOMPARE(child<QTableView>(page.get(), "table")->isEnabled(), editable);
    QCOMPARE(shownMap(map), ServedMap);
    QCOMPARE(map->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Tracking Channel"));
    // The "Tracking Channel" column is neither picked nor edited.
    QCOMPARE(map->model()->index(0, 0).flags() & (Qt::ItemIsSelectable | Qt::ItemIsEditable), Qt::ItemFlags());
    // The notice exists exactly when the user may not edit.
    const QLabel* notice = page->findChild<QLabel*>(QStringLiteral("notice"));
    QCOMPARE(notice != nullptr, !editable);
}

void TestReceiverMissionPanel::channelMapEdits_data()
{
    // Carries an index into mappingEditRows() rather than the row itself, so the struct needs no
    // metatype.
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(mappingEditRows().size()); ++i)
        QTest::addRow("%s", mappingEditRows()[size_t(i)].tag) << i;
}

// A choice goes to the controller at once and shows when its event comes back; an editor closed
// as it opened sends nothing, whatever it could not show.
void TestReceiverMissionPanel::channelMapEdits()
{
    QFETCH(int, index);
    const MappingEditRow& row = mappingEditRows()[size_t(index)];
    const std::unique_ptr<ReceiverMissionPanel> page = open(QStringLiteral("operator"));
    QVERIFY(page);
    auto* map = child<QTableView>(page.get(), "channelMap");
    QCOMPARE(shownMap(map), ServedMap);
    bench->controller->clearCalls();
    // Scripted after the page has loaded, so the map still shows its receivers and it is the
    // editor's own read that fails. The editor then opens with empty text.
    if (row.receiversReadFails)
        scriptRead(*bench, "Receiver", "GetReceivers", 0, grpc::StatusCode::UNAVAILABLE);

    map->edit(map->model()->index(row.viewRow, row.column));
    auto* editor = map->findChild<QComboBox*>(QStringLiteral("choiceEditor"));
    QVERIFY(editor);
    // The receivers follow the editor once their list has landed.
    QVERIFY(loadsSettle(*editor));
    QCOMPARE(editor->currentText(), QString::fromLatin1(row.openedOn));
    // A receiver list starts with None. An output list has four entries even on the row holding 7,
    // so the unknown output is not added as a choice.
    if (row.column == 1)
        QCOMPARE(editor->itemText(0), QStringLiteral("None"));
    else
        QCOMPARE(editor->count(), 4);
    if (*row.choice) {
        const int choice = editor->findText(QString::fromLatin1(row.choice));
        // findText() gives -1 for a missing entry, and setting that index would clear the choice
        // instead of picking one.
        QVERIFY(choice >= 0);
        editor->setCurrentIndex(choice);
    }
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor does not have to vanish within the key press, so the event loop runs until it is
    // gone.
    QTRY_VERIFY(!map->findChild<QComboBox*>(QStringLiteral("choiceEditor")));
    // The edit goes out off the GUI thread.
    QVERIFY(bench->settle());

    QCOMPARE(requests(*bench, "Receiver", "SetChannelMapping"), row.sent);
    // A sent edit shows up some time later, so it is polled for. With nothing sent there is
    // nothing to wait for, and the check after processEvents() catches a cell that changed anyway.
    if (!row.sent.isEmpty())
        QTRY_COMPARE(shownMap(map), row.shownAfter);
    QCoreApplication::processEvents();
    QCOMPARE(shownMap(map), row.shownAfter);
}

// A refused mapping is one line under the page's heading and changes no cell.
void TestReceiverMissionPanel::refusedMapping()
{
    const std::unique_ptr<ReceiverMissionPanel> page = open(QStringLiteral("operator"));
    QVERIFY(page);
    auto* map = child<QTableView>(page.get(), "channelMap");
    CallScript refused;
    refused.statusCode = 10;
    refused.description = "receiver busy";
    bench->controller->script(ReceiverMissionService + "SetChannelMapping", refused);

    ErrorSeen seen;
    // Has to be polling before the edit, so that it is there to read the dialog when the refusal
    // arrives.
    QPointer<QTimer> poll = readNextErrorDialog(seen);
    map->edit(map->model()->index(0, 2));
    auto* editor = map->findChild<QComboBox*>(QStringLiteral("choiceEditor"));
    QVERIFY(editor);
    editor->setCurrentIndex(editor->findText(QStringLiteral("Combiner")));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(seen.shown);
    // The QPointer is null if the timer has already deleted itself, which makes this delete
    // harmless.
    delete poll.data();
    QVERIFY(seen.windowModal);
    QCOMPARE(seen.message, QStringLiteral("Failed to set channel mapping. The following errors occurred: <br>"));
    QCOMPARE(seen.errors, QStringLiteral("Channel Mapping - receiver busy"));
    // The request did go out, for channel 0, which the text omits as a default. The map must still
    // show "Channel 1" there, so the choice is not displayed ahead of the controller's consent.
    QCOMPARE(requests(*bench, "Receiver", "SetChannelMapping"),
             QStringList({"SetChannelMapping {receiverId: \"r1\" receiverChannel: Combiner}"}));
    QCOMPARE(shownMap(map), ServedMap);
}

NORVEX_ISOLATED_TEST_MAIN(TestReceiverMissionPanel)
#include "tst_receivermissionpanel.moc"
