#include "UiFixture.h"

#include "Brivane.h"
#include "platform/device/Device.h"
#include "platform/navigation/ScreenStack.h"
#include "platform/time/ManualTimeSource.h"
#include "util/DadosLocais.h"
#include "views/MainView.h"

#include <QAccessible>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QtTest>

namespace {
const QString kAurora = QStringLiteral("TV Aurora Notícias");
const QString kCultura = QStringLiteral("Canal Cultura Viva");
const QString kBoreal = QStringLiteral("Boreal Esportes");

const auto textOf = &UiFixture::textOf;
const auto shown = &UiFixture::shown;

const QString kFavoritosFalham =
    QStringLiteral("backend.action=selectProdutora;backend.error=1;backend.message=Serviço em manutenção.");

// What a screen reader takes the banner for: an alert (an error) or plain text (a notice).
QAccessible::Role roleOf(QQuickItem* item) {
    QAccessibleInterface* node = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return node ? node->role() : QAccessible::NoRole;
}
} // namespace

// Every case starts on the home screen with a store of its own (the wizard already done) and drives the
// screens by their controls' object names, as a person would with a finger.
class TestUiCatalogue : public QObject {
    Q_OBJECT
    UiFixture ui;

    QObject* controller() const {
        return ui.page() ? ui.page()->property("controller").value<QObject*>() : nullptr;
    }
    int listCount() const {
        return ui.item("listagem") ? ui.item("listagem")->property("count").toInt() : -1;
    }
    QString rowTitle(int index) const {
        return ui.row(index) ? ui.row(index)->property("title").toString() : QString();
    }
    bool rowSelected(int index) const {
        return ui.row(index) && ui.row(index)->property("selected").toBool();
    }

    void home(const QStringList& favoritos, const QVariantMap& more = {}) {
        QVariantMap values = more;
        if (!favoritos.isEmpty())
            values.insert(QStringLiteral("listaProdutorasFavoritos"), favoritos);
        ui.restart(values);
        QVERIFY(ui.waitForPage("MainView"));
        QVERIFY(ui.waitIdle());
    }
    void open(const QString& button, const QString& screen) {
        ui.tap(ui.item(button));
        QVERIFY2(ui.waitForPage(screen), qPrintable(ui.pageName()));
        QVERIFY(ui.waitIdle());
    }
    void openRow(int index, qreal fx, const QString& screen) {
        QTRY_VERIFY(ui.row(index));
        ui.tap(ui.row(index), fx);
        QVERIFY2(ui.waitForPage(screen), qPrintable(ui.pageName()));
        QVERIFY(ui.waitIdle());
    }
    void back(const QString& screen) {
        ui.tap(ui.item("bu_voltar"));
        QVERIFY2(ui.waitForPage(screen), qPrintable(ui.pageName()));
        QVERIFY(ui.waitIdle());
    }

private slots:
    void initTestCase() { QVERIFY2(ui.start(), qPrintable(ui.error())); }

    // The favourites request carries the stored codes in stored order ("-1" with none); rows come in
    // reply order; none shows the empty panel.
    void favoritos_data() {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("none") << QStringList() << "-1" << QStringList();
        QTest::newRow("one") << QStringList{"12"} << "12" << QStringList{kCultura};
        QTest::newRow("two, first-stored first")
            << QStringList{"13", "11"} << "13,11" << QStringList{kBoreal, kAurora};
    }
    void favoritos() {
        QFETCH(QStringList, stored);
        QFETCH(QString, sent);
        QFETCH(QStringList, titles);
        home(stored);
        const QList<QVariantMap> calls = ui.callsOf("selectProdutora");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.value(0).value("listaProdutoras").toString(), sent);
        QCOMPARE(calls.value(0).value("versaoMobile").toString(), Brivane::versaoMobile);
        QTRY_COMPARE(listCount(), titles.size());
        for (int i = 0; i < titles.size(); ++i)
            QTRY_COMPARE(rowTitle(i), titles[i]);
        QCOMPARE(shown(ui.item("lb_vazio")), titles.isEmpty());
        QVERIFY(!shown(ui.item("lb_error")));
        if (titles.isEmpty())
            ui.screenshot("home-empty");
        else if (titles.size() == 2)
            ui.screenshot("home");
    }

    void updateNotice_data() {
        QTest::addColumn<QString>("faults");
        QTest::addColumn<bool>("visible");
        QTest::newRow("update true") << "backend.update=true" << true;
        QTest::newRow("no update") << "" << false;
        // After a case that showed it: a new start begins without the notice.
        QTest::newRow("update true, again") << "backend.update=true" << true;
        QTest::newRow("failing reply after an update")
            << "backend.action=selectProdutora;backend.error=1;backend.message=Serviço em manutenção."
            << false;
    }
    void updateNotice() {
        QFETCH(QString, faults);
        QFETCH(bool, visible);
        ui.restart({{"listaProdutorasFavoritos", QStringList{"11"}}}, faults);
        QVERIFY(ui.waitForPage("MainView"));
        QVERIFY(ui.waitIdle());
        QTRY_COMPARE(shown(ui.item("lb_update")), visible);
        QCOMPARE(ui.item("lb_update")->height() > 0, visible);
        if (visible)
            ui.screenshot("home-update");
    }

    void footer_data() {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no user") << "" << QStringLiteral("MerovanTV Mobile %1").arg(Brivane::versaoMobile);
        QTest::newRow("user") << "demo"
                              << QStringLiteral("MerovanTV Mobile %1 - demo").arg(Brivane::versaoMobile);
    }
    void footer() {
        QFETCH(QString, usuario);
        QFETCH(QString, expected);
        home({"11"}, {{"usuario", usuario}, {"senha", "x"}});
        QCOMPARE(textOf(ui.item("ab_rodapeTitulo")), expected);
    }

    // A tapped favourite opens its page: summary row with the count text, channels then media, the
    // producer's colours and its background picture.
    void producerPage() {
        home({"11"});
        openRow(0, 0.5, "CanalMidia");
        QVERIFY(Brivane::produtoraSelecionada);
        QCOMPARE(Brivane::produtoraSelecionada->value("cd_produtora"), QStringLiteral("11"));
        QCOMPARE(ui.callsOf("selectCanalMidia").size(), 1);
        QCOMPARE(ui.callsOf("selectCanalMidia").value(0).value("cd_produtora").toString(),
                 QStringLiteral("11"));
        QTRY_COMPARE(listCount(), 4);
        QVERIFY(ui.row(0)->property("summary").toBool());
        const QString resumo = ui.row(0)->property("message").toString();
        QVERIFY2(resumo.startsWith("Notícias ao vivo o dia inteiro.\n\nTotal de acessos: "),
                 qPrintable(resumo));
        QCOMPARE(rowTitle(1), QStringLiteral("Aurora Ao Vivo"));
        QCOMPARE(rowTitle(2), QStringLiteral("Aurora Aberto"));
        QCOMPARE(rowTitle(3), QStringLiteral("Reportagem Especial"));
        QCOMPARE(textOf(ui.item("titulo")), kAurora);
        QCOMPARE(ui.page()->property("backgroundColor").value<QColor>(), QColor("#1a2b3c"));
        QCOMPARE(ui.row(1)->property("titleColor").value<QColor>(), QColor("#ffffff"));
        const QUrl fundo = controller()->property("im_fundo").toUrl();
        const QUrlQuery query(fundo.query());
        QCOMPARE(query.queryItemValue("fileNumber"), QStringLiteral("2011"));
        QCOMPARE(query.queryItemValue("fill"), QStringLiteral("false"));
        QCOMPARE(query.queryItemValue("background", QUrl::FullyDecoded), QStringLiteral("#1a2b3c"));
        QCOMPARE(query.queryItemValue("width"), QStringLiteral("800"));
        QCOMPARE(controller()->property("im_fundoOpacity").toReal(), 1.0);
        QTRY_COMPARE(ui.item("im_fundo")->property("status").toInt(), 1); // Image.Ready
        ui.screenshot("producer-aurora");
    }

    // A producer without colours or background picture: its logo, faded and grey, behind a black page.
    void producerWithoutColours() {
        home({"12"});
        openRow(0, 0.5, "CanalMidia");
        QCOMPARE(ui.page()->property("backgroundColor").value<QColor>(), QColor("black"));
        QCOMPARE(controller()->property("im_fundoOpacity").toReal(), 0.2);
        QVERIFY(controller()->property("im_fundoFiltrado").toBool());
        QCOMPARE(QUrlQuery(controller()->property("im_fundo").toUrl().query()).queryItemValue("width"),
                 QStringLiteral("64"));
        QTRY_COMPARE(listCount(), 4);
        ui.screenshot("producer-cultura");
    }

    // The favourite button writes the store at once, and home reloads on return, with no row selected.
    void favouriteButton() {
        home({"11", "12", "13"});
        openRow(1, 0.5, "CanalMidia");
        QVERIFY(controller()->property("favorito").toBool());
        ui.tap(ui.item("bu_favoritar"));
        QTRY_VERIFY(!controller()->property("favorito").toBool());
        QCOMPARE(DadosLocais::retornar("listaProdutorasFavoritos").toStringList(), QStringList({"11", "13"}));
        ui.tap(ui.item("bu_favoritar"));
        QTRY_VERIFY(controller()->property("favorito").toBool());
        // Back on: the producer went to the end of the stored list.
        QCOMPARE(DadosLocais::retornar("listaProdutorasFavoritos").toStringList(),
                 QStringList({"11", "13", "12"}));
        back("MainView");
        const QList<QVariantMap> calls = ui.callsOf("selectProdutora");
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.last().value("listaProdutoras").toString(), QStringLiteral("11,13,12"));
        QTRY_COMPARE(listCount(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!rowSelected(i));
    }

    // Coming back shows the cached rows with the tapped row selected, without a request.
    void cachedReturn() {
        home({"11", "12"});
        openRow(1, 0.5, "CanalMidia");
        QTRY_COMPARE(listCount(), 4);
        openRow(3, 0.9, "InfoMidia");
        back("CanalMidia");
        QCOMPARE(ui.callsOf("selectCanalMidia").size(), 1);
        QCOMPARE(listCount(), 4);
        QTRY_VERIFY(rowSelected(3));
        back("MainView");
        QCOMPARE(ui.callsOf("selectProdutora").size(), 1);
        QTRY_COMPARE(listCount(), 2);
        QTRY_VERIFY(rowSelected(1));
        QVERIFY(!rowSelected(0));
    }

    // The right fifth of a channel row opens InfoCanal: logo, names, counts and programme rows.
    void infoCanal() {
        home({"11"});
        openRow(0, 0.5, "CanalMidia");
        openRow(1, 0.9, "InfoCanal");
        QCOMPARE(ui.callsOf("selectInfoCanal").size(), 1);
        const QVariantMap sent = ui.callsOf("selectInfoCanal").value(0);
        QCOMPARE(sent.value("cd_canal").toString(), QStringLiteral("101"));
        QVERIFY(!sent.contains("versaoMobile"));
        QTRY_VERIFY(shown(ui.item("vg_info")));
        QCOMPARE(textOf(ui.item("titulo")), QStringLiteral("Aurora Ao Vivo"));
        QCOMPARE(textOf(ui.item("lb_canal")), QStringLiteral("Aurora Ao Vivo"));
        QCOMPARE(textOf(ui.item("lb_produtora")), kAurora);
        QVERIFY(textOf(ui.item("lb_estatistica")).startsWith("Total de acessos: "));
        QVERIFY(!textOf(ui.item("lb_atualDescricao")).isEmpty());
        QVERIFY(textOf(ui.item("lb_atualHora")).contains(':'));
        // The demo schedules four next programmes: three rows show.
        for (const char* row : {"hg_proximo0", "hg_proximo1", "hg_proximo2"})
            QVERIFY2(shown(ui.item(row)), row);
        // Live marks in the producer's colours.
        QCOMPARE(controller()->property("aoVivoFundo").value<QColor>(), QColor("#ffffff"));
        QCOMPARE(controller()->property("aoVivoTexto").value<QColor>(), QColor("#1a2b3c"));
        QTRY_COMPARE(ui.item("im_info")->property("status").toInt(), 1);
        QTRY_VERIFY(!controller()->property("im_fundo").toUrl().isEmpty());
        ui.screenshot("info-canal");
        // The play button opens the player on the channel; back from it shows the information again.
        ui.tap(ui.item("bu_play"));
        QVERIFY(ui.waitForPage("Player"));
        QCOMPARE(Brivane::canalMidiaSelecionado->value("cd_canal"), QStringLiteral("101"));
        QCOMPARE(ScreenStack::instance()->names(),
                 QStringList({"MainView", "CanalMidia", "InfoCanal", "Player"}));
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage("InfoCanal"));
        // The back key goes back to the producer page, and no further.
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage("CanalMidia"));
        QCOMPARE(ScreenStack::instance()->depth(), 2);
    }

    void infoCanalOpen() {
        home({"11"});
        openRow(0, 0.5, "CanalMidia");
        openRow(2, 0.85, "InfoCanal");
        QTRY_VERIFY(shown(ui.item("vg_info")));
        QCOMPARE(textOf(ui.item("lb_atualHora")), QStringLiteral("No ar:"));
        QCOMPARE(textOf(ui.item("lb_atualDescricao")), QStringLiteral("TRANSMISSÃO DIRETA"));
        QVERIFY(!shown(ui.item("lb_atualAoVivo")));
        QCOMPARE(textOf(ui.item("lb_proximo0Hora")), QStringLiteral("--"));
        QCOMPARE(textOf(ui.item("lb_proximo0Descricao")), QStringLiteral("(Sem programação)"));
        QVERIFY(!shown(ui.item("hg_proximo1")));
        QVERIFY(!shown(ui.item("hg_proximo2")));
    }

    // A channel reply without schedule nor logo: the fallback rows and the built-in icon.
    void infoCanalWithoutSchedule() {
        home({"11"});
        openRow(0, 0.5, "CanalMidia");
        QVERIFY(ui.demo().setFaults(
            "backend.action=selectInfoCanal;backend.reply=" +
            QUrl::toPercentEncoding("<resposta><body><canal id_tipo_canal=\"F\" cd_arquivo_logo=\"x1\" "
                                    "quantidade_acesso_total=\"5\" quantidade_acesso_momento=\"0\"/>"
                                    "</body></resposta>")));
        openRow(1, 0.95, "InfoCanal");
        QTRY_VERIFY(shown(ui.item("vg_info")));
        QTRY_VERIFY(shown(ui.item("vg_info")));
        QCOMPARE(textOf(ui.item("lb_atualHora")), QStringLiteral("--"));
        QCOMPARE(textOf(ui.item("lb_atualDescricao")), QStringLiteral("(Sem transmissão)"));
        QCOMPARE(textOf(ui.item("lb_proximo0Descricao")), QStringLiteral("(Sem programação)"));
        QVERIFY(!shown(ui.item("hg_proximo1")));
        QVERIFY(!shown(ui.item("lb_atualAoVivo")));
        QCOMPARE(textOf(ui.item("lb_estatistica")), QStringLiteral("Total de acessos: 5"));
        QVERIFY(controller()->property("im_info").toUrl().toString().startsWith("qrc:/images/midia-"));
    }

    void infoMidia() {
        home({"11"});
        openRow(0, 0.5, "CanalMidia");
        openRow(3, 0.8, "InfoMidia");
        QCOMPARE(ui.callsOf("selectInfoMidia").value(0).value("cd_midia").toString(), QStringLiteral("201"));
        QTRY_VERIFY(shown(ui.item("vg_info")));
        QCOMPARE(textOf(ui.item("lb_midia")), QStringLiteral("Reportagem Especial"));
        QCOMPARE(textOf(ui.item("lb_midia_mensagem")), QStringLiteral("Mídia MP4, um formato"));
        QTRY_COMPARE(ui.item("im_info")->property("status").toInt(), 1);
        ui.screenshot("info-midia");
        // A swipe from left to right pops it.
        ui.swipeRight();
        QVERIFY(ui.waitForPage("CanalMidia"));
    }

    // The left four fifths play the row: the player screen opens on it, and back comes to the page
    // again; a tap on the summary row does nothing.
    void leftFourFifths() {
        home({"11"});
        openRow(0, 0.5, "CanalMidia");
        QTRY_VERIFY(ui.row(3));
        ui.tap(ui.row(3), 0.5);
        QVERIFY(ui.waitForPage("Player"));
        QCOMPARE(Brivane::canalMidiaSelecionado->value("cd_midia"), QStringLiteral("201"));
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage("CanalMidia"));
        QVERIFY(ui.waitIdle());
        // The page built again shows the row last played.
        QTRY_VERIFY(rowSelected(3));
        Brivane::canalMidiaSelecionado.reset();
        ui.tap(ui.row(0), 0.9);
        QTest::qWait(300);
        QCOMPARE(ui.pageName(), QStringLiteral("CanalMidia"));
        QVERIFY(!Brivane::canalMidiaSelecionado);
        // Swipe and the back key pop it.
        ui.swipeRight();
        QVERIFY(ui.waitForPage("MainView"));
        openRow(0, 0.5, "CanalMidia");
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage("MainView"));
    }

    // "Nothing found" is a notice, in the neutral banner and not an alert; a search without text is an
    // error.
    void search_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("notice");
        QTest::newRow("found") << "Cultura"
                               << "" << 1 << false;
        QTest::newRow("one blank, sent as typed") << " "
                                                  << "" << 3 << false;
        QTest::newRow("not found") << "zzz"
                                   << "Produtora não encontrada." << 0 << true;
        QTest::newRow("empty") << ""
                               << "Informe texto para pesquisa!" << 0 << false;
    }
    void search() {
        QFETCH(QString, typed);
        QFETCH(QString, banner);
        QFETCH(int, rows);
        QFETCH(bool, notice);
        home({"11"});
        open("bu_pesquisar", "Pesquisa");
        QTRY_VERIFY(ui.item("ti_pesquisar")->hasActiveFocus());
        ui.typeText(typed);
        ui.key(Qt::Key_Return);
        QVERIFY(ui.waitIdle());
        const QList<QVariantMap> calls = ui.callsOf("selectFiltroProdutora");
        QCOMPARE(calls.size(), typed.isEmpty() ? 0 : 1);
        if (!typed.isEmpty()) {
            QCOMPARE(calls.value(0).value("descricao").toString(), typed);
            QVERIFY(!calls.value(0).contains("cd_dominio"));
        }
        QTRY_COMPARE(textOf(ui.item("lb_error")), banner);
        QTRY_COMPARE(listCount(), rows);
        if (!banner.isEmpty()) {
            QCOMPARE(ui.item("lb_error")->property("notice").toBool(), notice);
            QCOMPARE(roleOf(ui.item("lb_error")),
                     notice ? QAccessible::StaticText : QAccessible::AlertMessage);
            if (notice)
                ui.screenshot("search-not-found");
        }
        if (rows == 1) {
            QCOMPARE(rowTitle(0), kCultura);
            ui.screenshot("search");
            // A result opens its page; coming back shows it selected, without a request.
            openRow(0, 0.5, "CanalMidia");
            back("Pesquisa");
            QCOMPARE(ui.callsOf("selectFiltroProdutora").size(), 1);
            QTRY_VERIFY(rowSelected(0));
        }
    }

    // The extra search button lists every producer at once, and again on every activation.
    void autoSearch() {
        home({"11"});
        open("bu_pesquisarExtra", "Pesquisa");
        QTRY_COMPARE(listCount(), 3);
        QCOMPARE(ui.callsOf("selectFiltroProdutora").size(), 1);
        QCOMPARE(ui.callsOf("selectFiltroProdutora").value(0).value("descricao").toString(),
                 QStringLiteral("    "));
        ui.screenshot("search-all");
        openRow(2, 0.5, "CanalMidia");
        QCOMPARE(textOf(ui.item("titulo")), kBoreal);
        ui.screenshot("producer-boreal");
        back("Pesquisa");
        QTRY_COMPARE(ui.callsOf("selectFiltroProdutora").size(), 2);
        QCOMPARE(ui.callsOf("selectFiltroProdutora").last().value("descricao").toString(),
                 QStringLiteral("    "));
        QTRY_COMPARE(listCount(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!rowSelected(i));
    }

    // With the keyboard up, back only takes it away and a swipe is ignored; then back pops.
    void keyboardAndBack() {
        home({"11"});
        Device::instance()->emulateSoftKeyboard(300);
        open("bu_pesquisar", "Pesquisa");
        QTRY_COMPARE(Device::instance()->keyboardHeight(), 300);
        ui.swipeRight();
        QTest::qWait(300);
        QCOMPARE(ui.pageName(), QStringLiteral("Pesquisa"));
        // The back key in the focused field is the field's back: the keyboard goes, the screen stays.
        ui.key(Qt::Key_Escape);
        QTRY_COMPARE(Device::instance()->keyboardHeight(), 0);
        QTest::qWait(300);
        QCOMPARE(ui.pageName(), QStringLiteral("Pesquisa"));
        // The keyboard again, then the back control.
        ui.tap(ui.item("ti_pesquisar"));
        QTRY_COMPARE(Device::instance()->keyboardHeight(), 300);
        ui.tap(ui.item("bu_voltar"));
        QTRY_COMPARE(Device::instance()->keyboardHeight(), 0);
        QCOMPARE(ui.pageName(), QStringLiteral("Pesquisa"));
        back("MainView");
        Device::instance()->emulateSoftKeyboard(0);
    }

    // A backend failure shows its message; the list stays empty and the next activation asks again.
    void backendFault() {
        ui.restart({{"listaProdutorasFavoritos", QStringList{"11"}}}, kFavoritosFalham);
        QVERIFY(ui.waitForPage("MainView"));
        QVERIFY(ui.waitIdle());
        QTRY_VERIFY(textOf(ui.item("lb_error")).startsWith("Serviço em manutenção."));
        QVERIFY(!ui.item("lb_error")->property("notice").toBool());
        QCOMPARE(roleOf(ui.item("lb_error")), QAccessible::AlertMessage);
        QCOMPARE(listCount(), 0);
        QVERIFY(Brivane::recarregarFavoritos);
        ui.screenshot("home-error");
        ui.demo().clearFaults();
        open("bu_pesquisar", "Pesquisa");
        back("MainView");
        QTRY_COMPARE(listCount(), 1);
        QVERIFY(!shown(ui.item("lb_error")));
    }

    // Home after a failed start: the banner offers to try again, and home asks again by itself after
    // 2 s, then 4 s, doubling, only while it is shown; a success brings the list and ends the retries.
    void retryAfterFailure() {
        ManualTimeSource clock;
        TimeSource::setInstance(&clock);
        const auto realTime = qScopeGuard([] { TimeSource::setInstance(nullptr); });
        ui.restart({{"listaProdutorasFavoritos", QStringList{"11"}}}, kFavoritosFalham);
        QVERIFY(ui.waitForPage("MainView"));
        const auto calls = [this] { return ui.callsOf("selectProdutora").size(); };
        QTRY_VERIFY(shown(ui.item("bu_tentarNovamente")));
        QCOMPARE(textOf(ui.item("bu_tentarNovamente")), QStringLiteral("Tentar novamente"));
        QCOMPARE(calls(), 1);
        ui.screenshot("home-retry");
        for (const qint64 wait : {2000, 4000, 8000}) {
            const qsizetype before = calls();
            clock.advance(wait - 1);
            QTest::qWait(50);
            QCOMPARE(calls(), before);
            clock.advance(1);
            QTRY_COMPARE(calls(), before + 1);
            QVERIFY(ui.waitIdle());
            QTRY_VERIFY(shown(ui.item("bu_tentarNovamente")));
        }
        // Covered, home asks nothing; shown again, it asks at once.
        open("bu_pesquisar", "Pesquisa");
        const qsizetype covered = calls();
        clock.advance(MainView::kRetryMaxMs * 2);
        QTest::qWait(50);
        QCOMPARE(calls(), covered);
        back("MainView");
        QTRY_COMPARE(calls(), covered + 1);
        QTRY_VERIFY(shown(ui.item("bu_tentarNovamente")));
        // The service is back: the control asks at once, without waiting for the next retry.
        ui.demo().clearFaults();
        ui.tap(ui.item("bu_tentarNovamente"));
        QTRY_COMPARE(listCount(), 1);
        QCOMPARE(calls(), covered + 2);
        QVERIFY(!shown(ui.item("lb_error")));
        QVERIFY(!shown(ui.item("bu_tentarNovamente")));
        clock.advance(MainView::kRetryMaxMs * 2);
        QTest::qWait(50);
        QCOMPARE(calls(), covered + 2);
    }

    // The automatic retry alone brings the list once the service is back.
    void retryFindsTheServiceBack() {
        ManualTimeSource clock;
        TimeSource::setInstance(&clock);
        const auto realTime = qScopeGuard([] { TimeSource::setInstance(nullptr); });
        ui.restart({{"listaProdutorasFavoritos", QStringList{"11", "12"}}}, kFavoritosFalham);
        QVERIFY(ui.waitForPage("MainView"));
        QTRY_VERIFY(shown(ui.item("lb_error")));
        QVERIFY(ui.waitIdle());
        ui.demo().clearFaults();
        clock.advance(MainView::kRetryFirstMs);
        QTRY_COMPARE(listCount(), 2);
        QVERIFY(!shown(ui.item("lb_error")));
    }

    // The busy indicator shows while a request runs.
    void busyIndicator() {
        home({"11"});
        ui.demo().setFaults("backend.action=selectCanalMidia;backend.delay=1500");
        ui.tap(ui.row(0));
        QVERIFY(ui.waitForPage("CanalMidia"));
        QTRY_VERIFY(shown(ui.item("bi_busy")));
        QVERIFY(ui.waitIdle());
        QVERIFY(!shown(ui.item("bi_busy")));
        QTRY_COMPARE(listCount(), 4);
    }

    // Replies that are not what they should be: a banner or a plain default, never a crash.
    void badReplies_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("reply");
        QTest::newRow("favourites without a list") << "selectProdutora"
                                                   << "<resposta><body/></resposta>";
        QTest::newRow("favourites list with content but no producer")
            << "selectProdutora"
            << "<resposta><body><lista_produtora>nenhuma<aviso/></lista_produtora></body></resposta>";
        QTest::newRow("colours that are not colours, logo that fails")
            << "selectProdutora"
            << "<resposta><body><lista_produtora><item cd_produtora=\"11\" descricao=\"Estranha\" "
               "cor_fundo_mobile=\"azul\" cor_fonte_mobile=\"#12\" cd_arquivo_logo=\"nada\" "
               "cd_arquivo_pano_fundo_mobile=\"\"/></lista_produtora></body></resposta>";
        QTest::newRow("page without counters") << "selectCanalMidia"
                                               << "<resposta><body><lista_canal><item cd_canal=\"101\" "
                                                  "descricao=\"Só canal\"/></lista_canal></body></resposta>";
        QTest::newRow("undecodable") << "selectCanalMidia"
                                     << "";
    }
    void badReplies() {
        QFETCH(QString, action);
        QFETCH(QString, reply);
        const QString fault = "backend.action=" + action + ";" +
                              (reply.isEmpty() ? QStringLiteral("backend.garbage=true")
                                               : "backend.reply=" + QUrl::toPercentEncoding(reply));
        ui.restart({{"listaProdutorasFavoritos", QStringList{"11"}}},
                   action == "selectProdutora" ? fault : QString());
        QVERIFY(ui.waitForPage("MainView"));
        QVERIFY(ui.waitIdle());
        if (action == "selectProdutora") {
            if (!reply.contains("item")) {
                QTRY_VERIFY(shown(ui.item("lb_vazio")));
                return;
            }
            QTRY_COMPARE(listCount(), 1);
            openRow(0, 0.5, "CanalMidia");
            QCOMPARE(ui.page()->property("backgroundColor").value<QColor>(), QColor("black"));
            QCOMPARE(ui.row(0)->property("titleColor").value<QColor>(), QColor("white"));
            return;
        }
        QVERIFY(ui.demo().setFaults(fault));
        QTRY_VERIFY(ui.row(0));
        ui.tap(ui.row(0));
        QVERIFY(ui.waitForPage("CanalMidia"));
        QVERIFY(ui.waitIdle());
        if (reply.isEmpty()) {
            QTRY_VERIFY(!textOf(ui.item("lb_error")).isEmpty());
            QCOMPARE(listCount(), 0);
        } else {
            QTRY_COMPARE(listCount(), 2);
            QCOMPARE(ui.row(0)->property("message").toString(),
                     QStringLiteral("Notícias ao vivo o dia inteiro.\n\nTotal de acessos: "));
        }
    }

    // The window cannot be made narrower than the home screen's bottom controls need side by side.
    void smallestWindow() {
        home({"11"});
        QQuickWindow* window = ui.window();
        const QSize before = window->size();
        const auto restore = qScopeGuard([&] { window->resize(before); });
        QVERIFY2(
            window->minimumWidth() >= 320 && window->minimumHeight() > 0,
            qPrintable(QStringLiteral("%1 x %2").arg(window->minimumWidth()).arg(window->minimumHeight())));
        window->resize(window->minimumSize());
        QTRY_COMPARE(ui.page()->width(), qreal(window->minimumWidth()));
        QQuickItem* todas = ui.item("bu_pesquisarExtra");
        QQuickItem* site = ui.item("im_site");
        const qreal todasRight = todas->mapToScene(QPointF(todas->width(), 0)).x();
        const qreal siteLeft = site->mapToScene(QPointF(0, 0)).x();
        QVERIFY2(todasRight <= siteLeft, qPrintable(QStringLiteral("%1 > %2").arg(todasRight).arg(siteLeft)));
        ui.screenshot("home-narrowest");
    }

    // The site link opens the service's address in the browser.
    void siteLink() {
        home({"11"});
        QUrl opened;
        Device::instance()->setBrowserOpener([&opened](const QUrl& url) { opened = url; });
        ui.tap(ui.item("im_site"));
        QTRY_COMPARE(opened, QUrl(ui.demo().baseUrl()));
        Device::instance()->setBrowserOpener([](const QUrl&) {});
    }
};

QTEST_MAIN(TestUiCatalogue)
#include "tst_ui_catalogue.moc"
