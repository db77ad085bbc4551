/*
 * Shows three settings with their current values and opens the screen of the one tapped. The rows
 * are built once and kept in a static list, and each activation writes fresh status texts into
 * them from the application state before handing the list to the model. The codes "1" to "3" tie a
 * row to both its status and its screen, so a new row needs a branch in atualizaStatus and in
 * listagemTapped.
 */
#include "views/Configuracao.h"

#include "Brivane.h"

Configuracao::Configuracao(QObject* parent) : ConfiguracaoTela(parent) {}

RecordPtr Configuracao::itemMenu(const QString& codigo, const QString& descricao) {
    auto item = std::make_shared<CatalogueRecord>();
    item->set(QStringLiteral("cd_item_menu"), codigo);
    item->set(QStringLiteral("descricao"), descricao);
    item->set(QStringLiteral("texto_lista"), QString());
    item->set(QStringLiteral("icone"), QString());
    return item;
}

// The records themselves are shared, not copied: a status text written for one menu screen is seen
// by the others.
RecordListPtr Configuracao::itensMenu() {
    if (!s_itens) {
        s_itens = std::make_shared<RecordList>();
        s_itens->append(itemMenu(QStringLiteral("1"), QStringLiteral("Usuário")));
        s_itens->append(itemMenu(QStringLiteral("2"), QStringLiteral("Idioma Preferencial")));
        s_itens->append(itemMenu(QStringLiteral("3"), QStringLiteral("Rede de Produtoras")));
    }
    return s_itens;
}

QString Configuracao::status(const QString& texto, bool configurado) {
    return configurado ? texto : NAO_CONFIGURADO;
}

// For language and network the code decides whether the setting counts as configured, while the
// text shown is the name. A code stored with an empty name therefore gives an empty text, not
// NAO_CONFIGURADO. Any code other than "1" or "2" takes the network's status.
void Configuracao::atualizaStatus(RecordList& itens) {
    for (const RecordPtr& item : itens) {
        const QString codigo = item->value(QStringLiteral("cd_item_menu"));
        QString texto;
        if (codigo == QLatin1String("1"))
            texto = status(Brivane::usuario, !Brivane::usuario.isEmpty());
        else if (codigo == QLatin1String("2"))
            texto = status(Brivane::idioma_preferencia, !Brivane::cd_idioma_preferencia.isEmpty());
        else
            texto = status(Brivane::rede_produtora_abreviado, !Brivane::cd_rede_produtora.isEmpty());
        item->set(QStringLiteral("texto_lista"), texto);
    }
}

// Runs on each activation, so a value changed on one of the pushed screens shows when the user
// comes back.
void Configuracao::onActivate() {
    const RecordListPtr itens = itensMenu();
    atualizaStatus(*itens);
    m_listagem.setList(itens);
}

void Configuracao::listagemTapped(int row) {
    const RecordPtr item = m_listagem.at(row);
    if (!item)
        return;
    const QString codigo = item->value(QStringLiteral("cd_item_menu"));
    if (codigo == QLatin1String("1"))
        stack()->push(QStringLiteral("ConfiguracaoLogin"));
    else if (codigo == QLatin1String("2"))
        stack()->push(QStringLiteral("ConfiguracaoIdioma"));
    else if (codigo == QLatin1String("3"))
        stack()->push(QStringLiteral("ConfiguracaoRede"));
}
