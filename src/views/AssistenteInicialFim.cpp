#include "views/AssistenteInicialFim.h"

#include "Brivane.h"
#include "util/DadosLocais.h"
#include "views/AssistenteInicialBemVindo.h"

AssistenteInicialFim::AssistenteInicialFim(QObject* parent) : ConfiguracaoTela(parent) {}

// The wizard's version, the network and the access code go to the store together, in one write; then the
// state takes them.
void AssistenteInicialFim::gravaEscolhas() {
    QVariantMap escolhas{
        {QStringLiteral("nr_versao_assistente"), AssistenteInicialBemVindo::nr_versao_assistente}};
    if (const RecordPtr& rede = Brivane::itemSelecionadoRede) {
        escolhas.insert(QStringLiteral("cd_rede_produtora"),
                        rede->value(QStringLiteral("cd_rede_produtora")));
        escolhas.insert(QStringLiteral("rede_produtora_abreviado"),
                        rede->value(QStringLiteral("descricao_abreviado")));
    }
    if (!Brivane::senha_acesso_temporario.isEmpty())
        escolhas.insert(QStringLiteral("senha_acesso_temporario"), Brivane::senha_acesso_temporario);
    DadosLocais::gravar(escolhas);
    Brivane::carregaConfiguracao();
    Brivane::recarregarFavoritos = true;
    Brivane::executandoAssistente = false;
}

void AssistenteInicialFim::bu_avancarClicked() {
    // The producer of an access code is on its way: a second advance would open its page twice.
    if (bi_busy())
        return;
    gravaEscolhas();
    if (Brivane::senha_acesso_temporario.isEmpty())
        stack()->popToFirst();
    else
        abreProdutoraAcessoTemporario();
}
