/*
 * Builds the producer page from the record held in Brivane and loads its channels and media.
 * onBuild copies title, colours and background into the fields that QML reads, then either shows
 * the rows cached on the producer record or requests them; the answer fills that same cache, so a
 * later visit with the record needs no request. The background address is kept on the record in
 * the same way. A tap leaves the chosen row in Brivane for the screen opened next, and the
 * favourite button rewrites the stored list.
 */
#include "views/CanalMidia.h"

#include "Brivane.h"
#include "communication/Conteudo.h"
#include "components/AppImages.h"
#include "framework/util/FileAddress.h"
#include "platform/device/Device.h"
#include "util/Favoritos.h"
#include "views/ColorText.h"
#include "views/Player.h"

CanalMidia::CanalMidia(QObject* parent) : ScreenController(parent) {}

void CanalMidia::onBuild() {
    // Without a producer the page keeps its defaults, and bu_favoritarClicked relies on the same
    // null to do nothing.
    m_produtora = Brivane::produtoraSelecionada;
    if (!m_produtora) {
        showNotice(QStringLiteral("Produtora não encontrada."));
        return;
    }
    m_titulo = m_produtora->value(QStringLiteral("descricao"));
    applyColours(*m_produtora);
    applyBackground(*m_produtora);
    if (m_produtora->lista_canal_midia)
        showCachedRows(*m_produtora);
    else
        hs_canalMidia_send();
    readFavoritos(*m_produtora);
}

// A colour text that names no colour leaves the plain default.
void CanalMidia::applyColours(const CatalogueRecord& produtora) {
    const QString fundo = produtora.value(QStringLiteral("cor_fundo_mobile"));
    const QString fonte = produtora.value(QStringLiteral("cor_fonte_mobile"));
    if (!fundo.isEmpty()) {
        m_corFundo = ColorText::parse(fundo);
        m_listaTransparente = true;
    }
    if (!fonte.isEmpty()) {
        m_corFonte = ColorText::parse(fonte);
        m_listaTransparente = true;
    }
    // Unlike m_corFonte, this colour is never left invalid: a font text that names no colour gives
    // grey.
    const QColor mensagem = ColorText::parse(fonte);
    m_corMensagem = mensagem.isValid() ? mensagem : QColor(QStringLiteral("#808080"));
}

void CanalMidia::applyBackground(CatalogueRecord& produtora) {
    const QString panoFundo = produtora.value(QStringLiteral("cd_arquivo_pano_fundo_mobile"));
    if (!panoFundo.isEmpty()) {
        // The address is worked out once and kept on the record; later visits reuse it, with the
        // size and colour of the first.
        if (produtora.value(QStringLiteral("imagem_fundo_mobile")).isEmpty()) {
            const QSize resolution = device()->screenResolution();
            // A square of the longer side covers the screen in either orientation: 1080 by 1920
            // asks for 1920 by 1920.
            const int side = qMax(resolution.width(), resolution.height());
            const int background = ColorText::toNumber(produtora.value(QStringLiteral("cor_fundo_mobile")));
            const ImageSource image = FileAddress::acessarImagem(panoFundo, side, side, false, background);
            produtora.set(QStringLiteral("imagem_fundo_mobile"), AppImages::at(image).toString());
        }
        m_imFundo = QUrl(produtora.value(QStringLiteral("imagem_fundo_mobile")));
        m_imFundoOpacity = 1;
        m_imFundoFiltrado = false;
        m_listaTransparente = true;
        return;
    }
    const QString logo = produtora.value(QStringLiteral("cd_arquivo_logo"));
    // An empty or non-numeric code converts to 0 and counts as no logo; a real one is drawn
    // faintly, at 0.2 opacity.
    if (logo.toDouble() > 0) {
        m_imFundo = AppImages::at(FileAddress::acessarImagem(logo, 64, 64));
        m_imFundoOpacity = 0.2;
        m_imFundoFiltrado = true;
        m_listaTransparente = true;
    }
}

void CanalMidia::showCachedRows(const CatalogueRecord& produtora) {
    m_listagem.setList(produtora.lista_canal_midia);
    // Brivane still holds the record tapped last, so its row is looked up again when the page is
    // rebuilt.
    setListagemIndex(rowOf(m_listagem, Brivane::canalMidiaSelecionado));
}

void CanalMidia::readFavoritos(const CatalogueRecord& produtora) {
    m_favoritos = Favoritos::lista();
    m_favorito = m_favoritos.contains(produtora.value(QStringLiteral("cd_produtora")));
    emit favoritoChanged();
}

void CanalMidia::hs_canalMidia_send() {
    setBusy(true);
    Conteudo::selectCanalMidia(
        m_produtora->value(QStringLiteral("cd_produtora")),
        [this](const BackendResponsePtr& response) { hs_canalMidia_result(response); }, this);
}

QString CanalMidia::textoAcessos(const QDomElement& element) {
    QString text =
        QStringLiteral("Total de acessos: ") + element.attribute(QStringLiteral("quantidade_acesso_total"));
    const QString agora = QStringLiteral("quantidade_acesso_momento");
    // A count of 0, or one that is no number, is left out: 120 in total and 0 now gives just
    // "Total de acessos: 120".
    if (element.hasAttribute(agora) && element.attribute(agora).toDouble() > 0)
        text += QStringLiteral(" e agora: ") + element.attribute(agora);
    return text;
}

void CanalMidia::hs_canalMidia_result(const BackendResponsePtr& response) {
    setBusy(false);
    if (!response->success()) {
        showError(response->errorMessage());
        return;
    }
    const QDomElement body = response->body();
    const QDomElement listaCanal = body.firstChildElement(QStringLiteral("lista_canal"));
    const QDomElement listaMidia = body.firstChildElement(QStringLiteral("lista_midia"));
    // With neither channels nor media nothing is cached: the list stays without even the summary
    // row, and the next visit asks again.
    if (!listaCanal.hasChildNodes() && !listaMidia.hasChildNodes())
        return;
    auto rows = std::make_shared<RecordList>();
    auto resumo = std::make_shared<CatalogueRecord>();
    resumo->set(QStringLiteral("cd_produtora"), m_produtora->value(QStringLiteral("cd_produtora")));
    resumo->set(QStringLiteral("mensagem"),
                m_produtora->value(QStringLiteral("texto_resumo")) + QStringLiteral("\n\n") +
                    textoAcessos(body.firstChildElement(QStringLiteral("produtora"))));
    resumo->icone = FileAddress::acessarImagem(m_produtora->value(QStringLiteral("cd_arquivo_logo")), 64, 64);
    // The summary is row 0, ahead of the channels and then the media.
    rows->append(resumo);
    for (QDomElement item = listaCanal.firstChildElement(QStringLiteral("item")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("item")))
        rows->append(CatalogueRecord::canal(item));
    for (QDomElement item = listaMidia.firstChildElement(QStringLiteral("item")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("item")))
        rows->append(CatalogueRecord::midia(item));
    m_produtora->lista_canal_midia = rows;
    m_listagem.setList(rows);
}

void CanalMidia::listagemTapped(int row, qreal fraction) {
    const RecordPtr record = m_listagem.at(row);
    // Whatever was tapped, the list keeps no selection afterwards.
    setListagemIndex(-1);
    // The summary row is there to be read and opens nothing.
    if (!record || RecordListModel::kindOf(*record) == QLatin1String("produtora"))
        return;
    Brivane::canalMidiaSelecionado = record;
    // On a row 400 wide, a tap at 300 is 0.75 and plays; one at 320 is 0.8 and opens the
    // information.
    if (fraction < kInfoFraction) {
        Player::open();
        return;
    }
    const bool midia = record->has(QStringLiteral("cd_midia"));
    stack()->push(midia ? QStringLiteral("InfoMidia") : QStringLiteral("InfoCanal"), {}, ScreenStack::Zoom);
}

void CanalMidia::bu_favoritarClicked() {
    if (!m_produtora)
        return;
    const QString code = m_produtora->value(QStringLiteral("cd_produtora"));
    // removeAll also takes out repeated codes, so one tap is enough to end the favourite.
    if (m_favorito)
        m_favoritos.removeAll(code);
    else
        m_favoritos.append(code);
    m_favorito = !m_favorito;
    emit favoritoChanged();
    // The whole list, as read when the page was built and changed since, replaces the stored one.
    Favoritos::grava(m_favoritos);
    Brivane::recarregarFavoritos = true;
}

// Opened by the access code or the wizard before home loaded anything, the page leads to home instead.
void CanalMidia::voltarClicked() {
    if (Brivane::arr_favoritos || Brivane::arr_pesquisa)
        stack()->pop();
    else
        stack()->popToFirst();
}

void CanalMidia::setListagemIndex(int index) {
    if (m_listagemIndex == index)
        return;
    m_listagemIndex = index;
    emit listagemIndexChanged();
}
