#pragma once

#include "zelvorin_core_export.h"

#include <QMetaType>
#include <QString>

namespace Zelvorin::Core {

// The outcome of an operation: code 0 is success, any other code a failure.
class ZELVORIN_CORE_EXPORT Status
{
public:
    Status() = default;
    Status(int code, const QString& message = QString());

    Status& operator=(int code);
    Status& operator=(const QString& message);

    bool operator==(int code) const { return m_code == code; }
    bool operator!=(int code) const { return m_code != code; }

    // True when the operation failed.
    explicit operator bool() const { return m_code != 0; }

    int code() const { return m_code; }
    QString message() const { return m_message; }

private:
    int m_code = 0;
    QString m_message;
};

} // namespace Zelvorin::Core

Q_DECLARE_METATYPE(Zelvorin::Core::Status)
