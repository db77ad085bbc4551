#pragma once

#include "communication/events/BackendResponse.h"
#include "components/RecordListModel.h"
#include "views/ScreenController.h"

#include <QColor>
#include <QStringList>
#include <QUrl>

// The producer page: the producer's summary row with its access counts, its live channels and its
// media, dressed in the producer's colours and background; the favourite button; a row's left four
// fifths play it, the right fifth opens its information.
class CanalMidia : public ScreenController {
    Q_OBJECT
    QML_NAMED_ELEMENT(CanalMidiaController)
    Q_PROPERTY(QString titulo READ titulo NOTIFY built)
    Q_PROPERTY(QColor corFundo READ corFundo NOTIFY built)
    Q_PROPERTY(QColor corFonte READ corFonte NOTIFY built)
    Q_PROPERTY(QColor corMensagem READ corMensagem NOTIFY built)
    Q_PROPERTY(bool listaTransparente READ listaTransparente NOTIFY built)
    Q_PROPERTY(QUrl im_fundo READ im_fundo NOTIFY built)
    Q_PROPERTY(qreal im_fundoOpacity READ im_fundoOpacity NOTIFY built)
    Q_PROPERTY(bool im_fundoFiltrado READ im_fundoFiltrado NOTIFY built)
    Q_PROPERTY(bool favorito READ favorito NOTIFY favoritoChanged)
    Q_PROPERTY(RecordListModel* listagem READ listagem NOTIFY built)
    Q_PROPERTY(int listagemIndex READ listagemIndex NOTIFY listagemIndexChanged)
public:
    static constexpr qreal kInfoFraction = 0.8;

    explicit CanalMidia(QObject* parent = nullptr);

    QString titulo() const { return m_titulo; }
    QColor corFundo() const { return m_corFundo; }
    QColor corFonte() const { return m_corFonte; }
    QColor corMensagem() const { return m_corMensagem; }
    bool listaTransparente() const { return m_listaTransparente; }
    QUrl im_fundo() const { return m_imFundo; }
    qreal im_fundoOpacity() const { return m_imFundoOpacity; }
    bool im_fundoFiltrado() const { return m_imFundoFiltrado; }
    bool favorito() const { return m_favorito; }
    RecordListModel* listagem() { return &m_listagem; }
    int listagemIndex() const { return m_listagemIndex; }

    // "Total de acessos: " and the total, and " e agora: " and the current count when above 0.
    static QString textoAcessos(const QDomElement& element);

    // A tap on row at a fraction of the row's width.
    Q_INVOKABLE void listagemTapped(int row, qreal fraction);
    Q_INVOKABLE void bu_favoritarClicked();
    Q_INVOKABLE void voltarClicked();

signals:
    void favoritoChanged();
    void listagemIndexChanged();

protected:
    void onBuild() override;
    void onSwipeRight() override { stack()->pop(); }

private:
    void applyColours(const CatalogueRecord& produtora);
    void applyBackground(CatalogueRecord& produtora);
    void showCachedRows(const CatalogueRecord& produtora);
    void readFavoritos(const CatalogueRecord& produtora);
    void hs_canalMidia_send();
    void hs_canalMidia_result(const BackendResponsePtr& response);
    void setListagemIndex(int index);

    RecordPtr m_produtora;
    QString m_titulo;
    QColor m_corFundo;
    QColor m_corFonte;
    QColor m_corMensagem{QStringLiteral("#808080")};
    bool m_listaTransparente = false;
    QUrl m_imFundo;
    qreal m_imFundoOpacity = 1;
    bool m_imFundoFiltrado = false;
    bool m_favorito = false;
    QStringList m_favoritos;
    RecordListModel m_listagem;
    int m_listagemIndex = -1;
};
