/*
 * Loads resources through their ":/" paths and checks that what comes out is usable. The two data
 * functions feed the tests that share their names, and Qt runs those once per row, with the path
 * as input. Vector images are drawn and their pixels counted, bitmaps are compared with an
 * expected size, and the style sheet is read byte by byte. The rows share no state, since each run
 * builds its own objects.
 */
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

// Every resource path the program names must be compiled in and load cleanly.
class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void svg_data();
    void svg();
    void bitmap_data();
    void bitmap();
    void styleSheetIsPlainAscii();
};

void TestResources::svg_data()
{
    QTest::addColumn<QString>("path");

    // clang-format off
    const char* const icons[] = {
        "camera", "circle-a", "clipboard-list", "clock", "dharmachakra", "gear", "joystick",
        "link-horizontal", "location-arrow", "minus", "pen", "plus", "power-off", "question",
        "record-vinyl", "rotate-right", "screwdriver-wrench", "server", "signal-stream",
        "triangle-exclamation", "user-secret", "users", "window"};
    // clang-format on
    for (const char* name : icons) {
        // The path doubles as the row's name, so a failure names the resource.
        const QString path = QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name));
        QTest::newRow(qPrintable(path)) << path;
    }
    const char* const images[] = {"chevron-down", "chevron-up", "cogs", "folder-open", "logo-z", "logo-zelvorin-large"};
    for (const char* name : images) {
        const QString path = QStringLiteral(":/images/%1.svg").arg(QLatin1String(name));
        QTest::newRow(qPrintable(path)) << path;
    }
}

// Loads without a parser complaint and draws something: an icon that renders empty
// would leave its button blank whatever the tint.
void TestResources::svg()
{
    QFETCH(QString, path);

    // Set before the renderer is built, since its constructor already parses the file; the pattern
    // matches any warning text.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QSvgRenderer renderer(path);
    QVERIFY2(renderer.isValid(), qPrintable(path));

    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, which would otherwise be counted as drawn.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(image.rect()));
    painter.end();

    int covered = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            covered += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    // Of the 1024 pixels at least 9 must be more than half opaque.
    QVERIFY2(covered > 8, qPrintable(path));
    // All 1024 covered would mean a solid square without a shape, accepted only for the logos.
    QVERIFY2(covered < image.width() * image.height() || path.contains(QLatin1String("logo")), qPrintable(path));
}

void TestResources::bitmap_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");

    QTest::newRow("splash") << QStringLiteral(":/images/norvex_splash.png") << QSize(480, 300);
    QTest::newRow("menu bar logo") << QStringLiteral(":/images/zelvorin_logo.png") << QSize(220, 32);
}

void TestResources::bitmap()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);

    const QImage image(path);
    // A missing or undecodable file gives a null image, reported here with its path before the
    // sizes are compared.
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
}

void TestResources::styleSheetIsPlainAscii()
{
    QFile file(QStringLiteral(":/themes/standard/standard.qss"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // An empty or truncated file would pass the loop below without proving anything.
    QVERIFY(text.size() > 1000);
    // Where char is signed, a byte such as 0xC3 is -61 and would pass as below 0x80 without the
    // cast.
    for (char c : text)
        QVERIFY2(static_cast<unsigned char>(c) < 0x80, "non-ASCII byte in the style sheet");
}

NORVEX_TEST_MAIN(TestResources)
#include "tst_resources.moc"
