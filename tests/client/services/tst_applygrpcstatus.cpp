/*
 * Checks how a gRPC status is merged into the status the server's reply already gave. Each row
 * names the gRPC status, the server's code and whether the call was a read and had been sent. The
 * test builds the server's result, lets applyGrpcStatus() change it in place and compares code and
 * text. It then rebuilds a CallOutcome from the resulting code alone, so each code has to be
 * distinct enough to tell refused, not answered and not sent apart, and a read from another call.
 */
#include "services/ApplyGrpcStatus.h"
#include "services/CallOutcome.h"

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
    // The code already in the result before the gRPC status is applied. Any value but 0 also gives
    // that result the text "server says".
    QTest::addColumn<int>("serverCode");
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<QString>("expectedMessage");
    QTest::addColumn<int>("kind");
    // OK leaves the server's answer standing.
    constexpr int answered = int(CallOutcome::Kind::Answered);
    constexpr int refused = int(CallOutcome::Kind::Refused);
    constexpr int notAnswered = int(CallOutcome::Kind::NotAnswered);
    constexpr int notSent = int(CallOutcome::Kind::NotSent);
    const QString lost = QStringLiteral("The connection to the controller was lost (recvmsg:Connection reset by peer)");
    // Stands alone: gRPC's own "Deadline Exceeded" is not added to it, whereas a lost link keeps
    // gRPC's text in brackets.
    const QString notAnswering = QStringLiteral("The controller is not answering");
    // clang-format off
    QTest::newRow("ok, server success") << 0 << "" << 0 << false << true << 0 << "" << answered;
    QTest::newRow("ok, server failure") << 0 << "" << 10 << false << true << 10 << "server says" << refused;
    QTest::newRow("permission denied") << int(grpc::StatusCode::PERMISSION_DENIED) << "no token" << 0 << false << true
                                       << 9 << "Permission Denied!" << refused;
    // The transport's refusal outranks the one in the reply: 10 with "server says" goes in, 9 with
    // "Permission Denied!" comes out. gRPC's "no token" is dropped.
    QTest::newRow("permission denied over a server failure")
        << int(grpc::StatusCode::PERMISSION_DENIED) << "no token" << 10 << false << true << 9 << "Permission Denied!"
        << refused;
    // The link went: said in words, gRPC's text after them; the code says what became of it.
    QTest::newRow("unavailable") << int(grpc::StatusCode::UNAVAILABLE) << "recvmsg:Connection reset by peer" << 0
                                 << false << true << int(CallOutcome::LinkLostCode) << lost << notAnswered;
    QTest::newRow("unavailable, a read") << int(grpc::StatusCode::UNAVAILABLE) << "recvmsg:Connection reset by peer"
                                         << 0 << true << true << int(CallOutcome::ReadLinkLostCode) << lost
                                         << notAnswered;
    // Without gRPC text the brackets are left out as well, and the server's 10 gives way to the
    // link's code.
    QTest::newRow("unavailable, no text") << int(grpc::StatusCode::UNAVAILABLE) << "" << 10 << false << true
                                          << int(CallOutcome::LinkLostCode)
                                          << "The connection to the controller was lost" << notAnswered;
    // Sent and not answered in time: the controller may have carried it out.
    QTest::newRow("deadline exceeded") << int(grpc::StatusCode::DEADLINE_EXCEEDED) << "Deadline Exceeded" << 10 << false
                                       << true << int(CallOutcome::RanOutCode) << notAnswering << notAnswered;
    QTest::newRow("deadline exceeded, a read") << int(grpc::StatusCode::DEADLINE_EXCEEDED) << "Deadline Exceeded" << 10
                                               << true << true << int(CallOutcome::ReadRanOutCode) << notAnswering
                                               << notAnswered;
    // Cancelled once out, its answer cut off; cancelled before it went, not sent.
    QTest::newRow("cancelled") << int(grpc::StatusCode::CANCELLED) << "Cancelled" << 0 << false << true
                               << int(CallOutcome::CutCode) << "Cancelled" << notAnswered;
    // An empty gRPC text is replaced by a sentence of our own, where the row above keeps
    // "Cancelled". The read flag selects ReadCutCode instead of CutCode.
    QTest::newRow("cut by the connection's end") << int(grpc::StatusCode::CANCELLED) << "" << 0 << true << true
                                                 << int(CallOutcome::ReadCutCode)
                                                 << "Not answered before the connection went." << notAnswered;
    // Differs from "cancelled" only in the sent flag, which alone turns the kind from NotAnswered
    // to NotSent.
    QTest::newRow("cancelled before it went") << int(grpc::StatusCode::CANCELLED) << "Cancelled" << 0 << false << false
                                              << int(CallOutcome::EndedCode)
                                              << "Not sent: the connection to the controller ended." << notSent;
    // gRPC carries the text as UTF-8 bytes. Reading them back as Latin-1 would turn the one "ü"
    // into two characters and fail the comparison.
    QTest::newRow("unauthenticated, UTF-8 message") << int(grpc::StatusCode::UNAUTHENTICATED) << "Zugriff verweigert: ü"
                                                    << 0 << false << true << 8 << "Zugriff verweigert: ü" << refused;
    // clang-format on
}

void TestApplyGrpcStatus::appliesTheTransportOutcome()
{
    QFETCH(int, grpcCode);
    QFETCH(QString, grpcMessage);
    QFETCH(int, serverCode);
    QFETCH(bool, read);
    QFETCH(bool, sent);
    QFETCH(int, expectedCode);
    QFETCH(QString, expectedMessage);
    QFETCH(int, kind);
    // Stands for what the reply left behind; applyGrpcStatus() takes it by reference and either
    // keeps or overwrites it.
    Core::Status result(serverCode, serverCode ? QStringLiteral("server says") : QString());
    applyGrpcStatus(grpc::Status(grpc::StatusCode(grpcCode), grpcMessage.toStdString()), result, read, sent);
    QCOMPARE(result.code(), expectedCode);
    QCOMPARE(result.message(), expectedMessage);
    // A report knows what became of the call by the status alone, not by its text.
    const CallOutcome outcome = CallOutcome::of(Core::Status(result.code()));
    QCOMPARE(int(outcome.kind()), kind);
    // Being a read is expected back only for a call that was not answered: ReadLinkLostCode gives
    // true, LinkLostCode gives false.
    QCOMPARE(outcome.isRead(), read && kind == int(CallOutcome::Kind::NotAnswered));
}

// The Q_OBJECT class is defined in this source file, so its moc output has to be included after
// it, or the meta-object would be missing at link time.
NORVEX_GUILESS_TEST_MAIN(TestApplyGrpcStatus)
#include "tst_applygrpcstatus.moc"
