/*
 * Checks a two-state button whose text names its state, with one label for on and one for off. The
 * cases change the state by mouse, by setChecked(), by click() and through an exclusive group,
 * then compare the text with the label of the state reached. Signal spies count the emissions
 * alongside, since the text must be right even when no signal gets out.
 */
#include "ui/widgets/SwitchButton.h"

#include <QButtonGroup>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using Zelvorin::SwitchButton;

class TestSwitchButton : public QObject
{
    Q_OBJECT

private slots:
    void labels_data();
    void labels();
    void clickToggles();
    void setCheckedSameStateIsQuiet();
    void labelChangeShowsInItsState();
    void disabledKeepsText();
    void textFollowsQuietChanges();
};

void TestSwitchButton::labels_data()
{
    // Selects the constructor in labels(). The first row passes no labels, so its texts are the
    // button's defaults.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("offText");
    QTest::addColumn<QString>("onText");

    // clang-format off
    QTest::newRow("parent only") << 0 << "Disabled" << "Enabled";
    QTest::newRow("two labels") << 1 << "Off" << "On";
    // A single label serves both states, so the text stays the same when the button is toggled.
    QTest::newRow("one label") << 2 << "Power" << "Power";
    QTest::newRow("empty labels") << 3 << "" << "";
    // clang-format on
}

void TestSwitchButton::labels()
{
    QFETCH(int, kind);
    QFETCH(QString, offText);
    QFETCH(QString, onText);

    QWidget parent;
    // Must be destroyed before the parent, hence declared after it; otherwise the button would be
    // deleted twice.
    std::unique_ptr<SwitchButton> made;
    // clang-format off
    switch (kind) {
    case 0: made = std::make_unique<SwitchButton>(&parent); break;
    // The constructor takes the on label first while the table lists the off text first, so
    // swapped labels would show "On" on a button that is still unchecked.
    case 1: made = std::make_unique<SwitchButton>(QStringLiteral("On"), QStringLiteral("Off"), &parent); break;
    case 2: made = std::make_unique<SwitchButton>(QStringLiteral("Power"), &parent); break;
    default: made = std::make_unique<SwitchButton>(QString(), QString(), &parent); break;
    }
    // clang-format on
    SwitchButton& button = *made;
    QCOMPARE(button.parentWidget(), &parent);
    QVERIFY(button.isCheckable());
    QVERIFY(!button.isChecked());
    QVERIFY(button.icon().isNull());
    QCOMPARE(button.text(), offText);

    button.setChecked(true);
    QCOMPARE(button.text(), onText);
    button.setChecked(false);
    QCOMPARE(button.text(), offText);
}

void TestSwitchButton::clickToggles()
{
    SwitchButton button;
    // A spy records only what is emitted after it is made, so both exist before the first click.
    QSignalSpy toggled(&button, &QAbstractButton::toggled);
    QSignalSpy clicked(&button, &QAbstractButton::clicked);

    QTest::mouseClick(&button, Qt::LeftButton);
    QVERIFY(button.isChecked());
    QCOMPARE(button.text(), QStringLiteral("Enabled"));
    QCOMPARE(toggled.count(), 1);
    QCOMPARE(clicked.count(), 1);

    QTest::mouseClick(&button, Qt::LeftButton);
    QVERIFY(!button.isChecked());
    QCOMPARE(button.text(), QStringLiteral("Disabled"));
    QCOMPARE(toggled.count(), 2);
}

void TestSwitchButton::setCheckedSameStateIsQuiet()
{
    SwitchButton button(QStringLiteral("On"), QStringLiteral("Off"));
    QSignalSpy toggled(&button, &QAbstractButton::toggled);
    QSignalSpy clicked(&button, &QAbstractButton::clicked);

    // A new button is already unchecked, so this changes nothing and must emit nothing.
    button.setChecked(false);
    QCOMPARE(toggled.count(), 0);
    QCOMPARE(button.text(), QStringLiteral("Off"));

    button.setChecked(true);
    button.setChecked(true);
    // Of the two calls only the first changes the state, so one emission is counted, not two.
    QCOMPARE(toggled.count(), 1);
    // Setting the state in code is not an operator's click.
    QCOMPARE(clicked.count(), 0);
}

void TestSwitchButton::labelChangeShowsInItsState()
{
    SwitchButton button;
    button.setOnLabel(QStringLiteral("Running"));
    // The button is off, so a new on label must not show yet; it appears once the button is
    // checked below.
    QCOMPARE(button.text(), QStringLiteral("Disabled"));
    button.setOffLabel(QStringLiteral("Stopped"));
    QCOMPARE(button.text(), QStringLiteral("Stopped"));

    button.setChecked(true);
    QCOMPARE(button.text(), QStringLiteral("Running"));
    // Here the label being replaced is the one on display, so the text must change without a
    // toggle.
    button.setOnLabel(QStringLiteral("Active"));
    QCOMPARE(button.text(), QStringLiteral("Active"));
}

void TestSwitchButton::disabledKeepsText()
{
    SwitchButton button;
    button.setChecked(true);
    button.setEnabled(false);
    QCOMPARE(button.text(), QStringLiteral("Enabled"));
    QVERIFY(button.isChecked());
    // Disabling a button stops user input, not calls from code, so the state and the text still
    // change together.
    button.setChecked(false);
    QCOMPARE(button.text(), QStringLiteral("Disabled"));
}

NORVEX_TEST_MAIN(TestSwitchButton)
// Panels set switches from the controller with their signals blocked, some through a base-class
// pointer or an exclusive group: the text names the state all the same.
void TestSwitchButton::textFollowsQuietChanges()
{
    SwitchButton button(QStringLiteral("Auto Rx On"), QStringLiteral("Auto Rx Off"));
    QSignalSpy toggled(&button, &QAbstractButton::toggled);
    {
        // While the blocker lives the button emits nothing, so a text updated from a slot
        // connected to toggled would stay at "Auto Rx Off".
        const QSignalBlocker blocker(&button);
        button.setChecked(true);
    }
    QVERIFY(button.isChecked());
    QCOMPARE(button.text(), QStringLiteral("Auto Rx On"));
    {
        const QSignalBlocker blocker(&button);
        // setChecked() is not virtual in QAbstractButton, so a call through the base class would
        // pass by a function of the same name in the derived class.
        static_cast<QAbstractButton&>(button).setChecked(false);
    }
    QCOMPARE(button.text(), QStringLiteral("Auto Rx Off"));
    {
        const QSignalBlocker blocker(&button);
        // The button is off at this point, so the click turns it on.
        button.click();
    }
    QCOMPARE(button.text(), QStringLiteral("Auto Rx On"));
    // The state changed three times, each time inside a blocked scope, so the spy must have seen
    // none of them.
    QCOMPARE(toggled.count(), 0);

    // Another switch of an exclusive group takes the check from it.
    QWidget row;
    auto* first = new SwitchButton(QStringLiteral("A on"), QStringLiteral("A off"), &row);
    auto* second = new SwitchButton(QStringLiteral("B on"), QStringLiteral("B off"), &row);
    QButtonGroup group;
    group.setExclusive(true);
    group.addButton(first);
    group.addButton(second);
    first->setChecked(true);
    {
        // Both are blocked, so neither button can learn of the change through a signal of its own
        // or of the other.
        const QSignalBlocker blockFirst(first);
        const QSignalBlocker blockSecond(second);
        // Checking the second makes the group uncheck the first, which gets no direct call from
        // here and must still show its off label.
        second->setChecked(true);
    }
    QCOMPARE(first->text(), QStringLiteral("A off"));
    QCOMPARE(second->text(), QStringLiteral("B on"));
}

#include "tst_switchbutton.moc"
