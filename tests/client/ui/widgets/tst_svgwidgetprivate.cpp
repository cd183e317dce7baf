#include "ui/widgets/SvgWidgetPrivate.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using Zelvorin::SvgWidgetPrivate;

namespace {

// A 10 x 10 drawing: a red square in the left half, nothing on the right.
const char* const kHalfSquare = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
                                "<rect x='0' y='0' width='5' height='10' fill='#ff0000'/></svg>";

QString writeSvg(const QTemporaryDir& dir, const QString& name, const char* content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) < 0)
        return QString();
    return path;
}

} // namespace

class TestSvgWidgetPrivate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void render_data();
    void render();
    void renderWithoutPathIsTransparent();
    void copyKeepsSettingsButNotPixmap();
    void setColorReportsChange_data();
    void setColorReportsChange();
    void newPathDropsPixmap();
    void stateTakenAgainGivesTheSamePixmap();
    void iconsOfOneResourceDrawApart();

private:
    QTemporaryDir m_dir;
    QString m_halfSquare;
};

void TestSvgWidgetPrivate::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_halfSquare = writeSvg(m_dir, "half.svg", kHalfSquare);
    QVERIFY(!m_halfSquare.isEmpty());
}

void TestSvgWidgetPrivate::render_data()
{
    QTest::addColumn<QColor>("tint");
    QTest::addColumn<QSize>("size");

    QTest::newRow("green 20") << QColor("#00c100") << QSize(20, 20);
    QTest::newRow("white 16") << QColor(Qt::white) << QSize(16, 16);
    QTest::newRow("yellow 48x24") << QColor("#e2e200") << QSize(48, 24);
}

// The drawing's own colour is replaced by the tint, and its empty part stays transparent.
void TestSvgWidgetPrivate::render()
{
    QFETCH(QColor, tint);
    QFETCH(QSize, size);

    SvgWidgetPrivate icon(m_halfSquare, Qt::black);
    icon.setColor(tint);
    icon.setSize(size);
    icon.render();

    const QImage image = icon.pixmap().toImage();
    QCOMPARE(image.size(), size);
    const QColor inside = image.pixelColor(size.width() / 4, size.height() / 2);
    QCOMPARE(inside.rgb(), tint.rgb());
    QCOMPARE(inside.alpha(), 255);
    QCOMPARE(image.pixelColor(size.width() * 3 / 4, size.height() / 2).alpha(), 0);
}

void TestSvgWidgetPrivate::renderWithoutPathIsTransparent()
{
    SvgWidgetPrivate icon;
    icon.setSize(QSize(8, 8));
    icon.render();
    const QImage image = icon.pixmap().toImage();
    QCOMPARE(image.size(), QSize(8, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            QCOMPARE(image.pixelColor(x, y).alpha(), 0);
}

void TestSvgWidgetPrivate::copyKeepsSettingsButNotPixmap()
{
    SvgWidgetPrivate icon(m_halfSquare, Qt::blue);
    icon.setSize(QSize(12, 12));
    icon.render();
    QVERIFY(!icon.pixmap().isNull());

    SvgWidgetPrivate copy(icon);
    QCOMPARE(copy.path(), m_halfSquare);
    QVERIFY(copy.pixmap().isNull());
    QVERIFY(!copy.setColor(Qt::blue));

    copy.render();
    QCOMPARE(copy.pixmap().size(), QSize(12, 12));
    QCOMPARE(copy.pixmap().toImage().pixelColor(2, 6).rgb(), QColor(Qt::blue).rgb());
}

void TestSvgWidgetPrivate::setColorReportsChange_data()
{
    QTest::addColumn<QColor>("first");
    QTest::addColumn<QColor>("second");
    QTest::addColumn<bool>("changed");

    QTest::newRow("same") << QColor(Qt::black) << QColor(Qt::black) << false;
    QTest::newRow("different") << QColor(Qt::black) << QColor("#cc0000") << true;
    QTest::newRow("alpha only") << QColor(0, 0, 0, 255) << QColor(0, 0, 0, 128) << true;
}

void TestSvgWidgetPrivate::setColorReportsChange()
{
    QFETCH(QColor, first);
    QFETCH(QColor, second);
    QFETCH(bool, changed);

    SvgWidgetPrivate icon(QString(), first);
    QCOMPARE(icon.setColor(second), changed);
    QVERIFY(!icon.setColor(second));
}

void TestSvgWidgetPrivate::newPathDropsPixmap()
{
    SvgWidgetPrivate icon(m_halfSquare);
    icon.setSize(QSize(10, 10));
    icon.render();
    QVERIFY(!icon.pixmap().isNull());

    icon.setPath(m_halfSquare);
    QVERIFY(!icon.pixmap().isNull());

    icon.setPath(QString());
    QVERIFY(icon.path().isEmpty());
    QVERIFY(icon.pixmap().isNull());
}

// A button that goes disabled and back on every reconnection must not make a new pixmap each
// time: Qt's pixmap cache keys on the pixmap, and would keep a copy of every one.
void TestSvgWidgetPrivate::stateTakenAgainGivesTheSamePixmap()
{
    SvgWidgetPrivate icon(m_halfSquare, Qt::white);
    icon.setSize(QSize(16, 16));
    icon.render();
    const qint64 enabled = icon.pixmap().cacheKey();
    QVERIFY(icon.setColor(Qt::gray));
    icon.render();
    const qint64 disabled = icon.pixmap().cacheKey();
    QVERIFY(disabled != enabled);
    QCOMPARE(icon.pixmap().toImage().pixelColor(2, 8).rgb(), QColor(Qt::gray).rgb());
    for (int round = 0; round < 20; ++round) {
        QVERIFY(icon.setColor(Qt::white));
        icon.render();
        QCOMPARE(icon.pixmap().cacheKey(), enabled);
        QVERIFY(icon.setColor(Qt::gray));
        icon.render();
        QCOMPARE(icon.pixmap().cacheKey(), disabled);
    }
    // Another size is drawn anew, at its size.
    icon.setSize(QSize(24, 24));
    icon.render();
    QCOMPARE(icon.pixmap().size(), QSize(24, 24));
    QVERIFY(icon.pixmap().cacheKey() != disabled);
    // A new drawing forgets the old one's pixmaps.
    icon.setPath(writeSvg(m_dir, "other.svg", kHalfSquare));
    icon.setSize(QSize(16, 16));
    icon.render();
    QVERIFY(icon.pixmap().cacheKey() != disabled);
}

namespace {

// The tint at every drawn pixel, and whether any pixel is drawn at all.
bool tintedOnly(const QImage& image, QRgb tint)
{
    bool drawn = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0)
                continue;
            drawn = true;
            if ((pixel.rgb() & 0xffffff) != (tint & 0xffffff))
                return false;
        }
    return drawn;
}

} // namespace

// Icons of one resource share what was read of it; each keeps its own colour and size, drawing
// one leaves the other as drawn, and one made after the others are gone reads it again.
void TestSvgWidgetPrivate::iconsOfOneResourceDrawApart()
{
    const QString gear = QStringLiteral(":/icons/gear.svg");
    QVERIFY(QFile::exists(gear));
    QImage first;
    {
        SvgWidgetPrivate red(gear, Qt::red);
        red.setSize(QSize(16, 16));
        red.render();
        first = red.pixmap().toImage();
        QCOMPARE(first.size(), QSize(16, 16));
        QVERIFY(tintedOnly(first, qRgb(255, 0, 0)));

        SvgWidgetPrivate blue(gear, Qt::blue);
        blue.setSize(QSize(24, 24));
        blue.render();
        QCOMPARE(blue.pixmap().size(), QSize(24, 24));
        QVERIFY(tintedOnly(blue.pixmap().toImage(), qRgb(0, 0, 255)));
        QCOMPARE(red.pixmap().toImage(), first);

        red.render();
        QCOMPARE(red.pixmap().toImage(), first);
    }
    SvgWidgetPrivate later(gear, Qt::red);
    later.setSize(QSize(16, 16));
    later.render();
    QCOMPARE(later.pixmap().toImage(), first);
}

NORVEX_TEST_MAIN(TestSvgWidgetPrivate)
#include "tst_svgwidgetprivate.moc"

