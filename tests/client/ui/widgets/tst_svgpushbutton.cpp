/*
 * Checks a push button that draws its SVG icon in the colour its palette or style sheet gives for
 * its current state. Most cases follow one path: set the path, palette, property or icon size,
 * paint through WidgetProbe, then read the button's icon. The paint has to come before the
 * reading, because the cases expect a changed colour or size to show in the icon once the button
 * has been drawn. Table-driven cases take their rows from the slot of the same name ending in
 * _data.
 */
#include "ui/widgets/SvgPushButton.h"

#include "WidgetProbe.h"

#include <QTest>

using Zelvorin::SvgPushButton;

namespace {

const QString kGear = QStringLiteral(":/icons/gear.svg");

// Active and Inactive get the same colour, so a result does not depend on whether the button's
// window has the focus; only enabling or disabling the button switches between the two colours.
QPalette groupPalette(const QColor& enabled, const QColor& disabled)
{
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::ButtonText, enabled);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, enabled);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    return palette;
}

} // namespace

class TestSvgPushButton : public QObject
{
    Q_OBJECT

private slots:
    void constructors_data();
    void constructors();
    void tintFollowsState_data();
    void tintFollowsState();
    void tintFollowsPolishedProperty_data();
    void tintFollowsPolishedProperty();
    void unchangedPaintKeepsIcon();
    void emptyPathRemovesIconForGood();
    void sameShapeInTwoColours();
    void iconFollowsIconSize();
};

void TestSvgPushButton::constructors_data()
{
    // The number picks the constructor in the switch of constructors(); 3 is taken by its default
    // branch.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hasIcon");

    QTest::newRow("parent only") << 0 << QString() << false;
    QTest::newRow("path and text") << 1 << QStringLiteral("Add") << true;
    QTest::newRow("empty path and text") << 2 << QStringLiteral("Exit") << false;
    QTest::newRow("text only") << 3 << QStringLiteral("Close") << false;
}

void TestSvgPushButton::constructors()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(bool, hasIcon);

    QWidget parent;
    // Declared after the parent, so it is destroyed first and the button leaves its parent's child
    // list. In the opposite order the parent would delete the button and the pointer would delete
    // it a second time.
    std::unique_ptr<SvgPushButton> made;
    // clang-format off
    switch (kind) {
    case 0: made = std::make_unique<SvgPushButton>(&parent); break;
    case 1: made = std::make_unique<SvgPushButton>(kGear, text, &parent); break;
    case 2: made = std::make_unique<SvgPushButton>(QString(), text, &parent); break;
    default: made = std::make_unique<SvgPushButton>(text, &parent); break;
    }
    // clang-format on
    SvgPushButton& button = *made;
    QCOMPARE(button.parentWidget(), &parent);
    QCOMPARE(button.text(), text);

    // The icon is judged after a paint, so a button without a path must also get through being
    // drawn without gaining one.
    WidgetProbe::paint(button);
    QCOMPARE(!button.icon().isNull(), hasIcon);
}

void TestSvgPushButton::tintFollowsState_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("enabled") << true << QColor("#00c100");
    QTest::newRow("disabled") << false << QColor("#808080");
}

void TestSvgPushButton::tintFollowsState()
{
    QFETCH(bool, enabled);
    QFETCH(QColor, expected);

    SvgPushButton button(kGear, QString());
    button.setPalette(groupPalette(QColor("#00c100"), QColor("#808080")));
    button.setEnabled(enabled);
    WidgetProbe::paint(button);
    QCOMPARE(WidgetProbe::iconColor(button).rgb(), expected.rgb());

    // Toggling the state repaints in the other group's colour.
    button.setEnabled(!enabled);
    WidgetProbe::paint(button);
    // Only a difference is asked for: the enabled row starts at #00c100 and must leave it once
    // disabled, and the disabled row must leave #808080 once enabled.
    QVERIFY(WidgetProbe::iconColor(button).rgb() != expected.rgb());
}

void TestSvgPushButton::tintFollowsPolishedProperty_data()
{
    QTest::addColumn<QString>("flash");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("error") << QStringLiteral("error") << QColor("#cc0000");
    QTest::newRow("warning") << QStringLiteral("warning") << QColor("#e2e200");
    // Neither bracketed rule of the style sheet names this value, so the plain rule's black must
    // still hold after the re-polish.
    QTest::newRow("idle") << QString() << QColor(Qt::black);
}

// A property change plus a re-polish is all it takes for the icon to change colour.
void TestSvgPushButton::tintFollowsPolishedProperty()
{
    QFETCH(QString, flash);
    QFETCH(QColor, expected);

    SvgPushButton button(kGear, QString());
    // A style sheet writes the :: of a C++ namespace as two hyphens, so these selectors match the
    // class by its qualified name.
    button.setStyleSheet(QStringLiteral("Zelvorin--SvgPushButton { color: black; }"
                                        "Zelvorin--SvgPushButton[flash=\"error\"] { color: #cc0000; }"
                                        "Zelvorin--SvgPushButton[flash=\"warning\"] { color: #e2e200; }"));
    WidgetProbe::paint(button);
    QCOMPARE(WidgetProbe::iconColor(button).rgb(), QColor(Qt::black).rgb());

    button.setProperty("flash", flash);
    // Qt does not match property selectors again when a dynamic property changes; without this
    // step the button would keep the colour of the first polish.
    WidgetProbe::repolish(button);
    WidgetProbe::paint(button);
    QCOMPARE(WidgetProbe::iconColor(button).rgb(), expected.rgb());
}

void TestSvgPushButton::unchangedPaintKeepsIcon()
{
    SvgPushButton button(kGear, QStringLiteral("Settings"));
    WidgetProbe::paint(button);
    // The cache key changes when an icon is replaced, so an equal key after the second paint shows
    // that the button kept its icon instead of setting a new one.
    const qint64 first = button.icon().cacheKey();
    WidgetProbe::paint(button);
    QCOMPARE(button.icon().cacheKey(), first);

    button.setPalette(groupPalette(Qt::blue, Qt::gray));
    WidgetProbe::paint(button);
    QVERIFY(button.icon().cacheKey() != first);
}

void TestSvgPushButton::emptyPathRemovesIconForGood()
{
    SvgPushButton button(kGear, QString());
    WidgetProbe::paint(button);
    QVERIFY(!button.icon().isNull());

    button.setSvgPath(QString());
    // Read before any paint: clearing the path must drop the icon at once.
    QVERIFY(button.icon().isNull());
    // A colour change is what makes a button with a path draw its icon anew, so here it must not
    // bring the old one back. The red also stays in the palette for the check after the next path
    // is set.
    button.setPalette(groupPalette(Qt::red, Qt::gray));
    WidgetProbe::paint(button);
    QVERIFY(button.icon().isNull());

    button.setSvgPath(QStringLiteral(":/icons/plus.svg"));
    WidgetProbe::paint(button);
    QCOMPARE(WidgetProbe::iconColor(button).rgb(), QColor(Qt::red).rgb());
}

void TestSvgPushButton::sameShapeInTwoColours()
{
    SvgPushButton enabled(kGear, QString());
    SvgPushButton disabled(kGear, QString());
    for (SvgPushButton* button : {&enabled, &disabled})
        button->setPalette(groupPalette(QColor("#00c100"), QColor("#cc0000")));
    // Both buttons hold the same palette; this alone makes the second one use its Disabled colour,
    // so the shapes must agree while the colours differ.
    disabled.setEnabled(false);
    WidgetProbe::paint(enabled);
    WidgetProbe::paint(disabled);

    QCOMPARE(WidgetProbe::iconShape(enabled), WidgetProbe::iconShape(disabled));
    QCOMPARE(WidgetProbe::iconColor(enabled).rgb(), QColor("#00c100").rgb());
    QCOMPARE(WidgetProbe::iconColor(disabled).rgb(), QColor("#cc0000").rgb());
}

void TestSvgPushButton::iconFollowsIconSize()
{
    SvgPushButton button(kGear, QString());
    button.setIconSize(QSize(40, 40));
    WidgetProbe::paint(button);
    const QList<QSize> sizes = button.icon().availableSizes();
    // One entry means that the icon holds a single pixmap, made for the requested size, with none
    // left over from the default size.
    QCOMPARE(sizes.size(), 1);
    QCOMPARE(sizes.first(), QSize(40, 40));
}

NORVEX_TEST_MAIN(TestSvgPushButton)
#include "tst_svgpushbutton.moc"
