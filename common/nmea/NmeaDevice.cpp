/*
 * Ties a byte source to the line parser and holds the state both work on through one private
 * object. The source's readyRead runs readReady, which notes that data arrived and then has the
 * private object read, check and dispatch lines. The constructor also goes through setDevice, so a
 * first source is wired like a later one.
 */
#include "nmea/NmeaDevice.h"

#include "nmea/INmeaSentence.h"
#include "nmea/NmeaDevicePrivate.h"

#include <QIODevice>
#include <QTimer>

namespace Zelvorin::Common {

NmeaDevice::NmeaDevice(QIODevice* device, QObject* parent)
    : QObject(parent)
    , m_d(new NmeaDevicePrivate)
{
    NmeaDevicePrivate* const d = d_func();
    d->watchdog = new QTimer;
    connect(d, &NmeaDevicePrivate::connectedChanged, this, &NmeaDevice::connectedChanged);
    connect(d->watchdog, &QTimer::timeout, d, &NmeaDevicePrivate::onWatchdogTimeout);
    setDevice(device);
}

NmeaDevice::~NmeaDevice()
{
    NmeaDevicePrivate* const d = d_func();
    // deleteLater leaves the deletion to the event loop, so a sentence is not destroyed inside its
    // own signal.
    for (INmeaSentence* sentence : std::as_const(d->registry))
        sentence->deleteLater();
    d->registry.clear();
    delete d;
}

QIODevice* NmeaDevice::setDevice(QIODevice* device)
{
    NmeaDevicePrivate* const d = d_func();
    if (device == d->device)
        return nullptr;
    QIODevice* const old = d->device;
    if (old)
        disconnect(old, &QIODevice::readyRead, this, &NmeaDevice::readReady);
    // Half a line from the old source must not be joined to the first bytes of the new one.
    d->buffer.clear();
    d->resynchronising = false;
    d->device = device;
    d->bytesReceived = 0;
    d->sentencesParsed = 0;
    d->sentencesValid = 0;
    if (device)
        connect(device, &QIODevice::readyRead, this, &NmeaDevice::readReady);
    return old;
}

QIODevice* NmeaDevice::device() const
{
    return d_func()->device;
}

void NmeaDevice::registerSentence(INmeaSentence* sentence)
{
    if (sentence)
        d_func()->registry.insert(sentence->mnemonic(), sentence);
}

void NmeaDevice::readReady()
{
    NmeaDevicePrivate* const d = d_func();
    if (!d->device)
        return;
    // Comes first so that connectedChanged(true) goes out before this data's sentences.
    d->markDataArrived();
    d->receive();
}

bool NmeaDevice::connected() const
{
    return d_func()->connected;
}

quint64 NmeaDevice::bytesReceived() const
{
    return d_func()->bytesReceived;
}

quint32 NmeaDevice::sentencesParsed() const
{
    return d_func()->sentencesParsed;
}

quint32 NmeaDevice::sentencesValid() const
{
    return d_func()->sentencesValid;
}

} // namespace Zelvorin::Common
