// The settings menu, the login, the language and network choices and the help screen with the real QML
// under the offscreen platform, against the demo service.
#include "UiSteps.h"

#include "Brivane.h"
#include "framework/util/ImageSource.h"
#include "platform/device/Device.h"
#include "util/Cripto.h"
#include "util/DadosLocais.h"

#include <QQuickWindow>
#include <QtTest>

namespace {
// The banner expected when a user name is entered without a password; refusedLogin pairs it with
// zero validaLogin requests.
const QString INCOMPLETO =
    QStringLiteral("Para liberar conteúdo de acesso restrito informe seu usuário e senha.");

// Expected digests come from Cripto itself, so the comparisons show which text was hashed, not
// that the algorithm is right.
QString md5(const QString& text) {
    return Cripto().wmd5(text);
}
QString stored(const QString& key) {
    return UiSteps::stored(key);
}
QString textOf(QQuickItem* item) {
    return UiSteps::textOf(item);
}
bool shown(QQuickItem* item) {
    return UiSteps::shown(item);
}

// The warnings logged while it lives that name text.
class WarningsAbout {
public:
    // Only one instance may live at a time. A nested one would replace s_text, empty s_seen and
    // save handle itself as s_previous, so handle would then call itself without end.
    explicit WarningsAbout(const QString& text) {
        s_text = text;
        s_seen.clear();
        s_previous = qInstallMessageHandler(&WarningsAbout::handle);
    }
    // Putting the former handler back in the destructor also covers a check that fails and returns
    // early from the test.
    ~WarningsAbout() { qInstallMessageHandler(s_previous); }
    QStringList seen() const { return s_seen; }

private:
    // Every message is passed on to the former handler, matching or not, so the usual test log
    // stays complete.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.contains(s_text))
            s_seen << message;
        s_previous(type, context, message);
    }
    // The state is static because Qt takes a plain function pointer as message handler, which
    // carries no object to keep it in.
    static inline QString s_text;
    static inline QStringList s_seen;
    static inline QtMessageHandler s_previous = nullptr;
};
} // namespace

// Drives the settings screens the way a user does, by taps, keys and swipes, and checks three
// results: what the page shows, what was stored, and which requests reached the demo service. One
// fixture is started for the whole run, and each case begins with home(), which restarts the
// application on the stored values it needs. Request counts therefore start with the one
// favourites load made at start-up, and a second selectProdutora means that coming back home
// reloaded.
class TestSettingsUi : public QObject {
    Q_OBJECT
    UiFixture ui;

    // Built from ui, so it is declared after it: members are initialised in the order of
    // declaration.
    UiSteps steps{ui};

    QString banner() const { return steps.banner(); }
    // Gives an empty text while the row does not exist yet, so that menuShows can keep polling
    // instead of reading through a null item.
    QString rowMessage(int index) const {
        return ui.row(index) ? ui.row(index)->property("message").toString() : QString();
    }

    // Starts a case on the home page with values as the stored settings. Waiting for idle lets the
    // start-up requests finish first, so faults set afterwards hit only the screen under test.
    void home(const QVariantMap& values = {}) {
        ui.restart(values);
        QVERIFY(ui.waitForPage("MainView"));
        QVERIFY(ui.waitIdle());
    }
    void tapTo(QQuickItem* target, const QString& screen) { steps.tapTo(target, screen); }
    void tapTo(const QString& control, const QString& screen) { steps.tapTo(control, screen); }
    // Home -> settings menu -> the entry's screen.
    void openEntry(int row, const QString& screen) {
        tapTo("bu_configurar", "Configuracao");
        // The page can be current before its list has made its rows, so wait for the row before
        // tapping it.
        QTRY_VERIFY(ui.row(row));
        tapTo(ui.row(row), screen);
    }
    void typeInto(const QString& field, const QString& text) { steps.typeInto(field, text); }
    // Checks rows from the top, only as many as there are texts: {"demo"} looks at the user row
    // alone, while three texts also cover language and network.
    void menuShows(const QStringList& texts) {
        QVERIFY(ui.waitForPage("Configuracao"));
        for (int row = 0; row < texts.size(); ++row)
            QTRY_COMPARE(rowMessage(row), texts[row]);
    }

private slots:
    // If this fails, Qt Test runs none of the test functions.
    void initTestCase() { QVERIFY2(ui.start(), qPrintable(ui.error())); }

    void menu() {
        home();
        tapTo("bu_configurar", "Configuracao");
        QTRY_COMPARE(ui.item("listagem")->property("count").toInt(), 3);
        const QStringList titles{"Usuário", "Idioma Preferencial", "Rede de Produtoras"};
        for (int row = 0; row < 3; ++row)
            QCOMPARE(ui.row(row)->property("title").toString(), titles[row]);
        menuShows({"Não configurado", "(Idioma Padrão)", "Não configurado"});
        ui.screenshot("settings-menu");
        ui.swipeRight();
        QVERIFY(ui.waitForPage("MainView"));
    }

    // A valid login is stored as its digest; the menu and the home footer show the user, and home
    // reloads the favourites with it.
    void validLogin() {
        home();
        openEntry(0, "ConfiguracaoLogin");
        QVERIFY(!ui.item("ch_restrito")->property("checked").toBool());
        ui.tap(ui.item("ch_restrito"));
        typeInto("ti_usuario", "demo");
        ui.key(Qt::Key_Return); // on to the password
        // Typing goes to the focused item, so wait for the focus to move or the password could end
        // up in the user field.
        QTRY_VERIFY(ui.item("ti_senha_field")->hasActiveFocus());
        ui.typeText("demo");
        QTest::mouseMove(ui.window(), QPoint(470, 790)); // no hover mark on the checkbox
        ui.screenshot("settings-login");
        ui.key(Qt::Key_Return);
        menuShows({"demo"});
        QCOMPARE(stored("usuario"), QStringLiteral("demo"));
        QCOMPARE(stored("senha"), md5("demo"));
        // The request, like the store, carries the digest and not the typed password.
        QCOMPARE(ui.callsOf("validaLogin").first().value("senha").toString(), md5("demo"));
        tapTo("bu_voltar", "MainView");
        QTRY_VERIFY(textOf(ui.item("ab_rodapeTitulo")).endsWith(" - demo"));
        const QList<QVariantMap> favoritos = ui.callsOf("selectProdutora");
        // One load at start-up without a login, and one on the return home after the login was
        // saved.
        QCOMPARE(favoritos.size(), 2);
        QCOMPARE(favoritos.last().value("usuario").toString(), QStringLiteral("demo"));
        QCOMPARE(favoritos.last().value("senha").toString(), md5("demo"));
    }

    void unchangedLogin() {
        home({{"usuario", "demo"}, {"senha", md5("demo")}});
        openEntry(0, "ConfiguracaoLogin");
        QVERIFY(ui.item("ch_restrito")->property("checked").toBool());
        QCOMPARE(textOf(ui.item("ti_usuario")), QStringLiteral("demo"));
        // The mask has ten characters although the password "demo" has four: its length does not
        // follow the password.
        QCOMPARE(textOf(ui.item("ti_senha")), QStringLiteral("**********"));
        tapTo("bu_voltar", "Configuracao");
        QVERIFY(ui.callsOf("validaLogin").isEmpty());
        tapTo("bu_voltar", "MainView");
        QCOMPARE(ui.callsOf("selectProdutora").size(), 1); // nothing saved: no reload
    }

    // The requests column is the number of validaLogin calls expected: a wrong password has to be
    // refused by the backend (1), while a missing one is caught before any request is sent (0).
    void refusedLogin_data() {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("requests");
        QTest::newRow("invalid") << "demo"
                                 << "errada"
                                 << "Usuário e senha inválidos." << 1;
        QTest::newRow("incomplete") << "demo"
                                    << "" << INCOMPLETO << 0;
    }
    void refusedLogin() {
        QFETCH(QString, usuario);
        QFETCH(QString, senha);
        QFETCH(QString, message);
        QFETCH(int, requests);
        home();
        openEntry(0, "ConfiguracaoLogin");
        ui.tap(ui.item("ch_restrito"));
        typeInto("ti_usuario", usuario);
        if (!senha.isEmpty())
            typeInto("ti_senha", senha);
        // The field's back key is a way out, and every way out saves.
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitIdle());
        QTRY_COMPARE(banner(), message);
        QVERIFY(shown(ui.item("lb_error")));
        QCOMPARE(ui.pageName(), QStringLiteral("ConfiguracaoLogin"));
        QCOMPARE(ui.callsOf("validaLogin").size(), requests);
        QCOMPARE(stored("usuario"), QString());
        // The screenshot name is fixed, so only the row that sends a request takes it.
        if (requests)
            ui.screenshot("settings-login-invalid");
    }

    // A backend failure: the message says nothing will be saved, and back then leaves without saving.
    void backendFaultThenBack() {
        home({{"usuario", "demo"}, {"senha", md5("demo")}});
        openEntry(0, "ConfiguracaoLogin");
        typeInto("ti_usuario", "outro");
        typeInto("ti_senha", "segredo");
        // Set only now, so that start-up and opening the screen still work and the save is what
        // fails.
        QVERIFY(ui.demo().setFaults("backend.error=-1;backend.message=Erro interno"));
        ui.tap(ui.item("bu_avancar"));
        QVERIFY(ui.waitIdle());
        QTRY_COMPARE(banner(), QStringLiteral("Erro interno\nSeus dados não serão atualizados."));
        ui.screenshot("settings-login-fault");
        // The back key is sent through the password field, the same way out that refusedLogin
        // shows to be a save; after the fault it must leave with the old login untouched.
        ui.item("ti_senha_field")->forceActiveFocus();
        ui.key(Qt::Key_Escape);
        menuShows({"demo"});
        QCOMPARE(stored("usuario"), QStringLiteral("demo"));
        QCOMPARE(stored("senha"), md5("demo"));
    }

    // The cleared checkbox wins over the edited user name: "demo2" is neither validated nor
    // stored.
    void untickingClearsTheLogin() {
        home({{"usuario", "demo"}, {"senha", md5("demo")}});
        openEntry(0, "ConfiguracaoLogin");
        typeInto("ti_usuario", "demo2");
        ui.tap(ui.item("ch_restrito"));
        tapTo("bu_avancar", "Configuracao");
        menuShows({"Não configurado"});
        QCOMPARE(stored("usuario"), QString());
        // A cleared password is stored as the digest of an empty text, unlike the user, which
        // reads back empty.
        QCOMPARE(stored("senha"), md5(""));
        QVERIFY(ui.callsOf("validaLogin").isEmpty());
        tapTo("bu_voltar", "MainView");
        QCOMPARE(textOf(ui.item("ab_rodapeTitulo")),
                 QStringLiteral("MerovanTV Mobile ") + Brivane::versaoMobile);
    }

    void languageChoice() {
        home();
        openEntry(1, "ConfiguracaoIdioma");
        QTRY_COMPARE(ui.item("listagem")->property("count").toInt(), 3);
        QVERIFY(ui.row(0)->property("selected").toBool());
        // Flag numbers start at 1 and rows at 0, so row 1 shows icon_bandeira_2; its stored code
        // is "2" as well.
        for (int row = 0; row < 3; ++row)
            QVERIFY(ui.row(row)
                        ->property("iconSource")
                        .toString()
                        .contains("icon_bandeira_" + QString::number(row + 1)));
        ui.tap(ui.row(1));
        QTRY_VERIFY(ui.row(1)->property("selected").toBool());
        ui.screenshot("settings-language");
        ui.key(Qt::Key_Escape);
        menuShows({"Não configurado", "English"});
        QCOMPARE(stored("cd_idioma_preferencia"), QStringLiteral("2"));
        QCOMPARE(stored("idioma_preferencia"), QStringLiteral("English"));
        tapTo("bu_voltar", "MainView");
        // The last call is the reload on returning home; the first was made at start-up, before
        // the choice.
        QCOMPARE(ui.callsOf("selectProdutora").last().value("cd_idioma_preferencia").toString(),
                 QStringLiteral("2"));
    }

    void networkChoice() {
        home();
        openEntry(2, "ConfiguracaoRede");
        QTRY_COMPARE(ui.item("listagem")->property("count").toInt(), 3);
        QCOMPARE(ui.row(1)->property("message").toString(), QStringLiteral("Produtoras afiliadas = 2"));
        ui.tap(ui.row(1));
        QTRY_COMPARE(textOf(ui.item("lb_tooltip")), QStringLiteral("Produtoras de notícias e cultura."));
        ui.screenshot("settings-network");
        tapTo("bu_voltar", "Configuracao");
        menuShows({"Não configurado", "(Idioma Padrão)", "Aurora"});
        QCOMPARE(stored("cd_rede_produtora"), QStringLiteral("1"));
        // The row that stands for no network stores an empty code, shown as not configured.
        tapTo(ui.row(2), "ConfiguracaoRede");
        // Reopening the screen must mark the stored network, here code "1" on row 1, before the
        // choice is taken back.
        QTRY_VERIFY(ui.row(1)->property("selected").toBool());
        ui.tap(ui.row(0));
        QTRY_VERIFY(ui.row(0)->property("selected").toBool());
        ui.swipeRight();
        menuShows({"Não configurado", "(Idioma Padrão)", "Não configurado"});
        QCOMPARE(stored("cd_rede_produtora"), QString());
        QCOMPARE(stored("rede_produtora_abreviado"), QString());
        QCOMPARE(ui.callsOf("selectFiltroRede").size(), 1); // loaded once per run
    }

    // The row that stands for no network shows no image, and asks the image loader for none.
    void networkRowWithoutImage() {
        // Created before home() so that warnings from the restart and the first load are caught
        // too.
        WarningsAbout warnings(ImageSource::kNoImage);
        home();
        openEntry(2, "ConfiguracaoRede");
        QTRY_COMPARE(ui.item("listagem")->property("count").toInt(), 3);
        auto* none = ui.row(0)->findChild<QQuickItem*>(QStringLiteral("icone"));
        auto* logo = ui.row(1)->findChild<QQuickItem*>(QStringLiteral("icone"));
        // Waiting for the logo to load gives the image loader time to complain before the absence
        // of warnings is checked.
        QTRY_COMPARE(logo->property("status").toInt(), 1); // Image.Ready
        QCOMPARE(none->property("source").toUrl(), QUrl());
        QVERIFY(!none->isVisible());
        QVERIFY(logo->isVisible());
        QVERIFY2(warnings.seen().isEmpty(), qPrintable(warnings.seen().join('\n')));
        tapTo("bu_voltar", "Configuracao");
    }

    // Earlier cases have already loaded the networks in this run, so this relies on the restart in
    // home() to drop that list and make the screen ask again.
    void networkLoadFailure() {
        home();
        QVERIFY(ui.demo().setFaults("backend.drop=true"));
        openEntry(2, "ConfiguracaoRede");
        QTRY_COMPARE(
            banner(),
            QStringLiteral("Falha na comunicação com o servidor.\nSeus dados não serão atualizados."));
        // Not even the row for no network is listed after a failed load.
        QCOMPARE(ui.item("listagem")->property("count").toInt(), 0);
        tapTo("bu_voltar", "Configuracao");
        // An empty and a missing value compare equal here, so this holds for either.
        QCOMPARE(stored("cd_rede_produtora"), QString());
    }

    // The help link opens the site's page in the browser; back returns home on its cached favourites.
    void help() {
        home();
        QList<QUrl> opened;
        Device::instance()->setBrowserOpener([&](const QUrl& address) { opened.append(address); });
        tapTo("bu_ajuda", "Ajuda");
        QVERIFY(!shown(ui.item("bu_avancar"))); // outside the wizard the guide ends there
        for (const char* botao : {"ajuda", "avancar", "configurar", "favorito_on", "info", "info_vermelho",
                                  "pesquisar", "voltar"})
            QVERIFY2(ui.item(QStringLiteral("botao_") + botao), botao);
        ui.screenshot("help");
        ui.tap(ui.item("lb_maisInformacoes"));
        QTRY_COMPARE(opened.size(), 1);
        // The recording opener refers to the local list opened, so it is replaced before that list
        // goes out of scope.
        Device::instance()->setBrowserOpener([](const QUrl&) {});
        QCOMPARE(opened.first(), QUrl(ui.demo().baseUrl() + "/maisinfomobile"));
        QCOMPARE(ui.pageName(), QStringLiteral("Ajuda"));
        tapTo("bu_voltar", "MainView");
        // Nothing was saved, so the count stays at the start-up load.
        QCOMPARE(ui.callsOf("selectProdutora").size(), 1);
    }
};

// Supplies main(). The moc output is included below because a class with Q_OBJECT is defined in a
// source file, not in a header.
QTEST_MAIN(TestSettingsUi)
#include "tst_settings_ui.moc"
