// A walk through every screen of the client, as a person takes it, for the people who look at the
// screens after a change: merovantv-demo on loopback, the real window and QML, taps by object name,
// and a numbered screenshot of each screen in OUTDIR (01-wizard-welcome.png, 02-...). Each step is
// one slot; a step that fails says where it stood and the walk goes on with the next.
//
//     merovantv-walkthrough [--keyboard] OUTDIR [Qt Test options and step names]
//
// With --keyboard the walk is taken by keys alone (KeyboardWalkthrough.cpp).
#include "Brivane.h"
#include "CatalogueRecord.h"
#include "InstanceServer.h"
#include "KeyboardWalkthrough.h"
#include "Main.h"
#include "SingleInstance.h"
#include "WalkShots.h"
#include "components/PlayerVolume.h"
#include "platform/device/Device.h"
#include "platform/navigation/ScreenStack.h"
#include "platform/video/VideoStream.h"
#include "platform/video/VideoSurface.h"
#include "settings/UiSteps.h"
#include "util/DadosLocais.h"
#include "util/PosicoesMidia.h"
#include "views/Player.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QtTest>
#include <cstdio>
#include <memory>

namespace {
const QString kNotFound = QStringLiteral("Conteúdo não encontrado ou sem permissão.");

QString textOf(QQuickItem* item) {
    return UiSteps::textOf(item);
}
bool shown(QQuickItem* item) {
    return UiSteps::shown(item);
}
} // namespace

// The player steps in a build without the player screen are skipped, saying why.
#define OPEN_PLAYER_OR_SKIP(...)                                                                             \
    do {                                                                                                     \
        const Opening opening = openPlayer(__VA_ARGS__);                                                     \
        if (opening == Opening::Refused)                                                                     \
            QSKIP("this build has no player screen: the push of Player was refused");                        \
        QVERIFY2(opening == Opening::Shown, qPrintable(steps.where()));                                      \
    } while (false)

class Walkthrough : public QObject {
    Q_OBJECT
    UiFixture ui;
    UiSteps steps{ui};
    WalkShots m_shots{ui};
    std::unique_ptr<SingleInstance> m_instance;
    QObject m_linkOwner;

    // NN-name.png, numbered in the order taken, with the pointer off the controls.
    void shot(const QString& name) {
        QTest::mouseMove(ui.window(), QPoint(ui.window()->width() - 2, ui.window()->height() / 2));
        m_shots.take(name);
    }

    void home(const QStringList& favoritos = {}, const QVariantMap& more = {}, const QString& faults = {}) {
        QVariantMap values = more;
        if (!favoritos.isEmpty())
            values.insert(QStringLiteral("listaProdutorasFavoritos"), favoritos);
        ui.restart(values, faults);
        QVERIFY2(ui.waitForPage(Main::FIRST_SCREEN), qPrintable(steps.where()));
        QVERIFY(ui.waitIdle());
    }
    void tapTo(const QString& control, const QString& screen) { steps.tapTo(control, screen); }
    void tapRowTo(int row, qreal fx, const QString& screen) {
        QTRY_VERIFY(ui.row(row));
        ui.tap(ui.row(row), fx);
        QVERIFY2(ui.waitForPage(screen), qPrintable(steps.where()));
        QVERIFY(ui.waitIdle());
    }
    void typeInto(const QString& field, const QString& text) { steps.typeInto(field, text); }
    int listCount() const {
        return ui.item("listagem") ? ui.item("listagem")->property("count").toInt() : -1;
    }
    void waitImage(const QString& name) { QTRY_COMPARE(ui.item(name)->property("status").toInt(), 1); }
    // Home -> the page of a favourite producer, with its channels and media listed.
    void producer(const QString& code) {
        home({code});
        tapRowTo(0, 0.5, "CanalMidia");
        QTRY_VERIFY(listCount() > 1);
    }
    // The right fifth of a row of TV Aurora's page opens its information.
    void information(int row, const QString& screen, const QString& name) {
        producer("11");
        tapRowTo(row, 0.9, screen);
        QTRY_VERIFY(shown(ui.item("vg_info")));
        waitImage("im_info");
        shot(name);
    }
    // A producer page's row played: the player screen shown, or refused by name in a build without it.
    enum class Opening { Shown, Refused, NotShown };
    // faults: the demo service's, from the tap on.
    Opening openPlayer(const QString& producerCode, int row, const QString& faults = {}) {
        producer(producerCode);
        if (!ui.demo().setFaults(faults))
            return Opening::NotShown;
        bool refused = false;
        auto watch =
            connect(ScreenStack::instance(), &ScreenStack::refused, this,
                    [&refused](const QString& name) { refused = refused || name == Main::PLAYER_SCREEN; });
        ui.tap(ui.row(row), 0.5);
        const bool moved = QTest::qWaitFor(
            [&] { return refused || ScreenStack::instance()->topName() == Main::PLAYER_SCREEN; }, 10000);
        disconnect(watch);
        if (refused)
            return Opening::Refused;
        return moved && ui.waitForPage(Main::PLAYER_SCREEN) ? Opening::Shown : Opening::NotShown;
    }
    // The player component of the player screen shown.
    QObject* player() const {
        QObject* controller = steps.controller();
        return ui.pageName() == Main::PLAYER_SCREEN && controller
                   ? controller->property("videoPlayer").value<QObject*>()
                   : nullptr;
    }
    qint64 picturesDrawn() const {
        auto* surface = qobject_cast<VideoSurface*>(ui.item(QStringLiteral("videoSurface")));
        return surface ? surface->picturesDrawn() : 0;
    }
    // The status overlay gone and a second of pictures drawn.
    void waitPictures() {
        QTRY_VERIFY_WITH_TIMEOUT(picturesDrawn() > 0 && !shown(ui.item("statusOverlay")), 40000);
        const qint64 drawn = picturesDrawn();
        QTRY_VERIFY_WITH_TIMEOUT(picturesDrawn() > drawn + 20, 10000);
    }
    // Sound only: a second and a half played, the status overlay gone and the logo shown.
    void waitSound() {
        QTRY_VERIFY_WITH_TIMEOUT(player() && player()->property("stream").value<VideoStream*>(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(player()->property("stream").value<VideoStream*>()->time() > 1.5, 40000);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(ui.item("statusOverlay")), 20000);
        QVERIFY(shown(ui.item("im_centro")));
        waitImage("im_centro");
    }
    // A tap on the picture is user activity: the bars slide in.
    void showBars() {
        // Above the middle of the picture, where the play-again control may be.
        ui.tap(ui.item("cv_bg"), 0.5, 0.25);
        QTRY_COMPARE(ui.item("vg_info")->y(), 0.0);
        QTest::qWait(200);
    }
    void leavePlayer() {
        showBars();
        tapTo("vg_voltar", "CanalMidia");
    }
    // Home -> settings menu -> the entry's screen.
    void openSetting(int row, const QString& screen) {
        tapTo("bu_configurar", "Configuracao");
        tapRowTo(row, 0.5, screen);
    }
    // The wizard as home opens it on a store without a wizard version.
    void openWizard(const QString& faults = {}) {
        home();
        DadosLocais::gravar("nr_versao_assistente", QString());
        QVERIFY(ui.demo().setFaults(faults));
        ScreenStack::instance()->push("AssistenteInicialBemVindo");
        QVERIFY2(ui.waitForPage("AssistenteInicialBemVindo"), qPrintable(steps.where()));
    }
    // A later launch of the real merovantv with this client's data folder, which hands its link over.
    void launchWithLink(const QString& link) {
        QProcess launch;
        launch.setProcessChannelMode(QProcess::ForwardedChannels);
        launch.start(qEnvironmentVariable("MRV_BIN_DIR") + "/merovantv",
                     {"--data-dir", DadosLocais::directory(), link});
        QVERIFY2(launch.waitForStarted(10000), qPrintable(launch.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(launch.state() == QProcess::NotRunning, 20000);
        QCOMPARE(launch.exitStatus(), QProcess::NormalExit);
        QCOMPARE(launch.exitCode(), 0);
    }

    // Once medium 202 plays, a tap opens its format list (the bars shown first).
    void openFormatList() {
        waitPictures();
        QTRY_VERIFY_WITH_TIMEOUT(player()->property("dl_formato_enabled").toBool(), 5000);
        showBars();
        QQuickItem* list = ui.item("dl_formato");
        ui.tap(list);
        QTRY_VERIFY_WITH_TIMEOUT(list->property("popup").value<QObject*>()->property("opened").toBool(),
                                 5000);
    }

    // A tap on the entry of the open format list, and the player plays that format.
    void chooseInOpenList(QObject* popup, int index) {
        auto* rows =
            popup->property("contentItem").value<QQuickItem*>()->property("item").value<QQuickItem*>();
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(rows, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, index));
        QVERIFY(entry);
        ui.tap(entry);
        QTRY_COMPARE(player()->property("formatoIndex").toInt(), index);
    }

private slots:
    void initTestCase() {
        QVERIFY2(ui.start(), qPrintable(ui.error()));
        // The client's socket for later launches, as merovantv has it.
        m_instance = std::make_unique<SingleInstance>(DadosLocais::directory());
        QString error;
        QCOMPARE(m_instance->claim({}, &error), SingleInstance::Claim::Primary);
        InstanceServer* server = m_instance->listen(&m_linkOwner, &error);
        QVERIFY2(server, qPrintable(error));
        connect(server, &InstanceServer::invoked, this,
                [](const QStringList& arguments) { Main::onInvoke(arguments); });
    }
    void init() { WalkShots::announceStep(); }
    void cleanup() { WalkShots::endStep(); }

    // A new installation: welcome -> network choice -> help -> final -> home.
    void wizard() {
        // The wizard comes first: the home screen is built only when the wizard gives way to it.
        ui.restart({{"nr_versao_assistente", QString()}});
        QTRY_COMPARE(ScreenStack::instance()->topName(), QStringLiteral("AssistenteInicialBemVindo"));
        QVERIFY2(ui.waitForPage("AssistenteInicialBemVindo"), qPrintable(steps.where()));
        shot("wizard-welcome");
        tapTo("bu_avancar", "ConfiguracaoRede");
        QTRY_COMPARE(listCount(), 3);
        ui.tap(ui.row(2));
        QTRY_VERIFY(ui.row(2)->property("selected").toBool());
        QTRY_VERIFY(!textOf(ui.item("lb_tooltip")).isEmpty());
        shot("wizard-network");
        tapTo("bu_avancar", "Ajuda");
        shot("wizard-help");
        tapTo("bu_avancar", "AssistenteInicialFim");
        shot("wizard-final");
        tapTo("bu_avancar", Main::FIRST_SCREEN);
    }

    void wizardNetworkFailure() {
        openWizard("backend.error=-1;backend.message=Serviço indisponível");
        ui.tap(ui.item("bu_avancar"));
        QTRY_COMPARE(steps.banner(), QStringLiteral("Serviço indisponível"));
        QVERIFY(ui.waitIdle());
        shot("wizard-welcome-error");
    }

    void homeWithoutFavourites() {
        home();
        QTRY_VERIFY(shown(ui.item("lb_vazio")));
        shot("home-empty");
    }

    void homeWithFavourites() {
        home({"13", "11"});
        QTRY_COMPARE(listCount(), 2);
        shot("home");
    }

    // Before the update notice: the notice of the last favourites reply stays for the whole run.
    void homeBackendFailure() {
        home({"11"}, {},
             "backend.action=selectProdutora;backend.error=1;backend.message=Serviço em manutenção.");
        QTRY_VERIFY(textOf(ui.item("lb_error")).startsWith("Serviço em manutenção."));
        shot("home-error");
    }

    void homeUpdateNotice() {
        home({"11"}, {}, "backend.update=true");
        QTRY_VERIFY(shown(ui.item("lb_update")));
        shot("home-update");
    }

    void search() {
        home({"11"});
        tapTo("bu_pesquisar", "Pesquisa");
        QTRY_VERIFY(ui.item("ti_pesquisar")->hasActiveFocus());
        ui.typeText("Cultura");
        ui.key(Qt::Key_Return);
        QVERIFY(ui.waitIdle());
        QTRY_COMPARE(listCount(), 1);
        shot("search");
    }

    // The extra search button lists every producer; one of them opens its page.
    void searchEveryProducer() {
        home({"11"});
        tapTo("bu_pesquisarExtra", "Pesquisa");
        QTRY_COMPARE(listCount(), 3);
        shot("search-all");
        tapRowTo(2, 0.5, "CanalMidia");
        QTRY_VERIFY(listCount() > 1);
        shot("producer-boreal");
    }

    void producerPage() {
        home({"11", "12"});
        tapRowTo(0, 0.5, "CanalMidia");
        QTRY_COMPARE(listCount(), 4);
        waitImage("im_fundo");
        shot("producer-aurora");
    }

    void producerWithoutColours() {
        home({"11", "12"});
        tapRowTo(1, 0.5, "CanalMidia");
        QTRY_COMPARE(listCount(), 4);
        shot("producer-cultura");
    }

    void channelInformation() { information(1, "InfoCanal", "info-canal"); }
    void mediumInformation() { information(3, "InfoMidia", "info-midia"); }

    // While the start point is slow to come the ring turns under "Carregando...".
    void playerConnecting() {
        OPEN_PLAYER_OR_SKIP("11", 1, "backend.action=selectCanalDropPoint;backend.delay=4000");
        QTRY_COMPARE_WITH_TIMEOUT(textOf(ui.item("lb_info")), QStringLiteral("Carregando..."), 10000);
        QTest::qWait(500);
        shot("player-canal-conectando");
        leavePlayer();
    }

    // Channel 101 (fragmented MP4) played from TV Aurora's page, the bars in.
    void playerLive() {
        OPEN_PLAYER_OR_SKIP("11", 1);
        waitPictures();
        showBars();
        shot("player-canal");
        leavePlayer();
    }

    // A double tap on the information bar shows the statistics.
    void playerStatistics() {
        OPEN_PLAYER_OR_SKIP("11", 1);
        waitPictures();
        showBars();
        const QPoint bar =
            ui.item("vg_info")->mapToScene(QPointF(ui.item("vg_info")->width() / 2, 10)).toPoint();
        QTest::mouseDClick(ui.window(), Qt::LeftButton, Qt::NoModifier, bar);
        QTRY_VERIFY(shown(ui.item("gr_debug")));
        QTRY_VERIFY(textOf(ui.item("lb_debug")).contains("Stream: "));
        QTest::qWait(600);
        shot("player-canal-estatisticas");
        leavePlayer();
    }

    // Channel 104, sound only: the channel's logo instead of a picture.
    void playerAudioOnly() {
        OPEN_PLAYER_OR_SKIP("12", 2);
        waitSound();
        shot("player-canal-audio");
        leavePlayer();
    }

    // Channel 105, whose viewing limit is reached: the first keep-alive's answer stops it with a text.
    void playerErrorText() {
        OPEN_PLAYER_OR_SKIP("13", 1);
        QTRY_VERIFY_WITH_TIMEOUT(textOf(ui.item("lb_info")).startsWith("Limite de visualizações atingido."),
                                 40000);
        QTest::qWait(300);
        shot("player-limite");
        // Long after the bars' time, the bars and their back control stay with the text.
        QTest::qWait(7000);
        QVERIFY(player()->property("barraVisible").toBool());
        shot("player-limite-barras");
        tapTo("vg_voltar", "CanalMidia");
    }

    // The channel's lookup failing: the service's message in place of the picture.
    void playerLookupFailure() {
        OPEN_PLAYER_OR_SKIP(
            "11", 1,
            "backend.action=selectCanal;backend.error=1;backend.message=Canal temporariamente fora do ar.");
        QTRY_COMPARE_WITH_TIMEOUT(textOf(ui.item("lb_info")),
                                  QStringLiteral("Canal temporariamente fora do ar."), 15000);
        QTest::qWait(300);
        shot("player-canal-erro");
        leavePlayer();
    }

    // Medium 201 on demand: the time slider with the marks of the pieces fetched.
    void playerOnDemand() {
        OPEN_PLAYER_OR_SKIP("11", 3);
        waitPictures();
        QTRY_VERIFY_WITH_TIMEOUT(ui.item("bufferMark"), 20000);
        QTRY_VERIFY(player()->property("hs_time_enabled").toBool());
        showBars();
        shot("player-midia");
        // A tap on the track at two thirds seeks to the nearest seek point; pieces from there are marked.
        ui.tap(ui.item("hs_time"), 0.67, 0.5);
        QTRY_VERIFY_WITH_TIMEOUT(player()->property("elapsedSeconds").toDouble() >= 17, 15000);
        waitPictures();
        showBars();
        ui.tap(ui.item("bu_conectar"));
        QTRY_VERIFY(!player()->property("isPlaying").toBool());
        QTest::qWait(300);
        shot("player-midia-pausado");
        leavePlayer();
    }

    // Medium 202 comes in two formats: the list of them, open.
    void playerFormats() {
        OPEN_PLAYER_OR_SKIP("12", 3);
        openFormatList();
        QPointer<QQuickItem> list = ui.item("dl_formato");
        QTest::qWait(300);
        shot("player-midia-formatos");
        // The back key closes the list, and only the list; the next one leaves the player.
        ui.key(Qt::Key_Escape);
        QTRY_VERIFY(list && !list->property("popup").value<QObject*>()->property("opened").toBool());
        QTest::qWait(300);
        QCOMPARE(ui.pageName(), Main::PLAYER_SCREEN);
        steps.backKeyTo("CanalMidia");
    }

    // The sound controls in the bars, muted by a tap on their button; M brings the sound back.
    void playerVolume() {
        OPEN_PLAYER_OR_SKIP("11", 3);
        waitPictures();
        showBars();
        ui.tap(ui.item("bu_mudo"));
        QTRY_VERIFY(PlayerVolume::instance()->muted());
        QTest::qWait(300);
        shot("player-volume-mudo");
        ui.key(Qt::Key_M);
        QTRY_VERIFY(!PlayerVolume::instance()->muted());
        leavePlayer();
    }

    // A desktop's display: the player in the window as the user has it; F gives the window its full
    // screen, Esc the window back, at its size, still on the player.
    void playerFullScreenDesktop() {
        producer("11");
        Device::instance()->setScreenSizeOverride(QSize(1280, 800));
        ui.window()->resize(QSize(960, 640));
        QTRY_COMPARE(ui.window()->size(), QSize(960, 640));
        tapRowTo(3, 0.5, Main::PLAYER_SCREEN);
        waitPictures();
        // A bare X server has no window manager to give the window its full screen: the step checks
        // the toggle, and the picture is the window as the user sized it.
        ui.key(Qt::Key_F);
        QTRY_VERIFY(Device::instance()->fullScreen());
        ui.key(Qt::Key_Escape);
        QTRY_VERIFY(!Device::instance()->fullScreen());
        QCOMPARE(ui.pageName(), Main::PLAYER_SCREEN);
        QTest::qWait(300);
        shot("player-desktop-janela");
        steps.backKeyTo("CanalMidia");
        Device::instance()->setScreenSizeOverride(QSize(480, 800));
        ui.window()->resize(QSize(480, 800));
    }

    // Medium 202 at about 00:06, the other format chosen: it goes on from there.
    void playerFormatAtATime() {
        OPEN_PLAYER_OR_SKIP("12", 3);
        waitPictures();
        QTRY_VERIFY_WITH_TIMEOUT(player()->property("elapsedSeconds").toDouble() > 6, 15000);
        showBars();
        QQuickItem* list = ui.item("dl_formato");
        ui.tap(list);
        QObject* popup = list->property("popup").value<QObject*>();
        QTRY_VERIFY(popup->property("opened").toBool());
        chooseInOpenList(popup, 1);
        QTest::qWait(500);
        waitPictures();
        showBars();
        shot("player-midia-formato-mesmo-tempo");
        leavePlayer();
    }

    // Medium 201 played to its end: the last picture, with the play-again control.
    void playerEndWithReplay() {
        OPEN_PLAYER_OR_SKIP("11", 3);
        waitPictures();
        QTRY_VERIFY(player()->property("hs_time_enabled").toBool());
        QMetaObject::invokeMethod(player(), "hs_time_change", Q_ARG(double, 26.0));
        QTRY_VERIFY_WITH_TIMEOUT(shown(ui.item("bu_assistirNovamente")), 20000);
        QTest::qWait(300);
        shot("player-midia-fim");
        leavePlayer();
    }

    // The two-hour medium 204, left at 01:31 last time: it goes on from there, with "start over".
    void playerResume() {
        home({"13"}, {{PosicoesMidia::KEY, QStringList{QStringLiteral("204=91.0")}}});
        auto record = std::make_shared<CatalogueRecord>();
        record->set(QStringLiteral("cd_midia"), QStringLiteral("204"));
        Brivane::canalMidiaSelecionado = record;
        if (!Player::open())
            QSKIP("this build has no player screen: the push of Player was refused");
        QVERIFY(ui.waitForPage(Main::PLAYER_SCREEN));
        waitPictures();
        QTRY_VERIFY(shown(ui.item("bu_comecarInicio")));
        showBars();
        shot("player-midia-continuar");
        showBars();
        tapTo("vg_voltar", Main::FIRST_SCREEN);
    }

    // The list of formats left open past the bars' time: the bars stay under it, and the choice plays.
    void playerFormatListLeftOpen() {
        OPEN_PLAYER_OR_SKIP("12", 3);
        openFormatList();
        QPointer<QQuickItem> list = ui.item("dl_formato");
        auto* popup = list->property("popup").value<QObject*>();
        QTest::qWait(8000);
        QVERIFY(player()->property("barraVisible").toBool());
        shot("player-midia-formatos-aberto");
        chooseInOpenList(popup, 1);
        leavePlayer();
    }

    // A slow lookup: from the tap on, the ring, "Carregando..." and the channel's name.
    void playerSlowLookup() {
        OPEN_PLAYER_OR_SKIP("11", 1, "backend.action=selectCanal;backend.delay=4000");
        QTRY_VERIFY(shown(ui.item("statusOverlay")));
        QCOMPARE(textOf(ui.item("lb_nome")), QStringLiteral("Aurora Ao Vivo"));
        QTest::qWait(300);
        shot("player-consulta-lenta");
        leavePlayer();
        QVERIFY(ui.demo().clearFaults());
    }

    void settingsMenu() {
        home();
        tapTo("bu_configurar", "Configuracao");
        QTRY_COMPARE(listCount(), 3);
        shot("settings-menu");
    }

    // The demo service's login: saved, and the menu names the user.
    void loginRight() {
        home();
        openSetting(0, "ConfiguracaoLogin");
        ui.tap(ui.item("ch_restrito"));
        typeInto("ti_usuario", "demo");
        ui.key(Qt::Key_Return);
        QTRY_VERIFY(ui.item("ti_senha_field")->hasActiveFocus());
        ui.typeText("demo");
        shot("settings-login");
        ui.key(Qt::Key_Return);
        QVERIFY2(ui.waitForPage("Configuracao"), qPrintable(steps.where()));
        QTRY_COMPARE(ui.row(0)->property("message").toString(), QStringLiteral("demo"));
        shot("settings-menu-user");
    }

    void loginWrong() {
        home();
        openSetting(0, "ConfiguracaoLogin");
        ui.tap(ui.item("ch_restrito"));
        typeInto("ti_usuario", "demo");
        typeInto("ti_senha", "errada");
        ui.tap(ui.item("bu_avancar"));
        QTRY_COMPARE(steps.banner(), QStringLiteral("Usuário e senha inválidos."));
        QVERIFY(ui.waitIdle());
        shot("settings-login-invalid");
    }

    void loginBackendFailure() {
        home();
        openSetting(0, "ConfiguracaoLogin");
        ui.tap(ui.item("ch_restrito"));
        typeInto("ti_usuario", "outro");
        typeInto("ti_senha", "segredo");
        QVERIFY(ui.demo().setFaults("backend.error=-1;backend.message=Erro interno"));
        ui.tap(ui.item("bu_avancar"));
        QTRY_VERIFY(steps.banner().startsWith("Erro interno"));
        QVERIFY(ui.waitIdle());
        shot("settings-login-fault");
    }

    void language() {
        home();
        openSetting(1, "ConfiguracaoIdioma");
        QTRY_COMPARE(listCount(), 3);
        ui.tap(ui.row(1));
        QTRY_VERIFY(ui.row(1)->property("selected").toBool());
        shot("settings-language");
    }

    void network() {
        home();
        openSetting(2, "ConfiguracaoRede");
        QTRY_COMPARE(listCount(), 3);
        ui.tap(ui.row(1));
        QTRY_VERIFY(!textOf(ui.item("lb_tooltip")).isEmpty());
        shot("settings-network");
    }

    void help() {
        home();
        tapTo("bu_ajuda", "Ajuda");
        shot("help");
    }

    // In a domain "3" build welcome asks for the access code; an expired one is refused, the demo's
    // valid one ends on its producer's page.
    void accessCode() {
        openWizard();
        Brivane::cd_dominio = QStringLiteral("3");
        tapTo("bu_avancar", "ConfiguracaoAcessoTemporario");
        typeInto("ti_senha_acesso_temporario", "demo2027");
        shot("access-code");
        typeInto("ti_senha_acesso_temporario", "EXPIRED1");
        ui.key(Qt::Key_Return);
        QTRY_COMPARE(steps.banner(), QStringLiteral("Token expirado."));
        QVERIFY(ui.waitIdle());
        shot("access-code-expired");
        typeInto("ti_senha_acesso_temporario", "DEMO2027");
        tapTo("bu_avancar", "AssistenteInicialFim");
        tapTo("bu_avancar", "CanalMidia");
        QTRY_VERIFY(listCount() > 1);
        shot("access-code-producer");
    }

    // merovantv://abrir/canal_101 given to a later launch of merovantv, which hands it to this client.
    void linkToChannel() {
        home({"11"});
        QStringList refused;
        auto watch = connect(ScreenStack::instance(), &ScreenStack::refused, this,
                             [&refused](const QString& name) { refused.append(name); });
        launchWithLink("merovantv://abrir/canal_101");
        QTRY_VERIFY_WITH_TIMEOUT(ScreenStack::instance()->topName() == Main::PLAYER_SCREEN ||
                                     refused.contains(Main::PLAYER_SCREEN),
                                 15000);
        disconnect(watch);
        if (ScreenStack::instance()->topName() == Main::PLAYER_SCREEN) {
            QVERIFY(ui.waitForPage(Main::PLAYER_SCREEN));
            waitPictures();
            showBars();
        }
        shot("link-canal");
    }

    // A link to a channel the service does not have: home says so.
    void linkNotFound() {
        home({"11"});
        launchWithLink("merovantv://abrir/canal_999");
        QTRY_COMPARE_WITH_TIMEOUT(steps.banner(), kNotFound, 15000);
        QTRY_VERIFY(!shown(ui.item("bi_busy")));
        shot("link-not-found");
    }
};

namespace {
// Pictures of an earlier walk would mix with this one's numbers.
void clearOldShots(const QString& folder) {
    QDir dir(folder);
    for (const QString& name : dir.entryList({"[0-9][0-9]-*.png"}, QDir::Files))
        dir.remove(name);
}
} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QStringList arguments = app.arguments();
    const bool keyboard = arguments.size() > 1 && arguments.at(1) == QLatin1String("--keyboard");
    if (keyboard)
        arguments.removeAt(1);
    if (arguments.size() < 2 || arguments.at(1).startsWith('-')) {
        std::fprintf(stderr,
                     "usage: merovantv-walkthrough [--keyboard] OUTDIR [Qt Test options and step names]\n");
        return 2;
    }
    const QString folder = QDir(arguments.takeAt(1)).absolutePath();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "merovantv-walkthrough: cannot make %s\n", qPrintable(folder));
        return 1;
    }
    clearOldShots(folder);
    qputenv("MRV_SCREENSHOT_DIR", folder.toLocal8Bit());
    // merovantv-demo and merovantv beside this program unless told otherwise.
    if (qEnvironmentVariableIsEmpty("MRV_BIN_DIR"))
        qputenv("MRV_BIN_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
    if (keyboard) {
        std::unique_ptr<QObject> walk(makeKeyboardWalkthrough());
        return QTest::qExec(walk.get(), arguments);
    }
    Walkthrough walk;
    return QTest::qExec(&walk, arguments);
}

#include "Walkthrough.moc"
