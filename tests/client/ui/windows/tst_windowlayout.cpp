/*
 * Writes hand-made window layouts into a temporary settings store and checks what
 * WindowLayout::load() makes of each. One table drives one loop: a pass clears the store, writes a
 * row's entries and size, loads them, then compares window count, views and logged warnings.
 * initTestCase() has to name and place the store first, since the default QSettings constructor
 * depends on both.
 */
#include "ui/windows/WindowLayout.h"

#include "LogCapture.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using Zelvorin::WindowLayout;
using Zelvorin::Testing::LogCapture;

namespace {

// One stored layout as a file may hold it: the windows array's size as written, and how many
// entries follow it.
struct LayoutFile
{
    const char* name;
    // A QVariant, so a row can store text such as "lots" where a number belongs.
    QVariant size;
    int entries;
    // May exceed entries: a size of 300 with 2 entries still loads 16 windows.
    int loaded;
    bool warned;
};

// clang-format off
const LayoutFile Files[] = {
    {"none",                    0,       0,   0,  false},
    {"three",                   3,       3,   3,  false},
    {"the most",                16,      16,  16, false},
    {"one too many",            17,      17,  16, true},
    {"three hundred",           300,     300, 16, true},
    {"size beyond the entries", 300,     2,   16, true},
    {"negative size",           -5,      0,   0,  false},
    {"size not a number",       "lots",  4,   0,  false},
};
// clang-format on

} // namespace

// A layout file written by hand or by another program opens no more windows than the cap.
class TestWindowLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowCountCapped();

private:
    QTemporaryDir store;
};

void TestWindowLayout::initTestCase()
{
    QVERIFY(store.isValid());
    QCoreApplication::setOrganizationName(QStringLiteral("Zelvorin"));
    QCoreApplication::setApplicationName(QStringLiteral("Norvex"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());
}

void TestWindowLayout::windowCountCapped()
{
    LogCapture::install();
    // A failed check returns from the function early, so the guard does the uninstalling.
    const auto uninstall = qScopeGuard([] { LogCapture::uninstall(); });
    for (const LayoutFile& file : Files) {
        {
            QSettings settings;
            // Without this, "three hundred" would leave entries 3 to 300 behind for the next row,
            // which needs just two.
            settings.clear();
            settings.beginGroup(QStringLiteral("Client/layout"));
            settings.setValue(QStringLiteral("main/geometry"), QByteArray("main"));
            settings.setValue(QStringLiteral("main/view"), 2);
            for (int index = 1; index <= file.entries; ++index)
                settings.setValue(QStringLiteral("windows/%1/view").arg(index), index % 6);
            // Written as a plain key, so the size can disagree with the entries above.
            settings.setValue(QStringLiteral("windows/size"), file.size);
        }
        LogCapture::clear();
        const std::optional<WindowLayout> layout = WindowLayout::load();
        QVERIFY2(layout, file.name);
        QCOMPARE(layout->main.view, 2);
        QVERIFY2(layout->windows.size() == file.loaded,
                 qPrintable(QStringLiteral("%1: %2 windows").arg(file.name).arg(layout->windows.size())));
        for (int index = 0; index < qMin(file.loaded, file.entries); ++index)
            QCOMPARE(layout->windows.at(index).view, (index + 1) % 6);
        const QStringList warnings =
            LogCapture::all().filter(QRegularExpression(QStringLiteral("^Settings: layout/windows/size ")));
        // One warning per load, not per dropped window: 300 stored windows still log once.
        QVERIFY2(warnings.size() == (file.warned ? 1 : 0), file.name);
    }
}

NORVEX_GUILESS_TEST_MAIN(TestWindowLayout)
#include "tst_windowlayout.moc"
