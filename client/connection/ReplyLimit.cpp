/*
 * Rewrites the status of a call whose reply exceeded the channel's receive limit, before the
 * caller sees it. channelInterceptors hands the factory over for channel creation, and the factory
 * gives each call its own interceptor, holding the method path. When the status arrives,
 * replyLimitMessage parses gRPC's text and callName shortens the path.
 */
#include "connection/ReplyLimit.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <grpcpp/support/status.h>

namespace Zelvorin::Grpc {

namespace {

class ReplyLimitInterceptor : public grpc::experimental::Interceptor
{
public:
    explicit ReplyLimitInterceptor(const char* method)
        : method(method ? method : "")
    {
    }

    void Intercept(grpc::experimental::InterceptorBatchMethods* methods) override
    {
        using grpc::experimental::InterceptionHookPoints;
        // Runs once the status has arrived but before the caller gets it, so replacing it here is
        // what the caller reads.
        if (methods->QueryInterceptionHookPoint(InterceptionHookPoints::POST_RECV_STATUS)) {
            grpc::Status* status = methods->GetRecvStatus();
            if (status && status->error_code() == grpc::StatusCode::RESOURCE_EXHAUSTED) {
                const QString text = replyLimitMessage(method, status->error_message());
                // RESOURCE_EXHAUSTED has other causes too; an empty text leaves their status as it
                // came.
                if (!text.isEmpty())
                    *status = grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, text.toStdString());
            }
        }
        // Needed on every path: the call's batch does not go on until the interceptor proceeds.
        methods->Proceed();
    }

private:
    const std::string method;
};

// "Designate GetDesignates" from "/Zelvorin.Norvex.Designate.GrpcService/GetDesignates".
QString callName(const std::string& method)
{
    const QString path = QString::fromStdString(method);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    // Without a slash the index is -1, and left(-1) would return the whole path; the 0 leaves the
    // service empty, so the name stands alone.
    QString service = path.left(std::max<qsizetype>(0, slash));
    if (service.startsWith(QLatin1Char('/')))
        service.remove(0, 1);
    service.remove(QStringLiteral(".GrpcService"));
    // The suffix must be gone by now, or the last section would be "GrpcService" instead of
    // "Designate".
    service = service.section(QLatin1Char('.'), -1);
    return service.isEmpty() ? name : QStringLiteral("%1 %2").arg(service, name);
}

} // namespace

grpc::experimental::Interceptor*
ReplyLimitInterceptorFactory::CreateClientInterceptor(grpc::experimental::ClientRpcInfo* info)
{
    // gRPC takes ownership and deletes it with the call.
    return new ReplyLimitInterceptor(info->method());
}

std::vector<std::unique_ptr<grpc::experimental::ClientInterceptorFactoryInterface>> channelInterceptors()
{
    std::vector<std::unique_ptr<grpc::experimental::ClientInterceptorFactoryInterface>> factories;
    factories.push_back(std::make_unique<ReplyLimitInterceptorFactory>());
    return factories;
}

QString replyLimitMessage(const std::string& method, const std::string& grpcMessage)
{
    static const QRegularExpression limit(QStringLiteral("^Received message larger than max \\((\\d+) vs\\. (\\d+)\\)"));
    const QRegularExpressionMatch match = limit.match(QString::fromStdString(grpcMessage));
    if (!match.hasMatch())
        return QString();
    return QCoreApplication::translate("Zelvorin::Grpc::ReplyLimit",
                                       "The controller's reply to %1 is larger than the client accepts (%2 bytes, at "
                                       "most %3).")
        .arg(callName(method), match.captured(1), match.captured(2));
}

} // namespace Zelvorin::Grpc
