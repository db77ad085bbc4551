// BackendCall against a loopback peer that records the exact requests: both wire formats, tries and
// time-outs on the manual clock, the busy answer, the closed call codes, and calls that go away.
#include "CaptureServer.h"
#include "FastEndlessServer.h"
#include "HostileReplies.h"
#include "MemoryPeak.h"
#include "communication/BackendCall.h"
#include "communication/BackendForm.h"
#include "communication/BackendReplyLimits.h"
#include "communication/ClosedCallCodes.h"
#include "communication/Zlib.h"
#include "framework/async/events/ExtraInfoError.h"
#include "platform/time/ManualTimeSource.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

namespace {
using Behaviour = CaptureServer::Behaviour;
// Both canned replies are zlib streams because a call asks for the binary format unless told
// otherwise. textWireFormat sends plain XML instead.
const QByteArray OK_REPLY = Zlib::compress("<r><body ok=\"1\"/></r>");
// The error attribute makes this a failed answer that can still be decoded, so it ends the whole
// call and not just one try.
const QByteArray ERROR_REPLY = Zlib::compress("<r error=\"3\"><message>Não.</message><body/></r>");

// A body that does not inflate is treated as empty and decodes to no fields, so fieldOf then gives
// its absent marker and the comparison that follows fails with a readable text.
BackendForm::Fields binaryFields(const CaptureServer::Request& request) {
    return BackendForm::decode(Zlib::decompress(request.body).value_or(QByteArray()));
}

// Gives the first field of that name, so a name sent twice shows its earlier value.
QString fieldOf(const BackendForm::Fields& fields, const QString& name) {
    for (const auto& [key, value] : fields)
        if (key == name)
            return value;
    // QCOMPARE takes a null QString and an empty one as equal, so a missing field needs a marker
    // of its own to be told from a field sent with empty text.
    return QStringLiteral("<absent>");
}
} // namespace

// Each test, and each data row, gets a new CaptureServer from init, sends through calls built by
// makeCall, and reads the outcome from two records: the requests the server saw and the answers
// gathered in m_responses. Sending returns before the reply is there, so the tests turn the event
// loop with QTRY macros or waitForRequests. Tests about time-outs install a ManualTimeSource and
// move it by hand.
class TestBackendCall : public QObject {
    Q_OBJECT

    std::unique_ptr<CaptureServer> m_server;
    // Answers in the order of delivery, from every call that makeCall built. Tests use both its
    // size and its positions, so init has to empty it.
    QList<BackendResponsePtr> m_responses;

    // The call belongs to parent. A test passes a local QObject, which takes the call with it when
    // the test returns, or null together with deleteWhenAnswered. The callback captures this test
    // object, which outlives both kinds.
    BackendCall* makeCall(QObject* parent, const QString& action = QStringLiteral("acao")) {
        return new BackendCall(
            QStringLiteral("Conteudo"), action,
            [this](const BackendResponsePtr& r) { m_responses.append(r); }, parent);
    }
    // Lets the event loop run until the server has count requests.
    bool waitForRequests(int count) {
        // The ten seconds are real time, whatever clock a test has installed. More requests than
        // count also satisfy the wait, so tests that need an exact number compare the size again
        // afterwards.
        return QTest::qWaitFor([&] { return m_server->requests.size() >= count; }, 10000);
    }

private slots:
    // The url, sub-package, defaults and closed call codes are static state shared by the whole
    // process. Without this reset a test that changes them, such as noSubPackage or
    // settingsComeFromDefaults, would alter the ones that run after it.
    void init() {
        m_server = std::make_unique<CaptureServer>();
        m_responses.clear();
        ClosedCallCodes::clear();
        // The address comes from the server just built, so this has to follow its construction.
        BackendCall::url = m_server->url();
        BackendCall::subPackage = QStringLiteral("mobile");
        // New calls copy these settings when they are constructed, so they must be back to their
        // initial values before a test makes its first call.
        BackendCall::defaults = BackendCall::Settings();
    }
    void cleanup() {
        // The clock is a local of the test that has just ended, so the pointer to it is dropped
        // here before another test starts.
        TimeSource::setInstance(nullptr);
        m_server.reset();
    }

    // The four parameters cover the cases that differ on the wire: plain text, an absent value, an
    // empty text and a date.
    void binaryWireFormat() {
        m_server->setDefault(Behaviour::Answer, OK_REPLY);
        QObject owner;
        BackendCall* call = makeCall(&owner, QStringLiteral("selectFiltroIdioma"));
        // An invalid QVariant means that the parameter is left out, while a QString() is sent as a
        // field with no text. The checks at the end of the test tell the two apart.
        call->parameters = {{"versaoMobile", "1.0"},
                            {"gone", QVariant()},
                            {"empty", QString()},
                            {"quando", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))}};
        call->send();
        QTRY_COMPARE(m_responses.size(), 1);
        QVERIFY(m_responses.first()->success());

        // The reference points into the server's list, which is fine while no further request is
        // sent in this test.
        const CaptureServer::Request& request = m_server->requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/sistema/backend"));
        // The order here is the order expected on the wire, since the names found are compared as
        // a list.
        const QList<QByteArray> protocolHeaders{
            "Content-Type",    "Backend-Protocol", "Backend-Class",          "Backend-Action",
            "Backend-Timeout", "Backend-CallCode", "Backend-ClosedCallCodes"};
        // Headers outside the list, such as those the network layer adds itself, are skipped. A
        // protocol header that is missing, doubled or out of place changes this list and fails the
        // comparison.
        QList<QByteArray> sent;
        for (const auto& [name, value] : request.headers)
            if (protocolHeaders.contains(name))
                sent.append(name);
        QCOMPARE(sent, protocolHeaders); // all seven, in order
        QCOMPARE(request.header("Content-Type"), QByteArray("application/octet-stream"));
        QCOMPARE(request.header("Backend-Protocol"), QByteArray("1"));
        QCOMPARE(request.header("Backend-Class"), QByteArray("mobile.Conteudo"));
        QCOMPARE(request.header("Backend-Action"), QByteArray("selectFiltroIdioma"));
        // Nothing sets a time-out here, so this is the default, in seconds. timeoutsUseEveryTry
        // measures the same value as 30000 ms.
        QCOMPARE(request.header("Backend-Timeout"), QByteArray("30"));
        // The code is generated for each send, so only its shape can be checked: 3 to 13 digits or
        // small letters.
        QVERIFY(QRegularExpression("^[0-9a-z]{3,13}$")
                    .match(QString::fromLatin1(request.header("Backend-CallCode")))
                    .hasMatch());
        // init emptied the registry, so there is nothing to report. The header is still sent, with
        // an empty value, as the list of seven has shown.
        QCOMPARE(request.header("Backend-ClosedCallCodes"), QByteArray());
        // The answer carries the code of the request it belongs to, which lets a receiver match
        // the two.
        QCOMPARE(m_responses.first()->callCode(), QString::fromLatin1(request.header("Backend-CallCode")));

        const BackendForm::Fields fields = binaryFields(request);
        // The test sets no such parameter: the call adds this field by itself.
        QCOMPARE(fieldOf(fields, "mrvclient"), QStringLiteral("x"));
        QCOMPARE(fieldOf(fields, "versaoMobile"), QStringLiteral("1.0"));
        QCOMPARE(fieldOf(fields, "empty"), QString());
        QCOMPARE(fieldOf(fields, "gone"), QStringLiteral("<absent>"));
        // Dates travel as day/month/year with a 24-hour time, so 5 March 2024 begins with 05/03.
        QCOMPARE(fieldOf(fields, "quando"), QStringLiteral("05/03/2024 14:07:09"));
    }

    // In the text format the protocol values travel as form fields in the body and not as headers,
    // the body is not compressed, and the reply is read as plain XML.
    void textWireFormat() {
        m_server->setDefault(Behaviour::Answer, "<r><body t=\"1\"/></r>");
        QObject owner;
        BackendCall* call = makeCall(&owner);
        call->settings.dataFormat = BackendCall::REQUEST_TEXT;
        // Set on this call alone, after construction. It shows up below as the timeout field "15"
        // in place of the default 30.
        call->settings.requestTimeout = 15;
        // A code set beforehand is used as it stands in place of a generated one, so the exact
        // value can be compared below.
        call->callCode = QStringLiteral("fixo1");
        // The blank has to survive the form encoding, which escapes it, and come back from the
        // decoding unchanged.
        call->parameters = {{"a", "1 2"}};
        call->send();
        QTRY_COMPARE(m_responses.size(), 1);
        QVERIFY(m_responses.first()->success());
        QCOMPARE(m_responses.first()->body().attribute("t"), QStringLiteral("1"));

        const CaptureServer::Request& request = m_server->requests.first();
        QCOMPARE(request.header("Backend-Protocol"), QByteArray("0"));
        // The class name has moved into the body, so the header that carries it in the binary
        // format must be gone.
        QVERIFY(request.header("Backend-Class").isEmpty());
        const BackendForm::Fields fields = BackendForm::decode(request.body);
        QCOMPARE(fieldOf(fields, "class"), QStringLiteral("mobile.Conteudo"));
        QCOMPARE(fieldOf(fields, "action"), QStringLiteral("acao"));
        QCOMPARE(fieldOf(fields, "timeout"), QStringLiteral("15"));
        QCOMPARE(fieldOf(fields, "callCode"), QStringLiteral("fixo1"));
        // An empty registry gives a field with empty text here. Were the field left out, fieldOf
        // would return its marker and the comparison would fail.
        QCOMPARE(fieldOf(fields, "closedCallCodes"), QString());
        QCOMPARE(fieldOf(fields, "a"), QStringLiteral("1 2"));
        QCOMPARE(fieldOf(fields, "mrvclient"), QStringLiteral("x"));
    }

    void noSubPackage() {
        m_server->setDefault(Behaviour::Answer, OK_REPLY);
        // A call takes the sub-package over when it is constructed, so it must be cleared before
        // makeCall. The class name then goes out bare, without a leading dot.
        BackendCall::subPackage.clear();
        QObject owner;
        makeCall(&owner)->send();
        // The request alone matters here. The answer may still be on its way when owner goes out
        // of scope and takes the call with it.
        QVERIFY(waitForRequests(1));
        QCOMPARE(m_server->requests.first().header("Backend-Class"), QByteArray("Conteudo"));
    }

    // Three tries of 30 s that all time out: three requests with the same code and body, one answer.
    void timeoutsUseEveryTry() {
        // Installed before the call is made, so that its time-outs run on this clock and pass only
        // when the test advances it.
        ManualTimeSource clock;
        TimeSource::setInstance(&clock);
        m_server->setDefault(Behaviour::Hold);
        QObject owner;
        BackendCall* call = makeCall(&owner);
        call->settings.requestTries = 3;
        call->send();
        // Each round waits until the server has the request, then shows that 29999 ms bring no
        // answer and that one more millisecond ends the try. In rounds 1 and 2 that starts the
        // next try, in round 3 it ends the call.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            QVERIFY(waitForRequests(attempt));
            clock.advance(29999);
            QCOMPARE(m_responses.size(), 0);
            clock.advance(1);
        }
        // No event loop turn lies between the last advance and this check, so the answer has to be
        // delivered inside advance itself.
        QCOMPARE(m_responses.size(), 1);
        const BackendResponsePtr& response = m_responses.first();
        QVERIFY(!response->success());
        QCOMPARE(response->errorCode(), BackendResponse::ERROR_COMMUNICATION);
        QCOMPARE(response->errorMessage(), QStringLiteral("Tempo esgotado na comunicação com o servidor."));
        QCOMPARE(call->runningCount(), 0);
        // Four more time-outs' worth of clock time, then a short real wait for the sockets: a
        // timer left running, or a fourth try, would show up in the two counts below.
        clock.advance(120000);
        QTest::qWait(50);
        QCOMPARE(m_server->requests.size(), 3);
        QCOMPARE(m_responses.size(), 1);
        for (const CaptureServer::Request& request : m_server->requests) {
            QCOMPARE(request.header("Backend-CallCode"),
                     m_server->requests.first().header("Backend-CallCode"));
            QCOMPARE(request.body, m_server->requests.first().body);
        }
    }

    // requestTries 0: time-outs and dropped connections are tried again until a reply comes.
    void triesUntilAnswered() {
        ManualTimeSource clock;
        TimeSource::setInstance(&clock);
        // Queued behaviours are used up one per request, in order, and the default takes over
        // afterwards. Requests 1 and 3 are therefore held, 2 and 4 are dropped, and the fifth is
        // answered.
        m_server->queue(Behaviour::Hold);
        m_server->queue(Behaviour::Close);
        m_server->queue(Behaviour::Hold);
        m_server->queue(Behaviour::Close);
        m_server->setDefault(Behaviour::Answer, OK_REPLY);
        QObject owner;
        BackendCall* call = makeCall(&owner);
        call->settings.requestTries = 0;
        call->settings.requestTimeout = 5;
        call->send();
        for (int attempt = 1; attempt <= 4; ++attempt) {
            // The clock may move only once the request has arrived. Advancing earlier could spend
            // the time before the try it is meant for is running.
            QVERIFY(waitForRequests(attempt));
            // Held requests end only by their time-out, so the odd attempts need the 5 s. Dropped
            // connections fail on their own and are followed by the next try without any clock.
            if (attempt % 2 == 1)
                clock.advance(5000);
        }
        QTRY_COMPARE(m_responses.size(), 1);
        QVERIFY(m_responses.first()->success());
        QCOMPARE(m_server->requests.size(), 5);
    }

    // A connection dropped without a reply uses up a try just as a time-out does, but ends with a
    // different message.
    void transportError() {
        m_server->setDefault(Behaviour::Close);
        QObject owner;
        BackendCall* call = makeCall(&owner);
        call->settings.requestTries = 2;
        call->send();
        QTRY_COMPARE(m_responses.size(), 1);
        // A short wait after the answer, so that a third request or a second answer would be
        // counted below.
        QTest::qWait(50);
        QCOMPARE(m_responses.size(), 1);
        QCOMPARE(m_server->requests.size(), 2);
        const BackendResponsePtr& response = m_responses.first();
        QCOMPARE(response->errorCode(), BackendResponse::ERROR_COMMUNICATION);
        QCOMPARE(response->errorMessage(), QStringLiteral("Falha na comunicação com o servidor."));
        // The cast gives null when the error is of another type, hence the check before its
        // details are read.
        const auto extra = std::dynamic_pointer_cast<ExtraInfoError>(response->error());
        QVERIFY(extra);
        QVERIFY2(extra->extraInfo().startsWith("Erro:") && extra->extraInfo().endsWith('\n'),
                 qPrintable(extra->extraInfo()));
    }

    // A reply that carries an error code was received and understood, so communication succeeded.
    // Trying again would run the action on the server once more.
    void errorRepliesAreNotRetried() {
        m_server->setDefault(Behaviour::Answer, ERROR_REPLY);
        QObject owner;
        BackendCall* call = makeCall(&owner);
        // Three tries are allowed, so a single request shows that the reply ended the call and not
        // the lack of tries.
        call->settings.requestTries = 3;
        call->send();
        QTRY_COMPARE(m_responses.size(), 1);
        QTest::qWait(50);
        QCOMPARE(m_server->requests.size(), 1);
        QCOMPARE(m_responses.first()->errorCode(), 3);
        QCOMPARE(m_responses.first()->errorMessage(), QStringLiteral("Não."));
    }

    void undecodableRepliesAreRetried() {
        // Plain text where a zlib stream is expected: the transfer succeeds, the decoding fails,
        // and the try counts as failed.
        m_server->setDefault(Behaviour::Answer, "garbage");
        QObject owner;
        BackendCall* call = makeCall(&owner);
        call->settings.requestTries = 2;
        call->send();
        QTRY_COMPARE(m_responses.size(), 1);
        QCOMPARE(m_server->requests.size(), 2);
        QCOMPARE(m_responses.first()->errorMessage(),
                 QStringLiteral("A resposta do servidor não pôde ser interpretada."));
        const auto extra = std::dynamic_pointer_cast<ExtraInfoError>(m_responses.first()->error());
        QVERIFY(extra);
        QCOMPARE(extra->extraInfo().count(QStringLiteral("Dados:garbage\n")), 2); // grown over both tries
    }

    // Replies that crashed, froze or exhausted the client: each ends the try as a reply that cannot be
    // interpreted, in little memory; an endless body is given up once past the limit.
    void hostileReplies_data() {
        // The behaviour is kept as an int in the table and cast back in hostileReplies.
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("failure");
        const int answer = int(Behaviour::Answer);
        QTest::newRow("debug body 5000 deep")
            << answer << HostileReplies::deepDebugError() << QStringLiteral("Erro:XML: mais de 256 níveis");
        QTest::newRow("success 100000 deep")
            << answer << HostileReplies::deepSuccess() << QStringLiteral("Erro:XML: mais de 256 níveis");
        // Just the "Erro:XML:" prefix is given, so this row leaves open which of the XML reasons
        // stops the reading.
        QTest::newRow("1 GiB of zeros")
            << answer << HostileReplies::zeroBomb() << QStringLiteral("Erro:XML:");
        QTest::newRow("1 GiB of blanks") << answer << HostileReplies::blankBomb()
                                         << QStringLiteral("Erro:XML: árvore estimada em mais de 112 MiB");
        QTest::newRow("1000000 producers") << answer << HostileReplies::producerList(1000000)
                                           << QStringLiteral("Erro:XML: árvore estimada em mais de 112 MiB");
        QTest::newRow("1000000 attributes in one element")
            << answer << HostileReplies::manyAttributes(1000000, 1000000)
            << QStringLiteral("Erro:XML: mais de 1024 atributos num elemento");
        // This row sends no prepared reply. The server keeps writing, and the limit that must stop
        // it is 16777216 bytes, that is 16 × 1024 × 1024.
        QTest::newRow("endless body") << int(Behaviour::Endless) << QByteArray()
                                      << QStringLiteral("Erro:resposta com mais de 16777216 bytes");
    }
    void hostileReplies() {
        QFETCH(int, behaviour);
        QFETCH(QByteArray, reply);
        QFETCH(QString, failure);
        m_server->setDefault(Behaviour(behaviour), reply);
        // Reset after the table is built, so that the peak measured belongs to this call. The
        // rows' replies are already in memory by then and are part of what the process holds.
        QVERIFY(MemoryPeak::resetOwn());
        QObject owner;
        makeCall(&owner)->send();
        // Inflating and scanning the large replies takes real time, so the wait is far longer than
        // the default of the macro.
        QTRY_COMPARE_WITH_TIMEOUT(m_responses.size(), 1, 60000);
        // Read before the checks below build strings of their own.
        const qint64 peakKb = MemoryPeak::peakKb();
        qInfo("%s: peak %lld KiB of the test process", QTest::currentDataTag(), peakKb);
        const BackendResponsePtr& response = m_responses.first();
        QCOMPARE(response->errorCode(), BackendResponse::ERROR_COMMUNICATION);
        QCOMPARE(response->errorMessage(),
                 QStringLiteral("A resposta do servidor não pôde ser interpretada."));
        const auto extra = std::dynamic_pointer_cast<ExtraInfoError>(response->error());
        QVERIFY(extra);
        // The failure is compared as a prefix because quoted data may follow it. The message
        // printed is cut to 200 characters for the same reason.
        QVERIFY2(extra->extraInfo().startsWith(failure), qPrintable(extra->extraInfo().left(200)));
        QVERIFY2(peakKb < MemoryPeak::ceilingKb, qPrintable(QString::number(peakKb)));
        if (Behaviour(behaviour) == Behaviour::Endless) {
            QTRY_VERIFY(m_server->endlessLeft); // the client hung up
            // The server also counts bytes that it wrote but the client never read, such as those
            // held in socket buffers, so the bound is four times the limit and not the limit
            // itself.
            QVERIFY(m_server->endlessBytes < 4 * BackendReplyLimits::maxReplyBytes);
        }
    }

    // An endless body from a peer that writes faster than the client reads, while the client's thread is
    // busy: the network layer reads on a thread of its own, so without a cap in place before the reply
    // comes it gathers everything sent meanwhile. The try fails once past the byte limit, at once (the
    // clock never reaches the time-out), and the transfer is cut off there.
    void endlessBodyFromAFastPeer() {
        ManualTimeSource clock;
        TimeSource::setInstance(&clock);
        FastEndlessServer peer(qint64(1) << 30);
        // Replaces the address that init set. The CaptureServer stays idle in this test.
        BackendCall::url = peer.url();
        QVERIFY(MemoryPeak::resetOwn());
        QObject owner;
        BackendCall* call = makeCall(&owner);
        call->settings.requestTries = 1; // the peer answers one request
        call->send();
        QTRY_VERIFY_WITH_TIMEOUT(peer.started(), 20000);
        QThread::msleep(1000); // the client's thread at other work while the body comes
        QTRY_COMPARE_WITH_TIMEOUT(m_responses.size(), 1, 20000);
        // Taken as soon as the answer is there, before the wait for the peer to finish.
        const qint64 peakKb = MemoryPeak::peakKb();
        // The peer's byte count is final only when it is done, so this wait has to come before the
        // comparison with the limit.
        QTRY_VERIFY_WITH_TIMEOUT(peer.done(), 20000);
        qInfo("peak %lld KiB, %lld bytes sent", peakKb, peer.bytesWritten());
        const auto extra = std::dynamic_pointer_cast<ExtraInfoError>(m_responses.first()->error());
        QVERIFY(extra);
        QVERIFY2(extra->extraInfo().startsWith("Erro:resposta com mais de 16777216 bytes"),
                 qPrintable(extra->extraInfo().left(200)));
        QVERIFY2(peer.bytesWritten() < 4 * BackendReplyLimits::maxReplyBytes,
                 qPrintable(QString::number(peer.bytesWritten())));
        QVERIFY2(peakKb < MemoryPeak::ceilingKb, qPrintable(QString::number(peakKb)));
    }

    // Every answered call lets its network reply go, with the reply's read buffer: answered calls that
    // delete themselves (as keep-alives do) and a call that stays.
    void answeredCallsReleaseTheirReplies() {
        m_server->setDefault(Behaviour::Answer, OK_REPLY);
        QObject owner;
        // Has a parent and no deleteWhenAnswered, so it still exists when the replies are counted:
        // its reply must go without the call going.
        BackendCall* kept = makeCall(&owner);
        kept->send();
        for (int i = 0; i < 20; ++i) {
            // Without a parent nothing but the call itself deletes it, which is why
            // deleteWhenAnswered must be set before send.
            BackendCall* call = makeCall(nullptr);
            call->deleteWhenAnswered = true;
            call->send();
        }
        // One kept call and twenty that delete themselves make 21 answers.
        QTRY_COMPARE(m_responses.size(), 21);
        // Replies are children of the shared manager that made them, so any still alive are found
        // here. A deferred deletion needs the event loop, hence QTRY_COMPARE.
        QTRY_COMPARE(BackendCall::network()->findChildren<QNetworkReply*>().size(), 0);
    }

    // A body that starts and then stops coming does not hold the call past its time-out.
    void timeOutWhileTheBodyComes() {
        ManualTimeSource clock;
        TimeSource::setInstance(&clock);
        // These bytes are no zlib stream. Had the part been taken for a whole reply, the message
        // would be the one for replies that cannot be interpreted, not the time-out checked below.
        m_server->setDefault(Behaviour::Partial, QByteArray(1000, 'x'));
        QObject owner;
        makeCall(&owner)->send();
        QVERIFY(waitForRequests(1));
        // The clock may move only after the part is out, otherwise the time-out could strike
        // before any of the body has come and the case would not be tested.
        QTRY_VERIFY(m_server->allWritten());
        QTest::qWait(100); // the part sent has arrived
        clock.advance(29999);
        QCOMPARE(m_responses.size(), 0);
        clock.advance(1);
        QCOMPARE(m_responses.size(), 1);
        QCOMPARE(m_responses.first()->errorMessage(),
                 QStringLiteral("Tempo esgotado na comunicação com o servidor."));
    }

    // The busy answer comes inside send; the first send still answers later.
    void busyAnswer() {
        m_server->setDefault(Behaviour::Answer, OK_REPLY);
        QObject owner;
        BackendCall* call = makeCall(&owner);
        call->send();
        // The first send is still running and multiRequests is off, so this one is refused.
        call->send();
        QCOMPARE(m_responses.size(), 1);
        // A copy of the shared pointer and not a reference, because m_responses grows while the
        // first answer is awaited.
        const BackendResponsePtr busy = m_responses.first();
        QCOMPARE(busy->errorCode(), BackendResponse::ERROR_BUSY);
        QCOMPARE(busy->errorMessage(), QStringLiteral("Outra comunicação está em execução."));
        // No request was made for the refused send, so there is no code to report.
        QVERIFY(busy->callCode().isNull());
        // Still one: the refusal neither counted as a running request nor ended the one that runs.
        QCOMPARE(call->runningCount(), 1);
        QTRY_COMPARE(m_responses.size(), 2);
        QVERIFY(m_responses.last()->success());
        QCOMPARE(m_server->requests.size(), 1);
        QVERIFY(ClosedCallCodes::all().size() == 1); // the busy answer left the registry alone
    }

    // With multiRequests set, a second send during the first gets its own request and answer where
    // it would otherwise be told that the call is busy. Fields passed to send reach the body like
    // those set in parameters.
    void multiRequests() {
        m_server->setDefault(Behaviour::Answer, OK_REPLY);
        QObject owner;
        BackendCall* call = makeCall(&owner);
        call->settings.multiRequests = true;
        call->send();
        call->send({{"b", "2"}});
        QTRY_COMPARE(m_responses.size(), 2);
        QVERIFY(m_responses[0]->success() && m_responses[1]->success());
        QCOMPARE(fieldOf(binaryFields(m_server->requests.last()), "b"), QStringLiteral("2"));
    }

    // A call that goes away takes its request with it, and its answer is never delivered.
    void destroyedCallDropsItsAnswer() {
        m_server->setDefault(Behaviour::Answer, OK_REPLY);
        // On the heap, so that it can be deleted in the middle of the call.
        auto* owner = new QObject;
        makeCall(owner)->send();
        // The event loop has not turned since send, so no answer can have been delivered yet.
        delete owner;
        // Real time for whatever is still pending: an answer that came through in spite of the
        // deletion would be recorded here.
        QTest::qWait(200);
        QCOMPARE(m_responses.size(), 0);
    }

    // The callback deletes the call that is just delivering to it, so the call must not touch its
    // own members once the callback has returned.
    void destroyedCallDuringDelivery() {
        m_server->setDefault(Behaviour::Answer, OK_REPLY);
        // Built with an empty callback because the lambda needs the call's address, which exists
        // only after construction.
        auto* call = new BackendCall(QStringLiteral("Conteudo"), QStringLiteral("a"), {}, nullptr);
        int answers = 0;
        call->responseFn = [&](const BackendResponsePtr&) {
            // Counted before the delete, since the lambda is stored in the call and its captures
            // may go away with it.
            ++answers;
            delete call;
        };
        call->send();
        QTRY_COMPARE(answers, 1);
        QTest::qWait(50);
        QCOMPARE(answers, 1);
    }

    void deleteWhenAnswered() {
        m_server->setDefault(Behaviour::Answer, OK_REPLY);
        // QPointer turns null when its object is destroyed, so the deletion can be observed
        // without touching freed memory.
        QPointer<BackendCall> call = makeCall(nullptr);
        call->deleteWhenAnswered = true;
        call->send();
        QTRY_COMPARE(m_responses.size(), 1);
        // The deletion may come after the delivery, in a later turn of the event loop, so it is
        // waited for.
        QTRY_VERIFY(call.isNull());
    }

    // Codes enter the registry on delivery, are reported by the next request, and leave it only when
    // that request succeeds.
    void closedCallCodes() {
        QObject owner;
        m_server->setDefault(Behaviour::Answer, OK_REPLY);
        BackendCall* first = makeCall(&owner);
        first->send();
        QTRY_COMPARE(m_responses.size(), 1);
        const QString firstCode = m_responses.first()->callCode();
        QCOMPARE(ClosedCallCodes::all(), QStringList{firstCode});

        m_server->setDefault(Behaviour::Answer, ERROR_REPLY);
        makeCall(&owner)->send();
        QTRY_COMPARE(m_responses.size(), 2);
        // The server had the second request before the second code was registered, so the header
        // holds the first code alone.
        QCOMPARE(m_server->requests[1].header("Backend-ClosedCallCodes"), firstCode.toLatin1());
        const QString secondCode = m_responses[1]->callCode();
        QCOMPARE(ClosedCallCodes::all(), (QStringList{firstCode, secondCode})); // kept after a failure

        m_server->setDefault(Behaviour::Answer, OK_REPLY);
        makeCall(&owner)->send();
        QTRY_COMPARE(m_responses.size(), 3);
        // Several codes go out joined by commas, oldest first.
        QCOMPARE(m_server->requests[2].header("Backend-ClosedCallCodes"),
                 (firstCode + "," + secondCode).toLatin1());
        QCOMPARE(ClosedCallCodes::all(), QStringList{m_responses[2]->callCode()}); // removed after a success
    }

    // A code another call adds while a request runs was not reported by it and stays.
    void codesAddedMeanwhileStay() {
        QObject owner;
        ClosedCallCodes::add(QStringLiteral("antes"));
        // Holds the first try, which leaves time to add a code while the request runs. The retry
        // gets the default answer.
        m_server->queue(Behaviour::Hold);
        m_server->setDefault(Behaviour::Answer, OK_REPLY);
        ManualTimeSource clock;
        TimeSource::setInstance(&clock);
        BackendCall* slow = makeCall(&owner);
        slow->settings.requestTries = 2;
        slow->send();
        QVERIFY(waitForRequests(1));
        ClosedCallCodes::add(QStringLiteral("durante"));
        clock.advance(30000); // the retry reports the same list as the first try
        QTRY_COMPARE(m_responses.size(), 1);
        QCOMPARE(m_server->requests[1].header("Backend-ClosedCallCodes"), QByteArray("antes"));
        // "antes" was reported and the request succeeded, so it is gone. "durante" stands first
        // because it was added before the answer's own code.
        QCOMPARE(ClosedCallCodes::all(), (QStringList{"durante", m_responses.first()->callCode()}));
    }

    void callUrlResolvesAgainstClassUrl() {
        m_server->setDefault(Behaviour::Answer, OK_REPLY);
        QObject owner;
        BackendCall* call = makeCall(&owner);
        // A relative address replaces the last segment of the class url: /sistema/backend with
        // "outro" gives /sistema/outro.
        call->callUrl = QStringLiteral("outro");
        QCOMPARE(call->targetUrl(), QString(m_server->url()).replace("backend", "outro"));
        call->send();
        QVERIFY(waitForRequests(1));
        QCOMPARE(m_server->requests.first().path, QByteArray("/sistema/outro"));
    }

    void settingsComeFromDefaults() {
        // Set before the call is constructed, since the constructor copies them. Values that are
        // not set here keep their initial state, which the checks after the two numbers show.
        BackendCall::defaults.requestTimeout = 7;
        BackendCall::defaults.requestTries = 4;
        BackendCall call;
        QCOMPARE(call.settings.requestTimeout, 7);
        QCOMPARE(call.settings.requestTries, 4);
        QCOMPARE(call.settings.dataFormat, BackendCall::REQUEST_BINARY);
        QCOMPARE(call.callSubPackage, QStringLiteral("mobile"));
        QVERIFY(!call.settings.showCommunicationErrors && !call.settings.showBusyCursor);
    }
};

// Provides a main with a QCoreApplication, which gives the event loop that sockets and waits need
// without requiring a display.
QTEST_GUILESS_MAIN(TestBackendCall)
#include "tst_backendcall.moc"
