/*
 * Takes an access code from the field, has the backend validate it and acts on the answer. Both
 * the advance button and leaving the screen lead to validaCodigo, which sends the cleaned code and
 * marks the screen busy until hs_acesso_result sorts the answer into accepted, refused or failed.
 * An accepted code either moves the wizard on or is stored and opens the producer. A failed call
 * lets the next way back leave without validating.
 */
#include "views/ConfiguracaoAcessoTemporario.h"

#include "Brivane.h"
#include "communication/Conteudo.h"
#include "framework/util/DataUtil.h"
#include "util/DadosLocais.h"

ConfiguracaoAcessoTemporario::ConfiguracaoAcessoTemporario(QObject* parent) : ConfiguracaoTela(parent) {}

void ConfiguracaoAcessoTemporario::setTi_senha_acesso_temporario(const QString& codigo) {
    if (m_codigo == codigo)
        return;
    m_codigo = codigo;
    emit ti_senha_acesso_temporarioChanged();
}

QString ConfiguracaoAcessoTemporario::limpaCodigo(const QString& codigo) {
    return DataUtil::unformatText(codigo.toUpper());
}

void ConfiguracaoAcessoTemporario::onBuild() {
    setTi_senha_acesso_temporario(Brivane::senha_acesso_temporario);
}

void ConfiguracaoAcessoTemporario::bu_avancarClicked() {
    hideError();
    if (!m_codigo.isEmpty())
        validaCodigo();
}

// Outside the wizard leaving validates the code; with an empty field the screen stays.
void ConfiguracaoAcessoTemporario::voltar() {
    voltarGravando([this] {
        if (!m_codigo.isEmpty())
            validaCodigo();
    });
}

// The field is rewritten with the cleaned code, so the user sees exactly what is sent. The
// callback carries its own copy, because the field can be edited while the answer is on its way.
void ConfiguracaoAcessoTemporario::validaCodigo() {
    // One validation at a time: its answer decides where the screen goes.
    if (bi_busy())
        return;
    const QString codigo = limpaCodigo(m_codigo);
    setTi_senha_acesso_temporario(codigo);
    setBusy(true);
    Conteudo::validaAcessoTemporario(
        codigo, [this, codigo](const BackendResponsePtr& response) { hs_acesso_result(response, codigo); },
        this);
}

void ConfiguracaoAcessoTemporario::hs_acesso_result(const BackendResponsePtr& response,
                                                    const QString& codigo) {
    setBusy(false);
    if (!response->success()) {
        falhaSemGravar(response->errorMessage());
        return;
    }
    // "1" accepts the code and "2" means it has expired; any other value, a missing one included,
    // is reported as not found.
    const QString acessoValido = response->body().attribute(QStringLiteral("acessoValido"));
    if (acessoValido == QLatin1String("1"))
        codigoAceito(codigo);
    else if (acessoValido == QLatin1String("2"))
        codigoRecusado(QStringLiteral("Token expirado."));
    else
        codigoRecusado(QStringLiteral("Token não encontrado."));
}

void ConfiguracaoAcessoTemporario::codigoAceito(const QString& codigo) {
    if (assistente()) {
        // The wizard's last screen stores it.
        Brivane::senha_acesso_temporario = codigo;
        stack()->push(QStringLiteral("AssistenteInicialFim"));
        return;
    }
    // The order matters: the code goes to the store first, then the configuration is loaded, and
    // only then is the producer requested.
    DadosLocais::gravar(QStringLiteral("senha_acesso_temporario"), codigo);
    Brivane::carregaConfiguracao();
    abreProdutoraAcessoTemporario();
}

// The stored code stays as it was; only the one held for this run is dropped.
void ConfiguracaoAcessoTemporario::codigoRecusado(const QString& mensagem) {
    Brivane::senha_acesso_temporario.clear();
    setSairSemGravar(false);
    showError(mensagem);
}
