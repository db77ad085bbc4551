/*
 * Starts the first-run wizard: building the screen marks the wizard as running, and the advance
 * button requests the networks and picks the next screen from the answer. The button is off from
 * the click until the answer arrives, so a second click sends nothing.
 */
#include "views/AssistenteInicialBemVindo.h"

#include "Brivane.h"
#include "framework/async/AsyncReturn.h"

#include <QPointer>

AssistenteInicialBemVindo::AssistenteInicialBemVindo(QObject* parent) : ConfiguracaoTela(parent) {}

void AssistenteInicialBemVindo::onBuild() {
    Brivane::executandoAssistente = true;
}

bool AssistenteInicialBemVindo::haEscolha(const RecordList& redes) {
    const bool dominio = Brivane::cd_dominio && !Brivane::cd_dominio->isEmpty();
    // Without a domain code 1 row leaves no choice; with one, 2 rows do.
    return redes.size() != (dominio ? 2 : 1);
}

void AssistenteInicialBemVindo::bu_avancarClicked() {
    if (!m_avancar)
        return;
    setBusy(true);
    setAvancar(false);
    // The screen may be gone when the answer comes; the guarded pointer is then null and the
    // answer is dropped.
    QPointer<AssistenteInicialBemVindo> self(this);
    Brivane::carregaRedes(AsyncReturn([self](const AsyncEventPtr& event) {
        if (self)
            self->redesRecebidas(event);
    }));
}

void AssistenteInicialBemVindo::redesRecebidas(const AsyncEventPtr& event) {
    setBusy(false);
    setAvancar(true);
    const RecordListPtr redes = event->success() ? event->data().value<RecordListPtr>() : nullptr;
    if (!redes) {
        showError(event->errorMessage());
        return;
    }
    if (Brivane::cd_dominio.value_or(QString()) == QLatin1String("3")) {
        stack()->push(QStringLiteral("ConfiguracaoAcessoTemporario"));
    } else if (!haEscolha(*redes) && !redes->isEmpty()) {
        // The wizard's last screen stores whatever network is set here.
        Brivane::itemSelecionadoRede = redes->first();
        stack()->push(QStringLiteral("Ajuda"));
    } else {
        stack()->push(QStringLiteral("ConfiguracaoRede"));
    }
}

void AssistenteInicialBemVindo::setAvancar(bool avancar) {
    if (m_avancar == avancar)
        return;
    m_avancar = avancar;
    emit bu_avancarChanged();
}
