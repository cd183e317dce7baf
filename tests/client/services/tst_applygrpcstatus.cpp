#include "services/ApplyGrpcStatus.h"

#include <QTest>

using namespace Zelvorin;

class TestApplyGrpcStatus : public QObject
{
    Q_OBJECT

private slots:
    void appliesTheTransportOutcome_data();
    void appliesTheTransportOutcome();
};

void TestApplyGrpcStatus::appliesTheTransportOutcome_data()
{
    QTest::addColumn<int>("grpcCode");
    QTest::addColumn<QString>("grpcMessage");
    QTest::addColumn<int>("serverCode");
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<QString>("expectedMessage");
    // OK leaves the server's answer standing.
    // clang-format off
    QTest::newRow("ok, server success") << 0 << "" << 0 << 0 << "";
    QTest::newRow("ok, server failure") << 0 << "" << 10 << 10 << "server says";
    QTest::newRow("permission denied") << int(grpc::StatusCode::PERMISSION_DENIED) << "no token" << 0 << 9
                                       << "Permission Denied!";
    QTest::newRow("permission denied over a server failure")
        << int(grpc::StatusCode::PERMISSION_DENIED) << "no token" << 10 << 9 << "Permission Denied!";
    // The link went: said in words, gRPC's text after them.
    QTest::newRow("unavailable") << int(grpc::StatusCode::UNAVAILABLE) << "recvmsg:Connection reset by peer" << 0 << 8
                                 << "The connection to the controller was lost (recvmsg:Connection reset by peer)";
    QTest::newRow("unavailable, no text") << int(grpc::StatusCode::UNAVAILABLE) << "" << 10 << 8
                                          << "The connection to the controller was lost";
    // Sent and not answered in time: the controller may have carried it out.
    QTest::newRow("deadline exceeded") << int(grpc::StatusCode::DEADLINE_EXCEEDED) << "Deadline Exceeded" << 10 << 8
                                       << "The controller is not answering";
    QTest::newRow("cancelled") << int(grpc::StatusCode::CANCELLED) << "Cancelled" << 0 << 8 << "Cancelled";
    QTest::newRow("unauthenticated, UTF-8 message") << int(grpc::StatusCode::UNAUTHENTICATED) << "Zugriff verweigert: ü"
                                                    << 0 << 8 << "Zugriff verweigert: ü";
    // clang-format on
}

void TestApplyGrpcStatus::appliesTheTransportOutcome()
{
    QFETCH(int, grpcCode);
    QFETCH(QString, grpcMessage);
    QFETCH(int, serverCode);
    QFETCH(int, expectedCode);
    QFETCH(QString, expectedMessage);
    Core::Status result(serverCode, serverCode ? QStringLiteral("server says") : QString());
    applyGrpcStatus(grpc::Status(grpc::StatusCode(grpcCode), grpcMessage.toStdString()), result);
    QCOMPARE(result.code(), expectedCode);
    QCOMPARE(result.message(), expectedMessage);
    // A report tells these two apart from a failure by the status alone.
    QCOMPARE(ranOut(result), grpcCode == int(grpc::StatusCode::DEADLINE_EXCEEDED));
    QCOMPARE(linkLost(result), grpcCode == int(grpc::StatusCode::UNAVAILABLE));
}

NORVEX_GUILESS_TEST_MAIN(TestApplyGrpcStatus)
#include "tst_applygrpcstatus.moc"
