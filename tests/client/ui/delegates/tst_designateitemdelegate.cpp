/*
 * Checks a delegate that draws a whole designate row, name and two angles, whichever column's
 * index it is given. Text formatting and size hint are compared with computed values. Painting is
 * checked by rendering a row into a white image, reducing the image to horizontal runs of dark
 * columns, and comparing the ends of those runs with font metrics. The helpers share one row size
 * and one font between painter, option and expectation; if these differed, the pixel checks would
 * mean nothing.
 */
#include "ui/delegates/DesignateItemDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTest>

#include <limits>
#include <vector>

using namespace Zelvorin;

namespace {

// The image and the option's rect both take this size, so a column in the image is also a position
// in the row.
constexpr int RowWidth = 600;
constexpr int RowHeight = 60;

// One designate row as the designate model shows it: name, azimuth, elevation.
QStandardItemModel* rowModel(QObject* parent, const QString& name, const QVariant& azimuth, const QVariant& elevation)
{
    // The parent owns the model, so a test may leave it to the test object or delete it sooner.
    auto* model = new QStandardItemModel(1, 3, parent);
    model->setData(model->index(0, 0), name);
    // Every cell centred, as the designate model answers.
    for (int column = 0; column < 3; ++column)
        model->setData(model->index(0, column), QVariant::fromValue(Qt::Alignment(Qt::AlignCenter)),
                       Qt::TextAlignmentRole);
    model->setData(model->index(0, 1), azimuth);
    model->setData(model->index(0, 2), elevation);
    return model;
}

QStyleOptionViewItem option(const QFont& font)
{
    QStyleOptionViewItem result;
    result.rect = QRect(0, 0, RowWidth, RowHeight);
    result.font = font;
    // Font and font metrics are separate members of the option. Setting the font alone would leave
    // the metrics of the default font, and widths measured by the delegate would not match the
    // drawn text.
    result.fontMetrics = QFontMetrics(font);
    result.state = QStyle::State_Enabled;
    // Both text roles are black, so the ink is dark enough for the run search whichever of the two
    // the painting uses.
    result.palette.setColor(QPalette::Text, Qt::black);
    result.palette.setColor(QPalette::WindowText, Qt::black);
    return result;
}

// Horizontal runs of inked columns, gaps narrower than a space joined.
std::vector<std::pair<int, int>> inkRuns(const QImage& image)
{
    std::vector<std::pair<int, int>> runs;
    int gap = 0;
    for (int x = 0; x < image.width(); ++x) {
        bool inked = false;
        // One pixel darker than mid grey is enough to count the column, and the search down the
        // column then stops. Paler antialiased edges do not count, which can shift a run's end
        // slightly.
        for (int y = 0; y < image.height() && !inked; ++y)
            inked = qGray(image.pixel(x, y)) < 128;
        if (!inked) {
            ++gap;
            continue;
        }
        // With columns 10 to 12 dark, 13 to 16 blank and 17 dark, the gap is 4 and the run becomes
        // 10 to 17. A gap of 9 starts a new run. Blank columns before the first ink do not matter,
        // and an image without ink gives no runs.
        if (runs.empty() || gap > 8)
            runs.emplace_back(x, x);
        else
            runs.back().second = x;
        gap = 0;
    }
    return runs;
}

QImage paintRow(QStyledItemDelegate& delegate, const QModelIndex& index, const QFont& font)
{
    QImage image(RowWidth, RowHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    delegate.paint(&painter, option(font), index);
    // Painting ends before the image is handed out, so no painter is active on it any more.
    painter.end();
    return image;
}

} // namespace

class TestDesignateItemDelegate : public QObject
{
    Q_OBJECT

private slots:
    void angleText();
    void sizeHint();
    void paintsElevationLeftAzimuthRight();
    void paintsTheNameBold();
};

// The angle is rounded to three fixed decimals: 123.4567 becomes "123.457". A tiny negative keeps
// its sign, so -0.0004 gives "-0.000". Numeric text is converted first, and an invalid variant
// counts as zero.
void TestDesignateItemDelegate::angleText()
{
    struct Row
    {
        QVariant value;
        const char* text;
    };
    // clang-format off
    const Row rows[] = {
        {123.4567, "123.457"}, {-0.0004, "-0.000"},   {0.0, "0.000"},        {45, "45.000"},
        {QStringLiteral("12.5"), "12.500"}, {QVariant(), "0.000"}, {-720.0, "-720.000"},
    };
    // clang-format on
    for (const Row& row : rows)
        QCOMPARE(DesignateItemDelegate::angleText(row.value), QLatin1String(row.text));
}

// Whatever font the view gives, a row is sized from the same font at 12 points.
void TestDesignateItemDelegate::sizeHint()
{
    struct Row
    {
        const char* family;
        int pointSize;
        bool bold;
    };
    const Row rows[] = {{"DejaVu Sans", 8, false},
                        {"DejaVu Sans", 30, true},
                        {"DejaVu Sans Mono", 12, false},
                        {"DejaVu Serif", 5, false}};
    DesignateItemDelegate delegate;
    QStandardItemModel* model = rowModel(this, QStringLiteral("x"), 1.0, 2.0);
    for (const Row& row : rows) {
        QFont font(QString::fromLatin1(row.family), row.pointSize);
        font.setBold(row.bold);
        // Family and weight stay as the view gave them and the size alone is replaced, so an 8
        // point and a 30 point font are both measured at 12.
        QFont twelve = font;
        twelve.setPointSize(12);
        const QFontMetrics metrics(twelve);
        const QSize size = delegate.sizeHint(option(font), model->index(0, 0));
        QVERIFY2(size.width() == 32 * metrics.horizontalAdvance(QLatin1Char('Q')), row.family);
        QVERIFY2(size.height() == metrics.height() + 20, row.family);
        // Wider than any designate row text the list shows, and never depends on the view's size.
        QVERIFY2(size.width() > 200, row.family);
    }
}

// The elevation ends 10 px from the left, the azimuth 10 px from the right, each to three
// decimals; the name between them.
void TestDesignateItemDelegate::paintsElevationLeftAzimuthRight()
{
    struct Row
    {
        const char* tag;
        QVariant azimuth;
        QVariant elevation;
        int column; // the index painted
        const char* elevationText;
        const char* azimuthText;
    };
    const Row rows[] = {
        {"plain", 123.4567, 1.5, 0, "1.500", "123.457"},
        {"negative", -719.9996, -30.0, 0, "-30.000", "-720.000"},
        {"painted at the azimuth column", 7.0, 88.125, 1, "88.125", "7.000"},
        {"painted at the elevation column", 7.0, 88.125, 2, "88.125", "7.000"},
        {"no values", QVariant(), QVariant(), 0, "0.000", "0.000"},
    };
    QFont font(QStringLiteral("DejaVu Sans"), 12);
    const QFontMetrics metrics(font);
    DesignateItemDelegate delegate;
    for (const Row& row : rows) {
        // The empty name leaves just the two angles as ink, so the first run belongs to the
        // elevation and the last to the azimuth.
        QStandardItemModel* model = rowModel(this, QString(), row.azimuth, row.elevation);
        const QImage image = paintRow(delegate, model->index(0, row.column), font);
        const auto runs = inkRuns(image);
        // With fewer than two runs, front and back would be the same text or would not exist at
        // all.
        QVERIFY2(runs.size() >= 2, row.tag);
        const auto left = runs.front();
        const auto right = runs.back();
        const int leftWidth = metrics.horizontalAdvance(QLatin1String(row.elevationText));
        const int rightWidth = metrics.horizontalAdvance(QLatin1String(row.azimuthText));
        // Glyphs do not fill their advance width exactly and their edges are antialiased, hence
        // the few pixels of tolerance here and below.
        QVERIFY2(qAbs(left.first - 10) <= 2, row.tag);
        QVERIFY2(qAbs(left.second - (10 + leftWidth)) <= 3, row.tag);
        QVERIFY2(qAbs(right.second - (RowWidth - 10)) <= 3, row.tag);
        QVERIFY2(qAbs(right.first - (RowWidth - 10 - rightWidth)) <= 3, row.tag);
        // The image no longer depends on the model. If a check above fails and returns early, the
        // parent still deletes it.
        delete model;
    }
}

void TestDesignateItemDelegate::paintsTheNameBold()
{
    QFont font(QStringLiteral("DejaVu Sans"), 12);
    const QString name = QStringLiteral("Stored Target");
    QStandardItemModel* model = rowModel(this, name, 1.0, 2.0);
    DesignateItemDelegate delegate;
    QStyledItemDelegate plain;

    const auto ours = inkRuns(paintRow(delegate, model->index(0, 0), font));
    // The stock delegate paints the cell of column 0 alone, which gives the name in normal weight
    // as a yardstick.
    const auto theirs = inkRuns(paintRow(plain, model->index(0, 0), font));
    // Three runs are elevation, name and azimuth, so the space inside the name must be narrow
    // enough to be joined. The count is checked before the middle run is read.
    QCOMPARE(ours.size(), size_t(3));
    QCOMPARE(theirs.size(), size_t(1));
    const auto name_ = ours.at(1);
    QFont bold = font;
    bold.setBold(true);
    const int boldWidth = QFontMetrics(bold).horizontalAdvance(name);
    QVERIFY(qAbs((name_.second - name_.first) - boldWidth) <= 3);
    // The width check allows 3 pixels, so this comparison makes sure the name really came out
    // wider than in normal weight.
    QVERIFY((name_.second - name_.first) > (theirs.front().second - theirs.front().first));
    // Centred in the row.
    QVERIFY(qAbs((name_.first + name_.second) / 2 - RowWidth / 2) <= 3);
}

NORVEX_TEST_MAIN(TestDesignateItemDelegate)

#include "tst_designateitemdelegate.moc"
