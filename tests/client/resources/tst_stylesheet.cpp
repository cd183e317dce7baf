/*
 * Checks that the application's style sheet gives buttons, switches, check boxes and form fields
 * the right colours for their dynamic properties and enabled state. The sheet is installed once on
 * the application object before the tests run, and each later test depends on it. A test builds a
 * widget, sets its properties and state, has it repolished so that the rules are matched again,
 * and then reads a colour from the palette, the icon or a pixel of a grabbed image. The expected
 * colours are written out here, so a colour changed in the sheet has to be changed here too.
 */
#include "ui/widgets/SvgPushButton.h"
#include "ui/widgets/SwitchButton.h"

#include "WidgetProbe.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QFile>
#include <QTest>

#include <memory>

using Zelvorin::SvgPushButton;
using Zelvorin::SwitchButton;

namespace {

using Properties = QList<QPair<QByteArray, QString>>;

// Any kind other than "svg" gives a plain QPushButton, so a misspelt kind in a row is not
// reported. The caller owns the button, which has no parent.
std::unique_ptr<QPushButton> makeButton(const QString& kind)
{
    if (kind == QLatin1String("svg"))
        return std::make_unique<SvgPushButton>(QStringLiteral(":/icons/server.svg"), QString());
    return std::make_unique<QPushButton>();
}

// Values are stored as strings, which is what the sheet's attribute selectors compare with.
// Nothing is restyled here: the caller has to repolish the widget afterwards.
void setProperties(QWidget& widget, const Properties& properties)
{
    for (const auto& property : properties)
        widget.setProperty(property.first.constData(), property.second);
}

} // namespace

// The rows carry these two enums as column values, so both are declared as metatypes. The macro
// has to stand at global scope, ahead of the addColumn and QFETCH calls that use the types.
Q_DECLARE_METATYPE(QPalette::ColorGroup)
Q_DECLARE_METATYPE(QPalette::ColorRole)

// Probes the application's style sheet through what it puts into a polished widget's palette.
class TestStyleSheet : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the slots by name: initTestCase runs before the others, and a slot ending in
    // _data fills the table for the slot it is named after.
    void initTestCase();
    void polishedPalette_data();
    void polishedPalette();
    void propertyNeedsRepolish();
    void flashingIconTakesFlashColour();
    void switchButtonLook_data();
    void switchButtonLook();
    void disabledIndicatorReads();
    void disabledFieldLook_data();
    void disabledFieldLook();
};

void TestStyleSheet::initTestCase()
{
    QFile file(QStringLiteral(":/themes/standard/standard.qss"));
    // A failed check here leaves the function before a sheet is set, and Qt Test then skips the
    // remaining tests instead of running them unstyled.
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A rule the parser rejects is reported as a warning when the sheet is first used.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    qApp->setStyleSheet(QString::fromLatin1(file.readAll()));
    // Polishing a throwaway button forces the first use of the sheet inside this function. The
    // warning filter lasts only until the current test function ends, so a parse error that
    // surfaced later would go unnoticed.
    QPushButton probe;
    probe.ensurePolished();
}

void TestStyleSheet::polishedPalette_data()
{
    // Each row below streams its values in the order of these columns, and polishedPalette fetches
    // them by the same names.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Properties>("properties");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QPalette::ColorGroup>("group");
    QTest::addColumn<QPalette::ColorRole>("role");
    QTest::addColumn<QColor>("expected");

    const Properties tool{{"control", "toolbutton"}};
    const Properties error{{"control", "toolbutton"}, {"flash", "error"}};
    const Properties warning{{"control", "toolbutton"}, {"flash", "warning"}};
    const Properties idle{{"control", "toolbutton"}, {"flash", ""}};
    // The palette is asked for a named group, so the button need not be shown or active. Rows with
    // enabled set read Inactive and rows without it read Disabled; the flag and the group have to
    // be changed together.
    const auto I = QPalette::Inactive;
    const auto D = QPalette::Disabled;
    const auto text = QPalette::ButtonText;
    const auto back = QPalette::Button;

    QTest::newRow("plain tool button") << "plain" << tool << true << I << back << QColor(Qt::white);
    QTest::newRow("svg tool button") << "svg" << tool << true << I << back << QColor(Qt::white);
    QTest::newRow("svg tool button text") << "svg" << tool << true << I << text << QColor(Qt::black);
    QTest::newRow("svg flash error text") << "svg" << error << true << I << text << QColor(Qt::white);
    QTest::newRow("svg flash error back") << "svg" << error << true << I << back << QColor("#cc0000");
    QTest::newRow("svg flash warning") << "svg" << warning << true << I << back << QColor("#e2e200");
    QTest::newRow("svg flash idle") << "svg" << idle << true << I << back << QColor(Qt::white);
    // A disabled tool button has a grey of its own, #909090, where the other disabled backgrounds
    // in this table are #808080.
    QTest::newRow("svg tool disabled") << "svg" << tool << false << D << back << QColor("#909090");

    // These four sets pin down which clock property wins. With neither property set, or with
    // synchronized "false" even though valid is "true", the text is red; synchronized "true" with
    // valid "false" gives yellow; both "true" give green.
    const Properties clock{{"control", "infobutton"}};
    const Properties unsynced{{"control", "infobutton"}, {"synchronized", "false"}, {"valid", "true"}};
    const Properties invalid{{"control", "infobutton"}, {"synchronized", "true"}, {"valid", "false"}};
    const Properties valid{{"control", "infobutton"}, {"synchronized", "true"}, {"valid", "true"}};
    // clang-format off
    QTest::newRow("clock") << "svg" << clock << true << I << text << QColor("#cc0000");
    QTest::newRow("clock unsynchronized") << "svg" << unsynced << true << I << text << QColor("#cc0000");
    QTest::newRow("clock invalid") << "svg" << invalid << true << I << text << QColor("#e2e200");
    QTest::newRow("clock valid") << "svg" << valid << true << I << text << QColor("#00c100");

    QTest::newRow("servo off") << "plain" << Properties{{"control", "servo"}, {"state", "off"}} << true << I
                               << back << QColor("#cc0000");
    QTest::newRow("servo on") << "plain" << Properties{{"control", "servo"}, {"state", "on"}} << true << I
                              << back << QColor("#00c100");
    QTest::newRow("standby active") << "plain" << Properties{{"control", "standby"}, {"state", "active"}}
                                    << true << I << back << QColor("#cc0000");
    QTest::newRow("mode acquire") << "plain" << Properties{{"control", "mode"}, {"state", "acquire"}} << true
                                  << I << back << QColor("#6df76d");
    QTest::newRow("mode disabled text") << "plain" << Properties{{"control", "mode"}, {"state", "active"}}
                                        << false << D << text << QColor(Qt::white);
    QTest::newRow("primary action") << "plain" << Properties{{"style", "primary"}} << true << I << back
                                    << QColor("#007bff");

    // Every kind of control looks disabled when it is: grey, not the colour that invites a click.
    const Properties primary{{"style", "primary"}};
    QTest::newRow("primary action disabled") << "plain" << primary << false << D << back << QColor("#808080");
    QTest::newRow("primary action disabled text") << "plain" << primary << false << D << text << QColor(Qt::white);
    QTest::newRow("yellow action disabled") << "plain" << Properties{{"style", "primary-yellow"}} << false << D
                                            << back << QColor("#808080");
    QTest::newRow("primary control disabled") << "plain" << Properties{{"control", "primary"}} << false << D
                                              << back << QColor("#808080");
    QTest::newRow("channel settings disabled") << "plain" << Properties{{"control", "channel-settings"}} << false
                                               << D << text << QColor("#808080");
    QTest::newRow("clock disabled") << "svg" << valid << false << D << text << QColor("#808080");
    // clang-format on
}

void TestStyleSheet::polishedPalette()
{
    QFETCH(QString, kind);
    QFETCH(Properties, properties);
    QFETCH(bool, enabled);
    QFETCH(QPalette::ColorGroup, group);
    QFETCH(QPalette::ColorRole, role);
    QFETCH(QColor, expected);

    const auto button = makeButton(kind);
    // The first polish happens before any property is set, so the row tests restyling a button
    // that already has a look, as when a state changes at run time.
    button->ensurePolished();

    setProperties(*button, properties);
    button->setEnabled(enabled);
    WidgetProbe::repolish(*button);
    // rgb() leaves out alpha and the colour's internal format, so only red, green and blue count.
    // For "svg flash error back", the Inactive Button colour has to come out as #cc0000, where the
    // same button without flash is white.
    QCOMPARE(button->palette().color(group, role).rgb(), expected.rgb());
}

// The rules are matched at polish time only: a property change alone changes nothing.
void TestStyleSheet::propertyNeedsRepolish()
{
    SvgPushButton clock(QStringLiteral(":/icons/clock.svg"), QString());
    clock.setProperty("control", QStringLiteral("infobutton"));
    WidgetProbe::repolish(clock);
    const QColor red("#cc0000");
    QCOMPARE(clock.palette().color(QPalette::Inactive, QPalette::ButtonText).rgb(), red.rgb());

    // Booleans work as well as the strings used in the table, because the selector compares the
    // value's text, "true".
    clock.setProperty("synchronized", true);
    clock.setProperty("valid", true);
    // The old red is the expected result here. This check would fail if SvgPushButton began to
    // repolish itself when a property changes.
    QCOMPARE(clock.palette().color(QPalette::Inactive, QPalette::ButtonText).rgb(), red.rgb());

    WidgetProbe::repolish(clock);
    QCOMPARE(clock.palette().color(QPalette::Inactive, QPalette::ButtonText).rgb(), QColor("#00c100").rgb());
}

// An icon button of the menu bar that flashes shows the error colours on its icon too.
void TestStyleSheet::flashingIconTakesFlashColour()
{
    // Each of the three steps repolishes, then paints, then reads the icon's colour, so what is
    // compared is the icon after a paint with the new style and not merely the palette.
    SvgPushButton button(QStringLiteral(":/icons/triangle-exclamation.svg"), QString());
    button.setProperty("control", QStringLiteral("toolbutton"));
    WidgetProbe::repolish(button);
    WidgetProbe::paint(button);
    QCOMPARE(WidgetProbe::iconColor(button).rgb(), QColor(Qt::black).rgb());

    button.setProperty("flash", QStringLiteral("error"));
    WidgetProbe::repolish(button);
    WidgetProbe::paint(button);
    QCOMPARE(WidgetProbe::iconColor(button).rgb(), QColor(Qt::white).rgb());

    // The icon has to return to black, which shows that a flash leaves no colour behind. The
    // property itself still exists, since only an invalid QVariant would remove it.
    button.setProperty("flash", QString());
    WidgetProbe::repolish(button);
    WidgetProbe::paint(button);
    QCOMPARE(WidgetProbe::iconColor(button).rgb(), QColor(Qt::black).rgb());
}

void TestStyleSheet::switchButtonLook_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QColor>("background");

    QTest::newRow("off") << false << true << QString() << QColor("#F0F0F0");
    QTest::newRow("checked") << true << true << QString() << QColor("#00c100");
    QTest::newRow("disabled") << false << false << QString() << QColor("#808080");
    // Disabled wins over checked: this row expects the grey of "disabled", not the green of
    // "checked".
    QTest::newRow("checked and disabled") << true << false << QString() << QColor("#808080");
    QTest::newRow("red") << false << true << QStringLiteral("red") << QColor("#cc0000");
}

// The switch draws what the sheet says for its state, sampled just inside its border.
void TestStyleSheet::switchButtonLook()
{
    QFETCH(bool, checked);
    QFETCH(bool, enabled);
    QFETCH(QString, style);
    QFETCH(QColor, background);

    SwitchButton button;
    // The fixed size keeps the sampled pixel at the same place in the switch, whatever its size
    // hint would be.
    button.resize(80, 24);
    if (!style.isEmpty())
        button.setProperty("style", style);
    button.setChecked(checked);
    button.setEnabled(enabled);
    // The state and the style property are set first, so that this one repolish matches the rules
    // against all of them.
    button.repolish();

    // grab() renders the widget without showing it. The coordinates count pixels of the image,
    // which equal widget coordinates at a device pixel ratio of 1.
    const QImage image = button.grab().toImage();
    QCOMPARE(image.pixelColor(3, 3).rgb(), background.rgb());
}

// An indicator is disabled because the operator cannot change it, not because it does not apply.
void TestStyleSheet::disabledIndicatorReads()
{
    QCheckBox indicator(QStringLiteral("Heading Valid"));
    indicator.setProperty("style", QStringLiteral("indicator"));
    indicator.setEnabled(false);
    WidgetProbe::repolish(indicator);
    QCOMPARE(indicator.palette().color(QPalette::Disabled, QPalette::WindowText).rgb(), QColor(Qt::black).rgb());

    // The counterpart without the style property: its disabled text must not be black, which
    // proves that the black above comes from the indicator rule and not from the default look. The
    // exact colour is left open.
    QCheckBox plain(QStringLiteral("Other"));
    plain.setEnabled(false);
    WidgetProbe::repolish(plain);
    QVERIFY(plain.palette().color(QPalette::Disabled, QPalette::WindowText).rgb() != QColor(Qt::black).rgb());
}

void TestStyleSheet::disabledFieldLook_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("align");
    QTest::addColumn<QColor>("enabledBack");
    QTest::addColumn<QColor>("disabledBack");
    QTest::addColumn<QColor>("disabledText");

    const QColor grey("#e0e0e0");
    const QColor dim("#606060");
    // clang-format off
    QTest::newRow("line edit") << "line" << "right" << QColor(Qt::white) << grey << dim;
    // The same colours as the row before, so the alignment must not affect how a disabled field
    // looks.
    QTest::newRow("line edit, bottom") << "line" << "bottom" << QColor(Qt::white) << grey << dim;
    QTest::newRow("text edit") << "text" << "bottom" << QColor(Qt::white) << grey << dim;
    QTest::newRow("spin box") << "spin" << "right" << QColor(Qt::white) << grey << dim;
    QTest::newRow("double spin box") << "double" << "right" << QColor(Qt::white) << grey << dim;
    // clang-format on
}

// Form fields the operator cannot edit (a viewer's page) are grey, just inside their border.
void TestStyleSheet::disabledFieldLook()
{
    QFETCH(QString, kind);
    QFETCH(QString, align);
    QFETCH(QColor, enabledBack);
    QFETCH(QColor, disabledBack);
    QFETCH(QColor, disabledText);

    std::unique_ptr<QWidget> field;
    // A kind that is none of the three named ones becomes a QDoubleSpinBox, which is how the
    // "double" row gets its field.
    if (kind == QLatin1String("line"))
        field = std::make_unique<QLineEdit>(QStringLiteral("10.0.0.1"));
    else if (kind == QLatin1String("text"))
        field = std::make_unique<QTextEdit>();
    else if (kind == QLatin1String("spin"))
        field = std::make_unique<QSpinBox>();
    else
        field = std::make_unique<QDoubleSpinBox>();
    field->setProperty("control", QStringLiteral("form"));
    field->setProperty("align", align);
    field->resize(120, 40);
    // Changes the state, repolishes and only then grabs, so the pixel shows the style of the new
    // state. The field stays in that state after the call.
    const auto backAt = [&field](bool enabled) {
        field->setEnabled(enabled);
        WidgetProbe::repolish(*field);
        return field->grab().toImage().pixelColor(4, 4).rgb();
    };
    QCOMPARE(backAt(true), enabledBack.rgb());
    // This has to remain the last call of backAt, because the palette check after it reads the
    // field as left here, disabled and repolished. For "line edit" the pixel goes from white to
    // #e0e0e0 and the text colour is then #606060.
    QCOMPARE(backAt(false), disabledBack.rgb());
    QCOMPARE(field->palette().color(QPalette::Disabled, QPalette::Text).rgb(), disabledText.rgb());
}

// initTestCase uses qApp, so a QApplication has to exist before the tests run. The moc output is
// included below because the Q_OBJECT class is defined in a source file and not in a header.
NORVEX_TEST_MAIN(TestStyleSheet)
#include "tst_stylesheet.moc"
