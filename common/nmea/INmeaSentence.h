#pragma once

#include "nmea/NmeaTypes.h"
#include "zelvorin_common_export.h"

#include <QList>
#include <QObject>
#include <QString>

namespace Zelvorin::Common {

// What the NMEA device hands a line's fields to: one object per sentence identifier.
class ZELVORIN_COMMON_EXPORT INmeaSentence : public QObject
{
    Q_OBJECT

public:
    INmeaSentence();
    ~INmeaSentence() override;

    virtual INmeaSentence* clone() const = 0;
    virtual qint64 receiveTime() const = 0;
    virtual QString mnemonic() = 0;
    virtual void setReceiveTime(qint64 time) = 0;
    virtual QString sentence() = 0;
    virtual void setSentence(QString sentence) = 0;
    virtual QString id() = 0;
    virtual void setId(QString id) = 0;
    virtual QString talker() = 0;
    virtual void setTalker(QString talker) = 0;
    virtual NmeaTalkerId talkerId() = 0;
    virtual NmeaStatus status() = 0;
    virtual void setStatus(NmeaStatus status) = 0;
    // Decodes the fields after the address field; true when every field it needs parsed.
    virtual bool read(QList<QString>& fields) = 0;

signals:
    void readyRead(Zelvorin::Common::INmeaSentence* sentence);
};

} // namespace Zelvorin::Common
