// The first-run wizard with the real QML under the offscreen platform, against the demo service.
#include "UiSteps.h"

#include "Brivane.h"
#include "framework/async/AsyncReturn.h"
#include "platform/device/Device.h"
#include "platform/navigation/ScreenStack.h"
#include "util/DadosLocais.h"

#include <QMetaMethod>
#include <QQuickWindow>
#include <QtTest>

namespace {
QString stored(const QString& key) {
    return DadosLocais::retornar(key).toString();
}
const auto textOf = &UiFixture::textOf;
const auto shown = &UiFixture::shown;
} // namespace

// The screens the window shows, in order, as the screen host changes its current page.
class PageLog : public QObject {
    Q_OBJECT
public:
    explicit PageLog(QObject* host) : m_host(host) {
        const QMetaMethod changed =
            host->metaObject()->method(host->metaObject()->indexOfSignal("currentItemChanged()"));
        connect(host, changed, this, metaObject()->method(metaObject()->indexOfSlot("record()")));
    }
    QStringList pages;
public slots:
    void record() {
        auto* page = m_host->property("currentItem").value<QObject*>();
        pages.append(page ? page->objectName() : QString());
    }

private:
    QObject* m_host;
};

class TestWizardUi : public QObject {
    Q_OBJECT
    UiFixture ui;
    UiSteps steps{ui};

    // The wizard opened on a store without a wizard version, as home opens it, for the cases that follow
    // the wizard itself.
    void openWizard() {
        ui.restart();
        QVERIFY(ui.waitForPage("MainView"));
        QVERIFY(ui.waitIdle());
        DadosLocais::gravar("nr_versao_assistente", QString());
        ScreenStack::instance()->push("AssistenteInicialBemVindo");
        QVERIFY2(ui.waitForPage("AssistenteInicialBemVindo"), qPrintable(steps.where()));
        ui.demo().clearCalls();
    }
    void tapTo(const QString& control, const QString& screen) { steps.tapTo(control, screen); }
    void backKeyTo(const QString& screen) { steps.backKeyTo(screen); }
    void typeInto(const QString& field, const QString& text) { steps.typeInto(field, text); }
    void storedNothing() {
        for (const char* key : {"nr_versao_assistente", "cd_rede_produtora", "rede_produtora_abreviado",
                                "senha_acesso_temporario"})
            QCOMPARE(stored(key), QString());
    }

private slots:
    void initTestCase() { QVERIFY2(ui.start(), qPrintable(ui.error())); }
    void cleanup() { Brivane::cd_dominio.reset(); }

    // An empty store: no wizard version, so home's first activation opens the wizard.
    // The wizard is the first thing shown: home does not show before it slides over.
    void emptyStoreOpensTheWizard() {
        PageLog log(ui.window()->findChild<QObject*>(QStringLiteral("screenHost")));
        ui.restart({{"nr_versao_assistente", QString()}});
        QTRY_COMPARE(ScreenStack::instance()->topName(), QStringLiteral("AssistenteInicialBemVindo"));
        QVERIFY2(ui.waitForPage("AssistenteInicialBemVindo", 3000), qPrintable(steps.where()));
        QCOMPARE(log.pages, QStringList{QStringLiteral("AssistenteInicialBemVindo")});
        QCOMPARE(ScreenStack::instance()->names(),
                 QStringList({QStringLiteral("MainView"), QStringLiteral("AssistenteInicialBemVindo")}));
        QVERIFY(Brivane::executandoAssistente);
        QVERIFY(ui.callsOf("selectProdutora").isEmpty());
        QVERIFY(!ui.item("bu_voltar"));
    }

    // welcome -> network screen -> help -> final -> home, which loads the favourites of the network.
    void throughTheNetworkChoice() {
        openWizard();
        QVERIFY(!ui.item("bu_voltar"));
        ui.screenshot("wizard-welcome");
        tapTo("bu_avancar", "ConfiguracaoRede");
        QTRY_COMPARE(ui.item("listagem")->property("count").toInt(), 3);
        QCOMPARE(ui.row(0)->property("title").toString(), QStringLiteral("(Nenhuma Rede)"));
        QVERIFY(ui.row(0)->property("selected").toBool());
        ui.tap(ui.row(2));
        QTRY_VERIFY(ui.row(2)->property("selected").toBool());
        QCOMPARE(textOf(ui.item("lb_tooltip")), QStringLiteral("Produtoras de música e esporte."));
        ui.screenshot("wizard-network");
        tapTo("bu_avancar", "Ajuda");
        QVERIFY(shown(ui.item("bu_avancar")));
        ui.screenshot("wizard-help");
        tapTo("bu_avancar", "AssistenteInicialFim");
        storedNothing();
        ui.screenshot("wizard-final");
        tapTo("bu_avancar", "MainView");
        QCOMPARE(stored("nr_versao_assistente"), QStringLiteral("1.0"));
        QCOMPARE(stored("cd_rede_produtora"), QStringLiteral("2"));
        QCOMPARE(stored("rede_produtora_abreviado"), QStringLiteral("Boreal"));
        QCOMPARE(ScreenStack::instance()->depth(), 1);
        QVERIFY(!Brivane::executandoAssistente);
        const QList<QVariantMap> calls = ui.callsOf("selectProdutora");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().value("cd_rede_produtora").toString(), QStringLiteral("2"));
        QTRY_VERIFY(shown(ui.item("lb_vazio")));
    }

    // With no network to choose, welcome goes straight to the help screen with the no-network row.
    void noChoiceGoesToHelp() {
        openWizard();
        // The demo service always offers two networks: the cached list keeps only the loader's own row.
        Brivane::carregaRedes(AsyncReturn());
        QTRY_VERIFY(Brivane::arrPesquisaRede);
        Brivane::arrPesquisaRede->resize(1);
        tapTo("bu_avancar", "Ajuda");
        QCOMPARE(Brivane::itemSelecionadoRede, Brivane::arrPesquisaRede->first());
        tapTo("bu_avancar", "AssistenteInicialFim");
        tapTo("bu_avancar", "MainView");
        QCOMPARE(stored("nr_versao_assistente"), QStringLiteral("1.0"));
        QCOMPARE(stored("cd_rede_produtora"), QString());
        QCOMPARE(stored("rede_produtora_abreviado"), QString());
        QCOMPARE(ui.callsOf("selectProdutora").size(), 1);
    }

    // Leaving before the final screen's advance stores nothing, and home starts the wizard again.
    void leavingEarlyStoresNothing() {
        openWizard();
        tapTo("bu_avancar", "ConfiguracaoRede");
        ui.tap(ui.row(1));
        tapTo("bu_avancar", "Ajuda");
        tapTo("bu_avancar", "AssistenteInicialFim");
        ui.swipeRight();
        QVERIFY(ui.waitForPage("Ajuda"));
        tapTo("bu_voltar", "ConfiguracaoRede");
        backKeyTo("AssistenteInicialBemVindo");
        // Back to home, whose activation starts the wizard again.
        QSignalSpy moves(ScreenStack::instance(), &ScreenStack::topChanged);
        ui.key(Qt::Key_Escape);
        QTRY_COMPARE(moves.size(), 2);
        QCOMPARE(moves.at(0).at(0).value<ScreenStack::Operation>(), ScreenStack::Pop);
        QCOMPARE(moves.at(1).at(0).value<ScreenStack::Operation>(), ScreenStack::Push);
        QVERIFY2(ui.waitForPage("AssistenteInicialBemVindo"), qPrintable(steps.where()));
        QCOMPARE(ScreenStack::instance()->names(), QStringList({"MainView", "AssistenteInicialBemVindo"}));
        storedNothing();
        QVERIFY(ui.callsOf("selectProdutora").isEmpty());
    }

    void networkLoadFailure() {
        openWizard();
        QVERIFY(ui.demo().setFaults("backend.error=-1;backend.message=Serviço indisponível"));
        ui.tap(ui.item("bu_avancar"));
        QVERIFY(ui.waitIdle());
        QTRY_COMPARE(steps.banner(), QStringLiteral("Serviço indisponível"));
        QVERIFY(shown(ui.item("lb_error")));
        QCOMPARE(ui.pageName(), QStringLiteral("AssistenteInicialBemVindo"));
        QVERIFY(shown(ui.item("bu_avancar")));
        ui.screenshot("wizard-welcome-error");
    }

    // A domain "3" build: welcome goes to the access code, which goes on to the final screen; the final
    // screen stores the code and opens its producer's page.
    void domainThreeWizard() {
        openWizard();
        Brivane::cd_dominio = QStringLiteral("3");
        tapTo("bu_avancar", "ConfiguracaoAcessoTemporario");
        typeInto("ti_senha_acesso_temporario", "ab-12 c");
        ui.screenshot("access-code");
        ui.tap(ui.item("bu_avancar"));
        QTRY_COMPARE(steps.banner(), QStringLiteral("Token não encontrado."));
        QCOMPARE(textOf(ui.item("ti_senha_acesso_temporario")), QStringLiteral("AB12C"));
        QCOMPARE(ui.callsOf("validaAcessoTemporario").last().value("senha_acesso_temporario").toString(),
                 QStringLiteral("AB12C"));
        typeInto("ti_senha_acesso_temporario", "EXPIRED1");
        ui.key(Qt::Key_Return);
        QTRY_COMPARE(steps.banner(), QStringLiteral("Token expirado."));
        ui.screenshot("access-code-expired");
        typeInto("ti_senha_acesso_temporario", "DEMO2027");
        tapTo("bu_avancar", "AssistenteInicialFim");
        QCOMPARE(stored("senha_acesso_temporario"), QString());
        QCOMPARE(Brivane::senha_acesso_temporario, QStringLiteral("DEMO2027"));
        tapTo("bu_avancar", "CanalMidia");
        QCOMPARE(stored("senha_acesso_temporario"), QStringLiteral("DEMO2027"));
        QCOMPARE(stored("nr_versao_assistente"), QStringLiteral("1.0"));
        QCOMPARE(Brivane::produtoraSelecionada->value("cd_produtora"), QStringLiteral("13"));
        QCOMPARE(textOf(ui.item("titulo")), QStringLiteral("Boreal Esportes"));
    }

    // Outside the wizard an accepted code is stored and opens its producer's page.
    void accessCodeOutsideTheWizard() {
        ui.restart({{"senha_acesso_temporario", "EXPIRED1"}});
        QVERIFY(ui.waitForPage("MainView"));
        Brivane::cd_dominio = QStringLiteral("3");
        ScreenStack::instance()->push("ConfiguracaoAcessoTemporario");
        QVERIFY2(ui.waitForPage("ConfiguracaoAcessoTemporario"), qPrintable(steps.where()));
        QCOMPARE(textOf(ui.item("ti_senha_acesso_temporario")), QStringLiteral("EXPIRED1"));
        // With the keyboard up, back only takes it away.
        Device::instance()->emulateSoftKeyboard(300);
        ui.item("ti_senha_acesso_temporario_field")->forceActiveFocus();
        QTRY_VERIFY(Device::instance()->keyboardHeight() > 0);
        ui.tap(ui.item("bu_voltar"));
        QTRY_COMPARE(Device::instance()->keyboardHeight(), 0);
        QCOMPARE(ui.pageName(), QStringLiteral("ConfiguracaoAcessoTemporario"));
        Device::instance()->emulateSoftKeyboard(0);
        // Back validates the code; a refused one keeps the screen and the stored code.
        ui.tap(ui.item("bu_voltar"));
        QTRY_COMPARE(steps.banner(), QStringLiteral("Token expirado."));
        QCOMPARE(stored("senha_acesso_temporario"), QStringLiteral("EXPIRED1"));
        typeInto("ti_senha_acesso_temporario", "demo 2027");
        tapTo("bu_avancar", "CanalMidia");
        QCOMPARE(textOf(ui.item("titulo")), QStringLiteral("Boreal Esportes"));
        QCOMPARE(stored("senha_acesso_temporario"), QStringLiteral("DEMO2027"));
        QCOMPARE(DadosLocais::retornar("listaProdutorasFavoritos").toStringList(), QStringList{"13"});
    }

    // A stored code brings home straight to the access code screen.
    void homeOpensTheStoredAccessCode() {
        ui.restart({{"senha_acesso_temporario", "DEMO2027"}});
        Brivane::cd_dominio = QStringLiteral("3");
        ScreenStack::instance()->setFirst("MainView");
        QTRY_COMPARE(ScreenStack::instance()->topName(), QStringLiteral("ConfiguracaoAcessoTemporario"));
        QVERIFY2(ui.waitForPage("ConfiguracaoAcessoTemporario", 3000), qPrintable(steps.where()));
    }
};

QTEST_MAIN(TestWizardUi)
#include "tst_wizard_ui.moc"
