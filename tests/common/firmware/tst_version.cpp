/*
 * Checks that the numbers, commit and build stamps compiled into Version come out consistently,
 * both directly and through the ModuleVersion base.
 */
#include "firmware/Version.h"

#include <QRegularExpression>
#include <QTest>

using Zelvorin::Common::Version;

class tst_Version : public QObject
{
    Q_OBJECT

private slots:
    void fixedNumbers()
    {
        const Version version;
        QCOMPARE(version.major(), std::uint16_t(2));
        QCOMPARE(version.minor(), std::uint8_t(0));
        QCOMPARE(version.patch(), std::uint8_t(2));
        QCOMPARE(version.version(), QStringLiteral("2.0.2"));
    }

    void commitFromBuild()
    {
        const Version version;
        // The commit changes with the build, so only its form is fixed here: seven lower-case
        // hexadecimal digits. The long version is then built from the object's own commit.
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{7}$")).match(version.commit()).hasMatch(),
                 qPrintable(version.commit()));
        QCOMPARE(version.longVersion(), QStringLiteral("2.0.2-") + version.commit());
    }

    void stampsParse()
    {
        // The stamps reach ModuleVersion as text; a wrong format would leave these invalid.
        const Version version;
        QVERIFY(version.buildDate().isValid());
        QVERIFY(version.buildTime().isValid());
        const QDateTime built(version.buildDate(), version.buildTime(), Qt::UTC);
        // Date and time are joined as UTC and must not lie in the future. A stamp taken in a zone
        // two hours ahead of UTC would fail this for two hours after the build.
        QVERIFY2(built <= QDateTime::currentDateTimeUtc(), qPrintable(built.toString(Qt::ISODate)));
    }

    void usableThroughBase()
    {
        const std::unique_ptr<Zelvorin::Core::ModuleVersion> version = std::make_unique<Version>();
        QCOMPARE(version->version(), QStringLiteral("2.0.2"));
        QCOMPARE(version->longVersion(), Version().longVersion());
    }
};

NORVEX_APPLESS_TEST_MAIN(tst_Version)
#include "tst_version.moc"
