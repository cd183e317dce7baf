/*
 * Checks the flash cycle of a button from its timer to the colours on screen. Scripts of steps
 * drive the cycle and record the "flash" property after each step, while the colour tests paint
 * the button and sample what the style sheet and the icon tint make of that property. Ticks are
 * called directly, so no test waits for a real interval. The colours depend on the application
 * style sheet that initTestCase loads first.
 */
#include "ui/widgets/NotificationButton.h"

#include "WidgetProbe.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QTest>

using Zelvorin::NotificationButton;

namespace {

// Tells a property that was never set from one that was set and then cleared.
const QString Unset = QStringLiteral("<unset>");

QString flashProperty(const QWidget& button)
{
    const QVariant value = button.property("flash");
    // property() returns an invalid QVariant for a dynamic property that does not exist.
    return value.isValid() ? value.toString() : Unset;
}

// Null unless the button has exactly one timer of its own, so a second timer fails the tests just
// as a missing one does.
QTimer* flashTimer(NotificationButton& button)
{
    const QList<QTimer*> timers = button.findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
    return timers.size() == 1 ? timers.first() : nullptr;
}

// Runs one step of a script: "on", "off", "tick" or "state:<word>".
void runStep(NotificationButton& button, const QString& step)
{
    // QFAIL returns from this helper only: an unknown step is recorded as a failure, but the
    // calling test goes on with its next step. For "state:warning", mid(6) leaves "warning".
    if (step == QLatin1String("on"))
        button.setFlashing(true);
    else if (step == QLatin1String("off"))
        button.setFlashing(false);
    else if (step == QLatin1String("tick"))
        button.onFlash();
    else if (step.startsWith(QLatin1String("state:")))
        button.setFlashState(step.mid(6));
    else
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
}

} // namespace

class TestNotificationButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void constructors_data();
    void constructors();
    void flashSequence_data();
    void flashSequence();
    void styleSheetColours_data();
    void styleSheetColours();
    void iconTakesFlashColour();
};

void TestNotificationButton::initTestCase()
{
    // The sheet is set on the application, so buttons created later in the tests are styled by it.
    QFile file(QStringLiteral(":/themes/standard/standard.qss"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromLatin1(file.readAll()));
}

void TestNotificationButton::constructors_data()
{
    // The kind picks the constructor: 0 takes icon and text, 1 text alone, 2 just the parent.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("icon and text") << 0 << "Status";
    QTest::newRow("text") << 1 << "Memory";
    QTest::newRow("parent only") << 2 << "";
}

// Every constructor starts idle with the error state and a flash timer that ticks the button.
void TestNotificationButton::constructors()
{
    QFETCH(int, kind);
    QFETCH(QString, text);

    // Owns the button, which is therefore deleted even when a failed comparison returns early.
    QWidget parent;
    NotificationButton* button = nullptr;
    if (kind == 0)
        button = new NotificationButton(QStringLiteral(":/icons/server.svg"), text, &parent);
    else if (kind == 1)
        button = new NotificationButton(text, &parent);
    else
        button = new NotificationButton(&parent);

    QCOMPARE(button->parentWidget(), &parent);
    QCOMPARE(button->text(), text);
    QVERIFY(!button->isFlashing());
    QCOMPARE(button->flashState(), QStringLiteral("error"));
    QTimer* timer = flashTimer(*button);
    QVERIFY(timer);
    QVERIFY(!timer->isActive());

    button->setFlashing(true);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), NotificationButton::FlashIntervalMs);
    // A tick of the timer is what lights the button.
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    // Invoking timeout() runs the connected slot within the call, so the property can be read
    // straight away.
    QCOMPARE(flashProperty(*button), QStringLiteral("error"));
}

void TestNotificationButton::flashSequence_data()
{
    // The flash list holds one expected value per step, read after that step; timerRunning is
    // compared once, at the end.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("flash");
    QTest::addColumn<bool>("timerRunning");

    // A default QString equals a property that was set to an empty text, but not Unset.
    const QString idle;
    // clang-format off
    QTest::newRow("idle tick does nothing") << QStringList{"tick", "tick"} << QStringList{Unset, Unset} << false;
    QTest::newRow("first change comes with the first tick")
        << QStringList{"on"} << QStringList{Unset} << true;
    // Odd ticks light the button and even ticks clear it, so two ticks make one cycle.
    QTest::newRow("two-second cycle")
        << QStringList{"on", "tick", "tick", "tick", "tick"}
        << QStringList{Unset, "error", idle, "error", idle} << true;
    // The second "on" comes in the lit half. The next tick still clears the button; a restarted
    // cycle would light it instead.
    QTest::newRow("on twice keeps the cycle")
        << QStringList{"on", "tick", "on", "tick", "tick"} << QStringList{Unset, "error", "error", idle, "error"}
        << true;
    // The change comes while "error" is lit and leaves it there. The second tick clears it, and
    // the third lights "warning".
    QTest::newRow("state change shows from the next lit tick")
        << QStringList{"on", "tick", "state:warning", "tick", "tick"}
        << QStringList{Unset, "error", "error", idle, "warning"} << true;
    QTest::newRow("state change before the first tick")
        << QStringList{"state:active", "on", "tick"} << QStringList{Unset, Unset, "active"} << true;
    QTest::newRow("off in the lit half clears at once")
        << QStringList{"on", "tick", "off"} << QStringList{Unset, "error", idle} << false;
    // Here the tick is called by hand after "off", so onFlash() itself must ignore it, whether or
    // not the timer runs.
    QTest::newRow("off stops the ticks")
        << QStringList{"on", "tick", "off", "tick"} << QStringList{Unset, "error", idle, idle} << false;
    QTest::newRow("off when idle changes nothing") << QStringList{"off"} << QStringList{Unset} << false;
    // The third tick leaves the button lit when "off" comes. The tick after the new "on" lights it
    // again, so the phase is not carried over.
    QTest::newRow("on again starts lit")
        << QStringList{"on", "tick", "tick", "tick", "off", "on", "tick"}
        << QStringList{Unset, "error", idle, "error", idle, idle, "error"} << true;
    // clang-format on
}

void TestNotificationButton::flashSequence()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, flash);
    QFETCH(bool, timerRunning);
    QCOMPARE(flash.size(), steps.size());

    NotificationButton button(QStringLiteral(":/icons/server.svg"), QString());
    QStringList seen;
    for (const QString& step : steps) {
        runStep(button, step);
        seen << flashProperty(button);
    }
    QCOMPARE(seen, flash);
    QVERIFY(flashTimer(button));
    QCOMPARE(flashTimer(button)->isActive(), timerRunning);
}

void TestNotificationButton::styleSheetColours_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QColor>("lit");
    QTest::addColumn<QColor>("idle");

    QTest::newRow("menu error") << "toolbutton" << false << "error" << QColor("#cc0000") << QColor(Qt::white);
    QTest::newRow("menu warning") << "toolbutton" << false << "warning" << QColor("#e2e200") << QColor(Qt::white);
    QTest::newRow("track memory active") << "track" << true << "active" << QColor("#ffff00") << QColor("#00c100");
    // Lit and idle are the same here: an unchecked track button does not show its flash.
    QTest::newRow("track memory off") << "track" << false << "active" << QColor("#e0e0e0") << QColor("#e0e0e0");
}

// What the style sheet paints for the lit and the idle half of the cycle, sampled inside the
// border beside the icon.
void TestNotificationButton::styleSheetColours()
{
    QFETCH(QString, control);
    QFETCH(bool, checked);
    QFETCH(QString, state);
    QFETCH(QColor, lit);
    QFETCH(QColor, idle);

    NotificationButton button(QStringLiteral(":/icons/server.svg"), QString());
    button.setProperty("control", control);
    button.setCheckable(true);
    button.setChecked(checked);
    button.resize(80, 30);
    // Style sheet rules that select on a dynamic property are not evaluated again when it changes,
    // so the button is repolished after "control" is set.
    button.repolish();
    // The point lies 5 pixels from the left edge at half of the 30-pixel height. grab() renders
    // the button without showing it.
    const auto background = [&button] { return button.grab().toImage().pixelColor(5, 15).rgb(); };
    QCOMPARE(background(), idle.rgb());

    button.setFlashState(state);
    button.setFlashing(true);
    button.onFlash();
    QCOMPARE(background(), lit.rgb());

    button.onFlash();
    QCOMPARE(background(), idle.rgb());

    // Lit once more, so that switching off is seen to restore the idle colour without another
    // tick.
    button.onFlash();
    QCOMPARE(background(), lit.rgb());
    button.setFlashing(false);
    QCOMPARE(background(), idle.rgb());
}

// The icon is tinted with the text colour the flash gives, at the repaint of the tick.
void TestNotificationButton::iconTakesFlashColour()
{
    NotificationButton button(QStringLiteral(":/icons/triangle-exclamation.svg"), QString());
    button.setProperty("control", QStringLiteral("toolbutton"));
    button.repolish();
    // The icon colour is read after a paint each time, since the tint is applied while painting.
    WidgetProbe::paint(button);
    QCOMPARE(WidgetProbe::iconColor(button).rgb(), QColor(Qt::black).rgb());

    button.setFlashing(true);
    button.onFlash();
    WidgetProbe::paint(button);
    QCOMPARE(WidgetProbe::iconColor(button).rgb(), QColor(Qt::white).rgb());

    button.onFlash();
    WidgetProbe::paint(button);
    QCOMPARE(WidgetProbe::iconColor(button).rgb(), QColor(Qt::black).rgb());
}

NORVEX_TEST_MAIN(TestNotificationButton)
#include "tst_notificationbutton.moc"
