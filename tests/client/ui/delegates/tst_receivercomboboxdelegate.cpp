/*
 * Tests a delegate whose combo box offers "None" plus the receivers read from the controller when
 * the editor is created. A bench supplies client data and a controller double that streams the
 * receivers and records the calls. The editor comes up first and its list lands later, so most
 * tests go through a helper that waits for the load. The cell holds a display text until a pick
 * replaces it with the receiver's id. Services are added before serving starts, and the connection
 * comes after that.
 */
#include "ui/delegates/ReceiverComboBoxDelegate.h"

#include "services/ReceiverClientService.h"

#include "ClientServiceFixture.h"
#include "LoadChecks.h"
#include "ModelBench.h"
#include "TestMain.h"
#include "receiver.pb.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTest>

#include <chrono>
#include <memory>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace Zelvorin::Norvex::Receiver;

namespace {

// The call's full path is the key under which the double is given its stream items and later asked
// for recorded calls.
const std::string GetReceivers = "/Zelvorin.Norvex.Receiver.GrpcService/GetReceivers";

std::shared_ptr<const google::protobuf::Message> receiver(const char* id, const char* name, const char* ip)
{
    return shared<GetReceiversReply>([&](GetReceiversReply& reply) {
        reply.set_id(id);
        reply.set_name(name);
        reply.set_ip(ip);
    });
}

// A copy of what a combo box offers at one moment, so later changes in the editor do not alter it.
// An index of -1 means nothing is selected; "None" is a real entry whose id is empty.
struct Offer
{
    QStringList texts;
    QStringList ids;
    int current = -1;
};

Offer offered(QComboBox* combo)
{
    Offer offer;
    for (int i = 0; i < combo->count(); ++i) {
        offer.texts << combo->itemText(i);
        offer.ids << combo->itemData(i, Qt::UserRole).toString();
    }
    offer.current = combo->currentIndex();
    return offer;
}

} // namespace

class TestReceiverComboBoxDelegate : public QObject
{
    Q_OBJECT

public:
    explicit TestReceiverComboBoxDelegate(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void init();
    void cleanup();
    void readAtEachEditor();
    void commit_data();
    void commit();
    void withoutServiceOnlyNone();
    void failedReadOffersNone();
    void opensWithoutWaiting();

private:
    std::unique_ptr<QComboBox> open(ReceiverComboBoxDelegate& delegate, QStandardItemModel& model);

    QString isolationError;
    std::unique_ptr<ModelBench> bench;
    QWidget parent;
};

void TestReceiverComboBoxDelegate::init()
{
    // Without isolation the test is skipped before a bench exists, so nothing gets served or
    // connected.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
    // A new bench for each test function and data row keeps stream items and call counts from
    // carrying over.
    bench = std::make_unique<ModelBench>();
}

void TestReceiverComboBoxDelegate::cleanup()
{
    bench.reset();
}

// Gives null when the editor is no combo box or its load does not settle. The tests do not call
// setEditorData afterwards: the editor selects the cell's receiver by itself once the list is
// there.
std::unique_ptr<QComboBox> TestReceiverComboBoxDelegate::open(ReceiverComboBoxDelegate& delegate,
                                                              QStandardItemModel& model)
{
    std::unique_ptr<QComboBox> editor(
        qobject_cast<QComboBox*>(delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0))));
    // The receivers follow the editor once their list has landed.
    if (editor && !loadsSettle(*editor))
        return nullptr;
    return editor;
}

void TestReceiverComboBoxDelegate::readAtEachEditor()
{
    QVERIFY(bench->addService<ReceiverClientService>());
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin());
    bench->controller->setStreamItems(GetReceivers, {receiver("r-1", "Alpha", "10.0.0.5")});
    ReceiverComboBoxDelegate delegate(*bench->data);
    QStandardItemModel model(1, 1);
    // The cell names a receiver that the first list lacks, so the first editor selects nothing and
    // the second one finds it at index 2.
    model.setData(model.index(0, 0), QStringLiteral("Beta (10.0.0.6)"));

    auto first = open(delegate, model);
    QVERIFY(first);
    const Offer before = offered(first.get());
    QCOMPARE(before.texts, QStringList({"None", "Alpha (10.0.0.5)"}));
    QCOMPARE(before.ids, QStringList({"", "r-1"}));
    QCOMPARE(before.current, -1);

    // A receiver added on the controller meanwhile is offered by the next editor.
    bench->controller->setStreamItems(GetReceivers,
                                      {receiver("r-1", "Alpha", "10.0.0.5"), receiver("r-2", "Beta", "10.0.0.6")});
    // The first editor is still open here, so its list cannot have been handed on to the second.
    auto second = open(delegate, model);
    QVERIFY(second);
    const Offer after = offered(second.get());
    QCOMPARE(after.texts, QStringList({"None", "Alpha (10.0.0.5)", "Beta (10.0.0.6)"}));
    QCOMPARE(after.ids, QStringList({"", "r-1", "r-2"}));
    QCOMPARE(after.current, 2);
    // Two editors, two reads: the list is not cached between them.
    QCOMPARE(int(bench->controller->calls(GetReceivers).size()), 2);
}

void TestReceiverComboBoxDelegate::commit_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("preselected");
    QTest::addColumn<int>("pick"); // -2: untouched
    QTest::addColumn<QString>("after");

    QTest::newRow("listed, untouched") << "Alpha (10.0.0.5)" << 1 << -2 << "Alpha (10.0.0.5)";
    // The commit writes the id, while the cell held the text before. Index 2 is the second
    // receiver because "None" takes index 0.
    QTest::newRow("listed, changed") << "Alpha (10.0.0.5)" << 1 << 2 << "r-2";
    // "None" carries an empty id, so picking it empties the cell rather than writing the word.
    QTest::newRow("listed, set to none") << "Alpha (10.0.0.5)" << 1 << 0 << "";
    // Here the cell already shows "None" and nobody picks, so the word stays and is not turned
    // into an empty id.
    QTest::newRow("none, untouched") << "None" << 0 << -2 << "None";
    // A receiver the controller no longer lists stays until the operator picks another.
    QTest::newRow("unlisted, untouched") << "Gamma (10.0.0.9)" << -1 << -2 << "Gamma (10.0.0.9)";
    QTest::newRow("unlisted, picked") << "Gamma (10.0.0.9)" << -1 << 1 << "r-1";
}

void TestReceiverComboBoxDelegate::commit()
{
    QFETCH(QString, shown);
    QFETCH(int, preselected);
    QFETCH(int, pick);
    QFETCH(QString, after);
    QVERIFY(bench->addService<ReceiverClientService>());
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin());
    bench->controller->setStreamItems(GetReceivers,
                                      {receiver("r-1", "Alpha", "10.0.0.5"), receiver("r-2", "Beta", "10.0.0.6")});
    ReceiverComboBoxDelegate delegate(*bench->data);
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), shown);
    auto editor = open(delegate, model);
    QVERIFY(editor);
    QCOMPARE(editor->currentIndex(), preselected);
    if (pick != -2)
        editor->setCurrentIndex(pick);
    // Set up after the pick, so it sees the commit alone.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    delegate.setModelData(editor.get(), &model, model.index(0, 0));
    QCOMPARE(model.data(model.index(0, 0), Qt::EditRole).toString(), after);
    // Each row that picks chooses something other than what the cell shows, so a pick means
    // exactly one change.
    QCOMPARE(changed.size(), pick == -2 ? 0 : 1);
}

// The controller has a receiver to offer, but no receiver service is added on this bench. The
// editor then stops at "None" and sends no request.
void TestReceiverComboBoxDelegate::withoutServiceOnlyNone()
{
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin());
    bench->controller->setStreamItems(GetReceivers, {receiver("r-1", "Alpha", "10.0.0.5")});
    ReceiverComboBoxDelegate delegate(*bench->data);
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QStringLiteral("None"));
    auto editor = open(delegate, model);
    QVERIFY(editor);
    QCOMPARE(offered(editor.get()).texts, QStringList({"None"}));
    QCOMPARE(editor->currentIndex(), 0);
    QCOMPARE(int(bench->controller->calls(GetReceivers).size()), 0);
}

void TestReceiverComboBoxDelegate::failedReadOffersNone()
{
    QVERIFY(bench->addService<ReceiverClientService>());
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin());
    // The list breaks off after one receiver: what arrived is offered.
    bench->controller->setStreamItems(GetReceivers, {receiver("r-1", "Alpha", "10.0.0.5")},
                                      grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone"));
    ReceiverComboBoxDelegate delegate(*bench->data);
    QStandardItemModel model(1, 1);
    // The cell was left without a value, so neither "None" nor the receiver matches and the index
    // stays at -1.
    auto editor = open(delegate, model);
    QVERIFY(editor);
    const Offer offer = offered(editor.get());
    QCOMPARE(offer.texts, QStringList({"None", "Alpha (10.0.0.5)"}));
    QCOMPARE(offer.current, -1);
    // The broken read is not repeated for this editor.
    QCOMPARE(int(bench->controller->calls(GetReceivers).size()), 1);
}

// The editor opens at once with "None" while the list is read (the controller sends it slowly);
// the receivers follow, and the editor moves to the cell's receiver unless the operator picked
// another choice meanwhile, which is then what a commit writes.
void TestReceiverComboBoxDelegate::opensWithoutWaiting()
{
    struct Row
    {
        const char* tag;
        int pickedMeanwhile; // -2: none
        int current;
        QString written;
    };
    // Untouched, the editor moves from -1 to index 2, and the commit still leaves the cell's text
    // alone, because that move is not an operator's pick. With "None" picked early, the index
    // stays 0 and the empty id is written.
    const Row rows[] = {{"untouched", -2, 2, "Beta (10.0.0.6)"}, {"none picked meanwhile", 0, 0, ""}};
    QVERIFY(bench->addService<ReceiverClientService>());
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin());
    // The half second leaves time to look at the editor and pick before the receivers arrive.
    bench->controller->setStreamItems(GetReceivers,
                                      {receiver("r-1", "Alpha", "10.0.0.5"), receiver("r-2", "Beta", "10.0.0.6")},
                                      grpc::Status::OK, std::chrono::milliseconds(500));
    ReceiverComboBoxDelegate delegate(*bench->data);
    for (const Row& row : rows) {
        // Otherwise the first row's read would satisfy the second row's wait for one call.
        bench->controller->clearCalls();
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), QStringLiteral("Beta (10.0.0.6)"));
        // Built directly and not through the helper, which would wait until the list had landed.
        std::unique_ptr<QComboBox> editor(
            qobject_cast<QComboBox*>(delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0))));
        QVERIFY2(editor, row.tag);
        // The request is known to be out at this point while its answer is still held back, which
        // is the state the next checks are about.
        QVERIFY2(bench->controller->waitForCalls(GetReceivers, 1, ModelBench::Timeout), row.tag);
        QVERIFY2(offered(editor.get()).texts == QStringList{"None"}, row.tag);
        // The cell's receiver is not among the choices yet, and the editor does not fall back to
        // "None".
        QVERIFY2(editor->currentIndex() == -1, row.tag);
        if (row.pickedMeanwhile != -2)
            editor->setCurrentIndex(row.pickedMeanwhile);

        // Polls with the event loop running, since the receivers can be added only while events
        // are processed.
        QTRY_COMPARE(editor->count(), 3);
        QVERIFY2(offered(editor.get()).ids == QStringList({"", "r-1", "r-2"}), row.tag);
        QVERIFY2(editor->currentIndex() == row.current, row.tag);
        delegate.setModelData(editor.get(), &model, model.index(0, 0));
        QVERIFY2(model.data(model.index(0, 0), Qt::EditRole).toString() == row.written, row.tag);
    }
}

NORVEX_ISOLATED_TEST_MAIN(TestReceiverComboBoxDelegate)
#include "tst_receivercomboboxdelegate.moc"
