/*
 * Edits the login for restricted content and stores it once the backend confirms it. Each way out
 * ends in gravar, which closes the screen if nothing changed, stores an empty login if restricted
 * access is off, asks for missing fields, or sends the login for validation. Only hs_login_result
 * goes on to gravaLogin after a validation, and gravaLogin closes the screen. The password field
 * starts with a mask, since only a digest of the password is stored.
 */
#include "views/ConfiguracaoLogin.h"

#include "Brivane.h"
#include "communication/Conteudo.h"
#include "util/DadosLocais.h"

ConfiguracaoLogin::ConfiguracaoLogin(QObject* parent) : ConfiguracaoTela(parent) {}

void ConfiguracaoLogin::setCh_restrito(bool restrito) {
    if (m_restrito == restrito)
        return;
    m_restrito = restrito;
    emit ch_restritoChanged();
}

void ConfiguracaoLogin::setTi_usuario(const QString& usuario) {
    if (m_usuario == usuario)
        return;
    m_usuario = usuario;
    emit ti_usuarioChanged();
}

void ConfiguracaoLogin::setTi_senha(const QString& senha) {
    if (m_senha == senha)
        return;
    m_senha = senha;
    emit ti_senhaChanged();
}

// Each activation with a stored user puts the stored name and the mask back in the fields,
// replacing unsaved edits.
void ConfiguracaoLogin::onActivate() {
    if (Brivane::usuario.isEmpty()) {
        setCh_restrito(false);
        return;
    }
    setCh_restrito(true);
    setTi_usuario(Brivane::usuario);
    setTi_senha(MASCARA_SENHA);
}

// After a failed backend call the screen closes at once. Otherwise gravar decides, and the screen
// stays open while a validation runs or when a field is missing.
void ConfiguracaoLogin::voltar() {
    if (sairSemGravar())
        stack()->pop();
    else
        gravar();
}

// The save rule.
void ConfiguracaoLogin::gravar() {
    // A validation on its way decides; a second way out meanwhile would save or pop twice.
    if (bi_busy())
        return;
    // The mask still in place means the password was not touched, so together with an unchanged
    // user there is nothing to validate or store.
    if (m_usuario == Brivane::usuario && m_senha == MASCARA_SENHA) {
        stack()->pop();
        return;
    }
    if (!m_restrito) {
        gravaLogin(QString(), QString());
        return;
    }
    if (m_usuario.isEmpty() || m_senha.isEmpty()) {
        setSairSemGravar(false);
        showError(QStringLiteral("Para liberar conteúdo de acesso restrito informe seu usuário e senha."));
        return;
    }
    hideError();
    hs_login_send();
}

void ConfiguracaoLogin::hs_login_send() {
    setBusy(true);
    // The digest of whatever the field holds, the mask included. What is stored on success is what was
    // validated.
    Conteudo::validaLogin(
        m_usuario, m_cripto.wmd5(m_senha),
        [this, usuario = m_usuario, senha = m_senha](const BackendResponsePtr& response) {
            hs_login_result(response, usuario, senha);
        },
        this);
}

void ConfiguracaoLogin::hs_login_result(const BackendResponsePtr& response, const QString& usuario,
                                        const QString& senha) {
    setBusy(false);
    if (!response->success()) {
        falhaSemGravar(response->errorMessage());
        return;
    }
    // Anything but the exact text "true" is a refusal. The flag is cleared so that the next way
    // back validates again, even after an earlier backend failure.
    if (response->body().attribute(QStringLiteral("loginValido")) != QLatin1String("true")) {
        setSairSemGravar(false);
        showError(QStringLiteral("Usuário e senha inválidos."));
        return;
    }
    gravaLogin(usuario, senha);
}

// Stores first and loads the configuration afterwards, so the application state follows the new
// login before the screen below reappears.
void ConfiguracaoLogin::gravaLogin(const QString& usuario, const QString& senha) {
    DadosLocais::gravar(
        {{QStringLiteral("usuario"), usuario}, {QStringLiteral("senha"), m_cripto.wmd5(senha)}});
    Brivane::carregaConfiguracao();
    Brivane::recarregarFavoritos = true;
    stack()->pop();
}
