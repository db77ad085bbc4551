/*
 * Fills in the network side of the shared list screen and keeps the tooltip in step with the
 * selected row.
 */
#include "views/ConfiguracaoRede.h"

#include "Brivane.h"
#include "util/DadosLocais.h"

ConfiguracaoRede::ConfiguracaoRede(QObject* parent) : ConfiguracaoLista(parent) {}

ConfiguracaoLista::Loader ConfiguracaoRede::loader() const {
    return &Brivane::carregaRedes;
}

QString ConfiguracaoRede::configuracaoAtual() const {
    return Brivane::cd_rede_produtora;
}

RecordPtr& ConfiguracaoRede::lembrado() const {
    return Brivane::itemSelecionadoRede;
}

// The row that stands for no network has no short name, which stores "".
void ConfiguracaoRede::gravaItem(const CatalogueRecord& item) const {
    DadosLocais::gravar(
        {{QStringLiteral("cd_rede_produtora"), item.value(QStringLiteral("cd_rede_produtora"))},
         {QStringLiteral("rede_produtora_abreviado"), item.value(QStringLiteral("descricao_abreviado"))}});
}

// Called by the base class after the selected index has changed, so selecionado() already gives
// the new row. With no row selected the tooltip becomes empty; two networks with the same summary
// raise no signal.
void ConfiguracaoRede::selecaoAlterada() {
    const RecordPtr item = selecionado();
    const QString tooltip = item ? item->value(QStringLiteral("texto_resumo")) : QString();
    if (m_tooltip == tooltip)
        return;
    m_tooltip = tooltip;
    emit lb_tooltipChanged();
}
