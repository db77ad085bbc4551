/*
 * Asks by cd_midia, but takes the name and message from the selected record; showInfo() does not
 * use the reply body.
 */
#include "views/InfoMidia.h"

#include "communication/Conteudo.h"

void InfoMidia::hs_info_send(const CatalogueRecord& item, BackendCall::ResponseFn done) {
    Conteudo::selectInfoMidia(item.value(QStringLiteral("cd_midia")), std::move(done), this);
}

void InfoMidia::showInfo(const CatalogueRecord& item, const QDomElement&) {
    m_lbMidia = item.value(QStringLiteral("descricao"));
    m_lbMidiaMensagem = item.value(QStringLiteral("mensagem"));
}
