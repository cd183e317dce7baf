/*
 * Pins down the meta-object surface, signal payloads, object cleanup and magic text of FwImage.
 * The signals are emitted directly on a fresh object and caught by spies, so no image data is
 * needed here. The lifetime test depends on an external leak checker as well as on its own child
 * count.
 */
#include "firmware/FwImage.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>

using Zelvorin::Common::FwImage;

class tst_FwImage : public QObject
{
    Q_OBJECT

private slots:
    void metaObject()
    {
        const QMetaObject& meta = FwImage::staticMetaObject;
        QCOMPARE(QByteArray(meta.className()), QByteArrayLiteral("Zelvorin::Common::FwImage"));
        // methodCount includes what QObject contributes; subtracting methodOffset leaves the
        // methods FwImage declares itself, so adding a signal, slot or invokable breaks this count
        // of 2.
        QCOMPARE(meta.methodCount() - meta.methodOffset(), 2);
        QCOMPARE(meta.method(meta.methodOffset()).methodSignature(), QByteArrayLiteral("verifyProgress(int)"));
        QCOMPARE(meta.method(meta.methodOffset() + 1).methodSignature(), QByteArrayLiteral("progress(int)"));
        QCOMPARE(meta.propertyCount(), meta.propertyOffset());
    }

    void signalsCarryValue_data()
    {
        QTest::addColumn<int>("complete");
        QTest::newRow("start") << 0;
        QTest::newRow("half") << 50;
        QTest::newRow("done") << 100;
        QTest::newRow("negative passes through") << -1;
    }

    void signalsCarryValue()
    {
        QFETCH(int, complete);
        FwImage image;
        QSignalSpy verifySpy(&image, &FwImage::verifyProgress);
        QSignalSpy progressSpy(&image, &FwImage::progress);
        emit image.verifyProgress(complete);
        emit image.progress(complete);
        QCOMPARE(verifySpy.count(), 1);
        QCOMPARE(verifySpy.at(0).at(0).toInt(), complete);
        QCOMPARE(progressSpy.count(), 1);
        QCOMPARE(progressSpy.at(0).at(0).toInt(), complete);
    }

    void contextsAreReleased()
    {
        // The leak checker fails this run if an OpenSSL context outlives its image.
        QObject owner;
        // These objects are released through their parent when owner leaves scope. The second loop
        // covers the other path, a stack object destroyed on every pass.
        for (int i = 0; i < 50; ++i)
            new FwImage(&owner);
        QCOMPARE(owner.findChildren<FwImage*>().size(), 50);
        for (int i = 0; i < 50; ++i)
            FwImage standalone;
    }

    void magic() { QCOMPARE(QByteArray(Zelvorin::Common::kFwImageMagic), QByteArrayLiteral("ZLVFWIMG")); }
};

NORVEX_APPLESS_TEST_MAIN(tst_FwImage)
#include "tst_fwimage.moc"
