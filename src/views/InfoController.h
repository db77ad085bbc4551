#pragma once

#include "communication/BackendCall.h"
#include "views/ScreenController.h"

#include <QColor>
#include <QUrl>

// What the channel and the medium information screens share: the producer's colours, the request, the
// logo, the access count, the play button and the zoomed-out way back.
class InfoController : public ScreenController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the base of InfoCanal and InfoMidia")
    Q_PROPERTY(QString titulo READ titulo NOTIFY built)
    Q_PROPERTY(QColor corFundo READ corFundo NOTIFY built)
    Q_PROPERTY(QColor corFonte READ corFonte NOTIFY built)
    Q_PROPERTY(QColor lb_caixaColor READ lb_caixaColor NOTIFY built)
    Q_PROPERTY(bool vg_info READ vg_info NOTIFY infoChanged)
    Q_PROPERTY(QUrl im_info READ im_info NOTIFY infoChanged)
    Q_PROPERTY(QUrl im_fundo READ im_fundo NOTIFY im_fundoChanged)
    Q_PROPERTY(QString lb_produtora READ lb_produtora NOTIFY infoChanged)
    Q_PROPERTY(QString lb_estatistica READ lb_estatistica NOTIFY infoChanged)
    Q_PROPERTY(int logoSize READ logoSize CONSTANT)
public:
    // The width (and height) of im_info in the layout; the logo is asked at that size.
    static constexpr int kLogoSize = 120;

    explicit InfoController(QObject* parent = nullptr);

    QString titulo() const { return m_titulo; }
    QColor corFundo() const { return m_corFundo; }
    QColor corFonte() const { return m_corFonte; }
    QColor lb_caixaColor() const { return m_corFonte.isValid() ? m_corFonte : QColor(Qt::black); }
    bool vg_info() const { return m_vgInfo; }
    QUrl im_info() const { return m_imInfo; }
    QUrl im_fundo() const { return m_imFundo; }
    QString lb_produtora() const { return m_lbProdutora; }
    QString lb_estatistica() const { return m_lbEstatistica; }
    int logoSize() const { return kLogoSize; }

    Q_INVOKABLE void bu_playClicked();
    Q_INVOKABLE void voltarClicked() { stack()->pop(ScreenStack::Zoom); }
    // The logo picture has loaded: it becomes the background too.
    Q_INVOKABLE void im_infoLoaded();

signals:
    void infoChanged();
    void im_fundoChanged();

protected:
    void onBuild() override;
    void onActivate() override;
    void onSwipeRight() override { voltarClicked(); }
    void onBackKeyReleased(BackKeyEvent* event) override;

    // The item's request; done gets the reply.
    virtual void hs_info_send(const CatalogueRecord& item, BackendCall::ResponseFn done) = 0;
    // The reply's element read by this screen ("canal" or "midia").
    virtual QString infoElement() const = 0;
    // The screen's own fields of a successful reply.
    virtual void showInfo(const CatalogueRecord& item, const QDomElement& body) = 0;

    RecordPtr m_item;

private:
    void hs_info_result(const BackendResponsePtr& response);

    bool m_sent = false;
    QString m_titulo;
    QColor m_corFundo;
    QColor m_corFonte;
    bool m_vgInfo = false;
    QUrl m_imInfo;
    QUrl m_imFundo;
    QString m_lbProdutora;
    QString m_lbEstatistica;
};
