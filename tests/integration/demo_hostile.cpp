// merovantv-demo against hostile clients: bodies past the cap however they are framed or encoded, forms
// of very many fields, the call log's bounds and its masking of secrets, text-format forms past the
// HTTP library's own form limit, and slow or idle connections while ordinary requests go on. Every
// large input is made here, and the service's resident peak is measured after each.
#include "DemoProcess.h"
#include "StreamDeflate.h"
#include "communication/BackendCall.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

namespace {
// Being qint64, it keeps products such as 400 * MiB in 64 bits and gives them the type of the
// qint64 data columns, which Qt Test wants matched exactly; hence also 100ll in the rows.
constexpr qint64 MiB = 1024 * 1024;
// 200 MiB, half of what the largest bodies of framedBodies() inflate to, so a service that held
// one of them whole would go past it.
constexpr qint64 PEAK_LIMIT_KB = 200 * 1024;
constexpr int CONNECTIONS = 64;
constexpr int KEPT_TEXT = 1024; // characters the call log keeps of one value

// Ends with an open "padding=", so whatever a test appends becomes the value of that field; what
// stands before it is a complete call.
const QByteArray FORM_HEAD = "class=mobile.Conteudo&action=selectFiltroIdioma&timeout=30&callCode=c1"
                             "&closedCallCodes=&mrvclient=x&versaoMobile=1&padding=";
const QList<QPair<QByteArray, QByteArray>> FORM_TYPE{{"Content-Type", "application/x-www-form-urlencoded"}};

// The form above with `fill` bytes of padding, compressed as it is made (the whole never exists):
// gzip for "gzip", a zlib stream for "deflate".
QByteArray compressedForm(const QByteArray& encoding, qint64 fill) {
    const QByteArray block(MiB, 'x');
    // One block is compressed over and over: 400 MiB makes 400 rounds and an empty rest, 100 bytes
    // make no round and a rest of 100. The last argument is zlib's window bits: 15 gives a zlib
    // stream, 15 + 16 = 31 gzip.
    return deflateRepeated(FORM_HEAD, block, fill / MiB, block.left(fill % MiB),
                           encoding == "gzip" ? 31 : 15);
}

// Each piece follows its size in hexadecimal, and a size of zero ends the body. The loop makes no
// empty piece, so an empty body becomes the closing mark alone.
QByteArray chunkedFraming(const QByteArray& body) {
    constexpr qsizetype CHUNK = 65536;
    QByteArray out;
    // A full chunk adds "10000" and two line ends, 9 bytes, less than the 12 counted for it; the
    // 16 cover a shorter last chunk and the closing mark.
    out.reserve(body.size() + body.size() / CHUNK * 12 + 16);
    for (qsizetype at = 0; at < body.size(); at += CHUNK) {
        const qsizetype size = qMin(CHUNK, body.size() - at);
        out += QByteArray::number(size, 16) + "\r\n" + body.mid(at, size) + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// A status of 0 means no connection or no complete HTTP header, and so matches no status that a
// test expects.
struct Reply {
    int status = 0;
    QByteArray body;
};

// One request written as given on a connection of its own, and the reply read until the service
// closes the connection.
Reply exchange(int port, const QByteArray& head, const QByteArray& body) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(5000))
        return {};
    // The blank line that ends the headers is added here, so head must come without it and with a
    // line end after its last header. "Connection: close" makes the service end the connection,
    // which the loop below waits for.
    socket.write(head + "Connection: close\r\n\r\n");
    socket.write(body);
    QByteArray received;
    QDeadlineTimer deadline(30000);
    // The service may answer and close before it has taken the whole body, as with one past the
    // cap, so the reply is read while the body is still being sent.
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(100);
        received += socket.readAll();
    }
    // Takes what arrived together with the close, after the loop's last read.
    received += socket.readAll();
    Reply reply;
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (!received.startsWith("HTTP/1.1 ") || end < 0)
        return reply;
    // "HTTP/1.1 " has 9 characters, so the three digits of the status begin at index 9.
    reply.status = received.mid(9, 3).toInt();
    reply.body = received.mid(end + 4);
    return reply;
}

// The log holds the fields of a call as pairs of name and value. A field that is not there gives a
// marker, so secretsMasked() can tell an empty password from an absent one.
QString fieldOf(const QJsonObject& call, const QString& name) {
    for (const QJsonValue& pair : call.value("fields").toArray())
        if (pair.toArray().at(0).toString() == name)
            return pair.toArray().at(1).toString();
    return QStringLiteral("<absent>");
}

// Bytes that are not XML give a null element, on which "error" reads as empty just as on a good
// reply; framedBodies() therefore also looks for the language list.
QDomElement replyRoot(const QByteArray& xml) {
    QDomDocument document;
    document.setContent(xml);
    return document.documentElement();
}
} // namespace

class DemoHostile : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoProcess> m_demo;
    QObject m_owner;

    // Judges the peak since init() reset it for this row; a peak of zero is no measurement and
    // fails too. A failed QVERIFY2 returns from this helper only, so the tests call it as their
    // last step.
    void checkPeak(const char* what) {
        const qint64 peak = m_demo->peakResidentKb();
        qInfo("%s: resident peak %lld KiB", what, peak);
        QVERIFY2(peak > 0 && peak < PEAK_LIMIT_KB, qPrintable(QString::number(peak)));
    }

private slots:
    void initTestCase() {
        m_demo = std::make_unique<DemoProcess>();
        QVERIFY2(m_demo->isRunning(), qPrintable(m_demo->error()));
        BackendCall::url = m_demo->backendUrl();
        BackendCall::subPackage = QStringLiteral("mobile");
    }
    void init() {
        // The log is emptied before the peak is reset, so the new measurement starts from a
        // service that holds no calls of the row before.
        m_demo->clearCalls();
        QVERIFY(m_demo->resetPeak());
    }
    void cleanup() { qDeleteAll(m_owner.children()); }

    // The 16 MiB cap holds for the bytes a body decodes to, chunked or compressed; smaller bodies so
    // sent are read as any other. An encoded body where no route counts it is refused unread.
    void framedBodies_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<bool>("chunked");
        // Counts the padding before any encoding. 400 MiB of one letter are sent as some 400 KiB,
        // so only the decoded size shows that such a body is past the cap.
        QTest::addColumn<qint64>("fill");
        QTest::addColumn<int>("status");
        QTest::newRow("gzip inflating to 400 MiB")
            << "/sistema/backend" << QByteArray("gzip") << false << 400 * MiB << 413;
        QTest::newRow("deflate inflating to 400 MiB")
            << "/sistema/backend" << QByteArray("deflate") << false << 400 * MiB << 413;
        QTest::newRow("chunked, 17 MiB") << "/sistema/backend" << QByteArray() << true << 17 * MiB << 413;
        QTest::newRow("chunked gzip inflating to 400 MiB")
            << "/sistema/backend" << QByteArray("gzip") << true << 400 * MiB << 413;
        QTest::newRow("gzip, a call") << "/sistema/backend" << QByteArray("gzip") << false << 100ll << 200;
        QTest::newRow("chunked, a call") << "/sistema/backend" << QByteArray() << true << 100ll << 200;
        // Just under the cap, so the 17 MiB row is refused for its size and not for being chunked.
        QTest::newRow("chunked, 15 MiB") << "/sistema/backend" << QByteArray() << true << 15 * MiB << 200;
        // The body is tiny, so it is the encoding alone that this route refuses.
        QTest::newRow("gzip elsewhere") << "/admin/faults" << QByteArray("gzip") << false << 100ll << 415;
    }
    void framedBodies() {
        QFETCH(QString, path);
        QFETCH(QByteArray, encoding);
        QFETCH(bool, chunked);
        QFETCH(qint64, fill);
        QFETCH(int, status);
        QByteArray body =
            encoding.isEmpty() ? FORM_HEAD + QByteArray(fill, 'x') : compressedForm(encoding, fill);
        QByteArray head = "POST " + path.toLatin1() +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Content-Type: application/x-www-form-urlencoded\r\n";
        if (!encoding.isEmpty())
            head += "Content-Encoding: " + encoding + "\r\n";
        // Chunking wraps the bytes as they are sent, so it comes after the compression. It takes
        // the place of a Content-Length; a request here has one or the other.
        if (chunked) {
            head += "Transfer-Encoding: chunked\r\n";
            body = chunkedFraming(body);
        } else {
            head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        }
        qInfo("%lld bytes sent", qint64(body.size()));
        const Reply reply = exchange(m_demo->port(), head, body);
        body.clear();
        QCOMPARE(reply.status, status);
        if (path == QLatin1String("/sistema/backend")) {
            const QDomElement root = replyRoot(reply.body);
            // Besides HTTP 413, a refusal on this route still carries a document with the
            // backend's own error -2.
            QCOMPARE(root.attribute("error"), status == 200 ? QString() : QStringLiteral("-2"));
            QCOMPARE(root.firstChildElement("body").firstChildElement("lista_idioma").isNull(),
                     status != 200);
        }
        // The 64 characters leave room for the mark after a cut text, such as "[cut: 15728640
        // characters]" with its 26. A call logged without the field gives the short absent marker
        // and passes.
        for (const QJsonValue& call : m_demo->calls())
            QVERIFY(fieldOf(call.toObject(), "padding").size() <= KEPT_TEXT + 64);
        checkPeak(QTest::currentDataTag());
    }

    // A form of millions of empty fields, within the cap, would cost gigabytes as a list of fields.
    void formOfManyFields() {
        QByteArray form = FORM_HEAD;
        // Ends with at most 16 MiB - 1 bytes, so the size cap is not what refuses the form. At two
        // bytes a field it holds over eight million fields.
        while (form.size() < 16 * MiB - 2)
            form += "&a";
        const DemoProcess::Answer answer = m_demo->request("POST", "/sistema/backend", form, FORM_TYPE);
        form.clear();
        // A body past the cap gets 413 in framedBodies(); this one is within it and is refused
        // inside a 200 reply.
        QCOMPARE(answer.status, 200);
        QCOMPARE(replyRoot(answer.body).attribute("error"), QStringLiteral("-2"));
        checkPeak("16 MiB of empty fields");
    }

    // The admin routes answer only requests that name this machine: a page the user opens can send
    // requests to the demo's port, but its browser then names the page's site in Host or Origin.
    // PORT stands for the demo's port.
    void adminOnlyForThisMachine_data() {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<int>("status");
        QTest::newRow("127.0.0.1 and the port") << QByteArray("Host: 127.0.0.1:PORT\r\n") << 200;
        QTest::newRow("127.0.0.1, no port") << QByteArray("Host: 127.0.0.1\r\n") << 200;
        QTest::newRow("another loopback address") << QByteArray("Host: 127.8.9.10:80\r\n") << 200;
        QTest::newRow("localhost") << QByteArray("Host: localhost:PORT\r\n") << 200;
        QTest::newRow("localhost in capitals") << QByteArray("Host: LocalHost\r\n") << 200;
        QTest::newRow("[::1]") << QByteArray("Host: [::1]:PORT\r\n") << 200;
        QTest::newRow("loopback origin")
            << QByteArray("Host: 127.0.0.1:PORT\r\nOrigin: http://localhost:PORT\r\n") << 200;
        QTest::newRow("https loopback origin")
            << QByteArray("Host: localhost\r\nOrigin: https://[::1]\r\n") << 200;
        QTest::newRow("a foreign name (rebinding)") << QByteArray("Host: rebind.example:PORT\r\n") << 403;
        QTest::newRow("a name that starts as localhost")
            << QByteArray("Host: localhost.rebind.example\r\n") << 403;
        QTest::newRow("a name that starts as 127.0.0.1")
            << QByteArray("Host: 127.0.0.1.rebind.example\r\n") << 403;
        QTest::newRow("a foreign address") << QByteArray("Host: 10.1.2.3:PORT\r\n") << 403;
        QTest::newRow("an address mapped from a foreign one")
            << QByteArray("Host: [::ffff:10.1.2.3]:PORT\r\n") << 403;
        // An IPv6 address needs brackets in Host, since its colons would otherwise run into the
        // one before the port.
        QTest::newRow("a bare IPv6 address") << QByteArray("Host: ::1\r\n") << 403;
        QTest::newRow("a port that is no number") << QByteArray("Host: localhost:http\r\n") << 403;
        QTest::newRow("an empty port") << QByteArray("Host: localhost:\r\n") << 403;
        QTest::newRow("an empty host") << QByteArray("Host: \r\n") << 403;
        QTest::newRow("no host") << QByteArray() << 403;
        QTest::newRow("two hosts") << QByteArray("Host: localhost\r\nHost: rebind.example\r\n") << 403;
        // The Host is a good one from here on, so the Origin alone decides.
        QTest::newRow("a foreign origin")
            << QByteArray("Host: 127.0.0.1:PORT\r\nOrigin: http://site.example\r\n") << 403;
        QTest::newRow("a foreign origin on the demo's port")
            << QByteArray("Host: 127.0.0.1:PORT\r\nOrigin: http://site.example:PORT\r\n") << 403;
        // Browsers send null for a page whose origin they do not name, so it cannot count as this
        // machine.
        QTest::newRow("origin null") << QByteArray("Host: 127.0.0.1:PORT\r\nOrigin: null\r\n") << 403;
        QTest::newRow("an origin of another scheme")
            << QByteArray("Host: 127.0.0.1:PORT\r\nOrigin: file://localhost\r\n") << 403;
        // An Origin is a scheme, a host and perhaps a port; with a path it is malformed.
        QTest::newRow("an origin with a path")
            << QByteArray("Host: 127.0.0.1:PORT\r\nOrigin: http://localhost/admin\r\n") << 403;
        QTest::newRow("an origin that starts as localhost")
            << QByteArray("Host: 127.0.0.1:PORT\r\nOrigin: http://localhost.site.example\r\n") << 403;
    }
    void adminOnlyForThisMachine() {
        QFETCH(QByteArray, headers);
        QFETCH(int, status);
        headers.replace("PORT", QByteArray::number(m_demo->port()));
        // Goes through exchange() so that the request carries the row's headers and no Host of a
        // library's making; m_demo->request() serves for the control requests that must succeed in
        // every row.
        const auto send = [&](const QByteArray& verb, const QByteArray& path, const QByteArray& body = {}) {
            return exchange(m_demo->port(),
                            verb + ' ' + path + " HTTP/1.1\r\n" + headers +
                                "Content-Length: " + QByteArray::number(body.size()) + "\r\n",
                            body);
        };
        // Also runs when a comparison returns early. init() does not clear faults in this class,
        // so the delay would otherwise stay for the rows that follow.
        const auto cleared = qScopeGuard([this] { m_demo->request("DELETE", "/admin/faults"); });
        // Puts a call in the log, so the GET below has something to show or withhold and the
        // DELETE something to remove.
        QVERIFY(m_demo->request("POST", "/sistema/backend", FORM_HEAD, FORM_TYPE).status == 200);

        const Reply calls = send("GET", "/admin/calls");
        QCOMPARE(calls.status, status);
        QCOMPARE(calls.body.contains("selectFiltroIdioma"), status == 200);
        QCOMPARE(send("GET", "/admin/faults").status, status);
        QCOMPARE(send("GET", "/admin/content").status, status);
        QCOMPARE(send("POST", "/admin/faults", "backend.delay=1").status, status);
        // Asked through the accepted client: a refused POST must have changed nothing, and the
        // last check asks the same of a refused DELETE.
        QCOMPARE(m_demo->request("GET", "/admin/faults").body.contains("backend.delay=1"), status == 200);
        QCOMPARE(send("DELETE", "/admin/calls").status, status);
        QCOMPARE(m_demo->calls().isEmpty(), status == 200);
    }

    // An unknown class or action is named in the error message, but a name of megabytes is not echoed.
    void unknownNamesQuoted_data() {
        QTest::addColumn<QByteArray>("targetClass");
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<QString>("message");
        // 8 MiB is within the body cap, so the form is read and gets as far as the lookup of its
        // names.
        const QByteArray longName(8 * MiB, 'q');
        const QString cut = QString(64, 'q') + QStringLiteral("…");
        QTest::newRow("short action") << QByteArray("mobile.Conteudo") << QByteArray("selectNada")
                                      << QStringLiteral("Ação desconhecida: selectNada.");
        QTest::newRow("8 MiB action")
            << QByteArray("mobile.Conteudo") << longName << QStringLiteral("Ação desconhecida: %1.").arg(cut);
        // The action is a known one, so only the class can be at fault.
        QTest::newRow("8 MiB class") << longName << QByteArray("selectProdutora")
                                     << QStringLiteral("Classe desconhecida: %1.").arg(cut);
    }
    void unknownNamesQuoted() {
        QFETCH(QByteArray, targetClass);
        QFETCH(QByteArray, action);
        QFETCH(QString, message);
        const QByteArray form = "class=" + targetClass + "&action=" + action +
                                "&timeout=30&callCode=c4&closedCallCodes=&mrvclient=x";
        const DemoProcess::Answer answer = m_demo->request("POST", "/sistema/backend", form, FORM_TYPE);
        QCOMPARE(answer.status, 200);
        // Bounds the whole reply, so the long name cannot come back in some other part of it.
        QVERIFY2(answer.body.size() < 4096, qPrintable(QString::number(answer.body.size())));
        const QDomElement root = replyRoot(answer.body);
        QCOMPARE(root.attribute("error"), QStringLiteral("-1"));
        QCOMPARE(root.firstChildElement("message").text(), message);
    }

    // The log of the last calls keeps a bounded part of each text and of all calls together.
    void callLogBounded_data() {
        QTest::addColumn<int>("calls");
        QTest::addColumn<int>("fields");
        QTest::addColumn<qint64>("fieldBytes");
        QTest::newRow("100 calls of a 15 MiB field") << 100 << 1 << 15 * MiB;
        // Cutting each text is not enough here: 50 calls of 200 texts cut to 1024 characters are
        // still some 10 million characters, more than the 8 MiB allowed below, so the log as a
        // whole needs a bound too.
        QTest::newRow("50 calls of 200 fields of 8 KiB") << 50 << 200 << 8 * 1024ll;
    }
    void callLogBounded() {
        QFETCH(int, calls);
        QFETCH(int, fields);
        QFETCH(qint64, fieldBytes);
        // Takes the open padding field off the end, so that numbered ones can follow.
        QByteArray form = FORM_HEAD.chopped(int(qstrlen("&padding=")));
        for (int i = 0; i < fields; ++i)
            form += "&padding" + QByteArray::number(i) + '=' + QByteArray(fieldBytes, 'x');
        for (int i = 0; i < calls; ++i) {
            const DemoProcess::Answer answer = m_demo->request("POST", "/sistema/backend", form, FORM_TYPE);
            QCOMPARE(answer.status, 200);
            QVERIFY(!replyRoot(answer.body).hasAttribute("error"));
        }
        form.clear();
        const DemoProcess::Answer log = m_demo->request("GET", "/admin/calls");
        qInfo("call log: %lld bytes", qint64(log.body.size()));
        QVERIFY2(log.body.size() < 8 * MiB, qPrintable(QString::number(log.body.size())));
        const QJsonArray kept = QJsonDocument::fromJson(log.body).object().value("calls").toArray();
        // Fewer calls than were sent may be left, since the bound on the whole makes the log drop
        // some.
        QVERIFY(!kept.isEmpty() && kept.size() <= calls);
        const QString value = fieldOf(kept.last().toObject(), "padding0");
        // Taking one character more than the limit shows both that 1024 are kept and that the
        // ellipsis follows at once.
        QCOMPARE(value.left(KEPT_TEXT + 1), QString(KEPT_TEXT, 'x') + QStringLiteral("…"));
        QVERIFY2(value.endsWith(QStringLiteral("[cut: %1 characters]").arg(fieldBytes)),
                 qPrintable(value.right(40)));
        checkPeak(QTest::currentDataTag());
    }

    // Password digests and access codes are hidden in the call log unless the service is told to
    // show them; an empty one stays empty.
    void secretsMasked_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("code");
        QTest::newRow("by default") << QStringList() << "[hidden]"
                                    << "[hidden]";
        QTest::newRow("--log-secrets") << QStringList{"--log-secrets"} << "d47674ac2c7e54972b55dccb0338e717"
                                       << "DEMO2027";
    }
    void secretsMasked() {
        QFETCH(QStringList, args);
        QFETCH(QString, senha);
        QFETCH(QString, code);
        // Showing secrets is chosen on the command line, so each row starts a service of its own.
        DemoProcess demo({}, args);
        QVERIFY2(demo.isRunning(), qPrintable(demo.error()));
        const QByteArray form =
            "class=mobile.Conteudo&action=selectProdutora&timeout=30&callCode=c2"
            "&closedCallCodes=&mrvclient=x&usuario=demo&senha=d47674ac2c7e54972b55dccb0338e717"
            "&senha_acesso_temporario=DEMO2027&listaProdutoras=11";
        QCOMPARE(demo.request("POST", "/sistema/backend", form, FORM_TYPE).status, 200);
        const QByteArray empty = "class=mobile.Conteudo&action=validaLogin&timeout=15&callCode=c3"
                                 "&closedCallCodes=&mrvclient=x&usuario=&senha=";
        QCOMPARE(demo.request("POST", "/sistema/backend", empty, FORM_TYPE).status, 200);
        const QJsonArray calls = demo.calls();
        QCOMPARE(calls.size(), 2);
        // The user name is readable in both rows; only the password digest and the access code are
        // masked.
        QCOMPARE(fieldOf(calls.first().toObject(), "usuario"), QStringLiteral("demo"));
        QCOMPARE(fieldOf(calls.first().toObject(), "senha"), senha);
        QCOMPARE(fieldOf(calls.first().toObject(), "senha_acesso_temporario"), code);
        QCOMPARE(fieldOf(calls.last().toObject(), "senha"), QString());
    }

    // The client's text-format call with many favourites: its form is well past 8 KiB.
    void largeTextForm_data() {
        QTest::addColumn<int>("favourites");
        QTest::newRow("2 000 favourites (11 KiB)") << 2000;
        QTest::newRow("200 000 favourites (1.3 MiB)") << 200000;
    }
    void largeTextForm() {
        QFETCH(int, favourites);
        QStringList codes{"12", "11"};
        // After the two known producers come six-digit codes from 100000 up that the catalogue
        // does not have, so the reply stays at two items however long the form is.
        for (int i = 0; codes.size() < favourites; ++i)
            codes.append(QString::number(100000 + i));
        BackendResponsePtr answer;
        auto* call = new BackendCall(
            QStringLiteral("Conteudo"), QStringLiteral("selectProdutora"),
            [&](const BackendResponsePtr& r) { answer = r; }, &m_owner);
        // The format and the parameters have to be in place before send(), which is called without
        // arguments here.
        call->settings.dataFormat = BackendCall::REQUEST_TEXT;
        call->parameters = {{"versaoMobile", "1.0.3"}, {"listaProdutoras", codes.join(',')}};
        call->send();
        QVERIFY(QTest::qWaitFor([&] { return answer != nullptr; }, 20000));
        QVERIFY2(answer->success(), qPrintable(answer->errorMessage()));
        const QDomElement list = answer->body().firstChildElement("lista_produtora");
        QCOMPARE(list.firstChildElement("item").attribute("cd_produtora"), QStringLiteral("12"));
        QCOMPARE(list.elementsByTagName("item").size(), 2);
    }

    // Connections that drip their headers, or send nothing, take no worker from ordinary requests,
    // and the service ends them: a dripping one at its deadline for whole headers (a per-byte time-out
    // would never end it), an idle one when its keep-alive wait is over.
    void slowConnections_data() {
        QTest::addColumn<int>("dripMs");
        QTest::newRow("a header byte every 3 s") << 3000;
        QTest::newRow("idle") << 0;
    }
    void slowConnections() {
        QFETCH(int, dripMs);
        // Stops after the Host line, without the blank line that would complete the headers, so
        // the request stays unfinished even if the drip wraps round to its beginning.
        const QByteArray request = "GET /sistema/file?fileNumber=1011 HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        QList<QTcpSocket*> sockets;
        int ended = 0;
        for (int i = 0; i < CONNECTIONS; ++i) {
            auto* socket = new QTcpSocket(&m_owner);
            connect(socket, &QTcpSocket::disconnected, this, [&ended] {
                ++ended;
                qInfo("ended %d", ended);
            });
            socket->connectToHost(QHostAddress::LocalHost, quint16(m_demo->port()));
            QVERIFY(socket->waitForConnected(5000));
            sockets.append(socket);
        }
        qsizetype sent = 0;
        // Writes the same byte to each connection still open and moves on by one per tick, not per
        // socket.
        const auto dripByte = [&] {
            for (QTcpSocket* socket : sockets)
                if (socket->state() == QAbstractSocket::ConnectedState)
                    socket->write(request.mid(sent % request.size(), 1));
            ++sent;
        };
        QTimer drip;
        connect(&drip, &QTimer::timeout, this, dripByte);
        // With 0 nothing is sent at all. Otherwise the first byte goes out at once, so the service
        // sees a request begun and not an idle connection.
        if (dripMs > 0) {
            dripByte();
            drip.start(dripMs);
        }
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 3; ++i) {
            // Runs the event loop, so the drip goes on between the ordinary requests.
            QTest::qWait(1000);
            QElapsedTimer took;
            took.start();
            const DemoProcess::Answer file = m_demo->request("GET", "/sistema/file?fileNumber=1011&width=48");
            const DemoProcess::Answer call =
                m_demo->request("POST", "/sistema/backend", FORM_HEAD + "x", FORM_TYPE);
            qInfo("ordinary requests answered in %lld ms", took.elapsed());
            QCOMPARE(file.status, 200);
            QCOMPARE(call.status, 200);
            QVERIFY(!replyRoot(call.body).hasAttribute("error"));
        }
        // Goes on handling events, so the bytes keep dripping during the wait. The test closes no
        // connection itself, so each one counted was ended by the service.
        QTRY_COMPARE_WITH_TIMEOUT(ended, CONNECTIONS, 30000);
        qInfo("all %d connections ended by the service after %lld ms", CONNECTIONS, clock.elapsed());
    }
};

QTEST_GUILESS_MAIN(DemoHostile)
#include "demo_hostile.moc"
