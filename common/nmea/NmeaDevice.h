#pragma once

#include "zelvorin_common_export.h"

#include <QObject>

class QIODevice;

namespace Zelvorin::Common {

class INmeaSentence;
class NmeaDevicePrivate;

// Cuts an NMEA 0183 byte stream into lines, checks them and hands each valid line to the
// sentence registered for its identifier. Reports whether data keeps arriving.
class ZELVORIN_COMMON_EXPORT NmeaDevice : public QObject
{
    Q_OBJECT

public:
    explicit NmeaDevice(QIODevice* device = nullptr, QObject* parent = nullptr);
    ~NmeaDevice() override;

    // Returns the previous source, or null when device is already the source.
    QIODevice* setDevice(QIODevice* device);
    QIODevice* device() const;

    // Takes ownership; replaces a sentence registered under the same identifier.
    void registerSentence(INmeaSentence* sentence);

    bool connected() const;
    quint64 bytesReceived() const;
    quint32 sentencesParsed() const;
    quint32 sentencesValid() const;

public slots:
    void readReady();

signals:
    void connectedChanged(bool connected);

private:
    NmeaDevicePrivate* d_func() { return m_d; }
    const NmeaDevicePrivate* d_func() const { return m_d; }

    NmeaDevicePrivate* m_d;
};

} // namespace Zelvorin::Common
