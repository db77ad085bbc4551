#include "views/MainView.h"

#include "Brivane.h"
#include "communication/Conteudo.h"
#include "platform/device/Device.h"
#include "platform/time/TimeSource.h"
#include "platform/time/Timer.h"
#include "util/DadosLocais.h"

#include <QPointer>
#include <QUrl>

MainView::MainView(QObject* parent) : ScreenController(parent) {}

QString MainView::rodape() {
    QString text = Brivane::strRodape + QLatin1Char(' ') + Brivane::versaoMobile;
    if (!Brivane::usuario.isEmpty())
        text += QStringLiteral(" - ") + Brivane::usuario;
    return text;
}

void MainView::onActivate() {
    hideError();
    device()->setDefaultOrientation();
    m_rodape = rodape();
    emit ab_rodapeChanged();
    if (Brivane::argumentosBrowser && !Brivane::argumentosBrowser->isEmpty()) {
        awaitLink();
        return;
    }
    if (pushFirstRunScreens())
        return;
    if (Brivane::recarregarFavoritos)
        loadFavoritos();
    else
        showCachedList();
}

void MainView::onDeactivate() {
    if (m_retryTimer)
        m_retryTimer->stop();
}

// The wizard comes first when its stored version is not the current one; a build with the domain code
// "3" goes to the temporary access code instead of the favourites.
QString MainView::firstRunScreen() {
    if (Brivane::argumentosBrowser && !Brivane::argumentosBrowser->isEmpty())
        return {};
    if (DadosLocais::retornar(QStringLiteral("nr_versao_assistente")).toString() != NR_VERSAO_ASSISTENTE)
        return QStringLiteral("AssistenteInicialBemVindo");
    if (Brivane::cd_dominio.value_or(QString()) == QLatin1String("3")) {
        const bool semCodigo =
            DadosLocais::retornar(QStringLiteral("senha_acesso_temporario")).toString().isEmpty();
        return semCodigo ? QStringLiteral("AssistenteInicialBemVindo")
                         : QStringLiteral("ConfiguracaoAcessoTemporario");
    }
    return {};
}

bool MainView::pushFirstRunScreens() {
    const QString screen = firstRunScreen();
    if (screen.isEmpty())
        return false;
    stack()->push(screen);
    return true;
}

void MainView::showCachedList() {
    m_listagem.setList(Brivane::arr_favoritos);
    setListagemIndex(rowOf(m_listagem, Brivane::itemSelecionadoFavoritos));
    setVazio(m_listagem.count() == 0);
}

// While a link is handled the list waits; the two timers run whatever becomes of the link.
void MainView::awaitLink() {
    setBusy(true);
    showNotice(QStringLiteral("Aguarde o carregamento"));
    TimeSource& time = TimeSource::instance();
    time.callLater(this, kLinkWaitMs,
                   [this] { showError(QStringLiteral("Conteúdo não encontrado ou sem permissão.")); });
    time.callLater(this, kLinkWaitMs, [this] { setBusy(false); });
}

void MainView::loadFavoritos() {
    if (m_retryTimer)
        m_retryTimer->stop();
    setBusy(true);
    m_listagem.clear();
    setListagemIndex(-1);
    auto list = std::make_shared<RecordList>();
    Brivane::arr_favoritos = list;
    // No owner: a reply that comes after the screen has gone still fills the cache.
    QPointer<MainView> self(this);
    Conteudo::selectProdutora(
        [self, list](const BackendResponsePtr& response) {
            hs_produtoras_result(list, response);
            if (self)
                self->showFavoritos(list, response);
        },
        nullptr);
}

// The part of the reply that outlives the screen: the cached list and the reload flag.
void MainView::hs_produtoras_result(const RecordListPtr& list, const BackendResponsePtr& response) {
    if (!response->success() || Brivane::arr_favoritos != list)
        return;
    appendProdutoras(response->body().firstChildElement(QStringLiteral("lista_produtora")), *list);
    Brivane::recarregarFavoritos = false;
}

// The panel goes by the producers the reply gave, not by whether its list had any content: a list
// holding only text or other elements has no producer to show.
void MainView::showFavoritos(const RecordListPtr& list, const BackendResponsePtr& response) {
    setBusy(false);
    if (!response->success()) {
        showError(response->errorMessage());
        setFalhou(true);
        scheduleRetry();
        return;
    }
    m_retry.succeeded();
    setFalhou(false);
    hideError();
    setUpdate(response->body().attribute(QStringLiteral("update")) == QLatin1String("true"));
    if (!list->isEmpty()) {
        m_listagem.setList(list);
        setVazio(false);
    } else {
        setVazio(true);
    }
}

// The next automatic request, on the wait that grows with each failure in a row; only while home is
// shown (a covered home is built anew, and asks again, when it returns).
void MainView::scheduleRetry() {
    m_retry.failed(TimeSource::instance().elapsedMs());
    if (!active())
        return;
    if (!m_retryTimer) {
        m_retryTimer = TimeSource::instance().createTimer(this);
        m_retryTimer->setSingleShot(true);
        connect(m_retryTimer, &Timer::timeout, this, &MainView::retryDue);
    }
    m_retryTimer->start(m_retry.currentMs());
}

void MainView::retryDue() {
    if (active() && m_falhou && !bi_busy())
        loadFavoritos();
}

// Asked by hand: at once, and the banner goes while the request runs.
void MainView::bu_tentarNovamenteClicked() {
    if (bi_busy())
        return;
    hideError();
    loadFavoritos();
}

void MainView::listagemTapped(int row) {
    const RecordPtr record = m_listagem.at(row);
    if (!record)
        return;
    setListagemIndex(row);
    Brivane::itemSelecionadoFavoritos = record;
    Brivane::produtoraSelecionada = record;
    stack()->push(QStringLiteral("CanalMidia"));
}

void MainView::bu_pesquisarClicked() {
    stack()->push(QStringLiteral("Pesquisa"));
}
void MainView::bu_configurarClicked() {
    stack()->push(QStringLiteral("Configuracao"));
}
void MainView::bu_ajudaClicked() {
    stack()->push(QStringLiteral("Ajuda"));
}
void MainView::bu_pesquisarExtraClicked() {
    stack()->push(QStringLiteral("Pesquisa"), {{QStringLiteral("autoSearch"), true}});
}
void MainView::siteClicked() {
    device()->openUrl(QUrl(Brivane::urlApp));
}

void MainView::setListagemIndex(int index) {
    if (m_listagemIndex == index)
        return;
    m_listagemIndex = index;
    emit listagemIndexChanged();
}

void MainView::setVazio(bool vazio) {
    if (m_vazio == vazio)
        return;
    m_vazio = vazio;
    emit lb_vazioChanged();
}

void MainView::setFalhou(bool falhou) {
    if (m_falhou == falhou)
        return;
    m_falhou = falhou;
    emit bu_tentarNovamenteChanged();
}

void MainView::setUpdate(bool update) {
    if (Brivane::atualizacaoDisponivel == update)
        return;
    Brivane::atualizacaoDisponivel = update;
    emit lb_updateChanged();
}
