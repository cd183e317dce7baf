/*
 * Holds the single definition of the logging category that the header declares.
 */
#include "connection/ConnectionLog.h"

namespace Zelvorin {

Q_LOGGING_CATEGORY(lcConnection, "norvex.connection", QtInfoMsg)

} // namespace Zelvorin
