// Fuzz target: the controller's messages as the client takes them, with no controller. An input
// is a run of records (a kind byte, a little-endian 16-bit length, that many bytes); each record
// is parsed as the message of its kind and handed over where the stream road hands it: statuses
// through a stream batch to the status service's signal, events to their service, whose signals
// reach the models on the GUI thread. The status view shows what the status model holds.
// The application data, the services and the shown view are built once and kept from input to
// input: the stop at an input's end and the loads at the next one's start reset what it left.
#include "FuzzCheck.h"

#include "app/AppData.h"
#include "connection/StreamBatch.h"
#include "services/DesignateClientService.h"
#include "services/FeedClientService.h"
#include "services/ReceiverClientService.h"
#include "services/StatusClientService.h"
#include "ui/views/StatusView.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QRegion>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextDocument>

#include <google/protobuf/stubs/logging.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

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

// Runs the GUI thread's posted events until no load runs and what the finished ones posted has
// been applied, loads a landing started included. Returns at once when nothing loads.
void settle(AppData& data)
{
    for (int round = 0; round < 1000; ++round) {
        // A load ends without a controller at once; a blocked one would be the fault.
        fuzzCheck(data.tasks.waitForDone(10000), "the loads settle without a controller");
        QCoreApplication::sendPostedEvents();
        if (data.tasks.waitForDone(0))
            return;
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
    // The service's own slot, as the stream's callback calls it. The slot is found by its
    // argument's full type name, which Q_ARG would give as the template's "Event".
    const bool called = QMetaObject::invokeMethod(&service, "onEvent", Qt::DirectConnection,
                                                  QArgument<Event>(QMetaType::fromType<Event>().name(), event));
    fuzzCheck(called, "the service's event slot takes the event");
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

// The view is drawn only when the target asks, into its canvas: the repaints that a shown window
// asks for as its widgets change are dropped, so an input is drawn once at most.
class NoRepaints : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        return event->type() == QEvent::UpdateRequest || event->type() == QEvent::UpdateLater;
    }
};

// A label of the view with the text it shows at rest.
struct ShownText
{
    const QLabel* label;
    QString atRest;
};

// An indicator of the view with whether it is lit at rest.
struct ShownLight
{
    const QAbstractButton* light;
    bool atRest;
};

// What every input shares: the application data with the services registered, and the status
// view, shown.
struct Session
{
    Session()
        : app(AppData::StartUp::Deferred)
        , statusService(new StatusClientService(&app.serviceManager))
        , designates(new DesignateClientService(&app.serviceManager))
        , feed(new FeedClientService(&app.serviceManager))
        , receivers(new ReceiverClientService(&app.serviceManager))
    {
        for (Common::Service* service :
             std::initializer_list<Common::Service*>{statusService, designates, feed, receivers})
            app.serviceManager.registerService(service);
        view = std::make_unique<StatusView>(app);
        view->resize(900, 600);
        // Shown and laid out as on a screen, but drawn only into the kept canvas: all of it once
        // here, and what an input changed once the input has been handed over.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->installEventFilter(new NoRepaints(view.get()));
        view->show();
        QCoreApplication::sendPostedEvents();
        canvas = QImage(view->size(), QImage::Format_ARGB32_Premultiplied);
        view->render(&canvas);
        // The view makes all its labels and indicators when it is built.
        for (const QLabel* label : view->findChildren<QLabel*>())
            texts.push_back({label, label->text()});
        for (const QAbstractButton* light : view->findChildren<QAbstractButton*>())
            lights.push_back({light, light->isChecked()});
    }

    std::array<const QAbstractItemModel*, 4> lists() const
    {
        return {&app.designateModel, &app.frequencyBandModel, &app.receiverModel, &app.receiverChannelModel};
    }

    // Where the view shows `widget`.
    QRect placeOf(const QWidget& widget) const { return {widget.mapTo(view.get(), QPoint()), widget.size()}; }

    // Does the view have the labels and indicators it was built with, showing what they showed
    // before any status?
    bool atRest() const
    {
        const QList<QLabel*> nowTexts = view->findChildren<QLabel*>();
        const QList<QAbstractButton*> nowLights = view->findChildren<QAbstractButton*>();
        return std::equal(nowTexts.cbegin(), nowTexts.cend(), texts.cbegin(), texts.cend(),
                          [](const QLabel* label, const ShownText& shown) {
                              return label == shown.label && label->text() == shown.atRest;
                          })
               && std::equal(nowLights.cbegin(), nowLights.cend(), lights.cbegin(), lights.cend(),
                             [](const QAbstractButton* light, const ShownLight& shown) {
                                 return light == shown.light && light->isChecked() == shown.atRest;
                             });
    }

    AppData app;
    StatusClientService* statusService;
    DesignateClientService* designates;
    FeedClientService* feed;
    ReceiverClientService* receivers;
    // Destroyed before the application data it shows.
    std::unique_ptr<StatusView> view;
    QImage canvas;
    std::vector<ShownText> texts;
    std::vector<ShownLight> lights;
    int inputs = 0;
};

// So often all of it goes and is built again, so that tearing down is fuzzed with what an input
// left too (the replay test tears down after its last seed, where such a fault shows alone).
constexpr int InputsPerSession = 4096;

// Kept for the process, as the fuzzer's application is; the replay test lets it go while its
// application still lives.
Session* session = nullptr;

} // namespace

// The replay test's end, and a session's.
extern "C" void fuzzTargetDone()
{
    delete session;
    session = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    initialise();
    if (!session)
        session = new Session;
    AppData& app = session->app;
    StatusClientService* statusService = session->statusService;
    StatusView& view = *session->view;

    // The models and the view follow the services from here, as after a login; with no channel
    // every load reads nothing, and the lists' loads leave none of the last input's rows.
    emit app.clientChannel.streamsStarted();
    settle(app);
    for (const QAbstractItemModel* list : session->lists())
        fuzzCheck(list->rowCount() == 0, "a load at the start leaves none of the last input's rows");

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
                deliverEvent(*session->designates, event);
            break;
        }
        case FeedEventKind: {
            Norvex::Feed::Event event;
            if (parse(event, bytes, length))
                deliverEvent(*session->feed, event);
            break;
        }
        case ReceiverEventKind: {
            Norvex::Receiver::Event event;
            if (parse(event, bytes, length))
                deliverEvent(*session->receivers, event);
            break;
        }
        }
        // A record may start a load (a reload event); what follows waits for it, as in the program.
        settle(app);
    }
    QCoreApplication::sendPostedEvents();

    const StatusModel& model = app.statusModel;
    if (anyStatus) {
        fuzzCheck(model.hasStatus(), "a status reached the model");
        fuzzCheck(model.status().SerializeAsString() == lastStatus.SerializeAsString(),
                  "the model holds the newest status");
    }
    // Each label and indicator that shows what the input brought is drawn, in one pass over the
    // part of the view they cover; the rest shows what it showed at rest, drawn when it was built.
    QRegion changed;
    for (const ShownText& shown : session->texts) {
        const QString text = shown.label->text();
        fuzzCheck(!showsForeignMarkup(*shown.label), "no controller value is shown as markup");
        // A line the view shows stays a line's length, however many codes came.
        fuzzCheck(text.size() <= 4096, "a label's text stays bounded");
        if (text != shown.atRest && shown.label->isVisible())
            changed += session->placeOf(*shown.label);
    }
    for (const ShownLight& shown : session->lights)
        if (shown.light->isChecked() != shown.atRest && shown.light->isVisible())
            changed += session->placeOf(*shown.light);
    if (!changed.isEmpty())
        view.render(&session->canvas, changed.boundingRect().topLeft(), changed);
    for (const QAbstractItemModel* list : session->lists())
        readEveryCell(*list);

    emit app.clientChannel.streamsStopped();
    QCoreApplication::sendPostedEvents();
    fuzzCheck(!model.hasStatus(), "the stop resets the status model");
    settle(app);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fuzzCheck(session->atRest(), "the stop leaves the view as it was before any status");
    if (++session->inputs == InputsPerSession)
        fuzzTargetDone();
    return 0;
}
