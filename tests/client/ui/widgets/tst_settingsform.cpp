#include "ui/widgets/SettingsForm.h"
#include "app/BackgroundCommand.h"
#include "ui/settings/TrackPanel.h"
#include "ui/widgets/ErrorDialog.h"
#include "ui/widgets/ModalLoop.h"

#include "../settings/SettingsBench.h"
#include "LogCapture.h"
#include "TestMain.h"

#include "motion.pb.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QSpinBox>
#include <QTimer>

#include <chrono>

#include <cmath>
#include <limits>
#include <optional>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// The track page is the plainest page of the pattern: one form, one setter per setting but two
// that carry several fields.
struct TrackPage
{
    explicit TrackPage(AppData& data)
        : panel(new TrackPanel(data))
    {
        // No field holds the focus once the window is active, so none is marked by losing it.
        apply()->setFocus();
    }
    ~TrackPage() { delete panel.data(); }

    template <class Widget = QWidget>
    Widget* field(const char* name) const
    {
        return panel->findChild<Widget*>(QString::fromLatin1(name));
    }
    QPushButton* apply() const { return field<QPushButton>("applyButton"); }
    QList<QWidget*> fields() const
    {
        QList<QWidget*> result;
        for (const char* name : {"dynamicBwGain", "dynamicBwThreshold", "dynamicBwCurveGain", "dynamicBwCurveExpoMix",
                                 "dynamicBwCurveExpoGain", "dynamicBwMin", "dynamicBwMax", "dynamicEstSmoothing",
                                 "matchedFilterLength", "scmHighPassFilter", "loopUpdateRate"})
            result << field(name);
        return result;
    }

    QPointer<TrackPanel> panel;
};

// Every error dialog that opens while it lives, read and closed: how many and what each said.
struct ErrorDialogs
{
    ErrorDialogs()
    {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<ErrorDialog*>(QApplication::activeModalWidget());
            if (!dialog || seen.contains(dialog))
                return;
            seen.insert(dialog);
            windowModal = windowModal && dialog->windowModality() == Qt::WindowModal;
            texts << dialog->findChild<QLabel*>(QStringLiteral("errorsLabel"))->text();
            dialog->close();
        });
        poll.start(10);
    }

    QTimer poll;
    QSet<const QObject*> seen;
    QStringList texts;
    bool windowModal = true;
};

const char* const SetTrack = "/Zelvorin.Norvex.Track.GrpcService/";

// The report of an Apply whose page went: a window of its own, modal to nothing.
struct ReportAlone
{
    ErrorDialog* dialog;
    QString errors;
    QString outcome;
};

std::optional<ReportAlone> reportAlone()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<ErrorDialog*>(widget);
        if (!dialog || dialog->parentWidget() || !dialog->isVisible())
            continue;
        return ReportAlone{dialog, dialog->findChild<QLabel*>(QStringLiteral("errorsLabel"))->text(),
                           dialog->findChild<QLabel*>(QStringLiteral("outcomeLabel"))->text()};
    }
    return std::nullopt;
}

// A page of twelve setters, one frequency per channel: the longest Apply a page sends.
struct TwelveSetters
{
    explicit TwelveSetters(AppData& data)
        : form(new SettingsForm(data, &page, Role::Operate, permissionNotice(QStringLiteral("frequencies")),
                                QStringLiteral("Failed to set frequencies. The following errors occurred: <br>")))
    {
        for (int channel = 0; channel < 12; ++channel) {
            auto* box = form->add(Rows::Number{QStringLiteral("Frequency %1").arg(channel + 1), "frequency", 0, 5000,
                                               1, QString(), 1});
            form->pair(QStringLiteral("Frequency %1 -").arg(channel + 1), std::make_tuple(channel),
                       &TrackClientService::getFrequency, &TrackClientService::setFrequency, box);
            boxes << box;
        }
        apply = form->addApply();
        page.show();
        form->load([this] {
            for (QDoubleSpinBox* box : std::as_const(boxes))
                form->show(box, Core::Status(), 1000.0);
        });
        for (int channel = 0; channel < 12; ++channel)
            edit(boxes[channel], 2000.0 + channel);
        apply->setFocus();
    }

    QWidget page;
    SettingsForm* form;
    QList<QDoubleSpinBox*> boxes;
    QPushButton* apply = nullptr;
};

} // namespace

class TestSettingsForm : public QObject
{
    Q_OBJECT

public:
    explicit TestSettingsForm(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void gate_data();
    void gate();
    void loadOrderAndLayout();
    void editAndLeaveReloads();
    void apply_data();
    void apply();
    void refusedSetter();
    void reportWaitsForTheQuestionOpen();
    void reads_data();
    void reads();
    void valuesAsRead();
    void ownToolTipStays();
    void lateLanding();
    void disconnectWhileErrorShows();
    void applyAtAStall();
    void refusedLinesOnce();
    void pageGoneWhileApplying();
    void failedSetterGoesAgain_data();
    void failedSetterGoesAgain();
    void cutDuringApply_data();
    void cutDuringApply();
    void loadAfterApply();
    void commandAfterApplyWaitsForTheSetterOut();
    void standbyDuringTwelveSetters();
    void applyAndCommandsIntoAStall();
    void gateDuringApply_data();
    void gateDuringApply();

private:
    // Values the controller holds before the page first shows.
    void preload();
    // Logged in with the values preloaded and `page` shown and loaded; the controller answers the
    // next call of Track's `setter` 800 ms late.
    void openWithSlowSetter(std::optional<TrackPage>& page, const char* setter);

    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestSettingsForm::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestSettingsForm::init()
{
    bench = settingsBench();
}

void TestSettingsForm::cleanup()
{
    bench.reset();
}

void TestSettingsForm::preload()
{
    const auto track = service<TrackClientService>(*bench->data);
    QCOMPARE(track->setDynamicBnGain(2.5), 0);
    QCOMPARE(track->setDynamicBnThreshold(0.5), 0);
    QCOMPARE(track->setDynamicCurve(-3, 0.25, 7), 0);
    QCOMPARE(track->setDynamicBnRange(5, 20), 0);
    QCOMPARE(track->setDynamicEstimateSmoothing(12), 0);
    QCOMPARE(track->setErrorFilterLength(8), 0);
    QCOMPARE(track->setScmHighPassFilterEnable(true), 0);
    QCOMPARE(track->setLoopUpdateRate(50), 0);
    bench->controller->clearCalls();
}

void TestSettingsForm::openWithSlowSetter(std::optional<TrackPage>& page, const char* setter)
{
    QVERIFY(bench->connectAndLogin());
    preload();
    page.emplace(*bench->data);
    page->panel->show();
    QVERIFY(loadsSettled(page->panel));
    CallScript slow;
    slow.delay = std::chrono::milliseconds(800);
    slow.times = 1;
    bench->controller->script(std::string(SetTrack) + setter, slow);
}

void TestSettingsForm::gate_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("gate");

    const QString closed = QStringLiteral("notice=shown enabled=0/11 apply=hidden");
    const QString open = QStringLiteral("notice=none enabled=11/11 apply=shown");
    QTest::newRow("invalid") << "invalid" << closed;
    QTest::newRow("view") << "viewer" << closed;
    QTest::newRow("operate") << "operator" << open;
    QTest::newRow("admin") << "admin" << open;
    QTest::newRow("factory") << "factory" << open;
    QTest::newRow("role 7") << "odd" << closed;
}

// Below the page's role the notice takes row 0, fields are disabled and Apply is gone; the
// fields are loaded all the same.
void TestSettingsForm::gate()
{
    QFETCH(QString, user);
    QFETCH(QString, gate);

    QVERIFY(bench->connectAndLogin(user));
    preload();
    TrackPage page(*bench->data);
    page.panel->show();
    QVERIFY(loadsSettled(page.panel));
    QCOMPARE(gateOf(page.panel, page.fields(), page.apply()), gate);
    QCOMPARE(page.field<QDoubleSpinBox>("dynamicBwGain")->value(), 2.5);
    if (auto* notice = page.panel->findChild<QLabel*>(QStringLiteral("notice"))) {
        QCOMPARE(notice->text(), QStringLiteral("<b><font color='#FF0000'>You do not have permission to edit or "
                                                "change track settings.</font></b>"));
        auto* grid = qobject_cast<QGridLayout*>(page.panel->layout());
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(notice), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(QList<int>({row, column, columnSpan}), QList<int>({0, 0, 2}));
    }
}

// One getter each in the page's order, and every field in a row of the grid.
void TestSettingsForm::loadOrderAndLayout()
{
    QVERIFY(bench->connectAndLogin());
    preload();
    TrackPage page(*bench->data);
    page.panel->show();
    QVERIFY(loadsSettled(page.panel));
    QCOMPARE(requests(*bench, "Track", "Get"),
             QStringList({"GetDynamicBwGain", "GetDynamicBwThreshold", "GetDynamicBwCurve", "GetDynamicBwRange",
                          "GetDynamicBwSmoothing", "GetErrorFilterLength", "GetScmHighPassFilterEnable",
                          "GetLoopUpdateRate"}));
    QStringList shown;
    for (QWidget* field : page.fields())
        shown << fieldValue(field).toString();
    QCOMPARE(shown, QStringList({"2.5", "0.5", "-3", "0.25", "7", "5", "20", "12", "8", "true", "50"}));
    for (QWidget* field : page.fields())
        QCOMPARE(field->property("valid").toString(), QStringLiteral("true"));

    auto* grid = qobject_cast<QGridLayout*>(page.panel->layout());
    QCOMPARE(grid->verticalSpacing(), 6);
    QCOMPARE(grid->horizontalSpacing(), 0);
    int row = -1, column = -1, span = 0;
    grid->getItemPosition(grid->indexOf(page.field("dynamicBwGain")), &row, &column, &span, &span);
    QCOMPARE(row, 1);
    grid->getItemPosition(grid->indexOf(page.field("loopUpdateRate")), &row, &column, &span, &span);
    QCOMPARE(row, 11);
    QVERIFY(page.apply()->isDefault());
    QCOMPARE(page.apply()->property("style").toString(), QStringLiteral("primary"));
}

// An edit the operator left is dropped: the page shows the controller's value again, unmarked.
void TestSettingsForm::editAndLeaveReloads()
{
    QVERIFY(bench->connectAndLogin());
    preload();
    TrackPage page(*bench->data);
    page.panel->show();
    QVERIFY(loadsSettled(page.panel));
    edit(page.field("dynamicBwGain"), 7.0);
    page.panel->hide();
    bench->controller->clearCalls();
    page.panel->show();
    QVERIFY(loadsSettled(page.panel));
    QCOMPARE(requests(*bench, "Track", "Get").size(), 8);
    QCOMPARE(page.field<QDoubleSpinBox>("dynamicBwGain")->value(), 2.5);
    const ErrorSeen seen = applyAndRead(page.apply());
    QVERIFY(!seen.shown);
    QCOMPARE(requests(*bench, "Track", "Set"), QStringList());
}

void TestSettingsForm::apply_data()
{
    QTest::addColumn<QStringList>("touched");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QStringList>("sent");

    // clang-format off
    QTest::newRow("nothing") << QStringList() << QVariantList() << QStringList();
    QTest::newRow("focus left the gain unchanged") << QStringList{"dynamicBwGain"} << QVariantList{QVariant()}
                                                   << QStringList{"SetDynamicBwGain {gain: 2.5}"};
    QTest::newRow("max alone goes with the old min")
        << QStringList{"dynamicBwMax"} << QVariantList{30.0} << QStringList{"SetDynamicBwRange {bnMax: 30 bnMin: 5}"};
    QTest::newRow("expo mix alone goes with the whole curve")
        << QStringList{"dynamicBwCurveExpoMix"} << QVariantList{0.75}
        << QStringList{"SetDynamicBwCurve {gain: -3 expoMix: 0.75 expoGain: 7}"};
    QTest::newRow("every setter once, in order")
        << QStringList{"loopUpdateRate", "scmHighPassFilter", "matchedFilterLength", "dynamicBwCurveGain",
                       "dynamicEstSmoothing", "dynamicBwMin", "dynamicBwMax", "dynamicBwThreshold", "dynamicBwGain"}
        << QVariantList{60, false, 9, 4.0, 13, 6.0, 21.0, 0.6, 3.5}
        << QStringList{"SetDynamicBwGain {gain: 3.5}",
                       "SetDynamicBwThreshold {threshold: 0.6}",
                       "SetDynamicBwRange {bnMax: 21 bnMin: 6}",
                       "SetDynamicBwSmoothing {smoothingFactor: 13}",
                       "SetDynamicBwCurve {gain: 4 expoMix: 0.25 expoGain: 7}",
                       "SetErrorFilterLength {length: 9}",
                       "SetScmHighPassFilterEnable",
                       "SetLoopUpdateRate {rate: 60}"};
    // clang-format on
}

// Apply sends one setter per marked setting, in the page's order, and clears the marks.
void TestSettingsForm::apply()
{
    QFETCH(QStringList, touched);
    QFETCH(QVariantList, values);
    QFETCH(QStringList, sent);

    QVERIFY(bench->connectAndLogin());
    preload();
    TrackPage page(*bench->data);
    page.panel->show();
    QVERIFY(loadsSettled(page.panel));
    for (int i = 0; i < touched.size(); ++i) {
        QWidget* field = page.field(touched[i].toLatin1().constData());
        QVERIFY2(field, qPrintable(touched[i]));
        if (values[i].isValid())
            edit(field, values[i]);
        else
            touch(field);
    }
    ErrorSeen seen = applyAndRead(page.apply());
    QVERIFY(!seen.shown);
    QCOMPARE(requests(*bench, "Track", "Set"), sent);

    bench->controller->clearCalls();
    seen = applyAndRead(page.apply());
    QVERIFY(!seen.shown);
    QCOMPARE(requests(*bench, "Track", "Set"), QStringList());
}

// One refused setter of two: one window-modal line, the other still sent; the report says which
// was stored and which not, and the refused one stays changed: the next Apply sends it again.
void TestSettingsForm::refusedSetter()
{
    QVERIFY(bench->connectAndLogin());
    preload();
    TrackPage page(*bench->data);
    page.panel->show();
    QVERIFY(loadsSettled(page.panel));
    CallScript refuse;
    refuse.statusCode = 10;
    refuse.description = "<b>out of range</b>";
    bench->controller->script("/Zelvorin.Norvex.Track.GrpcService/SetLoopUpdateRate", refuse);
    edit(page.field("loopUpdateRate"), 99);
    edit(page.field("dynamicBwGain"), 1.5);

    ErrorSeen seen = applyAndRead(page.apply());
    QVERIFY(seen.shown);
    QVERIFY(seen.windowModal);
    QCOMPARE(seen.message, QStringLiteral("Failed to set track settings. The following errors occurred: <br>"));
    QCOMPARE(seen.errors.count(QStringLiteral("Loop Update Rate -")), 1);
    QVERIFY(!seen.errors.contains(QStringLiteral("Dynamic Bw Gain")));
    // Controller text is escaped, never markup.
    QVERIFY(seen.errors.contains(QStringLiteral("&lt;b&gt;out of range")));
    QCOMPARE(requests(*bench, "Track", "Set"),
             QStringList({"SetDynamicBwGain {gain: 1.5}", "SetLoopUpdateRate {rate: 99}"}));
    QCOMPARE(seen.outcome, QStringLiteral("Answered: Dynamic Bw Gain.\nRefused: Loop Update Rate."));
    // The refused value stays in its field, marked.
    QCOMPARE(page.field<QSpinBox>("loopUpdateRate")->value(), 99);
    auto* form = page.panel->findChild<SettingsForm*>();
    QVERIFY(form->isMarked(page.field("loopUpdateRate")));
    QVERIFY(!form->isMarked(page.field("dynamicBwGain")));

    bench->controller->clearCalls();
    seen = applyAndRead(page.apply());
    QVERIFY2(seen.shown && seen.errors.contains(QStringLiteral("Loop Update Rate -")), qPrintable(seen.errors));
    QCOMPARE(requests(*bench, "Track", "Set"), QStringList({"SetLoopUpdateRate {rate: 99}"}));
}

// An Apply's report that lands while a question waits for the operator (Confirm Exit) neither
// blocks it nor shows over it: the fields are settled at once, the report opens once it is answered.
void TestSettingsForm::reportWaitsForTheQuestionOpen()
{
    QVERIFY(bench->connectAndLogin());
    preload();
    TrackPage page(*bench->data);
    page.panel->show();
    QVERIFY(loadsSettled(page.panel));
    CallScript refuse;
    refuse.statusCode = 10;
    refuse.description = "out of range";
    refuse.delay = std::chrono::milliseconds(300);
    bench->controller->script("/Zelvorin.Norvex.Track.GrpcService/SetLoopUpdateRate", refuse);
    edit(page.field("loopUpdateRate"), 99);
    auto* form = page.panel->findChild<SettingsForm*>();
    bool settledWhileAsking = false;
    bool shownWhileAsking = false;
    QTimer::singleShot(0, page.panel, [&] {
        QMessageBox* question = nullptr;
        for (QMessageBox* box : page.panel->findChildren<QMessageBox*>())
            if (box->property(ModalLoop::Waiting).toBool())
                question = box;
        QVERIFY(question);
        // The refusal lands while the question is open; the Apply is answered.
        settledWhileAsking = QTest::qWaitFor([&] { return page.apply()->isEnabled(); }, 30000);
        QTest::qWait(200);
        for (QWidget* top : QApplication::topLevelWidgets())
            shownWhileAsking = shownWhileAsking || (qobject_cast<ErrorDialog*>(top) && top->isVisible());
        question->button(QMessageBox::Yes)->click();
    });
    page.apply()->click();
    const auto answer =
        askQuestion(page.panel, QStringLiteral("Confirm Exit"), QStringLiteral("Exit Norvex Client?"));
    QCOMPARE(answer, std::optional<QMessageBox::StandardButton>(QMessageBox::Yes));
    QVERIFY(settledWhileAsking);
    QVERIFY(!shownWhileAsking);
    QVERIFY(form->isMarked(page.field("loopUpdateRate")));
    // Then the report, window-modal as ever, with what was not stored.
    ErrorSeen seen;
    QPointer<QTimer> poll = readNextErrorDialog(seen);
    QTRY_VERIFY_WITH_TIMEOUT(seen.shown, 30000);
    delete poll.data();
    QVERIFY(seen.windowModal);
    QCOMPARE(seen.outcome, QStringLiteral("Refused: Loop Update Rate."));
}

void TestSettingsForm::reads_data()
{
    QTest::addColumn<QString>("getter");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("error");
    QTest::addColumn<double>("replied");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("edited");
    QTest::addColumn<double>("shown");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("mark");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QString unreadLine = QStringLiteral("Dynamic Bw Gain not sent: the value could not be read.");
    const QString clampedLine =
        QStringLiteral("Dynamic Bw Gain not sent: the controller's value is outside the field's range.");
    struct Outcome
    {
        const char* name;
        int code;
        grpc::StatusCode error;
        double replied;
        double shown;
        bool clamped;
    };
    const Outcome outcomes[] = {
        {"code 10", 10, grpc::StatusCode::OK, 2.5, 2.5, false},
        {"unavailable", 0, grpc::StatusCode::UNAVAILABLE, 2.5, 0, false},
        {"permission denied", 0, grpc::StatusCode::PERMISSION_DENIED, 2.5, 0, false},
        {"NaN", 0, grpc::StatusCode::OK, nan, 10, false},
        {"out of range", 0, grpc::StatusCode::OK, 12, 10, true},
    };
    for (const Outcome& outcome : outcomes) {
        const QString mark = outcome.clamped ? QStringLiteral("clamped") : QStringLiteral("false");
        QTest::addRow("%s, focus out only", outcome.name)
            << "GetDynamicBwGain" << outcome.code << int(outcome.error) << outcome.replied << "dynamicBwGain"
            << QVariant() << outcome.shown << QStringList() << (outcome.clamped ? clampedLine : unreadLine) << mark;
        QTest::addRow("%s, changed", outcome.name)
            << "GetDynamicBwGain" << outcome.code << int(outcome.error) << outcome.replied << "dynamicBwGain"
            << QVariant(4.0) << outcome.shown << QStringList{"SetDynamicBwGain {gain: 4}"} << QString() << mark;
    }
    // A value the field only rounds is the controller's: read, and sent as shown.
    QTest::newRow("rounded, focus out only")
        << "GetDynamicBwGain" << 0 << 0 << 2.345 << "dynamicBwGain" << QVariant() << 2.35
        << QStringList{"SetDynamicBwGain {gain: 2.35}"} << QString() << "true";
    // A setter of several values goes only when each was read or changed.
    QTest::newRow("range unread, max changed alone")
        << "GetDynamicBwRange" << 0 << int(grpc::StatusCode::UNAVAILABLE) << 0.0 << "dynamicBwMax" << QVariant(30.0)
        << 30.0 << QStringList() << QStringLiteral("Dynamic Bw Range not sent: the value could not be read.")
        << "false";
    QTest::newRow("a read that worked, focus out only")
        << "GetDynamicBwGain" << 0 << 0 << 2.5 << "dynamicBwGain" << QVariant() << 2.5
        << QStringList{"SetDynamicBwGain {gain: 2.5}"} << QString() << "true";
}

// A value the page could not read (refused, lost, NaN) is marked not valid, one outside the
// field's range is marked as clamped; either goes out only when the operator changed it,
// otherwise Apply says it was not sent and why.
void TestSettingsForm::reads()
{
    QFETCH(QString, getter);
    QFETCH(int, code);
    QFETCH(int, error);
    QFETCH(double, replied);
    QFETCH(QString, field);
    QFETCH(QVariant, edited);
    QFETCH(double, shown);
    QFETCH(QStringList, sent);
    QFETCH(QString, line);
    QFETCH(QString, mark);

    QVERIFY(bench->connectAndLogin());
    preload();
    auto reply = std::make_shared<Norvex::Track::GetDynamicBwGainReply>();
    reply->set_gain(replied);
    scriptRead(*bench, "Track", getter, code, grpc::StatusCode(error),
               getter == QLatin1String("GetDynamicBwGain") ? reply : nullptr);
    TrackPage page(*bench->data);
    page.panel->show();
    QVERIFY(loadsSettled(page.panel));
    QWidget* target = page.field(field.toLatin1().constData());
    QCOMPARE(target->property("valid").toString(), mark);
    QCOMPARE(target->toolTip().isEmpty(), mark == QLatin1String("true"));
    if (field == QLatin1String("dynamicBwGain"))
        QCOMPARE(page.field<QDoubleSpinBox>("dynamicBwGain")->value(), shown);

    if (edited.isValid())
        edit(target, edited);
    else
        touch(target);
    const ErrorSeen seen = applyAndRead(page.apply());
    QCOMPARE(requests(*bench, "Track", "Set"), sent);
    QCOMPARE(seen.shown, !line.isEmpty());
    if (!line.isEmpty())
        QVERIFY2(seen.errors.contains(line), qPrintable(seen.errors));
    // What went out is what the controller holds now.
    if (!sent.isEmpty())
        QCOMPARE(target->property("valid").toString(), QStringLiteral("true"));
}

// What one load shows of a controller's value: read when only rounded to the field's decimals,
// clamped (with its own mark) when outside the field's range, unread when the read failed or the
// value is not finite. An untouched Apply sends a read value as shown and no other.
void TestSettingsForm::valuesAsRead()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row
    {
        const char* what;
        int decimals;
        double minimum;
        double maximum;
        int code; // of the read
        double value;
        const char* mark; // "valid" afterwards
        double shown;     // NaN: not checked
        const char* tipHas;
        const char* notSent; // the Apply line of an untouched field, or null when it is sent
    };
    const char* unread = "could not be read from the controller";
    const char* unreadLine = "Value not sent: the value could not be read.";
    const char* clampedLine = "Value not sent: the controller's value is outside the field's range.";
    // clang-format off
    const Row rows[] = {
        // Positions as a GPS receiver reports them, in the location page's fields.
        {"latitude, Zurich",       6, -90, 90,            0, 47.39774187,      "true", 47.397742, nullptr, nullptr},
        {"longitude, Zurich",      6, -180, 180,          0, 8.54169732,       "true", 8.541697, nullptr, nullptr},
        {"latitude, Sydney",       6, -90, 90,            0, -33.85678441,     "true", -33.856784, nullptr, nullptr},
        {"longitude, Sydney",      6, -180, 180,          0, 151.21529674,     "true", 151.215297, nullptr, nullptr},
        {"longitude, Greenwich",   6, -180, 180,          0, -0.00146947,      "true", -0.001469, nullptr, nullptr},
        {"altitude",               3, -1000000, 1000000,  0, 408.73712,        "true", 408.737, nullptr, nullptr},
        // A controller that keeps its settings in single precision.
        {"0.1f",                   2, 0, 100,             0, double(0.1f),     "true", 0.1, nullptr, nullptr},
        {"2.7f",                   1, 0, 200,             0, double(2.7f),     "true", 2.7, nullptr, nullptr},
        {"-99.9f",                 1, -200, 100,          0, double(-99.9f),   "true", -99.9, nullptr, nullptr},
        // Azimuth offsets the true-north wizard writes at full precision.
        {"offset from heading",    2, -360, 360,          0, -12.345678901234, "true", -12.35, nullptr, nullptr},
        {"offset near zero",       2, -360, 360,          0, -0.0049999,       "true", 0, nullptr, nullptr},
        {"offset near the end",    2, -360, 360,          0, 179.99999999,     "true", 180, nullptr, nullptr},
        {"rounds onto the limit",  2, -360, 360,          0, 360.004,          "true", 360, nullptr, nullptr},
        // Outside the range: shown at the end, marked with the controller's value.
        {"above the range",        2, -360, 360,          0, 400.5,            "clamped", 360, "400.5", clampedLine},
        {"below the range",        2, -360, 360,          0, -1234.5678,       "clamped", -360, "-1234.5678", clampedLine},
        {"latitude past the pole", 6, -90, 90,            0, 90.0000051,       "clamped", 90, "90.0000051", clampedLine},
        // No value.
        {"NaN",                    2, -360, 360,          0, nan,              "false", nan, unread, unreadLine},
        {"infinite",               2, -360, 360,          0, inf,              "false", nan, unread, unreadLine},
        {"read refused",           2, -360, 360,          10, 5.0,             "false", nan, unread, unreadLine},
        {"read lost",              2, -360, 360,          8, 5.0,              "false", nan, unread, unreadLine},
    };
    // clang-format on
    const std::string setOffset = "/Zelvorin.Norvex.Motion.GrpcService/SetOffset";
    QVERIFY(bench->connectAndLogin());
    for (const Row& row : rows) {
        QWidget page;
        auto* form = new SettingsForm(*bench->data, &page, Role::Operate, permissionNotice(QStringLiteral("values")),
                                      QStringLiteral("Failed to set values. The following errors occurred: <br>"));
        QDoubleSpinBox* box =
            form->add(Rows::Number{QStringLiteral("Value"), "value", row.minimum, row.maximum, 1, QString(), row.decimals});
        QPushButton* apply = form->addApply();
        // The form does not care which setter carries the value.
        form->sends(QStringLiteral("Value -"), keys(Az), &MotionClientService::setOffset, box);
        page.show();
        form->load([&] { form->show(box, Core::Status(row.code, QString()), row.value); });

        QVERIFY2(box->property("valid").toString() == QLatin1String(row.mark), row.what);
        if (!std::isnan(row.shown))
            QVERIFY2(qAbs(box->value() - row.shown) < 1e-9,
                     qPrintable(QStringLiteral("%1: shown %2").arg(row.what).arg(box->value())));
        if (row.tipHas)
            QVERIFY2(box->toolTip().contains(QLatin1String(row.tipHas)), qPrintable(box->toolTip()));
        else
            QVERIFY2(box->toolTip().isEmpty(), qPrintable(box->toolTip()));
        if (QLatin1String(row.mark) == QLatin1String("clamped"))
            QVERIFY2(!box->toolTip().contains(QLatin1String(unread)), row.what);

        // The focus leaves the field unchanged: the value goes again only when it was read.
        bench->controller->clearCalls();
        touch(box);
        const ErrorSeen seen = applyAndRead(apply);
        const auto calls = bench->controller->calls(setOffset);
        if (row.notSent) {
            QVERIFY2(calls.empty(), row.what);
            QVERIFY2(seen.shown && seen.errors.contains(QLatin1String(row.notSent)), qPrintable(seen.errors));
        } else {
            QVERIFY2(!seen.shown, qPrintable(seen.errors));
            QVERIFY2(calls.size() == 1, row.what);
            const auto* sent =
                dynamic_cast<const Norvex::Motion::SetOffsetRequest*>(calls.front().requests.at(0).get());
            QVERIFY(sent);
            QCOMPARE(sent->offset(), box->value());
        }

        // An operator's own value always goes.
        bench->controller->clearCalls();
        edit(box, row.minimum / 2);
        QVERIFY2(!applyAndRead(apply).shown, row.what);
        QVERIFY2(bench->controller->calls(setOffset).size() == 1, row.what);
        QVERIFY2(box->property("valid").toString() == QLatin1String("true"), row.what);
    }
}

// A field's own tool tip (its valid range) stays through every mark; the mark's text is added.
void TestSettingsForm::ownToolTipStays()
{
    QVERIFY(bench->connectAndLogin());
    QWidget page;
    auto* form = new SettingsForm(*bench->data, &page, Role::Operate, permissionNotice(QStringLiteral("values")),
                                  QStringLiteral("Failed to set values. The following errors occurred: <br>"));
    QDoubleSpinBox* box = form->add(Rows::Number{QStringLiteral("AM Offset"), "amOffset", -5, 5, 0.1, QStringLiteral(" V")});
    const QString own = QStringLiteral("Valid range from -5.0 to +5.0 Volts.");
    box->setToolTip(own);
    page.show();
    const auto loadWith = [&](int code, double value) {
        form->load([&] { form->show(box, Core::Status(code, QString()), value); });
    };
    loadWith(0, 1.25);
    QCOMPARE(box->toolTip(), own);
    loadWith(8, 1.25);
    QVERIFY2(box->toolTip().startsWith(own) && box->toolTip().contains(QStringLiteral("could not be read")),
             qPrintable(box->toolTip()));
    loadWith(0, 7.5);
    QVERIFY2(box->toolTip().startsWith(own) && box->toolTip().contains(QStringLiteral("7.5")),
             qPrintable(box->toolTip()));
    QVERIFY(!box->toolTip().contains(QStringLiteral("could not be read")));
    loadWith(0, -2);
    QCOMPARE(box->toolTip(), own);
    // A page that changes its tip later keeps the new one.
    box->setToolTip(QStringLiteral("Valid range from -5.0 to +5.0 Volts, in steps of 0.1."));
    loadWith(10, 0);
    QVERIFY(box->toolTip().startsWith(QStringLiteral("Valid range from -5.0 to +5.0 Volts, in steps of 0.1.")));
    loadWith(0, 0);
    QCOMPARE(box->toolTip(), QStringLiteral("Valid range from -5.0 to +5.0 Volts, in steps of 0.1."));
}

// A load that lands after it began: what happened to the field in between decides whether the
// load's value shows, and whether Apply sends the field.
void TestSettingsForm::lateLanding()
{
    enum Between { Nothing, EditBefore, Edit, Announced, EditAndApply };
    struct Row
    {
        const char* what;
        Between between;
        double shown;       // once the load landed with 5
        bool sentInBetween; // an Apply before the landing sent the edit
        bool sentAfter;     // an Apply after the landing sends the field
        const char* mark;
    };
    // clang-format off
    const Row rows[] = {
        {"nothing",                            Nothing,      5, false, false, "true"},
        {"edited before the load began",      EditBefore,   5, false, false, "true"},
        {"edited while it was out",           Edit,         7, false, true,  "true"},
        {"announced while it was out",        Announced,    3, false, false, "true"},
        {"edited and applied while it was out", EditAndApply, 7, true,  false, "true"},
    };
    // clang-format on
    const std::string setOffset = "/Zelvorin.Norvex.Motion.GrpcService/SetOffset";
    QVERIFY(bench->connectAndLogin());
    for (const Row& row : rows) {
        QWidget page;
        auto* form = new SettingsForm(*bench->data, &page, Role::Operate, permissionNotice(QStringLiteral("values")),
                                      QStringLiteral("Failed to set values. The following errors occurred: <br>"));
        QDoubleSpinBox* box = form->add(Rows::Number{QStringLiteral("Value"), "value", -360, 360});
        QPushButton* apply = form->addApply();
        form->sends(QStringLiteral("Value -"), keys(Az), &MotionClientService::setOffset, box);
        apply->setFocus();
        page.show();
        // Active before the Apply is out, so the focus stays on the button while it is busy.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        form->load([&] { form->show(box, Core::Status(), 1.0); });
        bench->controller->clearCalls();

        if (row.between == EditBefore)
            edit(box, 7.0);
        form->beginLoad();
        if (row.between == Edit || row.between == EditAndApply)
            edit(box, 7.0);
        if (row.between == Announced)
            form->showLive(box, 3.0);
        if (row.between == EditAndApply)
            QVERIFY2(!applyAndRead(apply).shown, row.what);
        QVERIFY2(bench->controller->calls(setOffset).size() == (row.sentInBetween ? 1u : 0u), row.what);
        form->land([&] { form->show(box, Core::Status(), 5.0); });

        QVERIFY2(box->value() == row.shown, qPrintable(QStringLiteral("%1: %2").arg(row.what).arg(box->value())));
        QVERIFY2(box->property("valid").toString() == QLatin1String(row.mark), row.what);
        QVERIFY2(form->isMarked(box) == row.sentAfter, row.what);
        bench->controller->clearCalls();
        QVERIFY2(!applyAndRead(apply).shown, row.what);
        QVERIFY2(bench->controller->calls(setOffset).size() == (row.sentAfter ? 1u : 0u), row.what);
        // The next load starts from the controller's value again.
        form->load([&] { form->show(box, Core::Status(), 9.0); });
        QVERIFY2(box->value() == 9.0 && !form->isMarked(box), row.what);
    }
}

// The main window drops the settings when the channel goes, also while an Apply's error dialog
// is open over the page.
void TestSettingsForm::disconnectWhileErrorShows()
{
    QVERIFY(bench->connectAndLogin());
    preload();
    auto* page = new TrackPage(*bench->data);
    page->panel->show();
    QVERIFY(loadsSettled(page->panel));
    CallScript refuse;
    refuse.statusCode = 10;
    bench->controller->script("/Zelvorin.Norvex.Track.GrpcService/SetLoopUpdateRate", refuse);
    edit(page->field("loopUpdateRate"), 99);
    ErrorSeen seen;
    QPointer<TrackPanel> panel = page->panel;
    readNextErrorDialog(seen, [this, panel] {
        bench->data->clientChannel.disconnectFromHost();
        panel->deleteLater();
    });
    page->apply()->click();
    QTRY_VERIFY(seen.shown);
    QTRY_VERIFY(panel.isNull());
    delete page;
}

// An Apply of several setters at a controller that stopped answering: the press returns at once
// and the window runs on (a timer ticks) while they are out, busy; a press meanwhile sends
// nothing; the failures come in one report, a line each.
void TestSettingsForm::applyAtAStall()
{
    QVERIFY(bench->connectAndLogin());
    preload();
    // The first call runs out its deadline within the test's patience; the rest then go out under the
    // mark and wait the silence limit only.
    bench->data->clientChannel.watch()->setLimits({std::chrono::milliseconds(2000)});
    TrackPage page(*bench->data);
    page.panel->show();
    QVERIFY(loadsSettled(page.panel));
    edit(page.field("dynamicBwGain"), 3.5);
    edit(page.field("dynamicBwThreshold"), 0.75);
    edit(page.field("loopUpdateRate"), 60);
    bench->controller->setStalled(true);

    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    ErrorDialogs errors;
    page.apply()->click();
    QVERIFY(!page.apply()->isEnabled());
    QVERIFY(bench->controller->waitForCalls(std::string(SetTrack) + "SetDynamicBwGain", 1, ModelBench::Timeout));
    QTRY_VERIFY(ticks >= 20);
    QVERIFY(errors.texts.isEmpty());
    QVERIFY(!page.apply()->isEnabled());
    // An edit and a press while the Apply is out: the press is not taken, the edit stays marked.
    edit(page.field("dynamicEstSmoothing"), 20);
    QVERIFY(QMetaObject::invokeMethod(page.panel->findChild<SettingsForm*>(), "apply"));

    QTRY_COMPARE_WITH_TIMEOUT(errors.texts.size(), 1, 30000);
    QTRY_VERIFY(page.apply()->isEnabled());
    bench->controller->setStalled(false);
    const QString& lines = errors.texts.first();
    for (const char* label : {"Dynamic Bw Gain -", "Dynamic Bw Threshold -", "Loop Update Rate -"})
        QVERIFY2(lines.count(QLatin1String(label)) == 1, qPrintable(lines));
    QVERIFY2(!lines.contains(QStringLiteral("Smoothing")), qPrintable(lines));
    QVERIFY(errors.windowModal);
    auto* smoothing = page.field("dynamicEstSmoothing");
    QVERIFY(page.panel->findChild<SettingsForm*>()->isMarked(smoothing));
    QCOMPARE(errors.texts.size(), 1);
}

// Setters the controller refuses, beside one it takes: the press returns before the answers,
// and every refused line shows once, in one window-modal report; the taken one has none.
void TestSettingsForm::refusedLinesOnce()
{
    QVERIFY(bench->connectAndLogin());
    preload();
    TrackPage page(*bench->data);
    page.panel->show();
    QVERIFY(loadsSettled(page.panel));
    CallScript refuse;
    refuse.statusCode = 10;
    refuse.description = "out of range";
    refuse.delay = std::chrono::milliseconds(200);
    bench->controller->script(std::string(SetTrack) + "SetDynamicBwThreshold", refuse);
    CallScript denied;
    denied.error = grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "no");
    bench->controller->script(std::string(SetTrack) + "SetDynamicBwRange", denied);
    CallScript busy;
    busy.statusCode = 4;
    bench->controller->script(std::string(SetTrack) + "SetLoopUpdateRate", busy);
    edit(page.field("dynamicBwThreshold"), 0.75);
    edit(page.field("dynamicBwMax"), 25.0);
    edit(page.field("dynamicBwGain"), 3.5);
    edit(page.field("loopUpdateRate"), 60);

    ErrorDialogs errors;
    page.apply()->click();
    QVERIFY(!page.apply()->isEnabled());
    QVERIFY(errors.texts.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(errors.texts.size(), 1, 30000);
    QTRY_VERIFY(page.apply()->isEnabled());
    const QString& lines = errors.texts.first();
    QCOMPARE(lines.count(QStringLiteral("<br/>")), 2);
    for (const char* label : {"Dynamic Bw Threshold - out of range", "Dynamic Bw Range - Permission Denied!",
                              "Loop Update Rate -"})
        QVERIFY2(lines.count(QLatin1String(label)) == 1, qPrintable(lines));
    QVERIFY2(!lines.contains(QStringLiteral("Gain")), qPrintable(lines));
    QVERIFY(errors.windowModal);
    QCOMPARE(requests(*bench, "Track", "Set"),
             QStringList({"SetDynamicBwGain {gain: 3.5}", "SetDynamicBwThreshold {threshold: 0.75}",
                          "SetDynamicBwRange {bnMax: 25 bnMin: 5}", "SetLoopUpdateRate {rate: 60}"}));
    // The one that was taken now shows as the controller's; a second Apply sends the refused
    // ones again, and only those.
    QCOMPARE(page.field("dynamicBwGain")->property("valid").toString(), QStringLiteral("true"));
    bench->controller->clearScripts();
    bench->controller->clearCalls();
    QVERIFY(!applyAndRead(page.apply()).shown);
    QCOMPARE(requests(*bench, "Track", "Set"),
             QStringList({"SetDynamicBwThreshold {threshold: 0.75}", "SetDynamicBwRange {bnMax: 25 bnMin: 5}",
                          "SetLoopUpdateRate {rate: 60}"}));
    QCOMPARE(errors.texts.size(), 1);
    bench->controller->clearCalls();
    QVERIFY(!applyAndRead(page.apply()).shown);
    QCOMPARE(requests(*bench, "Track", "Set"), QStringList());
}

// The page goes while its setters are out: they still reach the controller and nothing lands on
// what is gone; the report of what was not stored opens on its own, modal to nothing.
void TestSettingsForm::pageGoneWhileApplying()
{
    QVERIFY(bench->connectAndLogin());
    preload();
    bench->data->clientChannel.watch()->setLimits({std::chrono::milliseconds(3000)});
    auto* page = new TrackPage(*bench->data);
    page->panel->show();
    QVERIFY(loadsSettled(page->panel));
    CallScript silent;
    silent.neverAnswer = true;
    silent.times = 1;
    bench->controller->script(std::string(SetTrack) + "SetDynamicBwGain", silent);
    edit(page->field("dynamicBwGain"), 3.5);
    edit(page->field("loopUpdateRate"), 60);
    ErrorDialogs errors;
    page->apply()->click();
    QVERIFY(!page->apply()->isEnabled());
    QVERIFY(bench->controller->waitForCalls(std::string(SetTrack) + "SetDynamicBwGain", 1, ModelBench::Timeout));
    delete page;
    QTRY_VERIFY_WITH_TIMEOUT(bench->data->tasks.waitForDone(0), 30000);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(errors.texts.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
    QTRY_VERIFY(reportAlone());
    QVERIFY2(reportAlone()->outcome.contains(QStringLiteral("Dynamic Bw Gain")), qPrintable(reportAlone()->outcome));
    QVERIFY(!reportAlone()->outcome.contains(QStringLiteral("Answered: Dynamic Bw Gain")));
    reportAlone()->dialog->close();
    QTRY_VERIFY(!reportAlone());
}

enum class SetterFails { Refused, Lost, Unanswered, Stall };

void TestSettingsForm::failedSetterGoesAgain_data()
{
    QTest::addColumn<SetterFails>("fails");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("again");

    // Refused: not stored. Sent and never answered: the controller may hold it.
    const QString rateRefused = QStringLiteral("Answered: Dynamic Bw Gain.\nRefused: Loop Update Rate.");
    const QString rateUnanswered = QStringLiteral("Answered: Dynamic Bw Gain.\nNot answered: Loop Update Rate.");
    const QStringList rate{"SetLoopUpdateRate {rate: 99}"};
    QTest::newRow("refused in its reply, code 3") << SetterFails::Refused << rateRefused << rate;
    QTest::newRow("lost on the way") << SetterFails::Lost << rateUnanswered << rate;
    QTest::newRow("not answered") << SetterFails::Unanswered << rateUnanswered << rate;
    // The first setter runs out under the mark; the second is then never sent.
    QTest::newRow("the controller stalled")
        << SetterFails::Stall << QStringLiteral("Not answered: Dynamic Bw Gain.\nNot sent: Loop Update Rate.")
        << QStringList{"SetDynamicBwGain {gain: 1.5}", "SetLoopUpdateRate {rate: 99}"};
}

// A setter that did not store its value: the report says so, the field keeps the operator's
// value, still changed, and the next Apply sends it again (and only it).
void TestSettingsForm::failedSetterGoesAgain()
{
    QFETCH(SetterFails, fails);
    QFETCH(QString, outcome);
    QFETCH(QStringList, again);

    QVERIFY(bench->connectAndLogin());
    // With the streams the keep-alive runs, which tells when a controller answers again.
    QVERIFY(bench->startStreams(std::string(SetTrack) + "GetEvents"));
    preload();
    bench->data->clientChannel.watch()->setLimits({std::chrono::milliseconds(2000)});
    CallScript fail;
    fail.times = 1;
    if (fails == SetterFails::Refused) {
        fail.statusCode = 3;
        fail.description = "not now";
    } else if (fails == SetterFails::Lost) {
        fail.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone");
    } else if (fails == SetterFails::Unanswered) {
        fail.neverAnswer = true;
    }
    if (fails != SetterFails::Stall)
        bench->controller->script(std::string(SetTrack) + "SetLoopUpdateRate", fail);
    TrackPage page(*bench->data);
    page.panel->show();
    QVERIFY(loadsSettled(page.panel));
    auto* form = page.panel->findChild<SettingsForm*>();
    QWidget* rate = page.field("loopUpdateRate");
    QWidget* gain = page.field("dynamicBwGain");
    edit(rate, 99);
    edit(gain, 1.5);
    if (fails == SetterFails::Stall)
        bench->controller->setStalled(true);

    ErrorSeen seen = applyAndRead(page.apply());
    QVERIFY(seen.shown);
    QVERIFY2(seen.errors.contains(QStringLiteral("Loop Update Rate -")), qPrintable(seen.errors));
    QCOMPARE(seen.outcome, outcome);
    QCOMPARE(fieldValue(rate).toInt(), 99);
    QCOMPARE(fieldValue(gain).toDouble(), 1.5);
    QVERIFY(form->isMarked(rate));
    QCOMPARE(form->isMarked(gain), again.size() == 2);

    bench->controller->setStalled(false);
    QTRY_VERIFY_WITH_TIMEOUT(!bench->data->clientChannel.watch()->isNotAnswering(), 30000);
    bench->controller->clearCalls();
    seen = applyAndRead(page.apply());
    QVERIFY2(!seen.shown, qPrintable(seen.errors));
    QCOMPARE(requests(*bench, "Track", "Set"), again);
    QVERIFY(!form->isMarked(rate) && !form->isMarked(gain));
    // What the page shows is now what the controller holds.
    page.panel->hide();
    page.panel->show();
    QVERIFY(loadsSettled(page.panel));
    QCOMPARE(fieldValue(rate).toInt(), 99);
    QCOMPARE(rate->property("valid").toString(), QStringLiteral("true"));
}

void TestSettingsForm::cutDuringApply_data()
{
    QTest::addColumn<bool>("whileReportShows");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("while the setters are out")
        << false
        << QStringLiteral("Answered: Dynamic Bw Gain.\nNot answered: Dynamic Bw Threshold.\nNot sent: Loop Update Rate.");
    QTest::newRow("while the report shows")
        << true << QStringLiteral("Answered: Dynamic Bw Gain, Dynamic Bw Threshold.\nRefused: Loop Update Rate.");
}

// The connection goes during an Apply and the settings window with it (as the main window drops
// it): what was stored and what not is said in the log at once and outlives the page; it is shown
// on its own and modal to nothing once the next login is settled, never over the server selection
// or the Login; it stays until the operator closes it.
void TestSettingsForm::cutDuringApply()
{
    QFETCH(bool, whileReportShows);
    QFETCH(QString, outcome);

    QVERIFY(bench->connectAndLogin());
    preload();
    bench->data->clientChannel.watch()->setLimits({std::chrono::milliseconds(3000)});
    LogCapture::install();
    const auto restore = qScopeGuard([] { LogCapture::uninstall(); });
    LogCapture::clear();
    CallScript fail;
    fail.times = 1;
    if (whileReportShows)
        fail.statusCode = 10;
    else
        fail.neverAnswer = true;
    bench->controller->script(std::string(SetTrack) + (whileReportShows ? "SetLoopUpdateRate" : "SetDynamicBwThreshold"),
                              fail);
    auto* page = new TrackPage(*bench->data);
    page->panel->show();
    QVERIFY(loadsSettled(page->panel));
    edit(page->field("dynamicBwGain"), 3.5);
    edit(page->field("dynamicBwThreshold"), 0.75);
    edit(page->field("loopUpdateRate"), 60);
    const QPointer<TrackPanel> panel = page->panel;
    const auto cut = [this, panel] {
        bench->data->clientChannel.disconnectFromHost();
        delete panel.data();
    };
    ErrorSeen seen;
    if (whileReportShows)
        readNextErrorDialog(seen, cut);
    page->apply()->click();
    if (whileReportShows) {
        QTRY_VERIFY_WITH_TIMEOUT(seen.shown, 30000);
        QCOMPARE(seen.outcome, outcome);
    } else {
        // Each setter is given from the GUI thread once the one before landed.
        QTRY_VERIFY_WITH_TIMEOUT(!bench->controller->calls(std::string(SetTrack) + "SetDynamicBwThreshold").empty(),
                                 int(ModelBench::Timeout.count()));
        cut();
    }
    delete page;
    QVERIFY(panel.isNull());

    const QString said = QString(outcome).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTRY_VERIFY_WITH_TIMEOUT(!LogCapture::all().filter(said).isEmpty(), 30000);
    // The server selection and the Login that come next stand alone.
    QDialog next;
    next.setModal(true);
    next.show();
    QTest::qWait(200);
    QVERIFY(!reportAlone());
    QCOMPARE(QApplication::activeModalWidget(), &next);
    QVERIFY(bench->connectAndLogin());
    next.close();
    bench->data->clientChannel.startAsyncStreams();

    QTRY_VERIFY_WITH_TIMEOUT(reportAlone(), 30000);
    const ReportAlone report = *reportAlone();
    QCOMPARE(report.outcome, outcome);
    QVERIFY2(report.errors.contains(QStringLiteral("Loop Update Rate -")), qPrintable(report.errors));
    QCOMPARE(report.dialog->windowModality(), Qt::NonModal);
    QVERIFY(!QApplication::activeModalWidget());
    const QPointer<ErrorDialog> shown = report.dialog;
    shown->close();
    QTRY_VERIFY(shown.isNull());
}

// An Apply's setters go out one job each: a command given while the first is out reaches the
// controller right after that one, not after all of them, and the setters keep their order.
void TestSettingsForm::commandAfterApplyWaitsForTheSetterOut()
{
    std::optional<TrackPage> opened;
    openWithSlowSetter(opened, "SetDynamicBwGain");
    if (QTest::currentTestFailed())
        return;
    TrackPage& page = *opened;
    edit(page.field("dynamicBwGain"), 3.5);
    edit(page.field("dynamicBwThreshold"), 0.75);
    edit(page.field("loopUpdateRate"), 60);
    edit(page.field("dynamicEstSmoothing"), 20);
    bench->controller->clearCalls();
    page.apply()->click();
    QVERIFY(bench->controller->waitForCalls(std::string(SetTrack) + "SetDynamicBwGain", 1, ModelBench::Timeout));
    QObject elsewhere;
    bool landed = false;
    BackgroundCommands::of(*bench->data, &elsewhere)
        .send(
            service<TrackClientService>(*bench->data),
            [](TrackClientService& track) { return track.setScmHighPassFilterEnable(true); },
            [&landed](const Core::Status&) { landed = true; }, {QStringLiteral("SCM High Pass Filter")});
    QTRY_VERIFY_WITH_TIMEOUT(page.apply()->isEnabled(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(landed, 30000);
    const QStringList sent = requests(*bench, QStringLiteral("Track"), QStringLiteral("Set"));
    QCOMPARE(sent.size(), 5);
    QVERIFY2(sent.at(0).startsWith(QStringLiteral("SetDynamicBwGain")), qPrintable(sent.join(QStringLiteral(", "))));
    QVERIFY2(sent.at(1).startsWith(QStringLiteral("SetScmHighPassFilterEnable")),
             qPrintable(sent.join(QStringLiteral(", "))));
    QVERIFY(!reportAlone());
}

// A command given while the first of twelve setters is out goes out after that one and overtakes
// the setters of what it changes only: a Standby none (a mode is not a setting), a setter of
// channel 6's frequency that channel's, so the other eleven go out whole and in order. The
// overtaken field shows what the controller then holds, unmarked: the next Apply sends what was
// edited since, not it.
void TestSettingsForm::standbyDuringTwelveSetters()
{
    struct Row
    {
        const char* tag;
        bool setter;     // the later command: channel 6's frequency, else a Standby
        int overtaken;   // the channel whose setter it overtakes, or -1
    };
    const Row rows[] = {
        {"a Standby", false, -1},
        {"channel 6's frequency", true, 5},
    };
    QVERIFY(bench->connectAndLogin());
    for (const Row& row : rows) {
        TwelveSetters page(*bench->data);
        CallScript held;
        held.held = true;
        held.times = 1;
        bench->controller->script(std::string(SetTrack) + "SetFrequency", held);
        bench->controller->clearCalls();
        ErrorDialogs errors;
        page.apply->click();
        QVERIFY(bench->controller->waitForCalls(std::string(SetTrack) + "SetFrequency", 1, ModelBench::Timeout));
        QObject elsewhere;
        bool landed = false;
        const auto done = [&landed](const Core::Status& status) { landed = status.code() == 0; };
        if (row.setter)
            BackgroundCommands::of(*bench->data, &elsewhere)
                .send(
                    service<TrackClientService>(*bench->data),
                    [](TrackClientService& track) { return track.setFrequency(5, 4321.0); }, done,
                    {QStringLiteral("Frequency 6"), nullptr, {}});
        else
            BackgroundCommands::of(*bench->data, &elsewhere)
                .send(
                    service<MotionClientService>(*bench->data),
                    [](MotionClientService& motion) { return motion.setOpMode(AllAxes, AOM_Standby); }, done,
                    {QStringLiteral("Both Standby"), nullptr, {}});
        QVERIFY(releaseHeldCall(*bench->controller, std::string(SetTrack) + "SetFrequency"));
        QTRY_VERIFY2_WITH_TIMEOUT(landed && page.apply->isEnabled(), row.tag, 30000);
        QVERIFY(bench->settle());
        QStringList reached;
        for (const RecordedCall& call : bench->controller->calls()) {
            const bool frequency = call.method == std::string(SetTrack) + "SetFrequency";
            if (!frequency && call.method != "/Zelvorin.Norvex.Motion.GrpcService/SetOpMode")
                continue;
            for (const auto& request : call.requests)
                reached << (frequency ? QString::fromStdString(request->ShortDebugString()) : QStringLiteral("Standby"));
        }
        QStringList expected{QStringLiteral("frequency: 2000"),
                             row.setter ? QStringLiteral("channel: 5 frequency: 4321") : QStringLiteral("Standby")};
        for (int channel = 1; channel < 12; ++channel)
            if (channel != row.overtaken)
                expected << QStringLiteral("channel: %1 frequency: %2").arg(channel).arg(2000 + channel);
        QVERIFY2(reached == expected, qPrintable(QStringLiteral("%1: %2").arg(row.tag, reached.join(QStringLiteral(" | ")))));
        if (row.overtaken < 0) {
            QVERIFY2(errors.texts.isEmpty(), qPrintable(errors.texts.join(QLatin1Char('\n'))));
            continue;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!errors.texts.isEmpty(), 10000);
        QVERIFY2(errors.texts.join(QLatin1Char('\n')).contains(QStringLiteral("Frequency 6 - Not sent: overtaken by Frequency 6.")),
                 qPrintable(errors.texts.join(QLatin1Char('\n'))));
        // The field shows the controller's value, and only an edit makes it go again.
        QDoubleSpinBox* overtaken = page.boxes[row.overtaken];
        QTRY_COMPARE_WITH_TIMEOUT(overtaken->value(), 4321.0, 10000);
        QVERIFY(!page.form->isMarked(overtaken));
        bench->controller->clearCalls();
        edit(page.boxes[1], 3000.0);
        page.apply->click();
        QTRY_VERIFY_WITH_TIMEOUT(page.apply->isEnabled(), 30000);
        QVERIFY(bench->settle());
        // (The report's closing hands the focus round the spin boxes, which marks the one it leaves.)
        const QStringList again = requests(*bench, QStringLiteral("Track"), QStringLiteral("Set"));
        QVERIFY2(again.contains(QStringLiteral("SetFrequency {channel: 1 frequency: 3000}"))
                     && again.filter(QStringLiteral("channel: 5 ")).isEmpty(),
                 qPrintable(again.join(QStringLiteral(" | "))));
    }
}

// An Apply of twelve setters and five commands given as the controller stalls: the setter out
// runs out under the mark, the rest of the Apply and the commands waiting behind it are not sent
// and are reported at once, and none of them goes out later; the next command given goes out.
void TestSettingsForm::applyAndCommandsIntoAStall()
{
    QVERIFY(bench->connectAndLogin());
    // With the streams the keep-alive runs, whose silence marks the controller.
    QVERIFY(bench->startStreams(std::string(SetTrack) + "GetEvents"));
    LogCapture::install();
    const auto restore = qScopeGuard([] { LogCapture::uninstall(); });
    LogCapture::clear();
    TwelveSetters page(*bench->data);
    bench->controller->clearCalls();
    bench->controller->setStalled(true);
    ErrorDialogs errors;
    QElapsedTimer clock;
    clock.start();
    page.apply->click();
    QObject elsewhere;
    QList<Core::Status> answers;
    const auto motion = service<MotionClientService>(*bench->data);
    for (int command = 1; command <= 5; ++command)
        BackgroundCommands::of(*bench->data, &elsewhere)
            .send(
                motion, [](MotionClientService& found) { return found.setOpMode(Az, AOM_Manual); },
                [&answers](const Core::Status& status) { answers << status; },
                {QStringLiteral("Command %1").arg(command), nullptr, {}});
    QTRY_COMPARE_WITH_TIMEOUT(errors.texts.size(), 1, 30000);
    const qint64 reportedAfter = clock.elapsed();
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 5, 10000);
    // Each setter waiting the silence limit would take twelve of them.
    const qint64 limit = bench->data->clientChannel.watch()->silenceLimit().count();
    QVERIFY2(reportedAfter < 4 * limit, qPrintable(QString::number(reportedAfter)));
    for (const Core::Status& answer : std::as_const(answers))
        QCOMPARE(answer.message(), ConnectionSession::notSentStalled().message());
    const QString& lines = errors.texts.first();
    QVERIFY2(lines.count(QStringLiteral("Not sent: the controller is not answering.")) == 11, qPrintable(lines));
    QCOMPARE(LogCapture::all().filter(QStringLiteral("was not answering: Command")).size(), 5);

    // Nothing said not sent goes out later; the next command does.
    bool nextLanded = false;
    BackgroundCommands::of(*bench->data, &elsewhere)
        .send(
            motion, [](MotionClientService& found) { return found.setOpMode(Az, AOM_Standby); },
            [&nextLanded](const Core::Status&) { nextLanded = true; }, {QStringLiteral("Azimuth Standby")});
    QVERIFY(bench->controller->waitForCalls("/Zelvorin.Norvex.Motion.GrpcService/SetOpMode", 1, ModelBench::Timeout));
    bench->controller->setStalled(false);
    QTRY_VERIFY_WITH_TIMEOUT(nextLanded, 30000);
    QVERIFY(bench->settle());
    QCOMPARE(int(bench->controller->calls(std::string(SetTrack) + "SetFrequency").size()), 1);
    QCOMPARE(requests(*bench, QStringLiteral("Motion"), QStringLiteral("SetOpMode")),
             QStringList{QStringLiteral("SetOpMode {mode: AOM_Standby}")});
}

// A load started while an Apply's setter still waits on the command line (behind a slow command
// of another window) reads after the write: the page shows what was applied.
void TestSettingsForm::loadAfterApply()
{
    std::optional<TrackPage> opened;
    openWithSlowSetter(opened, "SetScmHighPassFilterEnable");
    if (QTest::currentTestFailed())
        return;
    TrackPage& page = *opened;
    QObject elsewhere;
    BackgroundCommands::of(*bench->data, &elsewhere)
        .send(
            service<TrackClientService>(*bench->data),
            [](TrackClientService& track) { return track.setScmHighPassFilterEnable(true); },
            [](const Core::Status&) {});
    QVERIFY(bench->controller->waitForCalls(std::string(SetTrack) + "SetScmHighPassFilterEnable", 1,
                                            ModelBench::Timeout));
    edit(page.field("dynamicBwGain"), 3.5);
    page.apply()->click();
    QVERIFY(!page.apply()->isEnabled());
    QVERIFY(page.panel->findChild<SettingsForm*>()->busy());
    page.panel->hide();
    page.panel->show();
    QTRY_VERIFY_WITH_TIMEOUT(page.apply()->isEnabled(), 30000);
    QVERIFY(loadsSettled(page.panel));
    const QStringList calls = requests(*bench, "Track", "");
    QVERIFY2(page.field<QDoubleSpinBox>("dynamicBwGain")->value() == 3.5, qPrintable(calls.join(QStringLiteral(", "))));
    QCOMPARE(page.field("dynamicBwGain")->property("valid").toString(), QStringLiteral("true"));
    const auto written = calls.indexOf(QStringLiteral("SetDynamicBwGain {gain: 3.5}"));
    QVERIFY2(written >= 0 && calls.lastIndexOf(QStringLiteral("GetDynamicBwGain")) > written,
             qPrintable(calls.join(QStringLiteral(", "))));
}

enum class GateMeanwhile { Nothing, Apply, Field };

void TestSettingsForm::gateDuringApply_data()
{
    QTest::addColumn<GateMeanwhile>("gated");
    QTest::newRow("no gate meanwhile") << GateMeanwhile::Nothing;
    QTest::newRow("Apply gated meanwhile") << GateMeanwhile::Apply;
    QTest::newRow("a field gated meanwhile") << GateMeanwhile::Field;
}

// A gate given while an Apply is out holds once it lands: the button is not given back the
// state it had at the press.
void TestSettingsForm::gateDuringApply()
{
    QFETCH(GateMeanwhile, gated);

    QVERIFY(bench->connectAndLogin(QStringLiteral("operator")));
    preload();
    TrackPage page(*bench->data);
    page.panel->show();
    QVERIFY(loadsSettled(page.panel));
    CallScript slow;
    slow.delay = std::chrono::milliseconds(400);
    slow.times = 1;
    bench->controller->script(std::string(SetTrack) + "SetDynamicBwGain", slow);
    auto* form = page.panel->findChild<SettingsForm*>();
    QWidget* threshold = page.field("dynamicBwThreshold");
    edit(page.field("dynamicBwGain"), 3.5);
    page.apply()->click();
    QVERIFY(form->busy());
    if (gated == GateMeanwhile::Apply)
        form->gate(page.apply(), Role::Admin);
    if (gated == GateMeanwhile::Field)
        form->gate(threshold, Role::Admin);
    QVERIFY(!page.apply()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!form->busy(), 30000);
    QCOMPARE(page.apply()->isEnabled(), gated != GateMeanwhile::Apply);
    QCOMPARE(threshold->isEnabled(), gated != GateMeanwhile::Field);
    QCOMPARE(requests(*bench, "Track", "Set"), QStringList({"SetDynamicBwGain {gain: 3.5}"}));
}

NORVEX_ISOLATED_TEST_MAIN(TestSettingsForm)
#include "tst_settingsform.moc"
