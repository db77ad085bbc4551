// BackendCall against merovantv-demo on loopback: real HTTP, real zlib, real XML, with the service's
// faults switched on and off through its admin route.
#include "DemoProcess.h"
#include "communication/BackendCall.h"
#include "communication/ClosedCallCodes.h"
#include "framework/async/events/ExtraInfoError.h"
#include "platform/time/ManualTimeSource.h"

#include <QUrl>
#include <QtTest>

namespace {
// The fault string separates its settings with ';' and names from values with '=', so XML, which
// has '=' in its attributes, is percent-encoded first. The encoding works on UTF-8 and leaves
// plain ASCII, which is why fromLatin1 loses nothing: "<body/>" becomes "%3Cbody%2F%3E".
QString replyFault(const QString& xml) {
    return QStringLiteral("backend.reply=") + QString::fromLatin1(QUrl::toPercentEncoding(xml));
}

// The service logs the fields as an array of [name, value] pairs, and the first pair with the name
// wins. The "<absent>" marker lets a test tell a field that was not sent from one sent empty.
QString fieldOf(const QJsonObject& call, const QString& name) {
    for (const QJsonValue& pair : call.value("fields").toArray())
        if (pair.toArray().at(0).toString() == name)
            return pair.toArray().at(1).toString();
    return QStringLiteral("<absent>");
}

// Pads with zeros to twelve digits after the 'z', so code13(18) is "z000000000018", 13 characters
// long.
QString code13(int i) {
    return QStringLiteral("z%1").arg(i, 12, 10, QLatin1Char('0'));
}
} // namespace

// Qt Test runs the private slots in the order they are declared, and they share one demo process,
// so the order matters: serverGone stops that process and has to stay last. A test sets its
// faults, makes a call, then compares the delivered response with what the service logged.
class BackendProtocol : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoProcess> m_demo;
    // Collects what the calls of the running test deliver. Tests check its size to prove that a
    // call answered once and not once per try.
    QList<BackendResponsePtr> m_responses;
    // Passed as owner to the calls. It is declared after m_responses and so destroyed before it,
    // which matters because the callbacks append to that list through this.
    QObject m_owner;

    // Returns the call unsent, so that a test can still change its settings before send().
    BackendCall* makeCall(const QString& action, const QVariantMap& parameters = {}) {
        auto* call = new BackendCall(
            QStringLiteral("Conteudo"), action,
            [this](const BackendResponsePtr& r) { m_responses.append(r); }, &m_owner);
        call->parameters = parameters;
        return call;
    }
    // Works by counting: a delivery has come when the list is longer than it was before the send.
    // The count is taken before send() because a response can be delivered inside it, as
    // busyAnswer shows. After 20 seconds without one the result is null, hence the "response &&"
    // in the callers' checks.
    BackendResponsePtr callAndWait(BackendCall* call) {
        const qsizetype before = m_responses.size();
        call->send();
        if (!QTest::qWaitFor([&] { return m_responses.size() > before; }, 20000))
            return nullptr;
        return m_responses.last();
    }
    BackendResponsePtr callAndWait(const QString& action, const QVariantMap& parameters = {}) {
        return callAndWait(makeCall(action, parameters));
    }

private slots:
    // The address and the sub-package are static members of BackendCall, so setting them once
    // serves the calls of the later tests. "mobile" comes back as the prefix of the logged class,
    // "mobile.Conteudo".
    void initTestCase() {
        m_demo = std::make_unique<DemoProcess>();
        QVERIFY2(m_demo->isRunning(), qPrintable(m_demo->error()));
        BackendCall::url = m_demo->backendUrl();
        BackendCall::subPackage = QStringLiteral("mobile");
    }
    // Runs before each test. The closed call codes are static state that goes out with the next
    // request, so codes left by one test would show up in the log of another. The same goes for
    // old faults, logged calls and responses, since tests compare exact counts.
    void init() {
        QVERIFY(m_demo->clearFaults());
        m_demo->clearCalls();
        ClosedCallCodes::clear();
        m_responses.clear();
    }
    // Runs after a failed test too. threeTimeouts installs a clock that lives on its stack, so the
    // instance must be reset before anything asks for the time again. Deleting the owner's
    // children keeps an unfinished call from delivering into the next test.
    void cleanup() {
        TimeSource::setInstance(nullptr);
        qDeleteAll(m_owner.children());
    }

    void success() {
        const BackendResponsePtr response = callAndWait("selectFiltroIdioma", {{"versaoMobile", "1.0"}});
        QVERIFY(response && response->success());
        QCOMPARE(response->type(), QStringLiteral("return"));
        QDomElement item = response->body().firstChildElement("lista_idioma").firstChildElement("item");
        QCOMPARE(item.attribute("descricao"), QStringLiteral("Português"));
        QVERIFY(!response->callCode().isEmpty());
        // The code held by the response is the one the service received, so both sides can name
        // the same call.
        QCOMPARE(m_demo->lastCall().value("callCode").toString(), response->callCode());
    }

    void textFormat() {
        BackendCall* call = makeCall("validaAcessoTemporario", {{"senha_acesso_temporario", "EXPIRED1"}});
        call->settings.dataFormat = BackendCall::REQUEST_TEXT;
        const BackendResponsePtr response = callAndWait(call);
        QVERIFY(response && response->success());
        QCOMPARE(response->body().attribute("acessoValido"), QStringLiteral("2"));
        const QJsonObject seen = m_demo->lastCall();
        QCOMPARE(seen.value("format").toInt(), 0);
        QCOMPARE(seen.value("class").toString(), QStringLiteral("mobile.Conteudo"));
        QCOMPARE(seen.value("action").toString(), QStringLiteral("validaAcessoTemporario"));
        // No timeout is set here, so this is the default: 30 seconds, sent as text. threeTimeouts
        // advances its clock by the same amount.
        QCOMPARE(seen.value("timeout").toString(), QStringLiteral("30"));
    }

    // An error reply keeps its body readable.
    void errorReplyKeepsBody() {
        QVERIFY(m_demo->setFaults(replyFault(
            "<resposta error=\"5\"><message>Sem permissão.</message><body motivo=\"x\"/></resposta>")));
        const BackendResponsePtr response = callAndWait("selectFiltroIdioma");
        QVERIFY(response && !response->success());
        QCOMPARE(response->errorCode(), 5);
        QCOMPARE(response->errorMessage(), QStringLiteral("Sem permissão."));
        QCOMPARE(response->body().attribute("motivo"), QStringLiteral("x"));
    }

    void errorFaultWithDebug() {
        QVERIFY(m_demo->setFaults("backend.error=-1;backend.message=Quebrou.;backend.debug=true"));
        const BackendResponsePtr response = callAndWait("selectFiltroIdioma");
        QVERIFY(response && !response->success());
        QCOMPARE(response->errorCode(), BackendResponse::ERROR_EXECUTION);
        // "Quebrou." and the two line breaks are exactly 10 characters, so a size above 10 proves
        // that debug text follows the message.
        QVERIFY2(response->errorMessage().startsWith("Quebrou.\n\n") && response->errorMessage().size() > 10,
                 qPrintable(response->errorMessage()));
    }

    // The reply carries no error attribute, yet a second body makes it a failure. The response
    // then has a null body and does not fall back to the first of the two.
    void twoBodiesGiveCodeZero() {
        QVERIFY(m_demo->setFaults(replyFault("<resposta><body/><body/></resposta>")));
        const BackendResponsePtr response = callAndWait("selectFiltroIdioma");
        QVERIFY(response && !response->success());
        QCOMPARE(response->errorCode(), BackendResponse::ERROR_VALIDATION);
        QVERIFY(response->body().isNull());
    }

    void warningsAreSuccess() {
        QVERIFY(m_demo->setFaults(replyFault(
            "<resposta><body ok=\"1\"/><warning><message>Atenção.</message></warning></resposta>")));
        const BackendResponsePtr response = callAndWait("selectFiltroIdioma");
        QVERIFY(response && response->success());
        // The warning stands beside the body and not inside it, so it is reached through root().
        QCOMPARE(response->root().firstChildElement("warning").firstChildElement("message").text(),
                 QStringLiteral("Atenção."));
    }

    // Three tries of requestTimeout each, one delivery; the service sees the same call three times.
    void threeTimeouts() {
        // Timeouts run on this clock, so 90 seconds of waiting cost the test almost nothing. The
        // service's delay of 1500 is real time and leaves room to see a request arrive and advance
        // the clock before its answer.
        ManualTimeSource clock;
        TimeSource::setInstance(&clock);
        QVERIFY(m_demo->setFaults("backend.delay=1500"));
        BackendCall* call = makeCall("selectFiltroIdioma");
        call->settings.requestTries = 3;
        call->send();
        for (int attempt = 1; attempt <= 3; ++attempt) {
            // The try must have reached the service before its timeout is made to pass, or the
            // service could log fewer than three calls.
            QVERIFY(QTest::qWaitFor([&] { return m_demo->calls().size() >= attempt; }, 10000));
            QCOMPARE(m_responses.size(), 0);
            // One full default timeout in milliseconds. The first two advances lead to another
            // try; the third ends the call.
            clock.advance(30000);
        }
        // Checked without waiting, so the failure has to be delivered within the last advance().
        QCOMPARE(m_responses.size(), 1);
        QCOMPARE(m_responses.first()->errorCode(), BackendResponse::ERROR_COMMUNICATION);
        QCOMPARE(m_responses.first()->errorMessage(),
                 QStringLiteral("Tempo esgotado na comunicação com o servidor."));
        const QJsonArray seen = m_demo->calls();
        QCOMPARE(seen.size(), 3);
        for (const QJsonValue& one : seen)
            QCOMPARE(one.toObject().value("callCode").toString(), m_responses.first()->callCode());
    }

    // requestTries 0: dropped connections are tried again until the service answers.
    void triesUntilAnswered() {
        // Three connections are dropped and the fourth is answered, which gives the 4 logged calls
        // below and still a single delivery.
        QVERIFY(m_demo->setFaults("backend.drop=true;backend.times=3"));
        BackendCall* call = makeCall("selectFiltroIdioma");
        call->settings.requestTries = 0;
        const BackendResponsePtr response = callAndWait(call);
        QVERIFY(response && response->success());
        QCOMPARE(m_responses.size(), 1);
        QCOMPARE(m_demo->calls().size(), 4);
    }

    void undecodableReply() {
        QVERIFY(m_demo->setFaults("backend.garbage=true"));
        const BackendResponsePtr response = callAndWait("selectFiltroIdioma");
        QVERIFY(response && !response->success());
        QCOMPARE(response->errorCode(), BackendResponse::ERROR_COMMUNICATION);
        QCOMPARE(response->errorMessage(),
                 QStringLiteral("A resposta do servidor não pôde ser interpretada."));
        // The cast gives null when the error is of another type, so the check covers both the type
        // and its text.
        const auto extra = std::dynamic_pointer_cast<ExtraInfoError>(response->error());
        QVERIFY(extra && extra->extraInfo().contains("Erro:") && extra->extraInfo().contains("Dados:"));
    }

    void droppedConnection() {
        QVERIFY(m_demo->setFaults("backend.drop=true"));
        const BackendResponsePtr response = callAndWait("selectFiltroIdioma");
        QVERIFY(response && !response->success());
        QCOMPARE(response->errorMessage(), QStringLiteral("Falha na comunicação com o servidor."));
        QVERIFY(std::dynamic_pointer_cast<ExtraInfoError>(response->error()));
    }

    // A second send() on a call still in progress is refused with its own response and does not
    // disturb the first. The service sees one request, but the callback runs twice: busy first,
    // then the real answer.
    void busyAnswer() {
        QVERIFY(m_demo->setFaults("backend.delay=300"));
        BackendCall* call = makeCall("selectFiltroIdioma");
        call->send();
        call->send();
        // No event loop runs between send() and this line, so the busy response must be delivered
        // inside the second send().
        QCOMPARE(m_responses.size(), 1);
        QCOMPARE(m_responses.first()->errorCode(), BackendResponse::ERROR_BUSY);
        QTRY_COMPARE_WITH_TIMEOUT(m_responses.size(), 2, 20000);
        QVERIFY(m_responses.last()->success());
        QCOMPARE(m_demo->calls().size(), 1);
    }

    // A finished call's code is kept and reported with the next request; a successful answer
    // removes the codes that request reported, a failed one keeps them. Call the codes A, B and C:
    // after the first call the list is A. The second reports A and fails, leaving A, B. The third
    // reports A, B and succeeds, leaving C.
    void closedCodesKeptAndRemoved() {
        const BackendResponsePtr first = callAndWait("selectFiltroIdioma");
        QVERIFY(first && first->success());
        QVERIFY(m_demo->setFaults("backend.error=7"));
        const BackendResponsePtr failed = callAndWait("selectFiltroIdioma");
        QVERIFY(failed && !failed->success());
        QCOMPARE(m_demo->lastCall().value("closedCallCodes").toArray(), QJsonArray{first->callCode()});
        QCOMPARE(ClosedCallCodes::all(), (QStringList{first->callCode(), failed->callCode()}));
        QVERIFY(m_demo->clearFaults());
        const BackendResponsePtr third = callAndWait("selectFiltroIdioma");
        QVERIFY(third && third->success());
        QCOMPARE(m_demo->lastCall().value("closedCallCodes").toArray(),
                 (QJsonArray{first->callCode(), failed->callCode()}));
        QCOMPARE(ClosedCallCodes::all(), QStringList{third->callCode()});
        QVERIFY(m_demo->closedCallCodes().contains(failed->callCode()));
    }

    // A request carries at most 18 codes, oldest first. The first call reports codes 0 to 17, so
    // the second starts at code 18.
    void fortyCodesGiveEighteen() {
        for (int i = 0; i < 40; ++i)
            ClosedCallCodes::add(code13(i));
        QVERIFY(callAndWait("selectFiltroIdioma")->success());
        QJsonArray reported = m_demo->lastCall().value("closedCallCodes").toArray();
        QCOMPARE(reported.size(), 18);
        QCOMPARE(reported.first().toString(), code13(0));
        // 40 codes less the 18 reported leave 22, and the call's own code is added.
        QCOMPARE(ClosedCallCodes::all().size(), 22 + 1);
        QVERIFY(callAndWait("selectFiltroIdioma")->success());
        reported = m_demo->lastCall().value("closedCallCodes").toArray();
        QCOMPARE(reported.size(), 18);
        QCOMPARE(reported.first().toString(), code13(18));
    }

    // A null string is still sent, as an empty field, while an invalid QVariant is left out
    // altogether. Dates go out day first: 5 March 2024 is "05/03/2024". The mrvclient field is not
    // among the parameters; the call adds it itself.
    void absentAndEmptyParameters() {
        QVERIFY(callAndWait("selectFiltroIdioma", {{"vazio", QString()},
                                                   {"ausente", QVariant()},
                                                   {"quando", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))}})
                    ->success());
        const QJsonObject seen = m_demo->lastCall();
        QCOMPARE(fieldOf(seen, "vazio"), QString());
        QCOMPARE(fieldOf(seen, "ausente"), QStringLiteral("<absent>"));
        QCOMPARE(fieldOf(seen, "quando"), QStringLiteral("05/03/2024 14:07:09"));
        QCOMPARE(fieldOf(seen, "mrvclient"), QStringLiteral("x"));
    }

    void unknownAction() {
        const BackendResponsePtr response = callAndWait("naoExiste");
        QVERIFY(response && !response->success());
        QCOMPARE(response->errorCode(), BackendResponse::ERROR_EXECUTION);
        QVERIFY(response->errorMessage().contains("naoExiste"));
    }

    // Last: the service goes away, and a call gets the transport error with its extra information.
    void serverGone() {
        // From here on there is no service for any later slot to talk to.
        m_demo->stop();
        const BackendResponsePtr response = callAndWait("selectFiltroIdioma");
        QVERIFY(response && !response->success());
        QCOMPARE(response->errorCode(), BackendResponse::ERROR_COMMUNICATION);
        QCOMPARE(response->errorMessage(), QStringLiteral("Falha na comunicação com o servidor."));
        const auto extra = std::dynamic_pointer_cast<ExtraInfoError>(response->error());
        QVERIFY(extra && extra->extraInfo().startsWith("Erro:"));
    }
};

// A QCoreApplication is enough: the calls need an event loop but no window system.
QTEST_GUILESS_MAIN(BackendProtocol)
#include "backend_protocol.moc"
