#include "app/FrequencyBandModel.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"

#include <QtTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

FrequencyBand band(const QString& id, int channel, const QString& name)
{
    FrequencyBand result;
    result.id = id;
    result.channel = channel;
    result.name = name;
    result.min = 2200.5;
    return result;
}

QStringList names(const FrequencyBandModel& model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result << model.data(model.index(row, 3)).toString();
    return result;
}

} // namespace

class TestFrequencyBandModel : public QObject
{
    Q_OBJECT

public:
    explicit TestFrequencyBandModel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void rowsKeyedByIdAndChannel();

private:
    QString isolationError;
};

void TestFrequencyBandModel::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

// Bands differing only by channel are separate rows; events act on the matching channel only.
void TestFrequencyBandModel::rowsKeyedByIdAndChannel()
{
    ModelBench bench;
    FrequencyBandModel& model = bench.data->frequencyBandModel;
    QCOMPARE(model.columnCount(), 11);
    model.onBandAdded(band("b", 0, "first"));
    model.onBandAdded(band("b", 1, "second"));
    QCOMPARE(model.data(model.index(0, 2)).toInt(), 1);
    QCOMPARE(model.data(model.index(1, 2)).toInt(), 2);
    QCOMPARE(model.data(model.index(0, 4)), QVariant(2200.5));
    QCOMPARE(model.headerData(6, Qt::Horizontal).toString(), QStringLiteral("3 dB Beamwidth [\u00B0]"));

    model.onBandUpdated(band("b", 1, "changed"));
    QCOMPARE(names(model), QStringList({"first", "changed"}));
    model.onBandUpdated(band("b", 2, "ghost"));
    model.onBandDeleted(band("b", 3, ""));
    model.onBandDeleted(band("x", 0, ""));
    QCOMPARE(names(model), QStringList({"first", "changed"}));
    model.onBandDeleted(band("b", 0, ""));
    QCOMPARE(names(model), QStringList({"changed"}));

    const FrequencyBand outside = model.get(5);
    QVERIFY(outside.id.isEmpty() && outside.name.isEmpty());
    QCOMPARE(outside.min, 0.0);
    QCOMPARE(outside.channel, 0);
}

int main(int argc, char** argv)
{
    const QString isolation = NetworkNamespace::isolateProcess();
    QCoreApplication app(argc, argv);
    TestFrequencyBandModel test(isolation);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frequencybandmodel.moc"
