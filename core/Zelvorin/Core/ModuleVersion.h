#pragma once

#include "zelvorin_core_export.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>

namespace Zelvorin::Core {

// The version record of one built module: numbers, texts and the build's stamps.
class ZELVORIN_CORE_EXPORT ModuleVersion
{
public:
    // buildDate reads "MM-dd-yyyy"; buildTime reads "hh:mm:ss" with an optional trailing "Z".
    ModuleVersion(std::uint16_t major, std::uint8_t minor, std::uint8_t patch, const QString& version,
                  const QString& longVersion, const QString& commit, const QString& buildDate,
                  const QString& buildTime);
    virtual ~ModuleVersion();

    virtual QString version() const;
    virtual QString longVersion() const;
    virtual std::uint16_t major() const;
    virtual std::uint8_t minor() const;
    virtual std::uint8_t patch() const;
    virtual QString commit() const;
    virtual QDate buildDate() const;
    virtual QTime buildTime() const;

private:
    std::uint16_t m_major;
    std::uint8_t m_minor;
    std::uint8_t m_patch;
    QString m_version;
    QString m_longVersion;
    QString m_commit;
    QDate m_buildDate;
    QTime m_buildTime;
};

} // namespace Zelvorin::Core
