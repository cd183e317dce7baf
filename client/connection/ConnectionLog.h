#pragma once

#include <QLoggingCategory>

namespace Zelvorin {

// Stream starts, stops and ends and the steps of a disconnection: many lines per event, so
// debug lines are off unless asked for, e.g. QT_LOGGING_RULES="norvex.connection.debug=true".
// Warnings of this category still show.
Q_DECLARE_LOGGING_CATEGORY(lcConnection)

} // namespace Zelvorin
