// The settings and first-run screens' controllers, driven without a window against the demo service.
#include "SettingsFixture.h"

#include "Brivane.h"
#include "communication/Conteudo.h"
#include "components/AppImages.h"
#include "platform/device/Device.h"
#include "platform/navigation/ScreenStack.h"
#include "util/Cripto.h"
#include "util/DadosLocais.h"
#include "views/Ajuda.h"
#include "views/AssistenteInicialBemVindo.h"
#include "views/AssistenteInicialFim.h"
#include "views/Configuracao.h"
#include "views/ConfiguracaoAcessoTemporario.h"
#include "views/ConfiguracaoIdioma.h"
#include "views/ConfiguracaoLogin.h"
#include "views/ConfiguracaoRede.h"

#include <QtTest>

namespace {
// What the password field shows in place of a stored password. Left as it is beside an unchanged
// user name, it means that nothing was edited.
const QString MASCARA = QStringLiteral("**********");
// Banner for a ticked restricted-access box with the user name or the password missing; no request
// is sent in that case.
const QString INCOMPLETO =
    QStringLiteral("Para liberar conteúdo de acesso restrito informe seu usuário e senha.");
const QString INVALIDO = QStringLiteral("Usuário e senha inválidos.");
const QString FALHA = QStringLiteral("Falha na comunicação com o servidor.");

// Digests with the application's own Cripto, so expected values agree with what the login screen
// sends and stores. It does not check the digest algorithm itself.
QString md5(const QString& text) {
    return Cripto().wmd5(text);
}

// The names go on top of the home screen that startCase left: push({"Configuracao",
// "ConfiguracaoLogin"}) gives MainView > Configuracao > ConfiguracaoLogin. No controller is
// created by a push here; each test builds its own beside the stack.
void push(const QStringList& names) {
    for (const QString& name : names)
        ScreenStack::instance()->push(name);
}

// Stores the digest of senha, not its text, as a saved login would. The reload at the end brings
// the stored values into Brivane's state, so a screen built afterwards starts from them.
void storeLogin(const QString& usuario, const QString& senha) {
    DadosLocais::gravar(QStringLiteral("usuario"), usuario);
    DadosLocais::gravar(QStringLiteral("senha"), md5(senha));
    Brivane::carregaConfiguracao();
}

// Builds a list row by hand, with its code under the field name the list in question uses:
// "cd_idioma" for languages, "cd_rede_produtora" for networks.
RecordPtr record(const QString& field, const QString& code, const QString& descricao) {
    auto r = std::make_shared<CatalogueRecord>();
    r->set(field, code);
    r->set(QStringLiteral("descricao"), descricao);
    return r;
}

// The status texts the menu shows, first to last.
QStringList menuTexts() {
    // A new menu is activated on each call, so the texts show the settings as they are at that
    // moment. Row 0 is the login, row 1 the language and row 2 the network, which is why callers
    // pick at(1) or last().
    Configuracao menu;
    menu.activate();
    QStringList texts;
    for (int row = 0; row < menu.listagem()->count(); ++row)
        texts.append(menu.listagem()->at(row)->value(QStringLiteral("texto_lista")));
    return texts;
}
} // namespace

// Each case pushes the screen's name, builds the controller itself, sets its fields and calls the
// handlers a page would call. It then checks four places that have to agree: the screen stack, the
// stored values, Brivane's static state and the requests the demo service logged. The service runs
// for the whole test object, so faults set by one case last until the next startCase.
class TestSettingsControllers : public QObject {
    Q_OBJECT
    SettingsFixture m_fixture;

    // The ways out of the login screen, by name.
    static void leaveLogin(ConfiguracaoLogin& login, const QString& way) {
        // The back key and the swipe go in through Device instead of the controller, so these ways
        // also check that the activated screen is listening. A name that matches no branch does
        // nothing, so new names in the data need a branch here.
        if (way == "advance")
            login.bu_avancarClicked();
        else if (way == "password enter")
            login.ti_senhaEnter();
        else if (way == "back control")
            login.voltarClicked();
        else if (way == "back key")
            Device::instance()->backKey(true);
        else if (way == "swipe")
            emit Device::instance()->swipedRight();
    }

private slots:
    void initTestCase() {
        // A failure here stops the whole run: Qt Test executes no test function once initTestCase
        // has failed, so no case has to check the service again.
        QVERIFY2(m_fixture.demoRunning(), qPrintable(m_fixture.demoError()));
        // As the application wires it: the back key's default pops.
        Device::instance()->setBackDefault([] { ScreenStack::instance()->pop(); });
    }
    // Qt Test calls this before every data row, not just before every function, so rows cannot see
    // each other's stored values or logged calls.
    void init() { m_fixture.startCase(); }

    // --- settings menu ---

    void menuStatus_data() {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("idioma"); // code:name, or empty for no stored language
        QTest::addColumn<QString>("rede");   // code:short name
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("nothing stored")
            << ""
            << ""
            << "" << QStringList{"Não configurado", "(Idioma Padrão)", "Não configurado"};
        QTest::newRow("all set") << "demo"
                                 << "2:English"
                                 << "1:Aurora" << QStringList{"demo", "English", "Aurora"};
        // The row that stands for no network stores an empty code: the short name is not shown.
        QTest::newRow("empty network code")
            << ""
            << ""
            << ":Aurora" << QStringList{"Não configurado", "(Idioma Padrão)", "Não configurado"};
    }
    void menuStatus() {
        QFETCH(QString, usuario);
        QFETCH(QString, idioma);
        QFETCH(QString, rede);
        QFETCH(QStringList, texts);
        // Stores the digest of an empty password even with no user name. The menu still has to
        // show "Não configurado" then, so its text depends on the user name.
        storeLogin(usuario, QString());
        if (!idioma.isEmpty()) {
            // Splits the packed column at the first colon: "2:English" gives the code "2" and the
            // name "English". With an empty column neither key is written, which is the state of a
            // device where no language was ever chosen.
            DadosLocais::gravar("cd_idioma_preferencia", idioma.section(':', 0, 0));
            DadosLocais::gravar("idioma_preferencia", idioma.section(':', 1));
        }
        // Unlike the language, the network keys are written even when empty. ":Aurora" gives an
        // empty code with the name "Aurora", the combination that must read as not configured.
        DadosLocais::gravar("cd_rede_produtora", rede.section(':', 0, 0));
        DadosLocais::gravar("rede_produtora_abreviado", rede.section(':', 1));
        // storeLogin has already reloaded the configuration, but before the language and network
        // were written, so a second reload is needed.
        Brivane::carregaConfiguracao();
        QCOMPARE(menuTexts(), texts);
    }

    void menuBuiltOncePerRun() {
        Configuracao first;
        first.activate();
        Configuracao second;
        second.activate();
        // Checked before the comparison because two null lists would also compare equal. The
        // comparison is of pointers, so it passes for one shared list object and not for two lists
        // with the same rows.
        QVERIFY(first.listagem()->list());
        QCOMPARE(first.listagem()->list(), second.listagem()->list());
        QCOMPARE(first.listagem()->count(), 3);
    }

    void menuOpensEntries() {
        push({"Configuracao"});
        Configuracao menu;
        menu.activate();
        const QStringList screens{"ConfiguracaoLogin", "ConfiguracaoIdioma", "ConfiguracaoRede"};
        for (int row = 0; row < 3; ++row) {
            menu.listagemTapped(row);
            QCOMPARE(ScreenStack::instance()->topName(), screens[row]);
            // Goes back to the menu, so the next tap starts from the same stack as the first one
            // did.
            ScreenStack::instance()->pop();
        }
        menu.listagemTapped(7); // no such row
        QCOMPARE(ScreenStack::instance()->topName(), QStringLiteral("Configuracao"));
    }

    // --- login ---

    void loginSaveRule_data() {
        // The rule under test: a login left as it was pops without a request. One that was changed
        // and unticked is cleared and pops, also without a request. One that was changed and
        // ticked needs both fields, is validated by the service and is saved when accepted.
        QTest::addColumn<QString>("storedUser"); // stored with the password "demo"
        QTest::addColumn<bool>("restrito");      // the checkbox after the user's edits
        QTest::addColumn<QString>("usuario");    // the fields after the user's edits
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("sentSenha"); // the digest sent; empty = no request
        QTest::addColumn<bool>("popped");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("finalUser");   // stored afterwards
        QTest::addColumn<QString>("finalDigest"); // stored afterwards

        QTest::newRow("unchanged") << "demo" << true << "demo" << MASCARA << "" << true << "" << false
                                   << "demo" << md5("demo");
        // Unticking the box does not count as a change by itself: with the user name and the mask
        // untouched the screen pops and the stored login stays.
        QTest::newRow("unticked, fields as stored")
            << "demo" << false << "demo" << MASCARA << "" << true << "" << false << "demo" << md5("demo");
        // The edited user name makes this a change, so the login is cleared without asking the
        // service. What is stored afterwards is an empty user name and the digest of an empty
        // text.
        QTest::newRow("unticked after a change")
            << "demo" << false << "outro" << MASCARA << "" << true << "" << true << "" << md5("");
        // The typed password is digested once: the same md5("demo") is sent to the service and
        // stored after it accepts.
        QTest::newRow("valid") << "" << true << "demo"
                               << "demo" << md5("demo") << true << "" << true << "demo" << md5("demo");
        QTest::newRow("invalid") << "" << true << "demo"
                                 << "errada" << md5("errada") << false << INVALIDO << false << ""
                                 << "";
        QTest::newRow("no user name") << "" << true << ""
                                      << "demo"
                                      << "" << false << INCOMPLETO << false << ""
                                      << "";
        QTest::newRow("no password") << "" << true << "demo"
                                     << ""
                                     << "" << false << INCOMPLETO << false << ""
                                     << "";
        // Only the user name changed: the digest of the ten asterisks goes as the password.
        QTest::newRow("mask as password") << "demo" << true << "demo2" << MASCARA << md5(MASCARA) << false
                                          << INVALIDO << false << "demo" << md5("demo");
    }
    void loginSaveRule() {
        QFETCH(QString, storedUser);
        QFETCH(bool, restrito);
        QFETCH(QString, usuario);
        QFETCH(QString, senha);
        QFETCH(QString, sentSenha);
        QFETCH(bool, popped);
        QFETCH(QString, banner);
        QFETCH(bool, saved);
        QFETCH(QString, finalUser);
        QFETCH(QString, finalDigest);
        // With no stored user the keys are left unwritten. In the rows that end without a save,
        // the empty final values therefore mean that nothing was written at all.
        if (!storedUser.isEmpty())
            storeLogin(storedUser, "demo");
        // Cleared before the screen runs, so that a true at the end can only come from the save.
        Brivane::recarregarFavoritos = false;
        push({"Configuracao", "ConfiguracaoLogin"});
        ConfiguracaoLogin login;
        login.activate();
        // Activating fills the screen from the stored login: the box is ticked when there is a
        // user, and the password field gets the mask, not the digest.
        QCOMPARE(login.ch_restrito(), !storedUser.isEmpty());
        QCOMPARE(login.ti_usuario(), storedUser);
        QCOMPARE(login.ti_senha(), storedUser.isEmpty() ? QString() : MASCARA);
        // The edits come after activate(), which would otherwise overwrite them with the stored
        // login.
        login.setCh_restrito(restrito);
        login.setTi_usuario(usuario);
        login.setTi_senha(senha);

        // storeLogin may have written already, so the count is taken here and the difference
        // compared.
        const int writesBefore = DadosLocais::durableWrites();
        login.bu_avancarClicked();
        // Returns at once in the rows that send nothing. In the others it relies on the busy
        // indicator being on by the time the click handler returns.
        QVERIFY(SettingsFixture::waitIdle(login));
        // The user name and the password are saved together: one write to the device.
        QCOMPARE(DadosLocais::durableWrites() - writesBefore, saved ? 1 : 0);

        const QList<QJsonObject> calls = m_fixture.callsOf("validaLogin");
        // An empty sentSenha stands for no request, so "unchanged" expects 0 calls and "invalid"
        // expects 1.
        QCOMPARE(calls.size(), sentSenha.isEmpty() ? 0 : 1);
        if (!calls.isEmpty()) {
            QCOMPARE(SettingsFixture::field(calls.first(), "usuario"), usuario);
            QCOMPARE(SettingsFixture::field(calls.first(), "senha"), sentSenha);
        }
        QCOMPARE(SettingsFixture::stackNames().last(),
                 popped ? QStringLiteral("Configuracao") : QStringLiteral("ConfiguracaoLogin"));
        QCOMPARE(login.lb_error(), banner);
        QCOMPARE(SettingsFixture::stored("usuario"), finalUser);
        QCOMPARE(SettingsFixture::stored("senha"), finalDigest);
        QCOMPARE(Brivane::usuario, finalUser);
        // The state differs from the store after a cleared login: "unticked after a change" leaves
        // md5("") in the store, while Brivane's password is empty.
        QCOMPARE(Brivane::senha, finalUser.isEmpty() ? QString() : finalDigest);
        // Every save makes home reload; leaving an unchanged login is no save.
        QCOMPARE(Brivane::recarregarFavoritos, saved);
    }

    // The login a screen has just saved is what the next catalogue request sends, and a login cleared
    // sends none.
    void loginGoesWithTheNextRequest_data() {
        QTest::addColumn<QString>("storedUser");
        QTest::addColumn<bool>("restrito");
        QTest::addColumn<QString>("sentUser");
        QTest::addColumn<QString>("sentSenha");
        QTest::newRow("logged in") << "" << true << "demo" << md5("demo");
        QTest::newRow("logged out") << "demo" << false << ""
                                    << "";
    }
    void loginGoesWithTheNextRequest() {
        QFETCH(QString, storedUser);
        QFETCH(bool, restrito);
        QFETCH(QString, sentUser);
        QFETCH(QString, sentSenha);
        if (!storedUser.isEmpty())
            storeLogin(storedUser, "demo");
        push({"Configuracao", "ConfiguracaoLogin"});
        ConfiguracaoLogin login;
        login.activate();
        login.setCh_restrito(restrito);
        // Typed in both rows. In "logged out" the user name equals the stored one, so it is the
        // password "demo" in place of the mask that makes this a change. Without it the unticked
        // box would leave the stored login in force.
        login.setTi_usuario(QStringLiteral("demo"));
        login.setTi_senha(QStringLiteral("demo"));
        login.bu_avancarClicked();
        QVERIFY(SettingsFixture::waitIdle(login));
        QCOMPARE(SettingsFixture::stackNames().last(), QStringLiteral("Configuracao"));

        QObject owner;
        bool answered = false;
        // What the answer contains does not matter here: the callback marks that the request is
        // complete, and the checks read what the service logged. Both locals must outlive the
        // wait.
        Conteudo::selectProdutora([&](const BackendResponsePtr&) { answered = true; }, &owner);
        QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
        const QList<QJsonObject> calls = m_fixture.callsOf("selectProdutora");
        QCOMPARE(calls.size(), 1);
        // field() returns an empty text for a field that is missing as well as for one sent empty,
        // so the "logged out" row accepts either.
        QCOMPARE(SettingsFixture::field(calls.first(), "usuario"), sentUser);
        QCOMPARE(SettingsFixture::field(calls.first(), "senha"), sentSenha);
    }

    // Every way out runs the save rule, so an incomplete login keeps the screen.
    void loginEveryWayOutSaves_data() {
        QTest::addColumn<QString>("way");
        for (const char* way : {"advance", "password enter", "back control", "back key", "swipe"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }
    void loginEveryWayOutSaves() {
        QFETCH(QString, way);
        push({"Configuracao", "ConfiguracaoLogin"});
        ConfiguracaoLogin login;
        login.activate();
        // A user name without a password is incomplete, so the rule stops before any request and
        // the banner can be checked without waiting.
        login.setCh_restrito(true);
        login.setTi_usuario("demo");
        leaveLogin(login, way);
        QCOMPARE(login.lb_error(), INCOMPLETO);
        QCOMPARE(SettingsFixture::stackNames().last(), QStringLiteral("ConfiguracaoLogin"));
    }

    void loginBackendFailureLeavesWithoutSaving() {
        storeLogin("demo", "demo");
        push({"Configuracao", "ConfiguracaoLogin"});
        ConfiguracaoLogin login;
        login.activate();
        // Both fields are changed, so advancing has to ask the service and cannot take the path of
        // an unchanged login.
        login.setTi_usuario("outro");
        login.setTi_senha("segredo");
        // Set after activation, so that it hits the validation alone. The dropped request reaches
        // the screen as a communication failure, not as a refused login.
        QVERIFY(m_fixture.demo().setFaults("backend.drop=true"));
        login.bu_avancarClicked();
        QVERIFY(SettingsFixture::waitIdle(login));
        QCOMPARE(login.lb_error(), FALHA + "\nSeus dados não serão atualizados.");
        // After the failure the screen stays, but it is marked so that the next way back leaves
        // without saving. A refused login does not lead there: it keeps the screen with its own
        // message.
        QVERIFY(login.sairSemGravar());
        QCOMPARE(SettingsFixture::stackNames().last(), QStringLiteral("ConfiguracaoLogin"));

        // A new advance validates again and, failing again, still discards.
        login.bu_avancarClicked();
        QVERIFY(SettingsFixture::waitIdle(login));
        QVERIFY(login.sairSemGravar());
        QCOMPARE(SettingsFixture::stackNames().last(), QStringLiteral("ConfiguracaoLogin"));

        // The back key now pops once, with no new validation, although the service is still
        // dropping requests. The login stored before the edits must survive.
        Device::instance()->backKey(true);
        QCOMPARE(SettingsFixture::stackNames(), QStringList({"MainView", "Configuracao"}));
        QCOMPARE(SettingsFixture::stored("usuario"), QStringLiteral("demo"));
        QCOMPARE(SettingsFixture::stored("senha"), md5("demo"));
    }

    // A way out while the validation runs waits for its answer rather than popping twice.
    void loginOneValidationAtATime() {
        push({"Configuracao", "ConfiguracaoLogin"});
        ConfiguracaoLogin login;
        login.activate();
        login.setCh_restrito(true);
        login.setTi_usuario("demo");
        login.setTi_senha("demo");
        // Keeps the answer away while the other two ways out are tried. They follow in the same
        // call without returning to the event loop, so the validation is still running when they
        // arrive.
        QVERIFY(m_fixture.demo().setFaults("backend.delay=300"));
        login.bu_avancarClicked();
        login.voltarClicked();
        Device::instance()->backKey(true);
        QVERIFY(SettingsFixture::waitIdle(login));
        QCOMPARE(m_fixture.callsOf("validaLogin").size(), 1);
        // The whole stack is compared: the answer may pop one screen, and a second pop would leave
        // MainView alone.
        QCOMPARE(SettingsFixture::stackNames(), QStringList({"MainView", "Configuracao"}));
    }

    void loginUserEnterMovesToPassword() {
        // Neither the stack nor the screen is set up, because the request for focus has to come
        // from the Enter handler itself.
        ConfiguracaoLogin login;
        QSignalSpy focus(&login, &ConfiguracaoLogin::focusSenha);
        login.ti_usuarioEnter();
        QCOMPARE(focus.size(), 1);
    }

    // --- network and language ---

    void redeOpensOnCurrentSetting_data() {
        QTest::addColumn<QString>("storedRede");
        QTest::addColumn<int>("remembered"); // row remembered in this run, -1 none
        QTest::addColumn<int>("selected");
        // In the demo service's list row 0 stands for no network, row 1 is code 1 (Aurora) and row
        // 2 is code 2 (Boreal), so a stored code happens to equal its row.
        QTest::newRow("nothing stored: the no-network row") << "" << -1 << 0;
        QTest::newRow("stored network") << "2" << -1 << 2;
        // The row chosen earlier in the run comes before the stored code: code 2 would select row
        // 2, but the remembered row 1 is selected.
        QTest::newRow("remembered row wins") << "2" << 1 << 1;
    }
    void redeOpensOnCurrentSetting() {
        QFETCH(QString, storedRede);
        QFETCH(int, remembered);
        QFETCH(int, selected);
        DadosLocais::gravar("cd_rede_produtora", storedRede);
        Brivane::carregaConfiguracao();
        if (remembered >= 0) {
            // The remembered row has to be a record of the loaded list, so an earlier screen loads
            // it first. The next screen takes the same cached list and finds that very record in
            // it. The record outlives the earlier screen.
            ConfiguracaoRede earlier;
            earlier.build();
            QVERIFY(SettingsFixture::waitIdle(earlier));
            Brivane::itemSelecionadoRede = earlier.listagem()->at(remembered);
        }
        ConfiguracaoRede rede;
        rede.build();
        QVERIFY(SettingsFixture::waitIdle(rede));
        QCOMPARE(rede.listagem()->count(), 3);
        QCOMPARE(rede.listagemIndex(), selected);
        // The tooltip follows the selected row. The check after this one is needed because two
        // empty texts would also compare equal.
        QCOMPARE(rede.lb_tooltip(), rede.selecionado()->value("texto_resumo"));
        QVERIFY(!rede.lb_tooltip().isEmpty());
    }

    void redeSaveRule_data() {
        QTest::addColumn<QString>("storedRede");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("finalCode");
        QTest::addColumn<QString>("finalAbreviado");
        QTest::addColumn<bool>("saved");
        QTest::newRow("a network") << "" << 2 << "2"
                                   << "Boreal" << true;
        QTest::newRow("the no-network row after a network") << "1" << 0 << ""
                                                            << "" << true;
        // Choosing what is already stored is not a save: the screen pops without a write, home is
        // not told to reload and no row is remembered.
        QTest::newRow("the current setting again") << "1" << 1 << "1"
                                                   << "Aurora" << false;
    }
    void redeSaveRule() {
        QFETCH(QString, storedRede);
        QFETCH(int, chosen);
        QFETCH(QString, finalCode);
        QFETCH(QString, finalAbreviado);
        QFETCH(bool, saved);
        DadosLocais::gravar("cd_rede_produtora", storedRede);
        // The short name is fixed to "Aurora", which belongs to code 1. A row added with another
        // stored network would need its own name here.
        DadosLocais::gravar("rede_produtora_abreviado", storedRede.isEmpty() ? "" : "Aurora");
        Brivane::carregaConfiguracao();
        Brivane::recarregarFavoritos = false;
        push({"Configuracao", "ConfiguracaoRede"});
        ConfiguracaoRede rede;
        rede.activate();
        QVERIFY(SettingsFixture::waitIdle(rede));
        // Taken after the screen has loaded and before the tap, so the difference covers the
        // selection and the step out. The code and the short name must reach the device as one
        // write.
        const int writesBefore = DadosLocais::durableWrites();
        rede.listagemTapped(chosen);
        QCOMPARE(SettingsFixture::stackNames().last(),
                 QStringLiteral("ConfiguracaoRede")); // a tap only selects
        // Outside the wizard, stepping back saves and returns to the menu. idiomaSaveRule does the
        // same with "A", so both directions have to keep the save rule.
        rede.executaPassos("V");
        QCOMPARE(DadosLocais::durableWrites() - writesBefore, saved ? 1 : 0);
        QCOMPARE(SettingsFixture::stackNames().last(), QStringLiteral("Configuracao"));
        QCOMPARE(SettingsFixture::stored("cd_rede_produtora"), finalCode);
        QCOMPARE(SettingsFixture::stored("rede_produtora_abreviado"), finalAbreviado);
        QCOMPARE(Brivane::cd_rede_produtora, finalCode);
        QCOMPARE(Brivane::recarregarFavoritos, saved);
        // Saving also remembers the row. Brivane starts the case without one, so a null here shows
        // that the unchanged choice took the path without a save.
        QCOMPARE(Brivane::itemSelecionadoRede != nullptr, saved);
        QCOMPARE(menuTexts().last(),
                 finalCode.isEmpty() ? QStringLiteral("Não configurado") : finalAbreviado);
    }

    void listsLoadOncePerRun() {
        {
            // The inner block destroys the first screen before the second is built, so the list
            // must live on in Brivane's cache and not in the controller that loaded it.
            ConfiguracaoRede rede;
            rede.build();
            QVERIFY(SettingsFixture::waitIdle(rede));
        }
        ConfiguracaoRede again;
        again.build();
        QVERIFY(!again.bi_busy()); // answered inside the call, from the cache
        QCOMPARE(again.listagem()->list(), Brivane::arrPesquisaRede);
        // Counts both screens together. The 1 also depends on startCase having emptied the cache:
        // with a list left from an earlier case, the first screen would send nothing either.
        QCOMPARE(m_fixture.callsOf("selectFiltroRede").size(), 1);
    }

    void idiomaFlags_data() {
        QTest::addColumn<QStringList>("codes"); // empty: the demo service's list
        QTest::addColumn<QStringList>("flags"); // the flag picture per row, "" none
        QTest::newRow("demo languages")
            << QStringList() << QStringList{"icon_bandeira_1", "icon_bandeira_2", "icon_bandeira_3"};
        // The picture goes by the language code, not by the row: code 4 sits in row 2 and gets no
        // flag, whereas "icon_bandeira_3" belongs to code 3.
        QTest::newRow("codes 1, 2, 4")
            << QStringList{"1", "2", "4"} << QStringList{"icon_bandeira_1", "icon_bandeira_2", ""};
    }
    void idiomaFlags() {
        QFETCH(QStringList, codes);
        QFETCH(QStringList, flags);
        if (!codes.isEmpty()) {
            // A list already in the cache is taken in place of a request, so the screen shows
            // exactly these rows whatever languages the demo service offers.
            Brivane::arrPesquisaIdioma = std::make_shared<RecordList>();
            for (const QString& code : codes)
                Brivane::arrPesquisaIdioma->append(record("cd_idioma", code, "Idioma " + code));
        }
        ConfiguracaoIdioma idioma;
        idioma.build();
        QVERIFY(SettingsFixture::waitIdle(idioma));
        QCOMPARE(idioma.listagem()->count(), flags.size());
        for (int row = 0; row < flags.size(); ++row)
            QCOMPARE(idioma.listagem()->at(row)->icone,
                     flags[row].isEmpty() ? ImageSource() : AppImages::source(flags[row]));
        // The cached rows keep them.
        QCOMPARE(Brivane::arrPesquisaIdioma->first()->icone, AppImages::source(flags.first()));
    }

    void idiomaSaveRule() {
        DadosLocais::gravar("cd_idioma_preferencia", "2");
        DadosLocais::gravar("idioma_preferencia", "English");
        Brivane::carregaConfiguracao();
        push({"Configuracao", "ConfiguracaoIdioma"});
        ConfiguracaoIdioma idioma;
        idioma.activate();
        QVERIFY(SettingsFixture::waitIdle(idioma));
        // The language list has no row for "none", so code 2 is row 1. In the network list the
        // same code is row 2.
        QCOMPARE(idioma.listagemIndex(), 1);
        const int writesBefore = DadosLocais::durableWrites();
        // Row 2 is code 3, "Español". The tap selects it, and the step after it saves the code and
        // the name in one write.
        idioma.listagemTapped(2);
        idioma.executaPassos("A");
        QCOMPARE(DadosLocais::durableWrites(), writesBefore + 1);
        QCOMPARE(SettingsFixture::stackNames().last(), QStringLiteral("Configuracao"));
        QCOMPARE(SettingsFixture::stored("cd_idioma_preferencia"), QStringLiteral("3"));
        QCOMPARE(SettingsFixture::stored("idioma_preferencia"), QStringLiteral("Español"));
        QCOMPARE(Brivane::idioma_preferencia, QStringLiteral("Español"));
        QCOMPARE(menuTexts().at(1), QStringLiteral("Español"));
    }

    void listLoadFailure_data() {
        QTest::addColumn<bool>("rede");
        QTest::newRow("network") << true;
        QTest::newRow("language") << false;
    }
    void listLoadFailure() {
        QFETCH(bool, rede);
        // The service answers, but with an error and its own message, and that message must appear
        // on the banner. A dropped request gives the general communication text instead.
        QVERIFY(m_fixture.demo().setFaults("backend.error=-1;backend.message=Erro no servidor"));
        push({"Configuracao", rede ? "ConfiguracaoRede" : "ConfiguracaoIdioma"});
        // Both screens derive from ConfiguracaoLista, so the checks below run unchanged on either
        // through the base class.
        std::unique_ptr<ConfiguracaoLista> screen;
        if (rede)
            screen = std::make_unique<ConfiguracaoRede>();
        else
            screen = std::make_unique<ConfiguracaoIdioma>();
        screen->activate();
        QVERIFY(SettingsFixture::waitIdle(*screen));
        QCOMPARE(screen->lb_error(), QStringLiteral("Erro no servidor\nSeus dados não serão atualizados."));
        QCOMPARE(screen->listagem()->count(), 0);
        // A failed load must not fill the cache. A list put there is taken without a request, so
        // an empty one would keep the screen empty for the rest of the run.
        QVERIFY(!(rede ? Brivane::arrPesquisaRede : Brivane::arrPesquisaIdioma));
        // There is no row to save, yet the back key has to work: after a failed load the screen
        // pops and writes nothing.
        Device::instance()->backKey(true);
        QCOMPARE(SettingsFixture::stackNames().last(), QStringLiteral("Configuracao"));
        QCOMPARE(SettingsFixture::stored(rede ? "cd_rede_produtora" : "cd_idioma_preferencia"), QString());
    }

    // While the list loads no row is selected: leaving outside the wizard waits for it.
    void listStaysWhileLoading() {
        // Holds the list back while the three ways out below are tried. They run without returning
        // to the event loop, so the load cannot finish between them.
        QVERIFY(m_fixture.demo().setFaults("backend.delay=400"));
        push({"Configuracao", "ConfiguracaoRede"});
        ConfiguracaoRede rede;
        rede.activate();
        QVERIFY(rede.bi_busy());
        rede.executaPassos("V");
        emit Device::instance()->swipedRight();
        Device::instance()->backKey(true);
        QCOMPARE(SettingsFixture::stackNames().last(), QStringLiteral("ConfiguracaoRede"));
        QVERIFY(SettingsFixture::waitIdle(rede));
        // The step that was refused now works. With nothing stored the no-network row is selected,
        // which equals the current setting, so the screen pops without a save.
        rede.executaPassos("V");
        QCOMPARE(SettingsFixture::stackNames().last(), QStringLiteral("Configuracao"));
    }

    void redeInWizard() {
        DadosLocais::gravar("cd_rede_produtora", "1");
        Brivane::carregaConfiguracao();
        // Set before the screen is activated. In the wizard the network screen goes on to the next
        // page and remembers the choice; writing it is left to the wizard's last screen.
        Brivane::executandoAssistente = true;
        push({"AssistenteInicialBemVindo", "ConfiguracaoRede"});
        {
            ConfiguracaoRede rede;
            rede.activate();
            QVERIFY(SettingsFixture::waitIdle(rede));
            rede.listagemTapped(2);
            rede.executaPassos("A");
            QCOMPARE(SettingsFixture::stackNames().last(), QStringLiteral("Ajuda"));
            QCOMPARE(Brivane::itemSelecionadoRede, rede.listagem()->at(2));
        }
        // Takes "Ajuda" off again, so that the network screen is on top as after a real step back.
        ScreenStack::instance()->pop();
        ConfiguracaoRede back;
        back.activate();
        QCOMPARE(back.listagemIndex(), 2); // the remembered row
        // This tap must be lost: going back in the wizard keeps what the last forward step
        // remembered. The store therefore still holds code 1, and the remembered row is still code
        // 2, not the no-network row just tapped.
        back.listagemTapped(0);
        Device::instance()->backKey(true);
        QCOMPARE(SettingsFixture::stackNames().last(), QStringLiteral("AssistenteInicialBemVindo"));
        QCOMPARE(SettingsFixture::stored("cd_rede_produtora"), QStringLiteral("1"));
        QCOMPARE(Brivane::itemSelecionadoRede->value("cd_rede_produtora"), QStringLiteral("2"));
    }

    // --- temporary access code (a domain "3" build) ---

    void acessoValidation_data() {
        QTest::addColumn<bool>("wizard");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("storedCode"); // stored afterwards (the case stores "OLD1" first)
        QTest::addColumn<QString>("stateCode");
        // The typed text is cleaned before it is sent: letters go to upper case and hyphens and
        // spaces are dropped, so "demo-2027" is sent as "DEMO2027" and "ab-12 c" as "AB12C".
        QTest::newRow("valid") << false << "demo-2027"
                               << "DEMO2027"
                               << ""
                               << "CanalMidia"
                               << "DEMO2027"
                               << "DEMO2027";
        // In the wizard an accepted code goes into the state and the store keeps "OLD1". The last
        // screen, AssistenteInicialFim, writes it with the other choices.
        QTest::newRow("valid in the wizard") << true << "DEMO2027"
                                             << "DEMO2027"
                                             << ""
                                             << "AssistenteInicialFim"
                                             << "OLD1"
                                             << "DEMO2027";
        // A refused code clears the code in the state but leaves the stored one, so the two differ
        // afterwards: empty against "OLD1".
        QTest::newRow("expired") << false << "EXPIRED1"
                                 << "EXPIRED1"
                                 << "Token expirado."
                                 << "ConfiguracaoAcessoTemporario"
                                 << "OLD1"
                                 << "";
        QTest::newRow("unknown, cleaned") << false << "ab-12 c"
                                          << "AB12C"
                                          << "Token não encontrado."
                                          << "ConfiguracaoAcessoTemporario"
                                          << "OLD1"
                                          << "";
    }
    void acessoValidation() {
        QFETCH(bool, wizard);
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(QString, banner);
        QFETCH(QString, top);
        QFETCH(QString, storedCode);
        QFETCH(QString, stateCode);
        Brivane::cd_dominio = QStringLiteral("3");
        DadosLocais::gravar("senha_acesso_temporario", "OLD1");
        Brivane::carregaConfiguracao();
        Brivane::executandoAssistente = wizard;
        push({"ConfiguracaoAcessoTemporario"});
        ConfiguracaoAcessoTemporario acesso;
        QSignalSpy focus(&acesso, &ConfiguracaoAcessoTemporario::focusField);
        acesso.activate();
        // Activating offers the stored code for editing and asks once for the focus.
        QCOMPARE(acesso.ti_senha_acesso_temporario(), QStringLiteral("OLD1"));
        QCOMPARE(focus.size(), 1);
        acesso.setTi_senha_acesso_temporario(typed);
        acesso.bu_avancarClicked();
        // The field shows the cleaned code as soon as the click returns, before the service has
        // answered.
        QCOMPARE(acesso.ti_senha_acesso_temporario(), sent);
        QVERIFY(SettingsFixture::waitIdle(acesso));

        const QList<QJsonObject> calls = m_fixture.callsOf("validaAcessoTemporario");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(SettingsFixture::field(calls.first(), "senha_acesso_temporario"), sent);
        QCOMPARE(acesso.lb_error(), banner);
        QCOMPARE(SettingsFixture::stackNames().last(), top);
        QCOMPARE(SettingsFixture::stored("senha_acesso_temporario"), storedCode);
        QCOMPARE(Brivane::senha_acesso_temporario, stateCode);
        // A refused code is still an answer, so the screen does not switch to leaving without
        // saving. That needs a communication failure, as in acessoFailure.
        QVERIFY(!acesso.sairSemGravar());
        // Outside the wizard an accepted code also loads its producer, selects it and adds it to
        // the favourites before its page opens. In the wizard that waits for the last screen.
        if (top == "CanalMidia") {
            QCOMPARE(Brivane::produtoraSelecionada->value("cd_produtora"), QStringLiteral("13"));
            QCOMPARE(DadosLocais::retornar("listaProdutorasFavoritos").toStringList(), QStringList{"13"});
        }
    }

    void acessoEmptyField() {
        Brivane::cd_dominio = QStringLiteral("3");
        push({"ConfiguracaoAcessoTemporario"});
        ConfiguracaoAcessoTemporario acesso;
        acesso.activate();
        // Puts up an old message first: without it the empty banner after the click would prove
        // nothing.
        acesso.showError("antes");
        acesso.bu_avancarClicked();
        QCOMPARE(acesso.lb_error(), QString());
        // Outside the wizard back with an empty field keeps the screen.
        acesso.voltarClicked();
        emit Device::instance()->swipedRight();
        Device::instance()->backKey(true);
        QCOMPARE(SettingsFixture::stackNames().last(), QStringLiteral("ConfiguracaoAcessoTemporario"));
        QVERIFY(m_fixture.callsOf("validaAcessoTemporario").isEmpty());
    }

    void acessoBackValidatesOutsideWizard() {
        Brivane::cd_dominio = QStringLiteral("3");
        push({"ConfiguracaoAcessoTemporario"});
        ConfiguracaoAcessoTemporario acesso;
        acesso.activate();
        // The back key validates as the advance button does. The text is cleaned to "EXPIRED1",
        // which the service refuses, so the screen stays.
        acesso.setTi_senha_acesso_temporario("expired1");
        Device::instance()->backKey(true);
        QVERIFY(SettingsFixture::waitIdle(acesso));
        QCOMPARE(acesso.lb_error(), QStringLiteral("Token expirado."));
        QCOMPARE(SettingsFixture::stackNames().last(), QStringLiteral("ConfiguracaoAcessoTemporario"));
    }

    void acessoFailure() {
        Brivane::cd_dominio = QStringLiteral("3");
        push({"ConfiguracaoAcessoTemporario"});
        ConfiguracaoAcessoTemporario acesso;
        acesso.activate();
        acesso.setTi_senha_acesso_temporario("DEMO2027");
        QVERIFY(m_fixture.demo().setFaults("backend.drop=true"));
        acesso.bu_avancarClicked();
        QVERIFY(SettingsFixture::waitIdle(acesso));
        QCOMPARE(acesso.lb_error(), FALHA + "\nSeus dados não serão atualizados.");
        QVERIFY(acesso.sairSemGravar());
        // The field is still filled and the service still drops requests, but after the failure
        // going back pops at once without asking again.
        acesso.voltarClicked();
        QCOMPARE(SettingsFixture::stackNames(), QStringList{"MainView"});
        QCOMPARE(SettingsFixture::stored("senha_acesso_temporario"), QString());
    }

    // The code is accepted but its producer cannot be loaded: the loader's message, no page.
    void acessoProducerLoadFailure() {
        Brivane::cd_dominio = QStringLiteral("3");
        push({"ConfiguracaoAcessoTemporario"});
        ConfiguracaoAcessoTemporario acesso;
        acesso.activate();
        acesso.setTi_senha_acesso_temporario("DEMO2027");
        // Limits the fault to one action: the code itself is still accepted, and the request for
        // its producer, which follows, is the one that fails.
        QVERIFY(m_fixture.demo().setFaults(
            "backend.action=selectProdutoraAcessoTemporario;backend.error=-1;backend.message=Sem produtora"));
        acesso.bu_avancarClicked();
        // The message comes from the second of two requests, so the test waits for it to appear
        // and then for the screen to be idle.
        QVERIFY(QTest::qWaitFor([&] { return !acesso.lb_error().isEmpty(); }, 20000));
        QVERIFY(SettingsFixture::waitIdle(acesso));
        QCOMPARE(acesso.lb_error(), QStringLiteral("Sem produtora"));
        QCOMPARE(SettingsFixture::stackNames().last(), QStringLiteral("ConfiguracaoAcessoTemporario"));
        // The code was validated, so a failed producer load does not put the screen into leaving
        // without saving.
        QVERIFY(!acesso.sairSemGravar());
    }

    // --- the wizard ---

    void welcomeStartsTheWizard() {
        QVERIFY(!Brivane::executandoAssistente);
        AssistenteInicialBemVindo welcome;
        // Building the screen is enough to mark the wizard as running. The screens after it read
        // that mark to decide between storing a choice and remembering it.
        welcome.build();
        QVERIFY(Brivane::executandoAssistente);
    }

    void welcomeChoiceRule_data() {
        // The counts include the no-network row. Without a domain that row is an option in itself,
        // so 2 rows already give a choice. With a domain it does not count: 2 rows hold a single
        // network, and it takes 3 rows to have a choice.
        QTest::addColumn<QString>("dominio"); // "" none
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("choice");
        QTest::newRow("no domain, no-network row alone") << "" << 1 << false;
        QTest::newRow("no domain, one network") << "" << 2 << true;
        QTest::newRow("domain, one network") << "7" << 2 << false;
        QTest::newRow("domain, two networks") << "7" << 3 << true;
    }
    void welcomeChoiceRule() {
        QFETCH(QString, dominio);
        QFETCH(int, rows);
        QFETCH(bool, choice);
        // An empty dominio leaves the state as startCase made it.
        if (!dominio.isEmpty())
            Brivane::cd_dominio = dominio;
        RecordList redes;
        // Row 0 gets an empty code and the others their number: 3 rows give "", "1" and "2", the
        // shape the loader's list has.
        for (int row = 0; row < rows; ++row)
            redes.append(record("cd_rede_produtora", row ? QString::number(row) : QString(), "Rede"));
        QCOMPARE(AssistenteInicialBemVindo::haEscolha(redes), choice);
    }

    void welcomeAdvance_data() {
        QTest::addColumn<QString>("dominio");
        QTest::addColumn<bool>("onlySyntheticRow"); // the cached list trimmed to the no-network row
        QTest::addColumn<QString>("next");
        QTest::newRow("several networks") << "" << false << "ConfiguracaoRede";
        QTest::newRow("no choice") << "" << true << "Ajuda";
        QTest::newRow("domain 3") << "3" << false << "ConfiguracaoAcessoTemporario";
    }
    void welcomeAdvance() {
        QFETCH(QString, dominio);
        QFETCH(bool, onlySyntheticRow);
        QFETCH(QString, next);
        if (!dominio.isEmpty())
            Brivane::cd_dominio = dominio;
        push({"AssistenteInicialBemVindo"});
        AssistenteInicialBemVindo welcome;
        welcome.build();
        if (onlySyntheticRow) {
            // The demo service always has two networks: keep only the loader's own first row.
            Brivane::carregaRedes(AsyncReturn());
            // The default AsyncReturn gives the test no answer to wait for, so it watches the
            // cache. Its list is then cut down in place, and the welcome screen takes it without
            // loading again.
            QVERIFY(QTest::qWaitFor([] { return Brivane::arrPesquisaRede != nullptr; }, 20000));
            Brivane::arrPesquisaRede->resize(1);
        }
        // Created after any preloading, so it counts the button's changes during this advance.
        QSignalSpy hidden(&welcome, &AssistenteInicialBemVindo::bu_avancarChanged);
        welcome.bu_avancarClicked();
        QVERIFY(SettingsFixture::waitIdle(welcome));
        QVERIFY(welcome.bu_avancar());
        QCOMPARE(SettingsFixture::stackNames().last(), next);
        if (onlySyntheticRow) {
            // With nothing to choose the welcome screen remembers the first row itself and skips
            // the network page, so the last screen finds a choice as if the user had made one.
            QCOMPARE(Brivane::itemSelecionadoRede, Brivane::arrPesquisaRede->first());
        } else {
            QCOMPARE(hidden.size(), 2); // hidden while the list loads, shown again
            // When a page for choosing follows, nothing may be remembered yet; a row left here
            // would win over the stored network there.
            QVERIFY(!Brivane::itemSelecionadoRede);
        }
    }

    void welcomeLoadFailure() {
        push({"AssistenteInicialBemVindo"});
        AssistenteInicialBemVindo welcome;
        welcome.build();
        QVERIFY(m_fixture.demo().setFaults("backend.drop=true"));
        welcome.bu_avancarClicked();
        QVERIFY(SettingsFixture::waitIdle(welcome));
        QCOMPARE(welcome.lb_error(), FALHA);
        // The button must be back after a failure, as it is the way to try again.
        QVERIFY(welcome.bu_avancar());
        QCOMPARE(SettingsFixture::stackNames().last(), QStringLiteral("AssistenteInicialBemVindo"));
        m_fixture.demo().clearFaults();
        // The failed load left no cached list, so this second advance asks the service again and
        // then goes on normally.
        welcome.bu_avancarClicked();
        QVERIFY(SettingsFixture::waitIdle(welcome));
        QCOMPARE(SettingsFixture::stackNames().last(), QStringLiteral("ConfiguracaoRede"));
    }

    void finalStores_data() {
        QTest::addColumn<int>("rede"); // row of the network list remembered, -1 none
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("storedRede");
        QTest::addColumn<QString>("storedAbreviado");
        QTest::addColumn<QStringList>("stack");
        QTest::addColumn<QString>("banner");
        QTest::newRow("a network") << 1 << ""
                                   << "1"
                                   << "Aurora" << QStringList{"MainView"} << "";
        QTest::newRow("the no-network row") << 0 << ""
                                            << ""
                                            << "" << QStringList{"MainView"} << "";
        // With no remembered row the stored network is left alone, so "2" and "Boreal" are still
        // there at the end. This differs from the no-network row, which empties both.
        QTest::newRow("no network chosen") << -1 << ""
                                           << "2"
                                           << "Boreal" << QStringList{"MainView"} << "";
        QTest::newRow("access code") << -1 << "DEMO2027"
                                     << "2"
                                     << "Boreal"
                                     << QStringList{"MainView", "AssistenteInicialFim", "CanalMidia"} << "";
        // The producer cannot be found, but the wizard's choices, the code included, have been
        // stored by then. The last screen stays to show the message.
        QTest::newRow("access code without producer")
            << -1 << "AB12C"
            << "2"
            << "Boreal" << QStringList{"MainView", "AssistenteInicialFim"} << "Produtora não encontrada.";
    }
    void finalStores() {
        QFETCH(int, rede);
        QFETCH(QString, code);
        QFETCH(QString, storedRede);
        QFETCH(QString, storedAbreviado);
        QFETCH(QStringList, stack);
        QFETCH(QString, banner);
        DadosLocais::gravar("cd_rede_produtora", "2");
        DadosLocais::gravar("rede_produtora_abreviado", "Boreal");
        Brivane::carregaConfiguracao();
        if (rede >= 0) {
            ConfiguracaoRede lista;
            lista.build();
            QVERIFY(SettingsFixture::waitIdle(lista));
            // Stands in for the choice made on the network screen. The record is kept by Brivane
            // after the list screen is gone.
            Brivane::itemSelecionadoRede = lista.listagem()->at(rede);
        }
        Brivane::executandoAssistente = true;
        Brivane::recarregarFavoritos = false;
        // The access screen leaves an accepted code like this in the wizard: in the state, not yet
        // in the store.
        Brivane::senha_acesso_temporario = code;
        push({"AssistenteInicialBemVindo", "ConfiguracaoRede", "Ajuda", "AssistenteInicialFim"});
        AssistenteInicialFim fim;
        fim.activate();
        const int writesBefore = DadosLocais::durableWrites();
        // The write is finished when the click returns, before any producer is loaded, so it can
        // be counted without waiting.
        fim.bu_avancarClicked();
        // The wizard's choices go to the device together: one write.
        QCOMPARE(DadosLocais::durableWrites(), writesBefore + 1);
        fim.bu_avancarClicked(); // a second tap while the producer loads opens nothing more
        QVERIFY(SettingsFixture::waitIdle(fim));
        // Stored whatever was chosen. finalBack checks that leaving by the way back does not write
        // it.
        QCOMPARE(SettingsFixture::stored("nr_versao_assistente"), QStringLiteral("1.0"));
        QCOMPARE(SettingsFixture::stored("cd_rede_produtora"), storedRede);
        QCOMPARE(SettingsFixture::stored("rede_produtora_abreviado"), storedAbreviado);
        QCOMPARE(SettingsFixture::stored("senha_acesso_temporario"), code);
        QCOMPARE(Brivane::cd_rede_produtora, storedRede);
        QVERIFY(!Brivane::executandoAssistente);
        QVERIFY(Brivane::recarregarFavoritos);
        // The data rows leave out the wizard pages between home and the last screen. For "access
        // code" the list becomes MainView > AssistenteInicialBemVindo > ConfiguracaoRede > Ajuda >
        // AssistenteInicialFim > CanalMidia; mid(1) drops the row's own MainView. Rows that end at
        // home need no change.
        if (stack.size() > 1)
            stack = QStringList{"MainView", "AssistenteInicialBemVindo", "ConfiguracaoRede", "Ajuda"} +
                    stack.mid(1);
        QCOMPARE(SettingsFixture::stackNames(), stack);
        QCOMPARE(fim.lb_error(), banner);
        // One request in spite of two taps, and none without a code.
        QCOMPARE(m_fixture.callsOf("selectProdutoraAcessoTemporario").size(), code.isEmpty() ? 0 : 1);
    }

    void finalBack() {
        push({"AssistenteInicialBemVindo", "Ajuda", "AssistenteInicialFim"});
        AssistenteInicialFim fim;
        fim.activate();
        emit Device::instance()->swipedRight();
        QCOMPARE(SettingsFixture::stackNames().last(), QStringLiteral("Ajuda"));
        // The swipe has already taken this screen's entry away. The same controller can still go
        // back because the pop takes whatever is on top, here "Ajuda".
        fim.voltarClicked();
        QCOMPARE(SettingsFixture::stackNames().last(), QStringLiteral("AssistenteInicialBemVindo"));
        QCOMPARE(SettingsFixture::stored("nr_versao_assistente"), QString());
    }

    // --- help ---

    void help() {
        QList<QUrl> opened;
        // Records the address in place of opening a browser. The function refers to a local list
        // and Device lasts beyond this test, so it is taken out again before the checks, one of
        // which could end the test early.
        Device::instance()->setBrowserOpener([&](const QUrl& address) { opened.append(address); });
        push({"Ajuda"});
        Ajuda ajuda;
        ajuda.activate();
        ajuda.maisInformacoesClicked();
        Device::instance()->setBrowserOpener({});
        QCOMPARE(opened, QList<QUrl>{QUrl(m_fixture.demo().baseUrl() + "/maisinfomobile")});
        QCOMPARE(SettingsFixture::stackNames().last(), QStringLiteral("Ajuda"));
        // Neither step depends on the wizard running: "A" opens the last screen and, once that is
        // popped, "V" leaves the help for home.
        ajuda.executaPassos("A");
        QCOMPARE(SettingsFixture::stackNames().last(), QStringLiteral("AssistenteInicialFim"));
        ScreenStack::instance()->pop();
        ajuda.executaPassos("V");
        QCOMPARE(SettingsFixture::stackNames(), QStringList{"MainView"});
    }
};

// Creates the application object before the test object, whose fixture builds its DemoProcess
// along with it. The .moc include below is needed because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_MAIN(TestSettingsControllers)
#include "tst_settings_controllers.moc"
