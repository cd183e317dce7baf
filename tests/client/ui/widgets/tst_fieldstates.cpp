/*
 * Drives FieldStates through reads, edits and loads, then checks what each tracked widget shows
 * and whether its value may be sent. Two tests are tables of single reads: every row makes a new
 * tracker and field, adds the field, passes one status and value to show(), and inspects the
 * properties left on the widget. A third replays short sequences of calls to tell the mark and the
 * newer flag apart. The last deletes a tracked widget. Rows share no tracker or field, so they can
 * be added or reordered without affecting each other.
 */
#include "ui/widgets/FieldStates.h"
#include "ui/widgets/FormRows.h"
#include "ui/widgets/SwitchButton.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <limits>
#include <memory>

using namespace Zelvorin;

namespace {

enum class Kind { Number, Integer, Switch, Choice, Line };

// One field of each kind, tracked alone, with a tip of its own.
std::unique_ptr<QWidget> makeField(Kind kind)
{
    switch (kind) {
    case Kind::Number:
        // The clamped rows rest on these bounds: 12.5 ends up as 10 and -40 as -10. The in-range
        // 3.254 is only rounded to 3.25, which must still count as a good read.
        return std::unique_ptr<QWidget>(doubleBox(-10, 10, 1, {}, 2));
    case Kind::Integer:
        return std::unique_ptr<QWidget>(integerBox(0, 100));
    case Kind::Switch:
        return std::make_unique<SwitchButton>(QStringLiteral("On"), QStringLiteral("Off"));
    case Kind::Choice: {
        auto combo = std::make_unique<QComboBox>();
        // Three items give the indexes 0 to 2, so the value 2 selects "third" and the value 7 in
        // readings() matches none.
        combo->addItems({QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
        return combo;
    }
    case Kind::Line:
        return std::make_unique<QLineEdit>();
    }
    // Reached only for a value outside the cases above. readings() uses the result without a null
    // check, so a new Kind needs a case here before a row names it.
    return nullptr;
}

// Must not itself contain any tipAdds text, such as "12.5" or "-40": the check searches the whole
// tip, this part included, and would then pass with nothing added.
const char* const OwnTip = "Valid range from -10 to 10.";

} // namespace

class TestFieldStates : public QObject
{
    Q_OBJECT

private slots:
    void readings();
    void marksAndNewer();
    void limitRead();
    void forgetsAGoneField();
};

// What one read does to a field: the value it shows, the mark the style sheet draws ("valid"),
// the line under the field's own tip, and whether an untouched Apply may send it and one after
// an edit.
void TestFieldStates::readings()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row
    {
        const char* what;
        Kind kind;
        int code;
        QVariant value;
        const char* valid;
        // An invalid QVariant skips the comparison. It is used where the read holds nothing the
        // field could show, such as NaN or an index beyond the items.
        QVariant shown;
        const char* tipAdds; // null: the own tip alone
        bool sendable;
        // Differs from the shown value wherever one is given, because a Qt editor set to the value
        // it already holds emits no change signal.
        QVariant edit; // a change the operator makes; sendable afterwards
    };
    // Expected in the rows marked "false". Clamped rows look for the value the controller sent
    // instead, so the operator can see 12.5 although the field stops at 10.
    const char* unread = "could not be read from the controller";
    // clang-format off
    const Row rows[] = {
        {"number read",               Kind::Number,  0,  3.25,  "true",    3.25, nullptr, true,  1.0},
        {"number only rounded",       Kind::Number,  0,  3.254, "true",    3.25, nullptr, true,  1.0},
        {"number refused",            Kind::Number,  10, 3.0,   "false",   3.0,  unread,  false, 1.0},
        {"number not finite",         Kind::Number,  0,  nan,   "false",   QVariant(), unread, false, 1.0},
        {"number above the range",    Kind::Number,  0,  12.5,  "clamped", 10.0, "12.5",  false, 1.0},
        {"number below the range",    Kind::Number,  0,  -40.0, "clamped", -10.0, "-40",  false, 1.0},
        {"integer read",              Kind::Integer, 0,  42,    "true",    42,   nullptr, true,  7},
        {"integer above the range",   Kind::Integer, 0,  250,   "clamped", 100,  "250",   false, 7},
        {"switch read",               Kind::Switch,  0,  true,  "true",    true, nullptr, true,  false},
        {"switch lost",               Kind::Switch,  14, true,  "false",   true, unread,  false, false},
        {"choice read",               Kind::Choice,  0,  2,     "true",    2,    nullptr, true,  0},
        {"choice none of the items",  Kind::Choice,  0,  7,     "false",   QVariant(), unread, false, 0},
        {"text read",                 Kind::Line,    0,  QStringLiteral("10.0.0.1"), "true", QStringLiteral("10.0.0.1"), nullptr, true, QStringLiteral("10.0.0.2")},
        {"text refused",              Kind::Line,    3,  QStringLiteral("x"), "false", QStringLiteral("x"), unread, false, QStringLiteral("y")},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Locals are destroyed in reverse: the field goes first, while still tracked, then the
        // tracker, and the context it was given outlives both.
        QObject context;
        FieldStates states(&context);
        const std::unique_ptr<QWidget> field = makeField(row.kind);
        // Set before add() and show(), so the tip is already in place as the field's own when a
        // read puts a line under it.
        field->setToolTip(QString::fromLatin1(OwnTip));
        states.add(field.get());
        // The value is passed along even with a failing code: the "number refused" row sends 3.0
        // with code 10 and expects 3.0 in the field, marked "false".
        states.show(field.get(), Core::Status(row.code, QString()), row.value);

        QVERIFY2(field->property("valid").toString() == QLatin1String(row.valid), row.what);
        if (row.shown.isValid())
            QVERIFY2(fieldValue(field.get()) == row.shown,
                     qPrintable(QStringLiteral("%1: %2").arg(row.what, fieldValue(field.get()).toString())));
        const QString tip = field->toolTip();
        QVERIFY2(tip.startsWith(QLatin1String(OwnTip)), row.what);
        if (row.tipAdds)
            QVERIFY2(tip.contains(QLatin1String(row.tipAdds)), qPrintable(tip));
        else
            QVERIFY2(tip == QLatin1String(OwnTip), qPrintable(tip));
        // A clamped field counts as read although it is not sendable: sending the shown 10
        // untouched would replace the controller's 12.5.
        QVERIFY2(states.isUnread(field.get()) == (QLatin1String(row.valid) == QLatin1String("false")), row.what);
        QVERIFY2(states.sendable(field.get()) == row.sendable, row.what);

        // The operator's own value always goes; once stored it shows as the controller's.
        setFieldValue(field.get(), row.edit);
        // edited() is not called here, so sendable() has to turn true from the change in the
        // widget alone.
        QVERIFY2(states.sendable(field.get()), row.what);
        // Has to undo whatever the read left behind, be it "false", "clamped" or the extra line in
        // the tip.
        states.stored(field.get());
        QVERIFY2(field->property("valid").toString() == QLatin1String("true"), row.what);
        QVERIFY2(field->toolTip() == QLatin1String(OwnTip), qPrintable(field->toolTip()));
    }
}

// Marks say what Apply sends, "newer" what a load still out leaves alone: an edit sets both,
// an announced value only the second, a load's start clears both, Apply's clear only the marks.
void TestFieldStates::marksAndNewer()
{
    // Each step stands for one call on the tracker. BeginLoad and ClearMarks take no field and act
    // on the whole form; the others act on the one field under test.
    enum Step { Edit, Announce, BeginLoad, ClearMarks, Unmark, Mark };
    struct Row
    {
        const char* what;
        // Run in order, and the order matters: Edit then BeginLoad ends with both flags clear,
        // BeginLoad then Edit with both set.
        QList<Step> steps;
        bool marked;
        bool newer;
    };
    // clang-format off
    const Row rows[] = {
        {"untouched",                   {},                          false, false},
        {"edited",                      {Edit},                      true,  true},
        {"announced",                   {Announce},                  false, true},
        {"edited, then a load began",   {Edit, BeginLoad},           false, false},
        {"a load began, then edited",   {BeginLoad, Edit},           true,  true},
        {"edited and applied",          {Edit, ClearMarks},          false, true},
        {"edited, unmarked",            {Edit, Unmark},              false, true},
        {"applied, not stored",         {Edit, ClearMarks, Mark},    true,  true},
        {"marked again, load began",    {Edit, ClearMarks, Mark, BeginLoad}, false, false},
    };
    // clang-format on
    for (const Row& row : rows) {
        QObject context;
        FieldStates states(&context);
        QSpinBox field;
        QSpinBox other;
        states.add(&field);
        // Tracked too, since an untracked widget is never marked and would pass the spill-over
        // check in any case.
        states.add(&other);
        for (const Step step : row.steps) {
            switch (step) {
            case Edit:
                states.edited(&field);
                break;
            case Announce:
                states.announced(&field);
                break;
            case BeginLoad:
                states.beginLoad();
                break;
            case ClearMarks:
                states.clearMarks();
                break;
            case Unmark:
                // Drops the mark but not the newer flag, so a load still out must not overwrite
                // the edited value.
                states.unmark(&field);
                break;
            case Mark:
                // Puts back a mark that ClearMarks took away. In the rows that use it, Edit has
                // already made the field newer.
                states.mark(&field);
                break;
            }
        }
        QVERIFY2(states.isMarked(&field) == row.marked, row.what);
        QVERIFY2(states.isNewer(&field) == row.newer, row.what);
        // Nothing spills over to another field.
        QVERIFY2(!states.isMarked(&other) && !states.isNewer(&other), row.what);
    }
    // A widget the form does not track is never marked.
    QObject context;
    FieldStates states(&context);
    QSpinBox stranger;
    // Both calls must be harmless on an unknown widget and must not start tracking it.
    states.edited(&stranger);
    states.mark(&stranger);
    QVERIFY(!states.contains(&stranger));
    QVERIFY(!states.isMarked(&stranger));
}

// A value above a field's maximum that is the controller's own limit shows as read; other
// values beyond the range stay clamped.
void TestFieldStates::limitRead()
{
    struct Row
    {
        const char* what;
        bool limit;
        int code;
        double value;
        const char* valid;
    };
    // The exemption covers only the upper side and only a successful read: with the limit set, -25
    // is still clamped and 25 with code 10 is still "false". A value within the range is not
    // affected.
    const Row rows[] = {
        {"above, as a limit", true, 0, 25.0, "true"},
        {"above, no limit", false, 0, 25.0, "clamped"},
        {"below, as a limit", true, 0, -25.0, "clamped"},
        {"above, refused", true, 10, 25.0, "false"},
        {"within", true, 0, 5.0, "true"},
    };
    for (const Row& row : rows) {
        QObject context;
        FieldStates states(&context);
        QDoubleSpinBox box;
        // Needed for the clamped rows: the default range of a QDoubleSpinBox, 0 to 99.99, would
        // hold 25 as it is.
        box.setRange(-10, 10);
        states.add(&box);
        // Comes before show(), whose result is what the row checks.
        states.setLimitRead(&box, row.limit);
        states.show(&box, Core::Status(row.code, QString()), row.value);
        QVERIFY2(box.property("valid").toString() == QLatin1String(row.valid), row.what);
    }
}

// Deleting a tracked and marked widget has to remove it from the tracker without any call from the
// form.
void TestFieldStates::forgetsAGoneField()
{
    QObject context;
    FieldStates states(&context);
    auto* box = new QSpinBox;
    states.add(box);
    states.edited(box);
    QVERIFY(states.isMarked(box));
    // Keeps the address for the question after the delete. The object is gone by then, so the
    // pointer may be compared but not dereferenced.
    const QObject* gone = box;
    delete box;
    QVERIFY(!states.contains(gone));
}

NORVEX_TEST_MAIN(TestFieldStates)

#include "tst_fieldstates.moc"
