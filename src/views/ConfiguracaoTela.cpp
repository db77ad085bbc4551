/*
 * Gives the settings and first-run screens their common ways out. The back control, the swipe and
 * the back key all end in the virtual voltar, which a screen overrides to save first, often
 * through voltarGravando. A failed backend call sets a flag that voltarGravando checks before
 * anything else, so the user can still get out. The last part loads the access code's producer and
 * opens its page.
 */
#include "views/ConfiguracaoTela.h"

#include "Brivane.h"
#include "framework/async/AsyncReturn.h"
#include "platform/device/BackKeyEvent.h"
#include "platform/device/Device.h"

#include <QPointer>

ConfiguracaoTela::ConfiguracaoTela(QObject* parent) : ScreenController(parent) {}

bool ConfiguracaoTela::assistente() {
    return Brivane::executandoAssistente;
}

QString ConfiguracaoTela::mensagemSemGravar(const QString& errorMessage) {
    return errorMessage + SEM_GRAVAR;
}

void ConfiguracaoTela::setSairSemGravar(bool sair) {
    if (m_sairSemGravar == sair)
        return;
    m_sairSemGravar = sair;
    emit sairSemGravarChanged();
}

void ConfiguracaoTela::voltar() {
    if (keyboardShowing())
        emit clearFieldFocus();
    else
        stack()->pop();
}

// With the keyboard up a swipe does nothing at all, unlike the back control, which then hides the
// keyboard.
void ConfiguracaoTela::onSwipeRight() {
    if (!keyboardShowing())
        voltar();
}

// The event is left untouched for screens that do not take the key; for the others the default
// action is stopped first, so that one press does not go back twice.
void ConfiguracaoTela::onBackKeyReleased(BackKeyEvent* event) {
    if (!consomeTeclaVoltar())
        return;
    event->preventDefault();
    voltar();
}

// The order of the tests is the rule: after a failure the screen closes even with the keyboard up,
// and in the wizard gravar is never reached.
void ConfiguracaoTela::voltarGravando(const std::function<void()>& gravar) {
    if (sairSemGravar())
        stack()->pop();
    else if (keyboardShowing())
        emit clearFieldFocus();
    else if (assistente())
        stack()->pop();
    else
        gravar();
}

bool ConfiguracaoTela::keyboardShowing() const {
    return device()->keyboardHeight() > 0;
}

void ConfiguracaoTela::falhaSemGravar(const QString& errorMessage) {
    setSairSemGravar(true);
    showError(mensagemSemGravar(errorMessage));
}

void ConfiguracaoTela::abreProdutoraAcessoTemporario() {
    setBusy(true);
    // The loader's call has no owner: the answer must find out whether the screen is still there.
    QPointer<ConfiguracaoTela> self(this);
    // The event's values are passed on inside the callback, and nothing is touched if the screen
    // has been destroyed meanwhile.
    Brivane::carregaProdutora(AsyncReturn([self](const AsyncEventPtr& event) {
        if (self)
            self->produtoraCarregada(event->success(), event->errorMessage());
    }));
}

// A successful call can still bring no producer, which gives a notice instead of opening an empty
// page.
void ConfiguracaoTela::produtoraCarregada(bool success, const QString& errorMessage) {
    setBusy(false);
    if (!success)
        showError(errorMessage);
    else if (!Brivane::produtoraSelecionada)
        showNotice(QStringLiteral("Produtora não encontrada."));
    else
        stack()->push(QStringLiteral("CanalMidia"));
}
