/*
 * Passes version 2.0.2 and the build stamps to the base class; the integers and both string
 * literals must change together.
 */
#include "firmware/Version.h"

#include "firmware/BuildStamp.h"

namespace Zelvorin::Common {

Version::Version()
    : ModuleVersion(2, 0, 2, QStringLiteral("2.0.2"), QStringLiteral("2.0.2-") + QLatin1String(BuildStamp::commit),
                    QLatin1String(BuildStamp::commit), QLatin1String(BuildStamp::date), QLatin1String(BuildStamp::time))
{
}

Version::~Version() = default;

} // namespace Zelvorin::Common
