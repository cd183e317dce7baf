#include "nmea/NmeaDevicePrivate.h"

#include "nmea/INmeaSentence.h"

#include <QDateTime>
#include <QIODevice>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

namespace Zelvorin::Common {

namespace {

const int watchdogPeriodMs = 1000;
const int missesBeforeDisconnect = 10;
const qint64 readChunkBytes = 4096;
// A UTF-8 character takes at most 4 bytes, so more pending bytes than this without CR LF
// can never become a line short enough to be valid.
const qsizetype maximumPendingBytes = 4 * NmeaDevicePrivate::maximumLineLength;

int hexValue(char u)
{
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

NmeaDevicePrivate::NmeaDevicePrivate() = default;

NmeaDevicePrivate::~NmeaDevicePrivate()
{
    delete watchdog;
}

void NmeaDevicePrivate::markDataArrived()
{
    misses = 0;
    watchdog->start(watchdogPeriodMs);
    if (!connected) {
        connected = true;
        emit connectedChanged(true);
    }
}

void NmeaDevicePrivate::receive()
{
    QIODevice* const source = device;
    if (auto* socket = qobject_cast<QUdpSocket*>(source)) {
        while (device == source && socket->hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket->receiveDatagram();
            if (datagram.senderAddress().isEqual(socket->peerAddress(), QHostAddress::TolerantConversion))
                append(datagram.data());
        }
        return;
    }
    // Read in chunks so that a large source never sits in memory whole.
    QByteArray chunk;
    while (device == source) {
        chunk = source->read(readChunkBytes);
        if (chunk.isEmpty())
            break;
        append(chunk);
    }
}

void NmeaDevicePrivate::append(const QByteArray& bytes)
{
    bytesReceived += static_cast<quint64>(bytes.size());
    buffer.append(bytes);
    if (resynchronising) {
        const qsizetype dollar = buffer.indexOf('$');
        buffer.remove(0, dollar < 0 ? buffer.size() : dollar);
        resynchronising = dollar < 0;
    }
    takeLines();
    dropUnframeable();
}

void NmeaDevicePrivate::takeLines()
{
    // The buffer is checked afresh each time: a sentence's receiver may change the source.
    while (!buffer.isEmpty()) {
        const qsizetype end = buffer.indexOf("\r\n");
        if (end < 0)
            return;
        const QByteArray bytes = buffer.left(end + 2);
        buffer.remove(0, end + 2);
        line = QString::fromUtf8(bytes);
        ++sentencesParsed;
        QList<QString> fields;
        if (checkLine(bytes, &fields) == LineValid)
            dispatch(fields);
    }
}

void NmeaDevicePrivate::dropUnframeable()
{
    if (buffer.size() <= maximumPendingBytes)
        return;
    // Keep the last sentence start that can still become a line; failing that, skip
    // everything up to the next one.
    const qsizetype dollar = buffer.lastIndexOf('$');
    if (dollar > 0 && buffer.size() - dollar <= maximumPendingBytes) {
        buffer.remove(0, dollar);
        return;
    }
    buffer.clear();
    resynchronising = true;
}

NmeaDevicePrivate::LineCheck NmeaDevicePrivate::checkLine(const QByteArray& bytes, QList<QString>* fields)
{
    // Lengths count characters; everything else works on the bytes as received, because the
    // checksum covers bytes and decoding would turn a corrupted byte into a character that adds
    // nothing to it.
    const qsizetype length = QString::fromUtf8(bytes).size();
    if (length < minimumLineLength)
        return LineTooShort;
    if (length > maximumLineLength)
        return LineTooLong;
    if (!bytes.startsWith('$'))
        return LineNoDollar;
    if (!bytes.endsWith("\r\n"))
        return LineNoCrLf;

    QByteArray text = bytes.mid(1, bytes.size() - 3);
    const qsizetype star = bytes.indexOf('*');
    if (star >= 0) {
        // The checksum closes the sentence: two hexadecimal digits right before CR LF.
        if (star != bytes.size() - 5)
            return LineBadChecksum;
        const int high = hexValue(bytes.at(star + 1));
        const int low = hexValue(bytes.at(star + 2));
        if (high < 0 || low < 0)
            return LineBadChecksum;
        text.chop(3);
        quint8 sum = 0;
        for (const char c : std::as_const(text))
            sum ^= static_cast<quint8>(c);
        if (sum != high * 16 + low)
            return LineBadChecksum;
    }

    *fields = QString::fromUtf8(text).split(QLatin1Char(','));
    if (fields->isEmpty())
        return LineNoFields;
    for (const QChar c : fields->constFirst()) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return LineBadAddress;
    }
    return LineValid;
}

void NmeaDevicePrivate::dispatch(QList<QString>& fields)
{
    ++sentencesValid;
    const QString address = fields.takeFirst();
    const QString id = address.mid(2, 3);
    INmeaSentence* const sentence = registry.value(id);
    if (!sentence)
        return;
    sentence->setReceiveTime(QDateTime::currentMSecsSinceEpoch());
    sentence->setId(id);
    sentence->setTalker(address.left(2));
    sentence->setSentence(line);
    sentence->setStatus(NmeaStatus::Valid);
    if (!sentence->read(fields))
        sentence->setStatus(NmeaStatus::FieldError);
    emit sentence->readyRead(sentence);
}

void NmeaDevicePrivate::onWatchdogTimeout()
{
    ++misses;
    if (misses >= missesBeforeDisconnect && connected) {
        connected = false;
        watchdog->stop();
        emit connectedChanged(false);
    }
}

} // namespace Zelvorin::Common
