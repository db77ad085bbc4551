#include "views/AssistenteInicialFim.h"

#include "Brivane.h"
#include "util/DadosLocais.h"
#include "views/AssistenteInicialBemVindo.h"

AssistenteInicialFim::AssistenteInicialFim(QObject* parent) : ConfiguracaoTela(parent) {}

// In this order: the wizard's version, the network, the access code; then the state takes them.
void AssistenteInicialFim::gravaEscolhas() {
    DadosLocais::gravar(QStringLiteral("nr_versao_assistente"),
                        AssistenteInicialBemVindo::nr_versao_assistente);
    if (const RecordPtr& rede = Brivane::itemSelecionadoRede) {
        DadosLocais::gravar(QStringLiteral("cd_rede_produtora"),
                            rede->value(QStringLiteral("cd_rede_produtora")));
        DadosLocais::gravar(QStringLiteral("rede_produtora_abreviado"),
                            rede->value(QStringLiteral("descricao_abreviado")));
    }
    if (!Brivane::senha_acesso_temporario.isEmpty())
        DadosLocais::gravar(QStringLiteral("senha_acesso_temporario"), Brivane::senha_acesso_temporario);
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
