// Fuzz target: the controller's messages as the client takes them, with no controller. An input
// is a run of records (a kind byte, a little-endian 16-bit length, that many bytes); each record
// is parsed as the message of its kind and handed over where the stream road hands it: statuses
// through a stream batch to the status service's signal, events to their service, whose signals
// reach the models on the GUI thread. The status view shows what the status model holds.
#include "FuzzCheck.h"

#include "app/AppData.h"
#include "connection/StreamBatch.h"
#include "services/DesignateClientService.h"
#include "services/FeedClientService.h"
#include "services/ReceiverClientService.h"
#include "services/StatusClientService.h"
#include "ui/views/StatusView.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>

#include <google/protobuf/stubs/logging.h>

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace Zelvorin;

namespace {

enum Kind : uint8_t { StatusKind, DesignateEventKind, FeedEventKind, ReceiverEventKind, KindCount };

// The markup our own labels add around values (an invalid position shows red).
const QString OwnMarkup[] = {QStringLiteral("<font color='red'>"), QStringLiteral("</font>")};

// The fuzzer's own process has none; the corpus replay test brings its own. Never deleted: what
// Qt keeps for the process (fonts) stays reachable to the end.
void makeApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "fuzz_controller_messages";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

QTemporaryDir& settingsDirectory()
{
    static QTemporaryDir directory;
    return directory;
}

void initialise()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    makeApplication();
    QCoreApplication::setOrganizationName(QStringLiteral("Zelvorin"));
    QCoreApplication::setApplicationName(QStringLiteral("Norvex"));
    // The preferences the models read go to a folder of the run's own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDirectory().path());
    // The fonts are looked up once for the process; what that keeps is no input's leak.
    QLabel warmUp(QStringLiteral("0123456789 None \u2026"));
    warmUp.show();
    warmUp.grab();
    // Protobuf logs every text field that is no UTF-8, and the models what they ignore; thousands of
    // inputs would drown the fuzzer's own lines.
    google::protobuf::SetLogHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
            std::abort();
        }
    });
}

// Runs the GUI thread's posted events until the loads the streams' start made have landed.
void settle(AppData& data)
{
    for (int round = 0; round < 10000; ++round) {
        QCoreApplication::sendPostedEvents();
        if (data.tasks.waitForDone(0)) {
            QCoreApplication::sendPostedEvents();
            if (data.tasks.waitForDone(0))
                return;
        }
        QThread::usleep(100);
    }
    fuzzCheck(false, "the loads settle without a controller");
}

template <class Message>
bool parse(Message& message, const uint8_t* bytes, size_t size)
{
    return message.ParseFromArray(bytes, int(size));
}

template <class Service, class Event>
void deliverEvent(Service& service, const Event& event)
{
    // The service's own slot, as the stream's callback calls it.
    QMetaObject::invokeMethod(&service, "onEvent", Qt::DirectConnection, Q_ARG(Event, event));
}

// Would the label render its text as markup with anything in it but our own tags?
bool showsForeignMarkup(const QLabel& label)
{
    const Qt::TextFormat format = label.textFormat();
    const QString text = label.text();
    const bool rich = format == Qt::RichText || format == Qt::MarkdownText
                      || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return false;
    QString rest = text;
    for (const QString& markup : OwnMarkup)
        rest.remove(markup);
    return rest.contains(QLatin1Char('<')) || rest.contains(QLatin1Char('&'));
}

void readEveryCell(const QAbstractItemModel& model)
{
    const int rows = model.rowCount();
    const int columns = model.columnCount();
    fuzzCheck(rows >= 0 && columns >= 0, "a model has no negative size");
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::ToolTipRole)})
                model.data(model.index(row, column), role);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    initialise();
    auto app = std::make_unique<AppData>(AppData::StartUp::Deferred);
    auto* statusService = new StatusClientService(&app->serviceManager);
    auto* designates = new DesignateClientService(&app->serviceManager);
    auto* feed = new FeedClientService(&app->serviceManager);
    auto* receivers = new ReceiverClientService(&app->serviceManager);
    for (Common::Service* service : std::initializer_list<Common::Service*>{statusService, designates, feed, receivers})
        app->serviceManager.registerService(service);
    auto view = std::make_unique<StatusView>(*app);
    view->resize(900, 600);
    view->show();
    // The models and the view follow the services from here, as after a login; with no channel
    // every load reads nothing.
    emit app->clientChannel.streamsStarted();
    settle(*app);

    Grpc::StreamBatch<Norvex::Status::Status> batch(
        statusService, StatusClientService::BatchCapacity,
        [statusService](const QList<Norvex::Status::Status>& statuses, qint64 skipped) {
            emit statusService->statusesReceived(statuses, skipped);
        });
    Norvex::Status::Status lastStatus;
    bool anyStatus = false;

    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t kind = data[at] % KindCount;
        const size_t length = std::min<size_t>(size - at - 3, size_t(data[at + 1]) | size_t(data[at + 2]) << 8);
        const uint8_t* bytes = data + at + 3;
        at += 3 + length;
        switch (kind) {
        case StatusKind: {
            Norvex::Status::Status status;
            if (parse(status, bytes, length)) {
                batch.add(status);
                lastStatus = status;
                anyStatus = true;
            }
            break;
        }
        case DesignateEventKind: {
            Norvex::Designate::Event event;
            if (parse(event, bytes, length))
                deliverEvent(*designates, event);
            break;
        }
        case FeedEventKind: {
            Norvex::Feed::Event event;
            if (parse(event, bytes, length))
                deliverEvent(*feed, event);
            break;
        }
        case ReceiverEventKind: {
            Norvex::Receiver::Event event;
            if (parse(event, bytes, length))
                deliverEvent(*receivers, event);
            break;
        }
        }
        // A record may start a load (a reload event); what follows waits for it, as in the program.
        settle(*app);
    }
    QCoreApplication::sendPostedEvents();

    const StatusModel& model = app->statusModel;
    if (anyStatus) {
        fuzzCheck(model.hasStatus(), "a status reached the model");
        fuzzCheck(model.status().SerializeAsString() == lastStatus.SerializeAsString(),
                  "the model holds the newest status");
    }
    for (const QLabel* label : view->findChildren<QLabel*>()) {
        fuzzCheck(!showsForeignMarkup(*label), "no controller value is shown as markup");
        // A line the view shows stays a line's length, however many codes came.
        fuzzCheck(label->text().size() <= 4096, "a label's text stays bounded");
    }
    view->grab();
    for (const QAbstractItemModel* list :
         std::initializer_list<const QAbstractItemModel*>{&app->designateModel, &app->frequencyBandModel,
                                                          &app->receiverModel, &app->receiverChannelModel})
        readEveryCell(*list);

    emit app->clientChannel.streamsStopped();
    QCoreApplication::sendPostedEvents();
    fuzzCheck(!model.hasStatus(), "the stop resets the status model");
    view.reset();
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
