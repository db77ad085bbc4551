/*
 * Fills the application-wide static state from the build constants, the settings store and the two
 * addresses given at start, and bundles part of it for the backend calls. The store is read only
 * while the settings load, so a value changed there is not seen here until they are loaded again.
 */
#include "Brivane.h"

#include "BuildConfig.h"
#include "framework/util/FileAddress.h"
#include "util/DadosLocais.h"

namespace {
// A value that QVariant cannot turn into text reads as an empty string, which the loading code
// treats as not set.
QString stored(const char* key) {
    return DadosLocais::retornar(QString::fromLatin1(key)).toString();
}
} // namespace

void Brivane::startUp(const QString& backendAddress, const QString& siteAddress) {
    cd_dominio.reset();
    // An empty build code leaves cd_dominio unset instead of set to an empty text.
    if (const QString domain = QString::fromLatin1(BuildConfig::domainCode); !domain.isEmpty())
        cd_dominio = domain;
    carregaConfiguracao();
    carregaVersao();
    FileAddress::backendUrl = backendAddress;
    urlApp = siteAddress;
    strNome = QStringLiteral("MerovanTV");
    strRodape = QStringLiteral("MerovanTV Mobile");
}

void Brivane::carregaConfiguracao() {
    cd_idioma_preferencia = stored("cd_idioma_preferencia");
    idioma_preferencia = stored("idioma_preferencia");
    // The code alone decides: without one, a stored language name is replaced too, so that default
    // code 1 never appears beside another language's name.
    if (cd_idioma_preferencia.isEmpty()) {
        cd_idioma_preferencia = QStringLiteral("1");
        idioma_preferencia = QStringLiteral("(Idioma Padrão)");
    }
    cd_rede_produtora = stored("cd_rede_produtora");
    rede_produtora_abreviado = stored("rede_produtora_abreviado");
    usuario = stored("usuario");
    // A digest left in the store without a user is ignored, so loading never pairs a password with
    // an empty usuario.
    senha = usuario.isEmpty() ? QString() : stored("senha");
    senha_acesso_temporario = stored("senha_acesso_temporario");
}

void Brivane::carregaVersao() {
    versaoMobile = QString::fromLatin1(BuildConfig::version);
}

BackendIdentity Brivane::backendIdentity() {
    // The values go by position and the first six are all QString, so swapping two would still
    // compile.
    return {versaoMobile, cd_idioma_preferencia, usuario, senha, senha_acesso_temporario, cd_rede_produtora,
            cd_dominio};
}

void Brivane::reset() {
    usuario.clear();
    senha.clear();
    senha_acesso_temporario.clear();
    cd_idioma_preferencia = QStringLiteral("1");
    idioma_preferencia = QStringLiteral("(Idioma Padrão)");
    cd_rede_produtora.clear();
    rede_produtora_abreviado.clear();
    argumentosBrowser.reset();
    cd_dominio.reset();
    executandoAssistente = false;
    recarregarFavoritos = true;
    atualizacaoDisponivel = false;
    arr_favoritos.reset();
    arr_pesquisa.reset();
    arrPesquisaRede.reset();
    arrPesquisaIdioma.reset();
    itemSelecionadoFavoritos.reset();
    itemSelecionadoPesquisa.reset();
    itemSelecionadoRede.reset();
    itemSelecionadoIdioma.reset();
    produtoraSelecionada.reset();
    canalMidiaSelecionado.reset();
}
