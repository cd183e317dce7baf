/*
 * Checks the tool button's tinted SVG icon: its colour follows the palette group of the enabled
 * state, and it has an icon only while it has a path. Each check paints the button first and then
 * reads the icon.
 */
#include "ui/widgets/SvgToolButton.h"

#include "WidgetProbe.h"

#include <QTest>

using Zelvorin::SvgToolButton;

class TestSvgToolButton : public QObject
{
    Q_OBJECT

private slots:
    void tint_data();
    void tint();
    void noPathNoIcon();
};

void TestSvgToolButton::tint_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("enabled") << true << QColor("#1ab2ff");
    QTest::newRow("disabled") << false << QColor("#707070");
}

void TestSvgToolButton::tint()
{
    QFETCH(bool, enabled);
    QFETCH(QColor, expected);

    SvgToolButton button;
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::ButtonText, QColor("#1ab2ff"));
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, QColor("#1ab2ff"));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor("#707070"));
    button.setPalette(palette);
    button.setEnabled(enabled);
    // The path comes last, after the palette and the enabled state, so the first icon has to pick
    // up a colour that was already in place.
    button.setSvgPath(QStringLiteral(":/icons/window.svg"));
    WidgetProbe::paint(button);
    QCOMPARE(WidgetProbe::iconColor(button).rgb(), expected.rgb());
}

void TestSvgToolButton::noPathNoIcon()
{
    SvgToolButton button;
    WidgetProbe::paint(button);
    QVERIFY(button.icon().isNull());

    button.setSvgPath(QStringLiteral(":/icons/window.svg"));
    WidgetProbe::paint(button);
    QVERIFY(!button.icon().isNull());
    // Taking the path away must undo the icon that was just drawn, and the paint that follows must
    // not restore it.
    button.setSvgPath(QString());
    WidgetProbe::paint(button);
    QVERIFY(button.icon().isNull());
}

NORVEX_TEST_MAIN(TestSvgToolButton)
#include "tst_svgtoolbutton.moc"
