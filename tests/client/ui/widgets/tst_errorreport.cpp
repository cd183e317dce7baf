/*
 * Checks the helper that collects the outcomes of several calls and shows the failed ones in one
 * ErrorDialog. finish() returns true when there is nothing to show. Otherwise it returns false,
 * normally after running an event loop until the operator closes the dialog. Tests therefore queue
 * their inspection with a zero timer before calling finish(), and the timer runs inside that loop
 * and closes the dialog. Every test function gets fresh application data from init().
 */
#include "ui/widgets/ErrorDialog.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/ModalLoop.h"

#include "app/AppData.h"

#include "TestMain.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <functional>
#include <vector>

using namespace Zelvorin;

class TestErrorReport : public QObject
{
    Q_OBJECT

public:
    explicit TestErrorReport(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void init()
    {
        // Skipping here skips the current test function, so with an isolation error each one is
        // skipped in turn and no application data is made.
        if (!isolationError.isEmpty())
            QSKIP(qPrintable(isolationError));
        // Comes before the application data, since settings objects that already exist keep their
        // old path.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        data = std::make_unique<AppData>();
    }
    void cleanup() { data.reset(); }

    // Successes add nothing: no dialog is shown and none is left behind.
    void successShowsNothing()
    {
        QWidget parent;
        {
            // The inner scope destroys the report before the parent is searched, so a dialog left
            // behind by the destructor would be found.
            ErrorReport report(*data, &parent, QStringLiteral("Failed to set things."));
            // add() hands the status back, so a caller can record a call's outcome and test it in
            // one expression.
            QCOMPARE(report.add(QStringLiteral("Offset -"), Core::Status(0)).code(), 0);
            QVERIFY(!report.hasErrors());
            QVERIFY(report.finish());
        }
        QCOMPARE(parent.findChildren<ErrorDialog*>().size(), 0);
    }

    // Failures are shown together, once, window-modal, under the heading; the controller's text
    // stays plain text.
    void failuresShownOnceAsText()
    {
        // A null line marks a row that must add nothing; the others give the text before escaping.
        struct Row
        {
            const char* label;
            int code;
            const char* message;
            const char* line;
        };
        const Row rows[] = {
            {"Offset -", 10, "<b>bad</b> value", "Offset - <b>bad</b> value"},
            {"Rate -", 9, "", "Rate - Permission Denied!"},
            {"Gain -", 0, "", nullptr},
            {"Mode -", 3, "", "Mode - Unknown Error (3)"},
        };
        QWidget parent;
        ErrorReport report(*data, &parent, QStringLiteral("Failed to set track settings."));
        for (const Row& row : rows)
            report.add(QString::fromLatin1(row.label), Core::Status(row.code, QString::fromLatin1(row.message)));
        QVERIFY(report.hasErrors());

        QString shownText;
        Qt::WindowModality modality = Qt::NonModal;
        QString title;
        // Queued before finish(), which blocks: the lambda runs once the dialog's loop is turning.
        // Without it nobody would close the dialog and the test would hang. It copies what it
        // needs into the locals above, to be compared after the dialog has closed.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = parent.findChild<ErrorDialog*>();
            QVERIFY(dialog);
            modality = dialog->windowModality();
            title = dialog->windowTitle();
            shownText = dialog->findChild<QLabel*>(QStringLiteral("errorsLabel"))->text();
            dialog->accept();
        });
        QVERIFY(!report.finish());
        QCOMPARE(modality, Qt::WindowModal);
        QCOMPARE(title, QStringLiteral("Error Occurred"));
        QStringList expected;
        for (const Row& row : rows) {
            if (row.line)
                expected << QString::fromLatin1(row.line).toHtmlEscaped();
        }
        QCOMPARE(shownText, expected.join(QStringLiteral("<br/>")));
        // A closed dialog deletes itself later, from the event loop, so the test waits for it to
        // go.
        QTRY_COMPARE(parent.findChildren<ErrorDialog*>().size(), 0);
    }

    void unfinishedReportLeavesNoDialog()
    {
        QWidget parent;
        {
            ErrorReport report(*data, &parent, QStringLiteral("heading"));
            report.addError(QStringLiteral("Failed to get system service."));
            QVERIFY(report.hasErrors());
        }
        // Checked at once, without waiting: a report dropped before finish() must take its dialog
        // along immediately, not through a deferred deletion.
        QCOMPARE(parent.findChildren<ErrorDialog*>().size(), 0);
    }

    // With one window the reports share a parent; with several, each has its own. The placing must
    // work for both.
    void reportsOpenTogetherStandSideBySide_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("oneWindow");
        QTest::newRow("two windows") << 2 << false;
        QTest::newRow("one window") << 2 << true;
        QTest::newRow("three windows") << 3 << false;
    }

    // Reports that land while another is open (two panels' commands answered together) are all
    // on screen at once, and none covers another.
    void reportsOpenTogetherStandSideBySide()
    {
        QFETCH(int, count);
        QFETCH(bool, oneWindow);
        std::vector<std::unique_ptr<QWidget>> hosts;
        for (int each = 0; each < (oneWindow ? 1 : count); ++each) {
            hosts.push_back(std::make_unique<QWidget>());
            hosts.back()->resize(200, 150);
            hosts.back()->show();
        }
        QList<QRect> shown;
        int visible = 0;
        // Opens the reports inside one another. For two, open(0) queues open(1) and blocks in
        // finish(), open(1) queues open(2) and blocks too, and open(2) finds both on screen, notes
        // where they are and closes them so that the calls return. The function outlives the
        // timers because open(0) returns last.
        std::function<void(int)> open = [&](int index) {
            if (index == count) {
                // A dialog is a window of its own even when it has a parent, so each report is
                // listed here whichever host it belongs to.
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    auto* report = qobject_cast<ErrorDialog*>(window);
                    if (report && report->isVisible()) {
                        ++visible;
                        shown << report->frameGeometry();
                    }
                }
                // A second pass, so that every position is noted before the first report closes.
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (auto* report = qobject_cast<ErrorDialog*>(window))
                        report->close();
                return;
            }
            QWidget* host = hosts[oneWindow ? 0 : size_t(index)].get();
            ErrorReport report(*data, host, QStringLiteral("Failed to set the mode."));
            report.add(QStringLiteral("Report %1 -").arg(index), Core::Status(8, QStringLiteral("busy")));
            // Must be queued before finish(), as the next report can open only from within this
            // one's loop.
            QTimer::singleShot(0, host, [&open, index] { open(index + 1); });
            QVERIFY(!report.finish());
        };
        open(0);
        // Fewer would mean that some report was held back or hidden while the others were open.
        QCOMPARE(visible, count);
        for (int one = 0; one < shown.size(); ++one)
            for (int other = one + 1; other < shown.size(); ++other)
                QVERIFY2(!shown[one].intersects(shown[other]),
                         qPrintable(QStringLiteral("report %1 covers %2").arg(other).arg(one)));
        QTRY_COMPARE(hosts[0]->findChildren<ErrorDialog*>().size(), 0);
    }

    // A report that lands while a question waits for the operator (Confirm Exit) neither blocks it
    // nor holds its answer in a loop of its own: it shows once the question is answered.
    void reportWaitsForTheQuestionOpen()
    {
        QWidget window;
        window.resize(300, 200);
        window.show();
        bool finished = false;
        bool loopRanInside = false;
        bool shownWhileAsking = false;
        // Fires inside the loop of askQuestion() below, so the report arrives while the question
        // is open.
        QTimer::singleShot(0, &window, [&] {
            auto* question = window.findChild<QMessageBox*>();
            QVERIFY(question);
            // This report is gone when the lambda returns, before its dialog has been shown. Once
            // finished, the dialog belongs to the window and must outlive the report.
            ErrorReport report(*data, &window, QStringLiteral("Failed to set the mode."));
            report.add(QStringLiteral("Azimuth Manual -"), Core::Status(8, QStringLiteral("not answering")));
            // Runs only inside a loop of the report's own; it unwinds one, so the test ends.
            QTimer::singleShot(0, &window, [&] {
                // Still false here only if finish() has not returned, which means it is running a
                // loop of its own.
                loopRanInside = !finished;
                for (ErrorDialog* open : window.findChildren<ErrorDialog*>())
                    open->close();
            });
            // finish() must report the failure straight away, although nothing has been shown yet.
            finished = !report.finish();
            // The dialog may already exist at this point, but it has to stay hidden until the
            // question is answered.
            for (ErrorDialog* open : window.findChildren<ErrorDialog*>())
                shownWhileAsking = shownWhileAsking || open->isVisible();
            QTest::mouseClick(question->button(QMessageBox::Yes), Qt::LeftButton);
        });
        const auto answer = askQuestion(&window, QStringLiteral("Confirm Exit"), QStringLiteral("Exit Norvex Client?"));
        QVERIFY(finished);
        QVERIFY(!loopRanInside);
        QVERIFY(!shownWhileAsking);
        QCOMPARE(answer, std::optional<QMessageBox::StandardButton>(QMessageBox::Yes));
        // Then the report shows, window-modal, with what it says.
        QTRY_COMPARE(window.findChildren<ErrorDialog*>().size(), 1);
        // Existing and being visible are waited for separately, since the dialog can be there
        // before it is shown.
        ErrorDialog* report = window.findChild<ErrorDialog*>();
        QTRY_VERIFY(report->isVisible());
        QCOMPARE(report->windowModality(), Qt::WindowModal);
        QCOMPARE(report->findChild<QLabel*>(QStringLiteral("errorsLabel"))->text(),
                 QStringLiteral("Azimuth Manual - not answering"));
        report->close();
        QTRY_COMPARE(window.findChildren<ErrorDialog*>().size(), 0);
    }

private:
    QString isolationError;
    // Declared before the application data, so at destruction the data goes first and the
    // directory that holds its settings last.
    QTemporaryDir settings;
    std::unique_ptr<AppData> data;
};

NORVEX_ISOLATED_TEST_MAIN(TestErrorReport)

#include "tst_errorreport.moc"
