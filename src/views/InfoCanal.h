#pragma once

#include "views/InfoController.h"

#include <QVariantMap>

// Information on the selected live channel: what is on now and up to three next programmes, with
// their live marks.
class InfoCanal : public InfoController {
    Q_OBJECT
    QML_NAMED_ELEMENT(InfoCanalController)
    Q_PROPERTY(QString lb_canal READ lb_canal NOTIFY infoChanged)
    // Each programme row: hora, descricao, aoVivo (the live mark shows) and visivel (the row shows).
    Q_PROPERTY(QVariantMap atual READ atual NOTIFY infoChanged)
    Q_PROPERTY(QVariantMap proximo0 READ proximo0 NOTIFY infoChanged)
    Q_PROPERTY(QVariantMap proximo1 READ proximo1 NOTIFY infoChanged)
    Q_PROPERTY(QVariantMap proximo2 READ proximo2 NOTIFY infoChanged)
    Q_PROPERTY(QColor aoVivoFundo READ aoVivoFundo NOTIFY built)
    Q_PROPERTY(QColor aoVivoTexto READ aoVivoTexto NOTIFY built)
public:
    using InfoController::InfoController;

    QString lb_canal() const { return m_lbCanal; }
    QVariantMap atual() const { return m_rows[0]; }
    QVariantMap proximo0() const { return m_rows[1]; }
    QVariantMap proximo1() const { return m_rows[2]; }
    QVariantMap proximo2() const { return m_rows[3]; }
    // Live marks in the producer's colours; red with white text when it has no text colour.
    QColor aoVivoFundo() const { return corFonte().isValid() ? corFonte() : QColor(0xE5, 0, 0); }
    QColor aoVivoTexto() const;

    static QVariantMap row(const QString& hora, const QString& descricao, bool aoVivo, bool visivel = true);
    // A programme element as a row; without a description, the fallback row.
    static QVariantMap programa(const QDomElement& element, const QVariantMap& fallback);

protected:
    void hs_info_send(const CatalogueRecord& item, BackendCall::ResponseFn done) override;
    QString infoElement() const override { return QStringLiteral("canal"); }
    void showInfo(const CatalogueRecord& item, const QDomElement& body) override;

private:
    void showOpenChannel(const QDomElement& canal);
    void showSchedule(const QDomElement& body);

    QString m_lbCanal;
    QVariantMap m_rows[4];
};
