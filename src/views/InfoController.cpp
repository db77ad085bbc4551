/*
 * Runs the information request and publishes its reply to the bound properties. onBuild() takes
 * the selected item and the producer's colours, onActivate() sends the request through the
 * subclass's hs_info_send(), and hs_info_result() fills the shared fields before the subclass's
 * showInfo() adds its own. The item is held in m_item, so the reply is shown with the record it
 * was asked for.
 */
#include "views/InfoController.h"

#include "Brivane.h"
#include "components/AppImages.h"
#include "framework/util/DataUtil.h"
#include "framework/util/FileAddress.h"
#include "platform/device/BackKeyEvent.h"
#include "views/CanalMidia.h"
#include "views/ColorText.h"
#include "views/Player.h"

InfoController::InfoController(QObject* parent) : ScreenController(parent) {}

void InfoController::onBuild() {
    m_item = Brivane::canalMidiaSelecionado;
    m_titulo = m_item ? m_item->value(QStringLiteral("descricao")) : QString();
    if (const RecordPtr produtora = Brivane::produtoraSelecionada) {
        m_corFundo = ColorText::parse(produtora->value(QStringLiteral("cor_fundo_mobile")));
        m_corFonte = ColorText::parse(produtora->value(QStringLiteral("cor_fonte_mobile")));
    }
}

// The request goes out when the screen opens (once: a rebuilt screen asks again).
void InfoController::onActivate() {
    if (m_sent)
        return;
    // Set before the item check, so a missing item is reported once too, not on each activation.
    m_sent = true;
    if (!m_item) {
        showError(QStringLiteral("Conteúdo não encontrado ou sem permissão."));
        return;
    }
    setBusy(true);
    hs_info_send(*m_item, [this](const BackendResponsePtr& response) { hs_info_result(response); });
}

void InfoController::hs_info_result(const BackendResponsePtr& response) {
    setBusy(false);
    if (!response->success()) {
        showError(response->errorMessage());
        return;
    }
    const QDomElement body = response->body();
    const QDomElement element = body.firstChildElement(infoElement());
    m_vgInfo = true;
    m_lbProdutora = Brivane::produtoraSelecionada
                        ? Brivane::produtoraSelecionada->value(QStringLiteral("descricao"))
                        : QString();
    const QString logo = element.attribute(QStringLiteral("cd_arquivo_logo"));
    m_imInfo = DataUtil::isCod(logo) ? AppImages::at(FileAddress::acessarImagem(logo, kLogoSize, kLogoSize))
                                     : AppImages::at(AppImages::source(QStringLiteral("midia")));
    m_lbEstatistica = CanalMidia::textoAcessos(element);
    showInfo(*m_item, body);
    // Emitted last: this one signal covers the shared and the subclass's properties, so both must
    // be set by now.
    emit infoChanged();
}

void InfoController::im_infoLoaded() {
    // The background follows only after the logo has loaded; a repeated load of the same address
    // emits nothing.
    if (m_imFundo == m_imInfo)
        return;
    m_imFundo = m_imInfo;
    emit im_fundoChanged();
}

void InfoController::bu_playClicked() {
    Player::open();
}

void InfoController::onBackKeyReleased(BackKeyEvent* event) {
    event->preventDefault();
    voltarClicked();
}
