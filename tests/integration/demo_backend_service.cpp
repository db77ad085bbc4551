// merovantv-demo's backend half as a service: the demo catalogue over every operation, the login and
// access codes, the update flag, the schedule and the counters, the image files, the site pages, the
// admin route, and its answers to bad input.
#include "DemoProcess.h"
#include "communication/BackendCall.h"
#include "communication/BackendForm.h"
#include "communication/Zlib.h"
#include "framework/util/DataUtil.h"
#include "util/Cripto.h"

#include <QImage>
#include <QtTest>

namespace {
using Headers = QList<QPair<QByteArray, QByteArray>>;
// In a binary call the headers name the class and the action, and the body is a zlib-compressed
// form; a text call names both inside the form itself.
const Headers BINARY{{"Backend-Protocol", "1"},
                     {"Backend-Class", "mobile.Conteudo"},
                     {"Backend-Action", "selectFiltroIdioma"}};

// Parses a reply in the format its request used. Bytes that do not decompress become an empty
// document, whose null root gives empty strings for its attributes, so a bad reply fails the
// caller's comparison instead of crashing it.
QDomDocument replyOf(const QByteArray& bytes, bool binary) {
    QDomDocument document;
    document.setContent(binary ? Zlib::decompress(bytes).value_or(QByteArray()) : bytes);
    return document;
}
} // namespace

// The slots share one service process and the static BackendCall settings. Faults are cleared by
// init() before every test function and data row; a test that points the url at a process of its
// own has to put it back itself.
class DemoBackendService : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoProcess> m_demo;
    // Parent of the calls that call() creates. Being declared after m_demo it is destroyed first,
    // so leftover calls go before the process they talk to.
    QObject m_owner;

    // Turns the asynchronous BackendCall into a plain function: the callback stores the answer,
    // and the wait runs the event loop until it is there. The result is null when nothing came
    // within 20 seconds.
    BackendResponsePtr call(const QString& action, const QVariantMap& parameters) {
        BackendResponsePtr answer;
        auto* c = new BackendCall(
            "Conteudo", action, [&](const BackendResponsePtr& r) { answer = r; }, &m_owner);
        c->send(parameters);
        (void)QTest::qWaitFor([&] { return answer != nullptr; }, 20000);
        return answer;
    }
    // Gives the reply's body even when the call failed, after a warning that names the action and
    // the error. With no answer the element is null and reads as empty, so comparisons in the
    // caller fail in the ordinary way.
    QDomElement body(const QString& action, const QVariantMap& parameters) {
        const BackendResponsePtr r = call(action, parameters);
        if (!r || !r->success())
            qWarning() << action << (r ? r->errorMessage() : QStringLiteral("no answer"));
        return r ? r->body() : QDomElement();
    }
    // Folds three checks into one: a status other than 200, another content type and bytes that do
    // not decode all give a null image.
    QImage image(const QString& query) {
        const DemoProcess::Answer answer = m_demo->request("GET", "/sistema/file?" + query);
        return answer.status == 200 && answer.contentType == "image/png"
                   ? QImage::fromData(answer.body, "PNG")
                   : QImage();
    }

private slots:
    // Runs once, before the other slots. The process has to be up before its url is read, and a
    // failure here makes Qt Test skip the test functions.
    void initTestCase() {
        m_demo = std::make_unique<DemoProcess>();
        QVERIFY2(m_demo->isRunning(), qPrintable(m_demo->error()));
        BackendCall::url = m_demo->backendUrl();
        BackendCall::subPackage = "mobile";
    }
    // Called before each data row too, so a fault left by a test that failed halfway cannot reach
    // the next one.
    void init() { QVERIFY(m_demo->clearFaults()); }
    // Also runs after a failed test, so finished calls do not pile up on the shared owner.
    void cleanup() { qDeleteAll(m_owner.children()); }

    void languagesInOrder() {
        const QDomNodeList items = body("selectFiltroIdioma", {{"versaoMobile", "1.0"}})
                                       .firstChildElement("lista_idioma")
                                       .elementsByTagName("item");
        // Each item becomes one "code=name" string, so a single comparison checks the number of
        // languages, their order, both attributes and the accented letters.
        QStringList names;
        for (int i = 0; i < items.size(); ++i)
            names << items.at(i).toElement().attribute("cd_idioma") + "=" +
                         items.at(i).toElement().attribute("descricao");
        QCOMPARE(names, (QStringList{"1=Português", "2=English", "3=Español"}));
    }

    void networks() {
        const QDomElement list =
            body("selectFiltroRede", {{"versaoMobile", "1.0"}}).firstChildElement("lista_rede_produtora");
        const QDomNodeList items = list.elementsByTagName("item");
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).toElement().attribute("cd_rede_produtora"), QStringLiteral("1"));
        // The counts agree with producerSearch(): of the producers 11, 12 and 13, network 2 holds
        // 13 alone, which leaves two for network 1.
        QCOMPARE(items.at(0).toElement().attribute("estatistica"), QStringLiteral("2"));
        QCOMPARE(items.at(1).toElement().attribute("estatistica"), QStringLiteral("1"));
        QVERIFY(items.at(0).toElement().hasAttribute("cor_fundo_mobile"));
    }

    // A description of blanks and an empty network code each mean no restriction, so the first row
    // expects all three producers. The codes stand in the order the reply must have.
    void producerSearch_data() {
        QTest::addColumn<QString>("descricao");
        QTest::addColumn<QString>("rede");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("all") << "    "
                             << "" << QStringList{"11", "12", "13"};
        QTest::newRow("network 2") << "    "
                                   << "2" << QStringList{"13"};
        QTest::newRow("by name, any case") << "aurora"
                                           << "" << QStringList{"11"};
        QTest::newRow("nothing") << "zzz"
                                 << "" << QStringList{};
    }
    void producerSearch() {
        QFETCH(QString, descricao);
        QFETCH(QString, rede);
        QFETCH(QStringList, codes);
        const QDomElement list =
            body("selectFiltroProdutora", {{"descricao", descricao}, {"cd_rede_produtora", rede}})
                .firstChildElement("lista_produtora");
        QStringList found;
        for (QDomElement item = list.firstChildElement("item"); !item.isNull();
             item = item.nextSiblingElement("item"))
            found << item.attribute("cd_produtora");
        QCOMPARE(found, codes);
        // A failed call would also leave found empty, so a search without a match must in addition
        // show the list element itself, present and without children.
        if (codes.isEmpty())
            QVERIFY(!list.isNull() && !list.hasChildNodes());
    }

    // Versions around 1.0.3: a lower one is told to update, the same or a higher one is not. "2.0"
    // has only two parts and must still rank above it.
    void favouritesAndUpdateFlag_data() {
        QTest::addColumn<QString>("versao");
        QTest::addColumn<QString>("update");
        QTest::newRow("older version") << "0.9.1"
                                       << "true";
        QTest::newRow("current version") << "1.0.3"
                                         << "false";
        QTest::newRow("newer version") << "2.0"
                                       << "false";
    }
    void favouritesAndUpdateFlag() {
        QFETCH(QString, versao);
        QFETCH(QString, update);
        // The favourites come back in the order asked, not in the order of the catalogue; the
        // second 13 is dropped as a repeat and x as no code. So "13,11,13,x" gives 13, then 11,
        // then nothing.
        const QDomElement b =
            body("selectProdutora",
                 {{"versaoMobile", versao}, {"listaProdutoras", "13,11,13,x"}, {"cd_rede_produtora", ""}});
        QCOMPARE(b.attribute("update"), update);
        const QDomElement first = b.firstChildElement("lista_produtora").firstChildElement("item");
        QCOMPARE(first.attribute("cd_produtora"), QStringLiteral("13"));
        QCOMPARE(first.nextSiblingElement("item").attribute("cd_produtora"), QStringLiteral("11"));
        QVERIFY(first.nextSiblingElement("item").nextSiblingElement("item").isNull());
        // These attributes must be present whatever they hold; QVERIFY2 prints the name of the one
        // that is absent.
        for (const char* attribute :
             {"descricao", "descricao_abreviado", "texto_resumo", "cd_arquivo_logo", "id_transmissao_aovivo",
              "cd_arquivo_pano_fundo_mobile", "cor_fundo_mobile", "cor_fonte_mobile"})
            QVERIFY2(first.hasAttribute(attribute), attribute);
    }

    // A list of only -1 matches no producer and is still a valid call, answered with an empty
    // list. The version and the network are left out here, so they are optional, unlike
    // listaProdutoras (see missingParameters()).
    void noFavourites() {
        const QDomElement list =
            body("selectProdutora", {{"listaProdutoras", "-1"}}).firstChildElement("lista_produtora");
        QVERIFY(!list.isNull() && list.firstChildElement().isNull());
    }

    // The password column holds what is sent, normally the wmd5 digest. The digest of "Demo"
    // differs from that of "demo", so letter case counts, and the bare password is refused because
    // a digest is expected.
    void login_data() {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("valid");
        QTest::newRow("demo/demo") << "demo" << Cripto().wmd5("demo") << "true";
        QTest::newRow("wrong password") << "demo" << Cripto().wmd5("Demo") << "false";
        QTest::newRow("plain password") << "demo"
                                        << "demo"
                                        << "false";
        QTest::newRow("other user") << "outro" << Cripto().wmd5("demo") << "false";
    }
    void login() {
        QFETCH(QString, usuario);
        QFETCH(QString, senha);
        QFETCH(QString, valid);
        // A refused login is an ordinary answer holding "false", not an error. Should no answer
        // come, the attribute reads as an empty string and matches neither value.
        QCOMPARE(body("validaLogin", {{"usuario", usuario}, {"senha", senha}}).attribute("loginValido"),
                 valid);
    }

    // acessoValido has three values: 1 for a code in force, 2 for one that has expired and 0 for
    // one the service does not know. Only the first leads to a producer.
    void accessCodes_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("valid");
        QTest::addColumn<QString>("produtora");
        QTest::newRow("valid") << "DEMO2027"
                               << "1"
                               << "13";
        QTest::newRow("expired") << "EXPIRED1"
                                 << "2"
                                 << "";
        QTest::newRow("unknown") << "NOPE0000"
                                 << "0"
                                 << "";
    }
    void accessCodes() {
        QFETCH(QString, code);
        QFETCH(QString, valid);
        QFETCH(QString, produtora);
        QCOMPARE(
            body("validaAcessoTemporario", {{"senha_acesso_temporario", code}}).attribute("acessoValido"),
            valid);
        // This operation judges the code again by itself. For a refused code there is no first
        // item, and the null element's attribute gives the empty string that the row expects.
        const QDomElement list = body("selectProdutoraAcessoTemporario", {{"senha_acesso_temporario", code}})
                                     .firstChildElement("lista_produtora");
        QCOMPARE(list.firstChildElement("item").attribute("cd_produtora"), produtora);
    }

    // One reply carries the producer, its channels and its media in separate elements; producer 12
    // has channels 103 and 104 and the one medium 202.
    void producerPage() {
        const QDomElement b = body("selectCanalMidia", {{"cd_produtora", "12"}});
        QVERIFY(!b.firstChildElement("produtora").attribute("quantidade_acesso_total").isEmpty());
        QStringList canais, midias;
        for (QDomElement i = b.firstChildElement("lista_canal").firstChildElement("item"); !i.isNull();
             i = i.nextSiblingElement())
            canais << i.attribute("cd_canal");
        for (QDomElement i = b.firstChildElement("lista_midia").firstChildElement("item"); !i.isNull();
             i = i.nextSiblingElement())
            midias << i.attribute("cd_midia");
        QCOMPARE(canais, (QStringList{"103", "104"}));
        QCOMPARE(midias, QStringList{"202"});
        // An unknown producer is an error of the operation, with a code above zero; the negative
        // codes in protocolErrors() are for requests that cannot be read or routed. body() would
        // not give the code, so call() is used directly.
        const BackendResponsePtr unknown = call("selectCanalMidia", {{"cd_produtora", "99"}});
        QVERIFY(!unknown->success() && unknown->errorCode() > 0);
    }

    void linkLookup() {
        QCOMPARE(body("selectCanalMidiaBrowser", {{"cd_midia", "203"}})
                     .firstChildElement("item")
                     .attribute("cd_midia"),
                 QStringLiteral("203"));
        // An unknown code is no error here, unlike the unknown producer in producerPage(): the
        // body is present and empty.
        const QDomElement missing = body("selectCanalMidiaBrowser", {{"cd_canal", "999"}});
        QVERIFY(!missing.isNull() && !missing.hasChildNodes());
    }

    // A closed channel has its programme now and the next four, starting in order, day-first.
    void schedule() {
        const QDomElement b = body("selectInfoCanal", {{"cd_canal", "101"}, {"cd_idioma_preferencia", "1"}});
        QCOMPARE(b.firstChildElement("canal").attribute("id_tipo_canal"), QStringLiteral("F"));
        const QDomElement atual = b.firstChildElement("atual");
        QVERIFY(!atual.attribute("descricao").isEmpty());
        const QDateTime start = DataUtil::str2Date(atual.attribute("data_inicio"));
        // The clock is read after the reply, so the current programme has begun by then even if it
        // began that very second.
        QVERIFY(start.isValid() && start <= QDateTime::currentDateTime());
        // Starting from the current programme makes the first coming one begin after it too; the
        // strict comparison below also refuses two programmes with the same start.
        QDateTime previous = start;
        int proximos = 0;
        for (QDomElement p = b.firstChildElement("proximo"); !p.isNull();
             p = p.nextSiblingElement("proximo"), ++proximos) {
            const QDateTime next = DataUtil::str2Date(p.attribute("data_inicio"));
            QVERIFY(next > previous);
            QVERIFY(p.hasAttribute("id_reproducao"));
            previous = next;
        }
        QCOMPARE(proximos, 4);
        // An open channel (A, where a closed one has F) has no schedule: the reply says whether it
        // is transmitting and leaves out atual.
        const QDomElement aberto = body("selectInfoCanal", {{"cd_canal", "102"}});
        QCOMPARE(aberto.firstChildElement("canal").attribute("id_tipo_canal"), QStringLiteral("A"));
        QCOMPARE(aberto.firstChildElement("canal").attribute("id_transmitindo"), QStringLiteral("S"));
        QVERIFY(aberto.firstChildElement("atual").isNull());
    }

    // Keep-alives make a machine count as watching until it finishes.
    void accessCounters() {
        // Asks the service anew at each use, so the counter is seen before, during and after the
        // watching.
        const auto counts = [&] {
            return body("selectInfoMidia", {{"cd_midia", "203"}}).firstChildElement("midia");
        };
        // With nobody watching the attribute is left out, not sent as 0. The check needs a service
        // on which no earlier test left a machine watching medium 203.
        QVERIFY(!counts().hasAttribute("quantidade_acesso_momento"));
        const QVariantMap alive{{"nr_maquina", "4242"},
                                {"cd_midia", "203"},
                                {"cd_produtora", "13"},
                                {"cd_login", "0"},
                                {"finish", "false"}};
        QCOMPARE(body("keepAlive", alive).attribute("active"), QStringLiteral("true"));
        QCOMPARE(counts().attribute("quantidade_acesso_momento"), QStringLiteral("1"));
        // The copy differs only in finish, so the closing message names the same machine and
        // medium as the keep-alive. It also leaves the shared service without a viewer.
        QVariantMap finish = alive;
        finish["finish"] = "true";
        body("keepAlive", finish);
        QVERIFY(!counts().hasAttribute("quantidade_acesso_momento"));
    }

    // Operations that cannot work without parameters; each name is both the action and the row's
    // title. selectFiltroIdioma is not among them, as other tests call it with none and expect
    // success.
    void missingParameters_data() {
        QTest::addColumn<QString>("action");
        for (const char* action :
             {"selectCanalMidia", "selectInfoCanal", "selectInfoMidia", "selectCanal", "selectCanalDropPoint",
              "selectCanalDropPointLivre", "selectMidia", "keepAlive", "selectFiltroProdutora",
              "selectProdutora", "selectCanalMidiaBrowser"})
            QTest::newRow(action) << action;
    }
    void missingParameters() {
        QFETCH(QString, action);
        const BackendResponsePtr r = call(action, {});
        // Even a useless call must be answered, with an error and a message, not with silence; the
        // pointer is checked before it is used.
        QVERIFY(r);
        QVERIFY2(!r->success(), qPrintable(action));
        QVERIFY(!r->errorMessage().isEmpty());
    }

    // Each row is a raw request with the error it must get: -2 for a body that does not decompress
    // or grows too large, -3 for a form without the mrvclient marker, -1 for a class or action
    // that is absent or unknown.
    void protocolErrors_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Headers>("headers");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<int>("code");
        const QByteArray form = Zlib::compress("mrvclient=x&versaoMobile=1.0");
        // The length is given because the first byte is zero and would end the string there: two
        // escaped bytes and seven letters make 9.
        QTest::newRow("garbage, binary") << QByteArray("\x00\x01garbage", 9) << BINARY << true << -2;
        QTest::newRow("garbage, text") << QByteArray("\xff\xfe%%%===&&&") << Headers{} << false << -3;
        // Decompresses well, so it gets past the -2 stage and fails on the marker.
        QTest::newRow("no marker") << Zlib::compress("versaoMobile=1.0") << BINARY << true << -3;
        QTest::newRow("no action") << form
                                   << Headers{{"Backend-Protocol", "1"}, {"Backend-Class", "mobile.Conteudo"}}
                                   << true << -1;
        QTest::newRow("unknown class") << form
                                       << Headers{{"Backend-Protocol", "1"},
                                                  {"Backend-Class", "mobile.Outra"},
                                                  {"Backend-Action", "selectFiltroIdioma"}}
                                       << true << -1;
        QTest::newRow("unknown action") << QByteArray("class=Conteudo&action=xyz&mrvclient=x")
                                        << Headers{{"Backend-Protocol", "0"}} << false << -1;
        // One repeated letter shrinks about a thousandfold, so these 64 MiB travel as some 64 KiB
        // and show their size only while being decompressed.
        QTest::newRow("zlib bomb") << Zlib::compress(QByteArray(64 * 1024 * 1024, 'a')) << BINARY << true
                                   << -2;
    }
    void protocolErrors() {
        QFETCH(QByteArray, body);
        QFETCH(Headers, headers);
        QFETCH(bool, binary);
        QFETCH(int, code);
        const DemoProcess::Answer answer = m_demo->request("POST", "/sistema/backend", body, headers);
        // Errors of the backend travel inside a reply of HTTP status 200, in the format of the
        // request even when its body could not be read.
        QCOMPARE(answer.status, 200);
        const QDomDocument reply = replyOf(answer.body, binary);
        QCOMPARE(reply.documentElement().attribute("error"), QString::number(code));
        QVERIFY(!reply.documentElement().firstChildElement("message").text().isEmpty());
        // A reply alone does not prove that the process outlived the request.
        QVERIFY(m_demo->isRunning());
    }

    // A fractional side is rounded (37.5 gives 38), no size gives 96 by 96, a width alone sets the
    // height too (20 gives 20 by 20), and a width above 2048 is cut to that while the height stays
    // as asked.
    void images_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QSize>("size");
        QTest::newRow("logo 48") << "fileNumber=1011&temp=false&fileName=&fill=true&width=48&height=48"
                                 << QSize(48, 48);
        QTest::newRow("logo 37.5") << "fileNumber=1011&fill=true&width=37.5&height=37.5" << QSize(38, 38);
        QTest::newRow("logo, no size") << "fileNumber=3101&temp=false&fileName=" << QSize(96, 96);
        // %23 is an encoded #; a bare one would begin the URL's fragment and cut the query off.
        QTest::newRow("background") << "fileNumber=2011&fill=false&background=%23102030&width=800&height=800"
                                    << QSize(800, 800);
        QTest::newRow("oversized") << "fileNumber=1012&width=100000&height=20" << QSize(2048, 20);
        // The last number in range; badImageRequests() asks for the next one, 1000000000, and gets
        // 404.
        QTest::newRow("largest file number") << "fileNumber=999999999&width=20" << QSize(20, 20);
    }
    void images() {
        QFETCH(QString, query);
        QFETCH(QSize, size);
        const QImage picture = image(query);
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.size(), size);
    }

    void logosDiffer() {
        const QImage a = image("fileNumber=1011&width=48&height=48");
        const QImage b = image("fileNumber=1012&width=48&height=48");
        // Asked again after another picture, 1011 must give the same pixels, so nothing random or
        // left over from the last request may enter the drawing.
        const QImage again = image("fileNumber=1011&width=48&height=48");
        QVERIFY(!a.isNull() && !b.isNull());
        QVERIFY(a != b);
        QCOMPARE(a, again);
    }

    // Without fill a background picture keeps its proportions, on the asked colour.
    void fillAndBackground() {
        const QImage letterbox =
            image("fileNumber=2011&fill=false&background=%23ff0000&width=400&height=400");
        // The point (200, 2) is in the middle of the top edge. The picture is wider than high, so
        // without fill this point falls in the band above it, while (200, 200) falls on the
        // picture.
        QCOMPARE(letterbox.pixelColor(200, 2), QColor(255, 0, 0));
        QVERIFY(letterbox.pixelColor(200, 200) != QColor(255, 0, 0));
        const QImage filled = image("fileNumber=2011&fill=true&background=%23ff0000&width=400&height=400");
        QVERIFY(filled.pixelColor(200, 2) != QColor(255, 0, 0));
        // With no background asked the band stays transparent and takes no default colour.
        const QImage clear = image("fileNumber=2011&fill=false&width=400&height=400");
        QCOMPARE(clear.pixelColor(200, 2).alpha(), 0);
    }

    // Two kinds of refusal: 404 when the number names no file, 400 when the number will do but a
    // size cannot be used.
    void badImageRequests_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::newRow("no number") << "width=10&height=10" << 404;
        QTest::newRow("zero") << "fileNumber=0" << 404;
        QTest::newRow("not a number") << "fileNumber=../../etc/passwd" << 404;
        QTest::newRow("bad width") << "fileNumber=5&width=abc" << 400;
        QTest::newRow("negative height") << "fileNumber=5&height=-3" << 400;
        // Numbers past the files' range are no file, however far (the drawing would overflow).
        QTest::newRow("past the range") << "fileNumber=1000000000" << 404;
        // This is 2^63 - 1, the largest value a signed 64-bit number holds; the next row no longer
        // fits one. Both must end as 404.
        QTest::newRow("largest 64-bit") << "fileNumber=9223372036854775807" << 404;
        QTest::newRow("past 64 bits") << "fileNumber=99999999999999999999" << 404;
        // The digits belong to a picture that exists, so the sign must not be dropped.
        QTest::newRow("negative") << "fileNumber=-1011" << 404;
        QTest::newRow("smallest 64-bit") << "fileNumber=-9223372036854775808" << 404;
        QTest::newRow("fraction") << "fileNumber=1011.5" << 404;
    }
    void badImageRequests() {
        QFETCH(QString, query);
        QFETCH(int, status);
        QCOMPARE(m_demo->request("GET", "/sistema/file?" + query).status, status);
    }

    void sitePages() {
        const DemoProcess::Answer home = m_demo->request("GET", "/");
        QCOMPARE(home.status, 200);
        QVERIFY(home.contentType.startsWith("text/html"));
        QVERIFY(home.body.contains("MerovanTV"));
        QVERIFY(home.body.contains("/maisinfomobile"));
        const DemoProcess::Answer more = m_demo->request("GET", "/maisinfomobile");
        QCOMPARE(more.status, 200);
        QVERIFY(more.body.contains("MerovanTV Mobile"));
    }

    void adminFaults() {
        QCOMPARE(m_demo->request("POST", "/admin/faults", "backend.delay=5;backend.action=selectFiltroRede")
                     .status,
                 200);
        // The pairs are read back sorted by name: sent as delay, action they return as action,
        // delay.
        QCOMPARE(m_demo->request("GET", "/admin/faults").body.trimmed(),
                 QByteArray("backend.action=selectFiltroRede;backend.delay=5"));
        // A pair without a name has the whole text refused, and the read after it shows the
        // earlier faults unchanged.
        QCOMPARE(m_demo->request("POST", "/admin/faults", "=oops").status, 400);
        QCOMPARE(m_demo->request("GET", "/admin/faults").body.trimmed(),
                 QByteArray("backend.action=selectFiltroRede;backend.delay=5"));
        QCOMPARE(m_demo->request("POST", "/admin/faults?merge=true", "backend.times=2").status, 200);
        QVERIFY(m_demo->request("GET", "/admin/faults").body.contains("backend.times=2"));
        QCOMPARE(m_demo->request("DELETE", "/admin/faults").status, 200);
        QCOMPARE(m_demo->request("GET", "/admin/faults").body.trimmed(), QByteArray());
    }

    // A fault limited to one action and a number of calls leaves the others alone.
    void faultScope() {
        // The order of the calls matters: selectFiltroIdioma comes first and must not use up the
        // single count, the first validaLogin gets the error, and the second finds the count
        // spent.
        QVERIFY(m_demo->setFaults("backend.error=4;backend.action=validaLogin;backend.times=1"));
        QVERIFY(call("selectFiltroIdioma", {})->success());
        QCOMPARE(call("validaLogin", {{"usuario", "demo"}})->errorCode(), 4);
        QVERIFY(call("validaLogin", {{"usuario", "demo"}})->success());
    }

    // An HTTP error status with nothing in the body; the call fails, the service goes on.
    void httpStatusWithoutBody() {
        QVERIFY(m_demo->setFaults("backend.status=500;backend.action=selectFiltroIdioma"));
        // The raw request shows what the service sends, the call after it what the client makes of
        // it. The fault has no backend.times, so both meet it.
        const DemoProcess::Answer answer =
            m_demo->request("POST", "/sistema/backend", Zlib::compress("mrvclient=x"), BINARY);
        QCOMPARE(answer.status, 500);
        QVERIFY(answer.body.isEmpty());
        const BackendResponsePtr failed = call("selectFiltroIdioma", {});
        QVERIFY(failed && !failed->success());
        QVERIFY(call("selectFiltroRede", {})->success());
    }

    // A body that never ends: the opening of a reply in the call's format, then blanks without end
    // (for the binary format a zlib stream that stays valid however far it is read), until the client
    // goes away.
    void endlessReply_data() {
        QTest::addColumn<bool>("binary");
        QTest::newRow("binary") << true;
        QTest::newRow("text") << false;
    }
    void endlessReply() {
        QFETCH(bool, binary);
        constexpr qint64 READ = 40 * 1024 * 1024; // past any cap a client could set
        QVERIFY(m_demo->setFaults("backend.endless=true"));
        // The class and action in the form serve the text format; in the binary one the BINARY
        // headers name the same two.
        const QByteArray form = "class=mobile.Conteudo&action=selectFiltroIdioma&mrvclient=x";
        const DemoProcess::Opening opening =
            DemoProcess::readOpening("POST", m_demo->backendUrl(), READ, binary ? Zlib::compress(form) : form,
                                     binary ? BINARY : Headers{{"Content-Type", "text/plain"}});
        QCOMPARE(opening.status, 200);
        // -1 stands for no declared length; a Content-Length would promise an end.
        QCOMPARE(opening.declaredLength, -1);
        QCOMPARE(opening.bytes.size(), READ);
        QByteArray text;
        if (binary) {
            // Blanks compress so well that 40 MiB of stream can hold gigabytes, so the callback
            // ends the work by returning false once it has 20 MiB of text.
            const Zlib::Outcome outcome =
                Zlib::inflate(opening.bytes, 0, [&](const char* data, qsizetype size) {
                    text.append(data, size);
                    return text.size() < READ / 2;
                });
            // Stopped means that the callback ended the work, so up to there the stream was
            // neither broken nor finished.
            QCOMPARE(outcome, Zlib::Outcome::Stopped);
        } else {
            text = opening.bytes;
        }
        QVERIFY(text.startsWith("<resposta><body>"));
        // The two opening tags take 10 and 6 characters, so from index 16 on there may be nothing
        // but white space.
        QCOMPARE(text.mid(16).trimmed(), QByteArray());
        // The fault covers every action, so it must go before the call that shows the service
        // still answering after its client left.
        QVERIFY(m_demo->clearFaults());
        QVERIFY(call("selectFiltroIdioma", {})->success());
    }

    // Attributes set on every element of a name in the replies, of one action when it is named.
    void replyAttributes() {
        // A setting names the element, then the attribute. The value is percent-encoded and holds
        // angle brackets, which the reply must escape in its XML for the text to come back whole.
        QVERIFY(m_demo->setFaults("reply.item.descricao=%3Cnada%3E;reply.body.extra=1;"
                                  "backend.action=selectFiltroIdioma"));
        const QDomElement languages = body("selectFiltroIdioma", {});
        QCOMPARE(languages.attribute("extra"), QStringLiteral("1"));
        const QDomNodeList items = languages.elementsByTagName("item");
        QCOMPARE(items.size(), 3);
        for (int i = 0; i < items.size(); ++i)
            QCOMPARE(items.at(i).toElement().attribute("descricao"), QStringLiteral("<nada>"));
        QVERIFY(!body("selectFiltroRede", {}).hasAttribute("extra"));
    }

    void faultsFlagAtStart() {
        DemoProcess faulty("backend.error=6;backend.message=Manutenção");
        QVERIFY2(faulty.isRunning(), qPrintable(faulty.error()));
        BackendCall::url = faulty.backendUrl();
        const BackendResponsePtr r = call("selectFiltroIdioma", {});
        // Put back before the comparisons: a failing QCOMPARE returns at once and would leave
        // later tests calling the wrong service.
        BackendCall::url = m_demo->backendUrl();
        QCOMPARE(r->errorCode(), 6);
        QCOMPARE(r->errorMessage(), QStringLiteral("Manutenção"));
    }

    // The login is a setting of the service, from a file or the environment (never the command line,
    // where every user of the machine sees it), checked by the digest of its password.
    void loginSetting_data() {
        QTest::addColumn<bool>("fromFile");
        QTest::newRow("file") << true;
        QTest::newRow("environment") << false;
    }
    void loginSetting() {
        QFETCH(bool, fromFile);
        QTemporaryDir folder;
        QStringList args;
        if (fromFile) {
            QFile file(folder.filePath("login"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The line end is not part of the password: the digest of "segredo" without it must be
            // accepted.
            file.write("ana:segredo\n");
            file.close();
            args << "--login-file" << file.fileName();
        } else {
            qputenv("MRV_DEMO_LOGIN", "ana:segredo");
        }
        DemoProcess other({}, args);
        // The child inherited the variable when it was started above. It is removed ahead of the
        // check that may return, so no process started later gets it.
        qunsetenv("MRV_DEMO_LOGIN");
        QVERIFY2(other.isRunning(), qPrintable(other.error()));
        // Linux shows a process's arguments here, which is where a password given on the command
        // line would appear.
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(other.pid()));
        QVERIFY(commandLine.open(QIODevice::ReadOnly));
        QVERIFY(!commandLine.readAll().contains("segredo"));
        BackendCall::url = other.backendUrl();
        const QDomElement ana =
            body("validaLogin", {{"usuario", "ana"}, {"senha", Cripto().wmd5("segredo")}});
        const QDomElement demo = body("validaLogin", {{"usuario", "demo"}, {"senha", Cripto().wmd5("demo")}});
        BackendCall::url = m_demo->backendUrl();
        QCOMPARE(ana.attribute("loginValido"), QStringLiteral("true"));
        // The login that was set takes the place of demo/demo and is not added to it.
        QCOMPARE(demo.attribute("loginValido"), QStringLiteral("false"));
    }

    // Usage errors end with status 2 and say why; a login file's text stands for FILE.
    void badCommandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("loginFileText");
        QTest::addColumn<QString>("said");
        QTest::newRow("port") << QStringList{"--port", "notaport"} << QString() << "bad port";
        QTest::newRow("faults") << QStringList{"--faults", "=x"} << QString() << "";
        // The option is refused with a message that names the one to use instead. The password in
        // this row also feeds the last check of badCommandLine(), that it is not echoed.
        QTest::newRow("login on the command line")
            << QStringList{"--login", "ana:segredo"} << QString() << "--login-file";
        QTest::newRow("login file missing")
            << QStringList{"--login-file", "/nonexistent/login"} << QString() << "cannot read the login file";
        QTest::newRow("login file without password") << QStringList{"--login-file", "FILE"} << "semsenha"
                                                     << "does not hold USER:PASSWORD";
    }
    void badCommandLine() {
        QFETCH(QStringList, args);
        QFETCH(QString, loginFileText);
        QFETCH(QString, said);
        QTemporaryDir folder;
        if (!loginFileText.isEmpty()) {
            QFile file(folder.filePath("login"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(loginFileText.toUtf8());
            // The path is known only at run time, so the row carries the word FILE and it is
            // swapped here.
            args.replace(args.indexOf("FILE"), file.fileName());
        }
        QProcess demo;
        // Port 0 lets the system pick a free port. The row's arguments come last, so its own
        // --port follows the valid one.
        demo.start(DemoProcess::program(), QStringList{"--port", "0", "--data", folder.path()} + args);
        // A service that accepted the arguments would go on running and fail here after 10
        // seconds.
        QVERIFY(demo.waitForFinished(10000));
        QCOMPARE(demo.exitCode(), 2);
        const QString error = QString::fromUtf8(demo.readAllStandardError());
        QVERIFY2(error.contains(said), qPrintable(error));
        QVERIFY(!error.contains("segredo"));
    }
};

// A QCoreApplication is enough: the tests need an event loop, and QImage works without a GUI
// application.
QTEST_GUILESS_MAIN(DemoBackendService)
#include "demo_backend_service.moc"
