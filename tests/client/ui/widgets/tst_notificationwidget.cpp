/*
 * Checks a toast through its life: built hidden, faded in, closed by its timer or its cross, and
 * painted. show() starts the fade-in and a single-shot timer; the timeout starts the fade-out,
 * whose end hides the toast and emits closed(), while the cross does this at once. The tests reach
 * the animation, timer, labels and cross as direct children and push them forward by hand, so none
 * waits for real time.
 */
#include "ui/widgets/NotificationCloseButton.h"
#include "ui/widgets/NotificationWidget.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>

using Zelvorin::NotificationWidget;

namespace {

// Null unless there is exactly one direct child of the type, so a duplicate is caught as well as a
// missing one.
template <class Child>
Child* onlyChild(QObject& parent)
{
    const QList<Child*> children = parent.findChildren<Child*>(Qt::FindDirectChildrenOnly);
    return children.size() == 1 ? children.first() : nullptr;
}

// The title and the message label, in no order the tests rely on: they check the same thing on
// both.
QList<QLabel*> labels(NotificationWidget& toast)
{
    return toast.findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
}

// Runs the current fade to its end, as the event loop would a second later.
void finishFade(QPropertyAnimation& animation)
{
    // Reaching the end stops a running animation and emits finished() within this call, so callers
    // can check the outcome at once. On a stopped animation it emits nothing.
    animation.setCurrentTime(animation.totalDuration());
}

} // namespace

class TestNotificationWidget : public QObject
{
    Q_OBJECT

private slots:
    void builtHidden();
    void textColour();
    void textsArePlain_data();
    void textsArePlain();
    void position_data();
    void position();
    void fadeCycle();
    void showAgainWhileFadingOut();
    void crossClosesAtOnce();
    void crossClosesOnce();
    void painting_data();
    void painting();
    void closeButtonCross();
};

void TestNotificationWidget::builtHidden()
{
    NotificationWidget toast;
    QVERIFY(toast.isHidden());
    QCOMPARE(toast.opacity(), 0.0);
    QCOMPARE(toast.backgroundColor(), QColor(224, 64, 64, 255));
    QVERIFY(toast.testAttribute(Qt::WA_TranslucentBackground));
    // Showing the toast must not take the keyboard focus from the window the user is working in.
    QVERIFY(toast.testAttribute(Qt::WA_ShowWithoutActivating));
    auto* cross = onlyChild<CloseButton>(toast);
    QVERIFY(cross);
    // The text is set although the button paints a cross instead of it, as closeButtonCross
    // checks.
    QCOMPARE(cross->text(), QStringLiteral("X"));
    QCOMPARE(cross->sizeHint(), QSize(18, 18));
    QCOMPARE(labels(toast).size(), 2);
    QVERIFY(!onlyChild<QTimer>(toast)->isActive());
}

void TestNotificationWidget::textColour()
{
    NotificationWidget toast;
    for (QLabel* label : labels(toast))
        QCOMPARE(label->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(Qt::white));
    QCOMPARE(onlyChild<CloseButton>(toast)->color(), QColor(Qt::white));

    toast.setTextColor(Qt::darkBlue);
    // A palette keeps a colour per group, so all three are checked: text set for the active group
    // alone would change colour in an inactive window or a disabled toast.
    for (QLabel* label : labels(toast))
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(label->palette().color(group, QPalette::WindowText), QColor(Qt::darkBlue));
    QCOMPARE(onlyChild<CloseButton>(toast)->color(), QColor(Qt::darkBlue));
}

void TestNotificationWidget::textsArePlain_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("markup") << "<b>Fault</b> <img src=\"x\">";
    QTest::newRow("link") << "<a href=\"file:///etc\">open</a>";
    QTest::newRow("plain") << "Dehydrator alarm";
}

// Titles and messages are shown as given, never as rich text.
void TestNotificationWidget::textsArePlain()
{
    QFETCH(QString, text);
    NotificationWidget toast;
    toast.setTitle(text);
    toast.setMessage(text + QStringLiteral(" more"));
    QCOMPARE(toast.title(), text);
    QCOMPARE(toast.message(), text + QStringLiteral(" more"));
    // The default of QLabel, Qt::AutoText, would guess from the content and render the markup and
    // link rows as rich text.
    for (QLabel* label : labels(toast))
        QCOMPARE(label->textFormat(), Qt::PlainText);
}

void TestNotificationWidget::position_data()
{
    QTest::addColumn<bool>("withParent");
    QTest::addColumn<QSize>("parentSize");
    QTest::newRow("no parent") << false << QSize();
    QTest::newRow("large parent") << true << QSize(800, 600);
    // The corner rule holds without clamping: a toast 150 wide in this 120-wide parent would sit
    // at x = -30.
    QTest::newRow("small parent") << true << QSize(120, 40);
}

// The toast takes its contents' size and sits in its parent's bottom-right corner.
void TestNotificationWidget::position()
{
    QFETCH(bool, withParent);
    QFETCH(QSize, parentSize);

    QWidget parent;
    parent.resize(parentSize);
    NotificationWidget* toast = withParent ? new NotificationWidget(&parent) : new NotificationWidget;
    // Owns the toast only when it has no parent; otherwise the parent deletes it, and a second
    // owner would delete it twice.
    const std::unique_ptr<NotificationWidget> orphan(withParent ? nullptr : toast);
    // A position that is not the corner: with a parent the later texts must move the toast away
    // from it, without one it must stay.
    toast->move(7, 9);
    toast->setTitle(QStringLiteral("Dehydrator"));
    toast->setMessage(QStringLiteral("High humidity"));

    if (withParent)
        QCOMPARE(toast->size(), toast->sizeHint());
    const QPoint expected =
        withParent ? QPoint(parentSize.width() - toast->width(), parentSize.height() - toast->height()) : QPoint(7, 9);
    QCOMPARE(toast->pos(), expected);
}

// Fades in when shown, waits, fades out and closes once the fade-out ends.
void TestNotificationWidget::fadeCycle()
{
    QWidget parent;
    parent.resize(400, 300);
    auto* toast = new NotificationWidget(&parent);
    // Both opacities differ from the defaults, so the values checked below can only come from
    // these setters.
    toast->setStartOpacity(0.1);
    toast->setEndOpacity(0.9);
    QSignalSpy closed(toast, &NotificationWidget::closed);
    auto* animation = onlyChild<QPropertyAnimation>(*toast);
    auto* timer = onlyChild<QTimer>(*toast);
    QVERIFY(animation && timer);

    toast->show();
    // The parent is never shown, so isVisible() would be false; isVisibleTo() asks whether the
    // toast would appear along with its parent.
    QVERIFY(toast->isVisibleTo(&parent));
    QCOMPARE(animation->state(), QAbstractAnimation::Running);
    QCOMPARE(animation->duration(), NotificationWidget::FadeMs);
    QCOMPARE(animation->startValue().toDouble(), 0.1);
    QCOMPARE(animation->endValue().toDouble(), 0.9);
    // The timer already runs during the fade-in.
    QVERIFY(timer->isActive());
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), 5000);

    // One animation object serves both fades, so the end of the fade-in must not be taken for the
    // end that closes the toast.
    finishFade(*animation);
    QCOMPARE(toast->opacity(), 0.9);
    QVERIFY(toast->isVisibleTo(&parent));
    QCOMPARE(closed.count(), 0);

    // Stands in for the five seconds passing. The fade-out runs the same range backwards, from 0.9
    // to 0.1, and closed() has to wait for its end.
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    QCOMPARE(animation->state(), QAbstractAnimation::Running);
    QCOMPARE(animation->startValue().toDouble(), 0.9);
    QCOMPARE(animation->endValue().toDouble(), 0.1);
    QCOMPARE(closed.count(), 0);

    finishFade(*animation);
    QCOMPARE(closed.count(), 1);
    QVERIFY(toast->isHidden());
}

// A toast shown again during its fade-out fades in anew and stays open after that fade.
void TestNotificationWidget::showAgainWhileFadingOut()
{
    NotificationWidget toast;
    QSignalSpy closed(&toast, &NotificationWidget::closed);
    auto* animation = onlyChild<QPropertyAnimation>(toast);
    QVERIFY(animation);

    toast.show();
    finishFade(*animation);
    toast.hideAnimation();
    QCOMPARE(animation->state(), QAbstractAnimation::Running);

    // The toast is still visible, and QWidget::show() does nothing for a visible widget, so the
    // new fade-in depends on the toast's own handling.
    toast.show();
    QCOMPARE(animation->state(), QAbstractAnimation::Running);
    // The state is Running for a fade-out too; the end value shows that the direction has changed.
    QCOMPARE(animation->endValue().toDouble(), 1.0);
    finishFade(*animation);
    QCOMPARE(closed.count(), 0);
    QVERIFY(toast.isVisible());
    QCOMPARE(toast.opacity(), 1.0);

    // Showing a toast that is fully faded in must not close it either.
    toast.show();
    finishFade(*animation);
    QCOMPARE(closed.count(), 0);
    QVERIFY(toast.isVisible());
}

void TestNotificationWidget::crossClosesAtOnce()
{
    NotificationWidget toast;
    QSignalSpy closed(&toast, &NotificationWidget::closed);
    toast.show();
    auto* cross = onlyChild<CloseButton>(toast);
    QVERIFY(cross);
    cross->click();
    QCOMPARE(closed.count(), 1);
    // Closing hides the toast and does not destroy it, so the same object can be shown again.
    QVERIFY(toast.isHidden());

    // Shown again, the whole cycle runs once more.
    toast.show();
    QVERIFY(toast.isVisible());
    QCOMPARE(onlyChild<QPropertyAnimation>(toast)->state(), QAbstractAnimation::Running);
}

// A toast closed by its cross is closed once: the pending auto-close and a fade-out under way
// end with it.
void TestNotificationWidget::crossClosesOnce()
{
    // The first pass closes with just the auto-close pending, the second with a fade-out under way
    // as well.
    for (const bool duringFadeOut : {false, true}) {
        NotificationWidget toast;
        QSignalSpy closed(&toast, &NotificationWidget::closed);
        auto* animation = onlyChild<QPropertyAnimation>(toast);
        auto* timer = onlyChild<QTimer>(toast);
        QVERIFY(animation && timer);
        toast.show();
        finishFade(*animation);
        if (duringFadeOut)
            toast.hideAnimation();
        onlyChild<CloseButton>(toast)->click();
        QCOMPARE(closed.count(), 1);
        // A timer left running would start a fade-out on a toast that is already closed.
        QVERIFY2(!timer->isActive(), duringFadeOut ? "fading out" : "shown");
        QCOMPARE(animation->state(), QAbstractAnimation::Stopped);
        // Whatever was still running ends now, and reports nothing more.
        finishFade(*animation);
        // Delivers queued events, so that a late second closed() would be counted below.
        QCoreApplication::processEvents();
        QCOMPARE(closed.count(), 1);
        QVERIFY(toast.isHidden());
    }
}

void TestNotificationWidget::painting_data()
{
    QTest::addColumn<QColor>("background");
    QTest::newRow("default") << QColor(224, 64, 64);
    QTest::newRow("green") << QColor(0, 160, 0);
}

// A rounded box in the background colour, with the corners left transparent.
void TestNotificationWidget::painting()
{
    QFETCH(QColor, background);

    NotificationWidget toast;
    // The default row skips the setter and so checks the colour the toast is built with.
    if (background != toast.backgroundColor())
        toast.setBackgroundColor(background);
    // A new toast has opacity 0.0; at 1.0 the box colour can be compared exactly.
    toast.setOpacity(1.0);
    toast.setTitle(QStringLiteral("Title"));
    // The size comes after the title, since setting a text can fit the toast to its contents.
    toast.resize(200, 80);
    QImage image(toast.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Without DrawChildren the labels and the cross are left out and cannot cover a sampled pixel.
    toast.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);

    QCOMPARE(image.pixelColor(20, 60).rgb(), background.rgb());
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1).alpha(), 0);
}

// The cross is drawn in its colour on both diagonals; the text is not drawn.
void TestNotificationWidget::closeButtonCross()
{
    CloseButton button;
    button.setText(QStringLiteral("X"));
    button.setColor(Qt::blue);
    button.resize(18, 18);
    QImage image(button.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    button.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);

    // In the 18 by 18 button, (9, 9) is the centre, (7, 7) lies on the falling diagonal and (11,
    // 7) on the rising one, where x + y = 18. Comparing blue with red instead of an exact colour
    // allows for smoothed edges.
    for (const QPoint point : {QPoint(9, 9), QPoint(7, 7), QPoint(11, 7)}) {
        const QColor pixel = image.pixelColor(point);
        QVERIFY2(pixel.alpha() > 0 && pixel.blue() > pixel.red(), qPrintable(pixel.name(QColor::HexArgb)));
    }
    // This point lies between the two upper arms, where nothing may be drawn.
    QCOMPARE(image.pixelColor(9, 2).alpha(), 0);
}

NORVEX_TEST_MAIN(TestNotificationWidget)
#include "tst_notificationwidget.moc"
