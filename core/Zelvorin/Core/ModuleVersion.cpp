/*
 * Holds a module's version details, parsing the build date and time from text once, at
 * construction. The numbers and the version texts are stored as given and are not checked against
 * each other.
 */
#include "Zelvorin/Core/ModuleVersion.h"

namespace Zelvorin::Core {

namespace {

// Taken by value because the suffix is cut off in place: "12:30:05Z" is read as "12:30:05". The
// result carries no time zone, and text that does not fit the format gives an invalid QTime.
QTime parseBuildTime(QString text)
{
    if (text.endsWith(QLatin1Char('Z')))
        text.chop(1);
    return QTime::fromString(text, QStringLiteral("hh:mm:ss"));
}

} // namespace

// A build date that does not fit, such as "2024-03-04", leaves an invalid QDate instead of failing
// the construction.
ModuleVersion::ModuleVersion(std::uint16_t major, std::uint8_t minor, std::uint8_t patch, const QString& version,
                             const QString& longVersion, const QString& commit, const QString& buildDate,
                             const QString& buildTime)
    : m_major(major)
    , m_minor(minor)
    , m_patch(patch)
    , m_version(version)
    , m_longVersion(longVersion)
    , m_commit(commit)
    , m_buildDate(QDate::fromString(buildDate, QStringLiteral("MM-dd-yyyy")))
    , m_buildTime(parseBuildTime(buildTime))
{
}

ModuleVersion::~ModuleVersion() = default;

// clang-format off
QString ModuleVersion::version() const { return m_version; }
QString ModuleVersion::longVersion() const { return m_longVersion; }
std::uint16_t ModuleVersion::major() const { return m_major; }
std::uint8_t ModuleVersion::minor() const { return m_minor; }
std::uint8_t ModuleVersion::patch() const { return m_patch; }
QString ModuleVersion::commit() const { return m_commit; }
QDate ModuleVersion::buildDate() const { return m_buildDate; }
QTime ModuleVersion::buildTime() const { return m_buildTime; }
// clang-format on

} // namespace Zelvorin::Core
