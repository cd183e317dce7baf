/*
 * Checks the dialog that gathers error lines and shows them under a heading. Tests add statuses or
 * plain texts, show the dialog and then read its labels by object name, because the lines reach
 * the label only at a show. The dialogs take a reference to one shared AppData, which is built in
 * initTestCase() and released in cleanupTestCase(), so no dialog may outlive that span. Dialogs on
 * the stack are hidden rather than closed, since a closed one deletes itself.
 */
#include "ui/widgets/ErrorDialog.h"

#include "app/AppData.h"
#include "ui/widgets/ErrorReport.h"
#include "services/CallOutcome.h"

#include <grpcpp/support/status.h>
#include "TestMain.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextLayout>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTest>

#include <memory>

using Zelvorin::CallOutcome;
using Zelvorin::ErrorDialog;
using Zelvorin::Core::Status;

namespace {

// The aggregate the dialogs of the whole run are made for.
std::unique_ptr<Zelvorin::AppData> sharedData;

// Valid only between initTestCase() and cleanupTestCase(); outside that span the pointer is null.
// When initTestCase() skips, Qt Test runs none of the test functions, so nothing gets here.
Zelvorin::AppData& appData()
{
    return *sharedData;
}

// The raw markup, with its tags and escapes. Use it to check how lines are joined, and
// readErrors() to check what is seen.
QString shownErrors(ErrorDialog& dialog)
{
    return dialog.findChild<QLabel*>(QStringLiteral("errorsLabel"))->text();
}

// What the operator reads: the label's markup rendered to plain text.
QString readErrors(ErrorDialog& dialog)
{
    QTextDocument document;
    document.setHtml(shownErrors(dialog));
    return document.toPlainText();
}

// Where each error line's last text line lies in the scrolled area's viewport, laid out as the
// label lays out its text (at its width, in its font).
QList<QRect> lineRects(ErrorDialog& dialog, const QStringList& lines)
{
    // Qt does not tell where a label puts its text, so the text is laid out a second time in a
    // document with the label's font and width. The two must wrap alike, or the rectangles
    // returned would not match the screen.
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("errorsLabel"));
    auto* scroll = dialog.findChild<QScrollArea*>(QStringLiteral("errorScroll"));
    QTextDocument document;
    document.setDefaultFont(label->font());
    // A document has a margin by default, which would shift each rectangle and narrow the text.
    document.setDocumentMargin(0);
    document.setHtml(label->text());
    document.setTextWidth(label->contentsRect().width());
    const QString text = document.toPlainText();
    // Lines are joined with <br/>, which breaks a line without starting a new paragraph, so the
    // first block holds the whole text and its one layout serves for each line.
    const QTextBlock block = document.begin();
    const QPointF blockAt = document.documentLayout()->blockBoundingRect(block).topLeft();
    QList<QRect> rects;
    // The search goes on from the end of the previous match, so the lines must be given in the
    // order shown and equal lines find successive copies.
    int from = 0;
    for (const QString& line : lines) {
        const int start = int(text.indexOf(line, from));
        // An empty list makes the caller's size comparison fail, so a line that is not shown at
        // all is noticed there.
        if (start < 0)
            return {};
        from = start + int(line.size());
        // The position of the line's last character picks the lowest row of a wrapped line. If
        // that row can be seen, so can the end of the message.
        const QTextLine last = block.layout()->lineForTextPosition(from - 1 - block.position());
        // The row is relative to its block, so the block's own place is added; rounding outward
        // keeps fractions of a pixel inside the rectangle.
        const QRect inLabel = last.rect().translated(blockAt).toAlignedRect();
        rects << QRect(label->mapTo(scroll->viewport(), inLabel.topLeft()), inLabel.size());
    }
    return rects;
}

// deleteLater() only posts an event, and processEvents() called from the same loop level does not
// deliver it. Sending these events directly carries out the pending deletions at once, for objects
// of any kind.
void deferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestErrorDialog : public QObject
{
    Q_OBJECT

public:
    // An empty string means the process runs isolated; otherwise it holds the reason why not,
    // which becomes part of the skip message.
    explicit TestErrorDialog(QString isolationError)
        : m_isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void layout();
    void addStatus_data();
    void addStatus();
    void addError_data();
    void addError();
    void linesJoinedOnePerLine();
    void controllerTextIsNotMarkup_data();
    void controllerTextIsNotMarkup();
    void linesShownAtNextShow();
    void deletesItselfWhenClosed_data();
    void deletesItselfWhenClosed();
    void everyLineShown();
    void unansweredCallsAreNotFailures();
    void namesItsController();

private:
    QString m_isolationError;
    // Holds the settings written during the run, so the user's own are neither read nor changed.
    // The directory is removed with this object.
    QTemporaryDir m_store;
};

void TestErrorDialog::initTestCase()
{
    if (!m_isolationError.isEmpty())
        QSKIP(qPrintable("the application data listens for beacons, so it needs a network namespace of its own, and "
                         + m_isolationError));
    QVERIFY(m_store.isValid());
    // setPath() has no effect on QSettings objects that already exist, so it comes before the
    // application data is made.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_store.path());
    sharedData = std::make_unique<Zelvorin::AppData>();
}

void TestErrorDialog::cleanupTestCase()
{
    // Dialogs still waiting for deletion were given a reference to the application data, so they
    // must go first. After a skipped start both steps find nothing to do.
    deferredDeletes();
    sharedData.reset();
}

void TestErrorDialog::layout()
{
    ErrorDialog dialog(appData());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Error"));
    QCOMPARE(dialog.size(), QSize(320, 240));
    auto* close = dialog.findChild<QPushButton*>(QStringLiteral("closeButton"));
    QVERIFY(close);
    QCOMPARE(close->text(), QStringLiteral("Close"));
    QCOMPARE(close->property("style").toString(), QStringLiteral("primary"));
    // As the default button, Close answers Enter wherever the focus is in the dialog;
    // deletesItselfWhenClosed() depends on this.
    QVERIFY(close->isDefault());
    QVERIFY(close->autoDefault());
    QVERIFY(!dialog.hasErrors());

    // The heading may contain markup, and without error lines it stays as the caller set it.
    dialog.setMessage(QStringLiteral("Failed to restart KMRB. The following errors occurred: <br>"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("messageLabel"))->text(),
             QStringLiteral("Failed to restart KMRB. The following errors occurred: <br>"));
}

// An empty line stands for "no error": code 0 adds nothing, even with a message. For other codes
// the message is used if there is one; without it, code 9 has a text of its own and the rest show
// their number.
void TestErrorDialog::addStatus_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("line");

    // clang-format off
    QTest::newRow("success") << "Max Velocity -" << 0 << QString() << QString();
    QTest::newRow("success with message") << "Max Velocity -" << 0 << "Done" << QString();
    QTest::newRow("reply message") << "Channel Name -" << 3 << "Invalid argument"
                                   << "Channel Name - Invalid argument";
    QTest::newRow("permission, transport message") << "Max Velocity -" << 9 << "Permission Denied!"
                                                   << "Max Velocity - Permission Denied!";
    QTest::newRow("permission, no message") << "Max Velocity -" << 9 << QString()
                                            << "Max Velocity - Permission Denied!";
    QTest::newRow("unknown") << "Max Velocity -" << 8 << QString() << "Max Velocity - Unknown Error (8)";
    QTest::newRow("negative code") << "Gain -" << -2 << QString() << "Gain - Unknown Error (-2)";
    // Guards against filling in label and message one after the other. "%1 %2" with the label
    // first gives "Load %2 - %2", and a second arg("busy") would then replace both, giving "Load
    // busy - busy".
    QTest::newRow("percent in label, one pass") << "Load %2 -" << 1 << "busy" << "Load %2 - busy";
    QTest::newRow("percent in label, code") << "Load %2 -" << 4 << QString() << "Load %2 - Unknown Error (4)";
    // clang-format on
}

void TestErrorDialog::addStatus()
{
    QFETCH(QString, label);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(QString, line);

    ErrorDialog dialog(appData());
    dialog.addStatus(label, Status(code, message));
    // The state is known as soon as the line is added, before any show.
    QCOMPARE(dialog.hasErrors(), !line.isEmpty());
    dialog.show();
    QCOMPARE(readErrors(dialog), line);
}

void TestErrorDialog::addError_data()
{
    QTest::addColumn<QString>("text");

    // Null and empty strings both add nothing, and they compare equal, so the same check of the
    // text read serves for both.
    QTest::newRow("null") << QString();
    QTest::newRow("empty") << QStringLiteral("");
    QTest::newRow("sentence") << QStringLiteral("Failed to get system service.");
}

void TestErrorDialog::addError()
{
    QFETCH(QString, text);

    ErrorDialog dialog(appData());
    dialog.addError(text);
    QCOMPARE(dialog.hasErrors(), !text.isEmpty());
    dialog.show();
    QCOMPARE(readErrors(dialog), text);
}

void TestErrorDialog::linesJoinedOnePerLine()
{
    ErrorDialog dialog(appData());
    dialog.addStatus(QStringLiteral("Max Velocity -"), Status(8));
    // A success between two errors must leave neither an empty line nor a second break.
    dialog.addStatus(QStringLiteral("Ignored -"), Status(0));
    dialog.addError(QStringLiteral("Failed to get system service."));
    dialog.show();
    QCOMPARE(shownErrors(dialog), QStringLiteral("Max Velocity - Unknown Error (8)<br/>Failed to get system service."));
    QCOMPARE(readErrors(dialog), QStringLiteral("Max Velocity - Unknown Error (8)\nFailed to get system service."));
}

// Each message would read differently if it were taken as markup. The last one would become "a &
// b", a line break and "c"; escaped, its "&amp;" is still read as "&amp;".
void TestErrorDialog::controllerTextIsNotMarkup_data()
{
    QTest::addColumn<QString>("message");

    QTest::newRow("bold") << QStringLiteral("<b>fault</b>");
    QTest::newRow("link") << QStringLiteral("<a href=\"file:///etc/passwd\">details</a>");
    QTest::newRow("image") << QStringLiteral("<img src=\":/images/norvex_splash.png\">");
    QTest::newRow("entity and break") << QStringLiteral("a &amp; b<br/>c");
}

// Messages come from the controller; the operator reads them exactly as sent.
void TestErrorDialog::controllerTextIsNotMarkup()
{
    QFETCH(QString, message);

    ErrorDialog dialog(appData());
    // Both ways of adding a line have to escape, so the same message goes through each.
    dialog.addStatus(QStringLiteral("Name -"), Status(3, message));
    dialog.addError(message);
    dialog.show();
    // arg() replaces every %1, so the message is expected once after the label and once alone.
    QCOMPARE(readErrors(dialog), QStringLiteral("Name - %1\n%1").arg(message));
}

void TestErrorDialog::linesShownAtNextShow()
{
    ErrorDialog dialog(appData());
    dialog.addError(QStringLiteral("first"));
    dialog.show();
    // Adding to a visible dialog only stores the line. The text on screen stays as it is until the
    // dialog is hidden and shown again.
    dialog.addError(QStringLiteral("second"));
    QCOMPARE(readErrors(dialog), QStringLiteral("first"));
    dialog.hide();
    dialog.show();
    QCOMPARE(readErrors(dialog), QStringLiteral("first\nsecond"));
}

void TestErrorDialog::deletesItselfWhenClosed_data()
{
    // The number picks the action below: 0 clicks the button, 1 presses Escape, 2 presses Return.
    // Return gives the same result as a click because Close is the default button.
    QTest::addColumn<int>("how");
    QTest::addColumn<int>("result");

    QTest::newRow("close button") << 0 << int(QDialog::Accepted);
    QTest::newRow("escape") << 1 << int(QDialog::Rejected);
    QTest::newRow("enter") << 2 << int(QDialog::Accepted);
}

void TestErrorDialog::deletesItselfWhenClosed()
{
    QFETCH(int, how);
    QFETCH(int, result);

    QWidget parent;
    // QPointer turns null when the object is destroyed, which is how the deletion is seen. If a
    // check fails earlier, the parent still frees the dialog.
    QPointer<ErrorDialog> dialog = new ErrorDialog(appData(), &parent);
    dialog->addError(QStringLiteral("Failed to get system service."));
    QSignalSpy finished(dialog.data(), &QDialog::finished);
    dialog->show();

    if (how == 0)
        dialog->findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
    else
        QTest::keyClick(dialog.data(), how == 1 ? Qt::Key_Escape : Qt::Key_Return);

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), result);
    // The dialog must survive its own finished() signal, so that receivers can still use it; it
    // goes only when the deferred deletion is delivered.
    QVERIFY(dialog);
    deferredDeletes();
    QVERIFY(!dialog);
}

// However many lines a report holds, the operator can read each: the window grows to show them
// (within the screen) or scrolls to them, and keeps its starting size for a short one.
void TestErrorDialog::everyLineShown()
{
    struct Row
    {
        const char* what;
        int lines;
        // Long enough to wrap at the starting width.
        bool wraps;
    };
    // The rows go from a report that fits the starting size, through ones the window can grow to
    // hold, to one with so many wrapped lines that it must scroll.
    const Row rows[] = {{"one line", 1, false},
                        {"an Apply of 7 setters", 7, false},
                        {"12 lines", 12, false},
                        {"12 lines that wrap", 12, true},
                        {"more than the screen holds", 80, true}};
    for (const Row& row : rows) {
        QWidget parent;
        // Owned by the parent, which deletes it at the end of each pass and also when a check
        // returns early.
        auto* dialog = new ErrorDialog(appData(), &parent);
        dialog->setMessage(QStringLiteral("Failed to set track settings. The following errors occurred: <br>"));
        QStringList lines;
        for (int index = 1; index <= row.lines; ++index) {
            const QString label = QStringLiteral("Setting %1 -").arg(index);
            const QString message = row.wraps ? QStringLiteral("the controller refused the value, as it is out of "
                                                               "the range this axis allows")
                                              : QStringLiteral("bad value");
            dialog->addStatus(label, Status(10, message));
            lines << QStringLiteral("%1 %2").arg(label, message);
        }
        dialog->show();
        // Sizes and the scroll bar settle only once the window is on screen and its pending layout
        // events are handled, so nothing is measured before that.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCoreApplication::processEvents();
        // One short line must leave the window at its starting size; the checks on growth and
        // scrolling do not apply to it.
        if (row.lines == 1) {
            QCOMPARE(dialog->size(), QSize(320, 240));
            continue;
        }
        auto* scroll = dialog->findChild<QScrollArea*>(QStringLiteral("errorScroll"));
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("errorsLabel"));
        const QRect view = scroll->viewport()->rect();
        // The label in viewport coordinates, the same ones lineRects() uses. It may reach far
        // below the visible part.
        const QRect shownLabel(label->mapTo(scroll->viewport(), QPoint(0, 0)), label->size());
        const QList<QRect> rects = lineRects(*dialog, lines);
        QCOMPARE(rects.size(), lines.size());
        const QScrollBar* bar = scroll->verticalScrollBar();
        for (int index = 0; index < int(rects.size()); ++index) {
            const QRect& line = rects.at(index);
            // Inside the label (not cut off by it), and inside the view or within the bar's reach.
            QVERIFY2(shownLabel.contains(line), qPrintable(QStringLiteral("%1, line %2").arg(row.what).arg(index)));
            const bool inView = view.contains(line);
            // Positions are measured with the view at the top, and scrolling to the end moves the
            // content up by the bar's maximum. With a view whose bottom is 199 and a maximum of
            // 300, a line ending at 499 can just be reached.
            const bool reached = bar->isVisible() && line.bottom() <= view.bottom() + bar->maximum();
            QVERIFY2(inView || reached, qPrintable(QStringLiteral("%1, line %2 at %3 of a view %4 high")
                                                       .arg(row.what)
                                                       .arg(index)
                                                       .arg(line.bottom())
                                                       .arg(view.height())));
        }
        // The window grows in height only; long lines wrap instead of widening it.
        QCOMPARE(dialog->width(), 320);
        QVERIFY(dialog->height() >= 240);
        // It scrolls only once it has grown to the screen's height, room left for a title bar.
        const int available = dialog->screen()->availableGeometry().height();
        QVERIFY(dialog->frameGeometry().height() <= available);
        const int titleBar = dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, dialog);
        // A bar is accepted only when the window has no more than a title bar's height left to
        // grow, so a small window that scrolls fails.
        QVERIFY2(!bar->isVisible() || dialog->height() >= available - titleBar, row.what);
        if (!row.wraps && row.lines <= 12)
            QVERIFY2(!bar->isVisible(), row.what);
    }
}

// Each line says what became of its call, and the heading what reached the controller: the
// caller's "Failed to …" only where a line was refused; a call sent and not answered may have been
// carried out (a read changed nothing); an overtaken one leaves the later command standing.
void TestErrorDialog::unansweredCallsAreNotFailures()
{
    const QString failed = QStringLiteral("Failed to set the mode. The following errors occurred: <br>");
    const Status refused(10, QStringLiteral("busy"));
    // The third argument is true for the two reads below and false for these two commands. The
    // same transport error then gives different words, because a command may have taken effect and
    // a read cannot have.
    const Status ranOut = CallOutcome::result(grpc::Status(grpc::StatusCode::DEADLINE_EXCEEDED, ""), {}, false, true);
    const Status cutLink = CallOutcome::result(grpc::Status(grpc::StatusCode::UNAVAILABLE, "Socket closed"), {}, false, true);
    const Status readRanOut = CallOutcome::result(grpc::Status(grpc::StatusCode::DEADLINE_EXCEEDED, ""), {}, true, true);
    const Status readCut = CallOutcome::result(grpc::Status(grpc::StatusCode::UNAVAILABLE, "Socket closed"), {}, true, true);
    const QString carried = QStringLiteral("Sent, not answered in time: the controller may have carried it out.");
    const QString lost = QStringLiteral("The connection to the controller was lost (Socket closed). Sent, not answered: "
                                        "the controller may have carried it out.");
    // What is expected after the label: says is the text the status turns into, joined to the
    // label with a space.
    struct Line
    {
        QString label;
        Status status;
        QString says;
    };
    struct Row
    {
        const char* what;
        QList<Line> lines;
        QString heading;
    };
    // The mixed rows fix which heading wins. One refused line keeps the caller's heading whatever
    // else is there; without a refusal, an unanswered command outranks an overtaken one, and a
    // call not sent outranks an unanswered read.
    const Row rows[] = {
        {"refused", {{"Azimuth Standby -", refused, "busy"}}, failed},
        {"sent, ran out", {{"Azimuth Standby -", ranOut, carried}}, CallOutcome::notAnsweredHeading()},
        {"sent, link lost", {{"Azimuth Standby -", cutLink, lost}}, CallOutcome::notAnsweredHeading()},
        {"a read ran out",
         {{"Get Azimuth Offset -", readRanOut, "Not read: not answered in time."},
          {"Get Elevation Offset -", readCut,
           "The connection to the controller was lost (Socket closed). Not read: not answered."}},
         CallOutcome::notReadHeading()},
        {"overtaken",
         {{"Move the Antenna: the elevation move -", CallOutcome::overtaken("Both Standby"),
           "Not sent: overtaken by Both Standby."}},
         CallOutcome::overtakenHeading()},
        {"stalled",
         {{"Offset -", CallOutcome::stalled(), "Not sent: the controller is not answering."},
          {"Location -", CallOutcome::ended(), "Not sent: the connection to the controller ended."}},
         CallOutcome::notSentHeading()},
        {"a read ran out, the rest not sent",
         {{"Get Azimuth Offset -", readRanOut, "Not read: not answered in time."},
          {"Set Azimuth Offset -", CallOutcome::stalled(), "Not sent: the controller is not answering."}},
         CallOutcome::notSentHeading()},
        {"mixed, none refused",
         {{"Azimuth Standby -", ranOut, carried},
          {"Elevation Standby -", CallOutcome::overtaken("Both Standby"), "Not sent: overtaken by Both Standby."}},
         CallOutcome::notAnsweredHeading()},
        {"mixed, one refused",
         {{"Azimuth Standby -", ranOut, carried},
          {"Elevation Standby -", refused, "busy"},
          {"Both Standby -", CallOutcome::stalled(), "Not sent: the controller is not answering."}},
         failed},
    };
    for (const Row& row : rows) {
        ErrorDialog dialog(appData());
        // Each row starts with the caller's heading, so the dialog itself has to replace it when
        // no line was refused.
        dialog.setMessage(failed);
        QStringList expected;
        for (const Line& line : row.lines) {
            dialog.addStatus(line.label, line.status);
            expected << line.label + QLatin1Char(' ') + line.says;
        }
        dialog.show();
        QVERIFY2(dialog.findChild<QLabel*>(QStringLiteral("messageLabel"))->text() == row.heading, row.what);
        QVERIFY2(readErrors(dialog) == expected.join(QLatin1Char('\n')), qPrintable(readErrors(dialog)));
        // Only a refusal is a failure; nothing sent was carried out.
        QCOMPARE(row.heading.contains(QStringLiteral("Failed")), row.heading == failed);
        // Under these two headings nothing can have changed on the controller, so no line may hint
        // that something was carried out.
        if (row.heading == CallOutcome::notReadHeading() || row.heading == CallOutcome::overtakenHeading())
            QVERIFY2(!readErrors(dialog).contains(QStringLiteral("carried")), row.what);
    }
}

// A report may be about another controller than the one the operator now works with: it names
// it, as text, above its heading; without a name it shows none.
void TestErrorDialog::namesItsController()
{
    ErrorDialog dialog(appData());
    dialog.addError(QStringLiteral("Failed to get system service."));
    // The label exists even without a name, so it can be looked up once and checked before and
    // after.
    auto* named = dialog.findChild<QLabel*>(QStringLiteral("controllerLabel"));
    dialog.show();
    QVERIFY(!named->isVisible());
    dialog.hide();
    // setProperty() returns true only for a property the class declares; for an undeclared name it
    // would make a dynamic one and return false. So this also checks that the name can be set
    // through the property system.
    QVERIFY(dialog.setProperty("controller", QStringLiteral("<b>10.1.2.3</b>:50051")));
    QCOMPARE(dialog.controller(), QStringLiteral("<b>10.1.2.3</b>:50051"));
    dialog.show();
    QVERIFY(named->isVisible());
    // Plain text format shows the tags in the name as characters, so no escaping is needed here,
    // unlike in the error lines.
    QCOMPARE(named->textFormat(), Qt::PlainText);
    QCOMPARE(named->text(), QStringLiteral("Controller: <b>10.1.2.3</b>:50051"));
}

NORVEX_ISOLATED_TEST_MAIN(TestErrorDialog)

#include "tst_errordialog.moc"
