// merovantv-demo under load: 1000 calls from 8 concurrent clients without an error, garbage bodies and
// missing or unknown actions answered with error replies, and the service's memory flat over rounds.
#include "DemoProcess.h"
#include "communication/BackendForm.h"
#include "communication/Zlib.h"

#include <QDomDocument>
#include <QtTest>
#include <atomic>
#include <httplib.h>
#include <thread>

namespace {
constexpr int CLIENTS = 8;
constexpr int CALLS_PER_CLIENT = 125; // 1000 in all
constexpr qint64 FLAT_KB = 8 * 1024;  // allowed growth between rounds once warmed up

// Shared by all client threads of a round, hence atomic. Good calls and deliberately bad ones are
// counted apart, so that a refused good call cannot hide among the expected errors.
struct Outcome {
    std::atomic<int> answered{0};
    std::atomic<int> failed{0};
    std::atomic<int> badAnswered{0};
    std::atomic<int> badFailed{0};
};

struct Call {
    const char* action;
    BackendForm::Fields fields;
};

// Built once, on first use, which C++ makes safe between threads; afterwards the clients only read
// it.
const QList<Call>& calls() {
    static const QList<Call> list{
        {"selectFiltroIdioma", {{"versaoMobile", "1.0"}}},
        {"selectFiltroRede", {{"versaoMobile", "1.0"}}},
        {"selectFiltroProdutora", {{"descricao", "    "}, {"cd_rede_produtora", ""}}},
        {"selectProdutora", {{"listaProdutoras", "11,12,13"}, {"versaoMobile", "1.0.3"}}},
        {"selectCanalMidia", {{"cd_produtora", "11"}}},
        {"selectInfoCanal", {{"cd_canal", "103"}}},
        {"validaLogin", {{"usuario", "demo"}, {"senha", "x"}}},
        {"validaAcessoTemporario", {{"senha_acesso_temporario", "DEMO2027"}}},
    };
    return list;
}

// A failed connection, a status other than 200, a body that does not decompress and one that is
// not XML all give nothing. Error replies have to pass here too, so they must be well-formed
// answers with status 200.
std::optional<QDomElement> replyRoot(const httplib::Result& result) {
    if (!result || result->status != 200)
        return std::nullopt;
    const std::optional<QByteArray> xml = Zlib::decompress(QByteArray::fromStdString(result->body));
    QDomDocument document;
    if (!xml || !document.setContent(*xml))
        return std::nullopt;
    return document.documentElement();
}

httplib::Result post(httplib::Client& client, const char* action, const QByteArray& body) {
    // A null action leaves its header out altogether, which is how the call without an action is
    // made.
    httplib::Headers headers{{"Backend-Protocol", "1"}, {"Backend-Class", "mobile.Conteudo"}};
    if (action)
        headers.emplace("Backend-Action", action);
    return client.Post("/sistema/backend", headers, body.constData(), std::size_t(body.size()),
                       "application/octet-stream");
}

// One client: its share of good calls, and with every tenth a garbage body, a call without an action
// and one with an unknown action, each of which must get an error reply.
void runClient(int port, int index, Outcome& outcome) {
    // Each thread has its own client and keeps its connection open between calls; without Nagle's
    // delay, small requests go out at once.
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    for (int i = 0; i < CALLS_PER_CLIENT; ++i) {
        // A copy, since a field is appended to it and the list is shared. Client 3 at step 6 takes
        // entry 9 % 8 = 1, so the clients send different actions at the same step.
        Call call = calls().at((index + i) % calls().size());
        call.fields.append(BackendForm::Field{"mrvclient", "x"});
        const std::optional<QDomElement> root =
            replyRoot(post(client, call.action, Zlib::compress(BackendForm::encode(call.fields))));
        const bool ok = root && !root->hasAttribute("error") && !root->firstChildElement("body").isNull();
        (ok ? outcome.answered : outcome.failed)++;
        if (i % 10 != 0)
            continue;
        // A valid form, so the two calls using it are wrong only in their action; the garbage body
        // goes with a valid action for the same reason.
        const QByteArray form = Zlib::compress("mrvclient=x");
        for (const auto& [action, body] :
             {std::pair<const char*, QByteArray>{"selectFiltroIdioma", "\x13garbage\x00\xff"},
              {nullptr, form},
              {"naoExiste", form}}) {
            const std::optional<QDomElement> error = replyRoot(post(client, action, body));
            (error && error->hasAttribute("error") ? outcome.badAnswered : outcome.badFailed)++;
        }
    }
}

// Joins every thread before returning, so the outcome passed by reference outlives its users and
// the counts are final when read.
void runRound(int port, Outcome& outcome) {
    std::vector<std::thread> clients;
    for (int c = 0; c < CLIENTS; ++c)
        clients.emplace_back(runClient, port, c, std::ref(outcome));
    for (std::thread& t : clients)
        t.join();
}
} // namespace

class DemoBackendLoad : public QObject {
    Q_OBJECT

private slots:
    void thousandConcurrentCalls() {
        DemoProcess demo;
        QVERIFY2(demo.isRunning(), qPrintable(demo.error()));
        QList<qint64> resident;
        for (int round = 0; round < 4; ++round) {
            Outcome outcome;
            runRound(demo.port(), outcome);
            QCOMPARE(outcome.answered.load(), CLIENTS * CALLS_PER_CLIENT);
            QCOMPARE(outcome.failed.load(), 0);
            // Steps 0, 10, up to 120 make 13 rounds of bad calls per client, three calls each: 8 *
            // 13 * 3 = 312. Changing CALLS_PER_CLIENT changes the 13.
            QCOMPARE(outcome.badAnswered.load(), CLIENTS * 13 * 3);
            QCOMPARE(outcome.badFailed.load(), 0);
            QVERIFY(demo.isRunning());
            resident.append(demo.residentKb());
        }
        // The first round warms the service up; after it the memory stays where it is.
        qInfo() << "resident kB after each round:" << resident;
        // Compares the fourth round with the second. Readings of 50000, 58000, 58400 and 59000 kB
        // give a growth of 1000, below the 8192 allowed; the first step is ignored.
        QVERIFY2(resident.last() - resident.at(1) < FLAT_KB,
                 qPrintable(QString::number(resident.last() - resident.at(1))));
    }
};

QTEST_GUILESS_MAIN(DemoBackendLoad)
#include "demo_backend_load.moc"
