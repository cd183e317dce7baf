// Fuzz target: the NMEA device's framing, line check and dispatch on an arbitrary stream.
#include "FuzzCheck.h"
#include "nmea/NmeaDevice.h"
#include "nmea/NmeaGgaSentence.h"
#include "nmea/NmeaGllSentence.h"
#include "nmea/NmeaGsaSentence.h"
#include "nmea/NmeaGstSentence.h"
#include "nmea/NmeaGsvSentence.h"
#include "nmea/NmeaHdgSentence.h"
#include "nmea/NmeaHdtSentence.h"
#include "nmea/NmeaRmcSentence.h"
#include "nmea/NmeaZdaSentence.h"

#include <QCoreApplication>
#include <QIODevice>

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace Zelvorin::Common;

namespace {

// A serial-port-like source: each fed chunk is announced with readyRead at once.
class ChunkDevice : public QIODevice
{
public:
    ChunkDevice() { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    void feed(const char* bytes, qsizetype size)
    {
        m_pending.append(bytes, size);
        emit readyRead();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = qMin<qint64>(maxSize, m_pending.size());
        std::memcpy(data, m_pending.constData(), size_t(n));
        m_pending.remove(0, n);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_pending;
};

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "nmea_device";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// Every sentence a consumer receives must come from a line that passed the checks.
void checkDispatched(INmeaSentence* sentence)
{
    const QString line = sentence->sentence();
    fuzzCheck(line.size() >= 8 && line.size() <= 255, "dispatched line length is 8 to 255");
    fuzzCheck(line.startsWith(QLatin1Char('$')) && line.endsWith(QLatin1String("\r\n")),
              "dispatched line is framed by $ and CR LF");
    fuzzCheck(sentence->id() == sentence->mnemonic(), "dispatched to the sentence of its identifier");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ensureApplication();
    if (size == 0)
        return 0;
    // The first byte picks the read size, so the stream arrives cut in different places.
    const qsizetype chunk = 1 + data[0];
    const char* stream = reinterpret_cast<const char*>(data + 1);
    const qsizetype length = qsizetype(size - 1);

    {
        ChunkDevice source;
        NmeaDevice device(&source);
        int dispatched = 0;
        const QList<INmeaSentence*> sentences{new NmeaGgaSentence, new NmeaGllSentence, new NmeaGsaSentence,
                                              new NmeaGstSentence, new NmeaGsvSentence, new NmeaHdgSentence,
                                              new NmeaHdtSentence, new NmeaRmcSentence, new NmeaZdaSentence};
        for (INmeaSentence* sentence : sentences) {
            QObject::connect(sentence, &INmeaSentence::readyRead, [&dispatched](INmeaSentence* s) {
                checkDispatched(s);
                ++dispatched;
            });
            device.registerSentence(sentence);
        }

        for (qsizetype at = 0; at < length; at += chunk)
            source.feed(stream + at, qMin(chunk, length - at));
        fuzzCheck(device.bytesReceived() == quint64(length), "every byte counted once");
        fuzzCheck(device.sentencesValid() <= device.sentencesParsed(), "valid lines are among parsed lines");
        fuzzCheck(quint32(dispatched) <= device.sentencesValid(), "only valid lines are dispatched");

        // Whatever came before, a fresh line end and a good sentence must get through. The line
        // end may also complete a valid line left pending, so only the probe's own arrival counts.
        static const char probeLine[] = "$HEHDT,274.07,T*19\r\n";
        auto* hdt = static_cast<NmeaHdtSentence*>(sentences.at(6));
        source.feed("\r\n", 2);
        int probes = 0;
        QObject::connect(hdt, &INmeaSentence::readyRead,
                         [&probes](INmeaSentence* s) { probes += s->sentence() == QLatin1String(probeLine); });
        source.feed(probeLine, qsizetype(sizeof probeLine - 1));
        fuzzCheck(probes == 1, "the stream resynchronises on a good sentence");
        fuzzCheck(hdt->status() == NmeaStatus::Valid && hdt->data()->heading == 274.07, "the probe reads whole");
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
