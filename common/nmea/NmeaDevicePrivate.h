#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class QIODevice;
class QTimer;

namespace Zelvorin::Common {

class INmeaSentence;

class NmeaDevicePrivate : public QObject
{
    Q_OBJECT

public:
    // Line check results; 0 is a valid line.
    enum LineCheck {
        LineValid = 0,
        LineNoFields = 1,
        LineTooShort = 2,
        LineTooLong = 3,
        LineNoDollar = 4,
        LineNoCrLf = 5,
        LineBadAddress = 6,
        LineBadChecksum = 9
    };

    static const int minimumLineLength = 8;
    static const int maximumLineLength = 255;

    NmeaDevicePrivate();
    ~NmeaDevicePrivate() override;

    void markDataArrived();
    void receive();
    // Checks one received line, CR LF included, and splits its text into fields.
    static LineCheck checkLine(const QByteArray& bytes, QList<QString>* fields);

    QMap<QString, INmeaSentence*> registry;
    QTimer* watchdog = nullptr;
    // Guarded so that a source destroyed by its owner reads as no source.
    QPointer<QIODevice> device;
    QByteArray buffer;
    QString line;
    quint64 bytesReceived = 0;
    quint32 sentencesParsed = 0;
    quint32 sentencesValid = 0;
    bool connected = false;
    qint32 misses = 0;
    // Set after unframeable bytes were dropped: input is skipped up to the next dollar sign.
    bool resynchronising = false;

signals:
    void connectedChanged(bool connected);

public slots:
    void onWatchdogTimeout();

private:
    void append(const QByteArray& bytes);
    void takeLines();
    void dropUnframeable();
    void dispatch(QList<QString>& fields);
};

} // namespace Zelvorin::Common
