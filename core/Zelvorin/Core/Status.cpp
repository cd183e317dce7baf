/*
 * Sets a Status's code and message, together at construction or one at a time by assignment, which
 * leaves the other unchanged.
 */
#include "Zelvorin/Core/Status.h"

namespace Zelvorin::Core {

Status::Status(int code, const QString& message)
    : m_code(code)
    , m_message(message)
{
}

Status& Status::operator=(int code)
{
    m_code = code;
    return *this;
}

Status& Status::operator=(const QString& message)
{
    m_message = message;
    return *this;
}

} // namespace Zelvorin::Core
