// The Conteudo operations and the catalogue loaders against merovantv-demo: each operation sends its
// own parameters and the identity parameters its source gives at the moment of the call (here the
// state, as the application installs it; absent cd_dominio not sent), with its time-out, and reads the
// reply the demo catalogue gives.
#include "Brivane.h"
#include "DemoProcess.h"
#include "communication/ClosedCallCodes.h"
#include "communication/Conteudo.h"
#include "framework/async/AsyncReturn.h"
#include "util/Cripto.h"
#include "util/DadosLocais.h"

#include <QtTest>

namespace {
using Invoke = std::function<BackendCall*(Conteudo::Done, QObject*)>;

// Maps an operation name to a call with fixed arguments, so that test rows can pick an operation
// by text. The key must equal the action name the backend receives, because operation() compares
// the two. The arguments are codes which the demo catalogue knows; a change here needs the same
// change in the `own` column of operation_data(). The map is built on the first use and then
// shared.
const QMap<QString, Invoke>& operations() {
    static const QMap<QString, Invoke> all{
        {"selectProdutora", [](auto d, auto o) { return Conteudo::selectProdutora(d, o); }},
        {"selectFiltroProdutora",
         [](auto d, auto o) { return Conteudo::selectFiltroProdutora("    ", d, o); }},
        {"selectProdutoraAcessoTemporario",
         [](auto d, auto o) { return Conteudo::selectProdutoraAcessoTemporario(d, o); }},
        {"selectCanalMidia", [](auto d, auto o) { return Conteudo::selectCanalMidia("11", d, o); }},
        {"selectCanalMidiaBrowser",
         [](auto d, auto o) {
             return Conteudo::selectCanalMidiaBrowser(Conteudo::Item::Canal, "103", d, o);
         }},
        {"selectInfoCanal", [](auto d, auto o) { return Conteudo::selectInfoCanal("103", d, o); }},
        {"selectInfoMidia", [](auto d, auto o) { return Conteudo::selectInfoMidia("201", d, o); }},
        {"selectCanal", [](auto d, auto o) { return Conteudo::selectCanal("101", d, o); }},
        {"selectCanalDropPoint", [](auto d, auto o) { return Conteudo::selectCanalDropPoint("103", d, o); }},
        {"selectCanalDropPointLivre",
         [](auto d, auto o) { return Conteudo::selectCanalDropPointLivre("102", d, o); }},
        {"selectMidia", [](auto d, auto o) { return Conteudo::selectMidia("202", d, o); }},
        {"keepAlive",
         [](auto d, auto o) {
             // The arguments end up as nr_maquina=77, cd_canal=105, cd_produtora=13, cd_login=5005
             // and finish=true; Item::Canal makes the second one a cd_canal.
             return Conteudo::keepAlive(77, Conteudo::Item::Canal, "105", "13", "5005", true, d, o);
         }},
        {"validaLogin",
         [](auto d, auto o) { return Conteudo::validaLogin("demo", Cripto().wmd5("demo"), d, o); }},
        {"validaAcessoTemporario",
         [](auto d, auto o) { return Conteudo::validaAcessoTemporario("demo-2027", d, o); }},
        {"selectFiltroIdioma", [](auto d, auto o) { return Conteudo::selectFiltroIdioma(d, o); }},
        {"selectFiltroRede", [](auto d, auto o) { return Conteudo::selectFiltroRede(d, o); }},
    };
    return all;
}

// Turns the logged request fields, an array of [name, value] pairs, into a map. The order is lost,
// and of two pairs with the same name the later one stays.
QMap<QString, QString> fieldsOf(const QJsonObject& call) {
    QMap<QString, QString> fields;
    for (const QJsonValue& pair : call.value("fields").toArray())
        fields.insert(pair.toArray().at(0).toString(), pair.toArray().at(1).toString());
    return fields;
}

// cd_rede_produtora and cd_dominio also come from the identity source but are left out here: the
// tests treat the first as an operation's own field and check the second separately.
const QStringList IDENTITY{"versaoMobile", "cd_idioma_preferencia", "usuario", "senha",
                           "senha_acesso_temporario"};

// An attribute path such as "lista_produtora/item@cd_produtora" read from the body.
QString read(const QDomElement& body, const QString& path) {
    // "@update" splits into an empty path and "update". SkipEmptyParts then yields no steps, so
    // the attribute is read from the body element itself. With "lista_idioma/item@descricao" the
    // walk goes down to the first item of the list.
    const QStringList parts = path.split('@');
    QDomElement element = body;
    for (const QString& name : parts.first().split('/', Qt::SkipEmptyParts))
        element = element.firstChildElement(name);
    // A missing element becomes a null QDomElement, whose attributes read as empty, so a wrong
    // path shows up as a failed comparison and not as a crash.
    return element.attribute(parts.value(1));
}
} // namespace

// One demo process, started in initTestCase(), serves all tests, while init() puts faults, call
// log, favourites and identity back to the same start before each of them. A test then makes its
// call through run() or load(), checks the answer, and asks the process through lastCall() what
// was really sent. Tests may therefore change the Brivane fields freely without restoring them.
class BackendConteudo : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoProcess> m_demo;
    // Local data goes to this temporary directory, which is removed with the test object, so a run
    // neither reads nor changes other stored settings.
    QTemporaryDir m_store;
    // Owner for calls whose answer is wanted: it lives as long as the test object, so it is never
    // the reason for a dropped answer.
    QObject m_owner;

    // Starts the operation and runs the event loop until the callback has delivered the response,
    // or for 20 seconds at most. The result is null if nothing came, so callers check it before
    // use or go straight for success().
    BackendResponsePtr run(const Invoke& invoke, QObject* owner) {
        BackendResponsePtr answer;
        invoke([&](const BackendResponsePtr& r) { answer = r; }, owner);
        // The callers compare the answer, so a missing one fails there with its name.
        (void)QTest::qWaitFor([&] { return answer != nullptr; }, 20000);
        return answer;
    }
    // Does for the Brivane loaders what run() does for single operations. A loader that answers
    // from its cache has set `answer` before the wait begins, and the wait then ends at once.
    AsyncEventPtr load(void (*loader)(const AsyncReturn&)) {
        AsyncEventPtr answer;
        loader(AsyncReturn([&](const AsyncEventPtr& e) { answer = e; }));
        // The callers compare the answer, so a missing one fails there with its name.
        (void)QTest::qWaitFor([&] { return answer != nullptr; }, 20000);
        return answer;
    }

private slots:
    void initTestCase() {
        // The identity fields sent include the password digest and the access code.
        m_demo = std::make_unique<DemoProcess>(QString(), QStringList{QStringLiteral("--log-secrets")});
        // A failure in initTestCase() makes Qt Test skip all test functions, so none of them runs
        // without a backend.
        QVERIFY2(m_demo->isRunning(), qPrintable(m_demo->error()));
        DadosLocais::setDirectory(m_store.path());
    }
    // The identity fields are assigned after reset() and startUp(), so the tests begin with
    // exactly these values, whatever those two calls or an earlier test left behind. The recorded
    // calls are cleared as well, so a log entry belongs to the test that reads it.
    void init() {
        QVERIFY(m_demo->clearFaults());
        m_demo->clearCalls();
        ClosedCallCodes::clear();
        // The empty favourites are what the selectProdutora row relies on when it expects
        // listaProdutoras=-1.
        DadosLocais::gravar("listaProdutorasFavoritos", QStringList());
        Brivane::reset();
        BackendCall::url = m_demo->backendUrl();
        BackendCall::subPackage = QStringLiteral("mobile");
        Brivane::startUp(m_demo->backendUrl(), m_demo->baseUrl());
        Conteudo::setIdentitySource(&Brivane::backendIdentity);
        Brivane::usuario = "demo";
        Brivane::senha = Cripto().wmd5("demo");
        Brivane::senha_acesso_temporario = "DEMO2027";
        Brivane::cd_idioma_preferencia = "2";
        Brivane::cd_rede_produtora = "";
    }
    // A case may install a source of its own that lives on its stack.
    void cleanup() { Conteudo::setIdentitySource(&Brivane::backendIdentity); }

    // For a row, `identity` and `own` together must name all fields of the request apart from
    // mrvclient, because operation() strikes them off one by one and expects nothing to remain. A
    // parameter added to an operation therefore needs an entry here. `timeout` is text, as the
    // call log reports it.
    void operation_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("identity"); // identity parameters sent
        QTest::addColumn<QStringList>("own");      // NAME=VALUE of the operation's own fields
        QTest::addColumn<QString>("timeout");
        QTest::addColumn<QString>("path");     // an attribute of the reply ...
        QTest::addColumn<QString>("expected"); // ... and its value
        const QStringList all = IDENTITY;
        // With no favourites stored, the list is sent as -1 and not as empty text;
        // favouritesAsListaProdutoras() covers the filled list.
        QTest::newRow("selectProdutora")
            << "selectProdutora" << all << QStringList{"cd_rede_produtora=", "listaProdutoras=-1"} << "30"
            << "@update"
            << "false";
        // The four blanks of the search text have to arrive as they are, neither trimmed nor
        // dropped.
        QTest::newRow("selectFiltroProdutora")
            << "selectFiltroProdutora" << all << QStringList{"cd_rede_produtora=", "descricao=    "} << "30"
            << "lista_produtora/item@cd_produtora"
            << "11";
        // Only the temporary code identifies the caller here: user, password and language are not
        // sent even though the source supplies them.
        QTest::newRow("selectProdutoraAcessoTemporario")
            << "selectProdutoraAcessoTemporario" << QStringList{"versaoMobile", "senha_acesso_temporario"}
            << QStringList{"cd_rede_produtora="} << "30"
            << "lista_produtora/item@cd_produtora"
            << "13";
        QTest::newRow("selectCanalMidia")
            << "selectCanalMidia" << all << QStringList{"cd_produtora=11"} << "30"
            << "lista_canal/item@cd_canal"
            << "101";
        // Sends the login but not the temporary access code, unlike selectCanalMidia above.
        QTest::newRow("selectCanalMidiaBrowser")
            << "selectCanalMidiaBrowser"
            << QStringList{"versaoMobile", "cd_idioma_preferencia", "usuario", "senha"}
            << QStringList{"cd_canal=103"} << "30"
            << "item@cd_canal"
            << "103";
        QTest::newRow("selectInfoCanal") << "selectInfoCanal" << QStringList{"cd_idioma_preferencia"}
                                         << QStringList{"cd_canal=103"} << "30"
                                         << "canal@id_tipo_canal"
                                         << "F";
        QTest::newRow("selectInfoMidia") << "selectInfoMidia" << QStringList{"cd_idioma_preferencia"}
                                         << QStringList{"cd_midia=201"} << "30"
                                         << "midia@cd_arquivo_logo"
                                         << "3201";
        QTest::newRow("selectCanal") << "selectCanal" << all << QStringList{"cd_canal=101"} << "30"
                                     << "canal@cd_canal"
                                     << "101";
        // "*" accepts any value that isn't empty, for replies whose exact content the test does
        // not fix. The next row uses it too.
        QTest::newRow("selectCanalDropPoint")
            << "selectCanalDropPoint" << QStringList{} << QStringList{"cd_canal=103"} << "30"
            << "@pointPosition"
            << "*";
        QTest::newRow("selectCanalDropPointLivre")
            << "selectCanalDropPointLivre" << QStringList{} << QStringList{"cd_canal=102"} << "30"
            << "@randomStartId"
            << "*";
        QTest::newRow("selectMidia") << "selectMidia" << all << QStringList{"cd_midia=202"} << "30"
                                     << "midia@cd_midia"
                                     << "202";
        QTest::newRow("keepAlive") << "keepAlive" << QStringList{}
                                   << QStringList{"nr_maquina=77", "cd_canal=105", "cd_produtora=13",
                                                  "cd_login=5005", "finish=true"}
                                   << "30"
                                   << "@active"
                                   << "false";
        // User and password are this operation's own fields: they come from its arguments, so they
        // stand under `own` although the identity has fields of the same names.
        QTest::newRow("validaLogin") << "validaLogin" << QStringList{"versaoMobile"}
                                     << QStringList{"usuario=demo", "senha=" + Cripto().wmd5("demo")} << "15"
                                     << "@loginValido"
                                     << "true";
        // The call passes "demo-2027" and the backend receives "DEMO2027": the code is put in
        // upper case and loses its hyphen before it is sent.
        QTest::newRow("validaAcessoTemporario") << "validaAcessoTemporario" << QStringList{"versaoMobile"}
                                                << QStringList{"senha_acesso_temporario=DEMO2027"} << "15"
                                                << "@acessoValido"
                                                << "1";
        QTest::newRow("selectFiltroIdioma")
            << "selectFiltroIdioma" << QStringList{"versaoMobile"} << QStringList{} << "15"
            << "lista_idioma/item@descricao"
            << "Português";
        QTest::newRow("selectFiltroRede")
            << "selectFiltroRede" << QStringList{"versaoMobile"} << QStringList{} << "15"
            << "lista_rede_produtora/item@estatistica"
            << "2";
    }
    // Checks the reply first and then the request behind it. Waiting for the reply guarantees that
    // the backend has already logged the call, so lastCall() returns this one.
    void operation() {
        QFETCH(QString, action);
        QFETCH(QStringList, identity);
        QFETCH(QStringList, own);
        QFETCH(QString, timeout);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        const BackendResponsePtr response = run(operations().value(action), &m_owner);
        QVERIFY(response);
        QVERIFY2(response->success(), qPrintable(response->errorMessage()));
        const QString value = read(response->body(), path);
        if (expected == "*")
            QVERIFY2(!value.isEmpty(), qPrintable(path));
        else
            QCOMPARE(value, expected);

        const QJsonObject seen = m_demo->lastCall();
        QCOMPARE(seen.value("action").toString(), action);
        QCOMPARE(seen.value("class").toString(), QStringLiteral("mobile.Conteudo"));
        QCOMPARE(seen.value("timeout").toString(), timeout);
        QMap<QString, QString> fields = fieldsOf(seen);
        // take() removes the field from the map while reading it; the steps below do the same,
        // which is what gives the final isEmpty() check its meaning.
        QCOMPARE(fields.take("mrvclient"), QStringLiteral("x"));
        const QMap<QString, QString> state{{"versaoMobile", Brivane::versaoMobile},
                                           {"cd_idioma_preferencia", "2"},
                                           {"usuario", "demo"},
                                           {"senha", Cripto().wmd5("demo")},
                                           {"senha_acesso_temporario", "DEMO2027"}};
        for (const QString& name : identity)
            QCOMPARE(fields.take(name), state.value(name));
        for (const QString& pair : own) {
            // Splits at the first equals sign only, so a value may contain further ones, and
            // blanks after it are kept: "descricao=    " gives four blanks.
            const qsizetype equals = pair.indexOf('=');
            QCOMPARE(fields.take(pair.left(equals)), pair.mid(equals + 1));
        }
        QVERIFY2(fields.isEmpty(),
                 qPrintable(QStringList(fields.keys()).join(','))); // nothing else, no cd_dominio
    }

    // The domain reaches the networks filter but not the languages filter, although the same
    // source supplies it for both calls. Whether it is sent depends on the operation, not just on
    // the value being set.
    void dominioSentWhenSet() {
        Brivane::cd_dominio = QStringLiteral("3");
        QVERIFY(run(operations().value("selectFiltroRede"), &m_owner)->success());
        QCOMPARE(fieldsOf(m_demo->lastCall()).value("cd_dominio"), QStringLiteral("3"));
        QVERIFY(run(operations().value("selectFiltroIdioma"), &m_owner)->success());
        QVERIFY(!fieldsOf(m_demo->lastCall()).contains("cd_dominio"));
    }

    // A setting changed between two calls is what the second one sends: the operations hold no copy of
    // the identity, they ask its source each time.
    void identityOfTheMomentOfTheCall_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("login user") << "usuario"
                                    << "demo"
                                    << "outro";
        QTest::newRow("login password") << "senha" << Cripto().wmd5("demo") << Cripto().wmd5("outra");
        // After a logout the user is still sent, as an empty field. That differs from the domain
        // row below, where the field is missing altogether until it has a value.
        QTest::newRow("logout") << "usuario"
                                << "demo"
                                << "";
        QTest::newRow("language") << "cd_idioma_preferencia"
                                  << "2"
                                  << "3";
        QTest::newRow("network") << "cd_rede_produtora"
                                 << ""
                                 << "1";
        QTest::newRow("temporary code") << "senha_acesso_temporario"
                                        << "DEMO2027"
                                        << "";
        // "<absent>" is never sent: it is the default that sent() returns when the request has no
        // such field, and it must be spelled the same in both places.
        QTest::newRow("domain") << "cd_dominio"
                                << "<absent>"
                                << "3";
    }
    void identityOfTheMomentOfTheCall() {
        QFETCH(QString, field);
        QFETCH(QString, before);
        QFETCH(QString, after);
        // Not the state: the test's own source, to show the operations read nothing else.
        BackendIdentity who{"9.9.9", "2", "demo", Cripto().wmd5("demo"), "DEMO2027", "", std::nullopt};
        // Lets a row choose by name the member of `who` to change. cd_dominio is missing because
        // it is optional and not a plain QString; it gets its own branch below.
        const QMap<QString, QString*> texts{{"usuario", &who.usuario},
                                            {"senha", &who.senha},
                                            {"cd_idioma_preferencia", &who.cd_idioma_preferencia},
                                            {"cd_rede_produtora", &who.cd_rede_produtora},
                                            {"senha_acesso_temporario", &who.senha_acesso_temporario}};
        // Captures `who` by reference and returns a copy per call, so a later change to `who` is
        // seen by the next operation without installing the source again.
        Conteudo::setIdentitySource([&who] { return who; });
        // init() filled Brivane with the same values that `who` starts with. Clearing them means
        // that a "demo" in the request can only come from the source.
        Brivane::reset();
        // Runs one operation and returns what it sent for the field. The default value keeps a
        // missing field apart from one sent empty, which the domain and logout rows need.
        const auto sent = [&] {
            (void)run(operations().value("selectFiltroProdutora"), &m_owner);
            return fieldsOf(m_demo->lastCall()).value(field, "<absent>");
        };
        QCOMPARE(sent(), before);
        if (field == "cd_dominio")
            who.cd_dominio = after;
        else
            *texts.value(field) = after;
        QCOMPARE(sent(), after);
        // The version is set only in `who`, so it proves that the second request took its identity
        // from there.
        QCOMPARE(fieldsOf(m_demo->lastCall()).value("versaoMobile"), QStringLiteral("9.9.9"));
    }

    void withoutSourceNoIdentitySent() {
        // An empty function is allowed as a source: the operation is still sent, with its own
        // fields but without any identity. Only the arrival of a response is checked here, not its
        // success.
        Conteudo::setIdentitySource({});
        QVERIFY(run(operations().value("selectFiltroProdutora"), &m_owner));
        const QMap<QString, QString> fields = fieldsOf(m_demo->lastCall());
        for (const QString& name : IDENTITY + QStringList{"cd_rede_produtora"})
            QVERIFY2(!fields.contains(name), qPrintable(name));
        QCOMPARE(fields.value("descricao"), QStringLiteral("    "));
    }

    void favouritesAsListaProdutoras() {
        // All three codes are sent in the stored order, but the reply holds two items, beginning
        // with 12: a code without a match yields no item, and the favourites decide the order.
        DadosLocais::gravar("listaProdutorasFavoritos", QStringList{"12", "11", "99"});
        const BackendResponsePtr response = run(operations().value("selectProdutora"), &m_owner);
        QCOMPARE(fieldsOf(m_demo->lastCall()).value("listaProdutoras"), QStringLiteral("12,11,99"));
        const QDomElement list = response->body().firstChildElement("lista_produtora");
        QCOMPARE(list.firstChildElement("item").attribute("cd_produtora"), QStringLiteral("12"));
        QCOMPARE(list.elementsByTagName("item").size(), 2);
    }

    void ownerGoneDropsAnswer() {
        auto* owner = new QObject;
        bool answered = false;
        Conteudo::selectFiltroIdioma([&](const BackendResponsePtr&) { answered = true; }, owner);
        // The event loop has not run since the call was made, so the owner is gone before a reply
        // can be delivered. The wait afterwards gives a late answer time to show itself.
        delete owner;
        QTest::qWait(300);
        QVERIFY(!answered);
    }

    void carregaIdiomasCaches() {
        // A fault setting is a list of name=value pairs separated by semicolons; here the backend
        // answers with error -2 and this message.
        QVERIFY(m_demo->setFaults("backend.error=-2;backend.message=Fora."));
        AsyncEventPtr failed = load(&Brivane::carregaIdiomas);
        QVERIFY(failed && !failed->success());
        QVERIFY(std::dynamic_pointer_cast<BackendResponse>(failed)); // the very response of the call
        QCOMPARE(failed->errorMessage(), QStringLiteral("Fora."));
        // A failed load must leave the cache unset, or the next call would answer from it and
        // never try the backend again.
        QVERIFY(!Brivane::arrPesquisaIdioma);

        QVERIFY(m_demo->clearFaults());
        const AsyncEventPtr loaded = load(&Brivane::carregaIdiomas);
        QVERIFY(loaded && loaded->success());
        const RecordListPtr list = loaded->data().value<RecordListPtr>();
        // Compares the pointers, not the contents: the loader hands out the very list that it
        // keeps, so a change made by one receiver is seen by the others.
        QVERIFY(list && list == Brivane::arrPesquisaIdioma);
        QCOMPARE(list->size(), 3);
        QCOMPARE(list->at(2)->value("descricao"), QStringLiteral("Español"));
        QCOMPARE(list->at(0)->value("cd_idioma"), QStringLiteral("1"));
        QVERIFY(list->at(0)->has("texto_lista") && list->at(0)->icone.isEmpty());

        const qsizetype calls = m_demo->calls().size();
        AsyncEventPtr cached;
        // Calls the loader directly because load() would wait and so hide an answer that came
        // late. The unchanged call count then shows that no request was made.
        Brivane::carregaIdiomas(AsyncReturn([&](const AsyncEventPtr& e) { cached = e; }));
        QVERIFY(cached); // answered before returning
        QCOMPARE(cached->data().value<RecordListPtr>(), list);
        QCOMPARE(m_demo->calls().size(), calls);
    }

    void carregaRedesCaches() {
        // The drop applies to one call only, so the second load succeeds without clearing the
        // faults first.
        QVERIFY(m_demo->setFaults("backend.drop=true;backend.times=1"));
        AsyncEventPtr failed = load(&Brivane::carregaRedes);
        QVERIFY(failed && !failed->success());
        QVERIFY(!Brivane::arrPesquisaRede);
        const AsyncEventPtr loaded = load(&Brivane::carregaRedes);
        QVERIFY(loaded && loaded->success());
        const RecordListPtr list = loaded->data().value<RecordListPtr>();
        // The entry at place 0 is added ahead of those from the reply: the one at place 1 shows
        // the count 2 that operation_data() reads from the reply's first item. Code that goes by
        // position must allow for this shift. The added entry has an empty code, which is the
        // value for no network.
        QCOMPARE(list->size(), 3);
        const RecordPtr first = list->first();
        QCOMPARE(first->value("cd_rede_produtora"), QString());
        QCOMPARE(first->value("descricao"), QStringLiteral("(Nenhuma Rede)"));
        QCOMPARE(first->value("texto_lista"), QStringLiteral("Acessar todas as produtoras cadastradas"));
        QCOMPARE(first->icone.at160(), QStringLiteral("(Inexistente)"));
        QCOMPARE(list->at(1)->value("texto_lista"), QStringLiteral("Produtoras afiliadas = 2"));
        QVERIFY(list->at(1)->icone.at160().contains("fileNumber=1001"));
        AsyncEventPtr cached;
        Brivane::carregaRedes(AsyncReturn([&](const AsyncEventPtr& e) { cached = e; }));
        QVERIFY(cached && cached->data().value<RecordListPtr>() == list);
    }

    // With a domain set, the added first entry offers all networks instead of none. The texts are
    // fixed when the list is built, so this test needs the cache to be empty at the start.
    void carregaRedesWithDominio() {
        Brivane::cd_dominio = QStringLiteral("3");
        const AsyncEventPtr loaded = load(&Brivane::carregaRedes);
        const RecordPtr first = loaded->data().value<RecordListPtr>()->first();
        QCOMPARE(first->value("descricao"), QStringLiteral("(Todas as Redes)"));
        QCOMPARE(first->value("texto_resumo"),
                 QStringLiteral("O app será configurado com acesso a todas as redes disponíveis."));
    }

    void carregaProdutora() {
        DadosLocais::gravar("listaProdutorasFavoritos", QStringList{"11"});
        // Set to false so that the check below can show the loader raising it. It isn't lowered
        // again between the rounds, so the second one only shows that it stays true.
        Brivane::recarregarFavoritos = false;
        for (int round = 0; round < 2; ++round) { // the second time the code is already a favourite
            const AsyncEventPtr answer = load(&Brivane::carregaProdutora);
            QVERIFY(answer && answer->success());
            QVERIFY(std::dynamic_pointer_cast<BackendResponse>(answer));
            QVERIFY(Brivane::produtoraSelecionada);
            // 13 is the producer that the code DEMO2027 from init() opens. It is added behind the
            // existing favourite 11 and, in the second round, not added twice.
            QCOMPARE(Brivane::produtoraSelecionada->value("cd_produtora"), QStringLiteral("13"));
            QCOMPARE(DadosLocais::retornar("listaProdutorasFavoritos").toStringList(),
                     (QStringList{"11", "13"}));
            QVERIFY(Brivane::recarregarFavoritos);
        }
    }

    // A code that opens no producer is no error: the answer succeeds, but the selection is emptied
    // and the favourites stay as they were.
    void carregaProdutoraWithoutItem() {
        DadosLocais::gravar("listaProdutorasFavoritos", QStringList{"11"});
        Brivane::senha_acesso_temporario = "EXPIRED1";
        // Sets a selection beforehand; with none, the null check below would pass even if the
        // loader left the field alone.
        Brivane::produtoraSelecionada = std::make_shared<CatalogueRecord>();
        const AsyncEventPtr answer = load(&Brivane::carregaProdutora);
        QVERIFY(answer && answer->success());
        QVERIFY(!Brivane::produtoraSelecionada);
        QCOMPARE(DadosLocais::retornar("listaProdutorasFavoritos").toStringList(), QStringList{"11"});
    }

    void carregaProdutoraFailure() {
        // Unlike the dropped call in carregaRedesCaches(), the backend does answer here, with an
        // error. Its message and code must reach the receiver unchanged, the code by way of the
        // BackendResponse behind the event.
        QVERIFY(m_demo->setFaults("backend.error=9;backend.message=Indisponível."));
        const AsyncEventPtr answer = load(&Brivane::carregaProdutora);
        QVERIFY(answer && !answer->success());
        QCOMPARE(answer->errorMessage(), QStringLiteral("Indisponível."));
        QCOMPARE(std::dynamic_pointer_cast<BackendResponse>(answer)->errorCode(), 9);
    }
};

QTEST_GUILESS_MAIN(BackendConteudo)
#include "backend_conteudo.moc"
