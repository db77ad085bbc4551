/*
 * Adds a medium's description and message to the base screen, which sends the request and calls
 * showInfo() before it emits infoChanged.
 */
#pragma once

#include "views/InfoController.h"

// Information on the selected on-demand medium before it is played.
class InfoMidia : public InfoController {
    Q_OBJECT
    QML_NAMED_ELEMENT(InfoMidiaController)
    Q_PROPERTY(QString lb_midia READ lb_midia NOTIFY infoChanged)
    Q_PROPERTY(QString lb_midia_mensagem READ lb_midia_mensagem NOTIFY infoChanged)
public:
    using InfoController::InfoController;

    QString lb_midia() const { return m_lbMidia; }
    QString lb_midia_mensagem() const { return m_lbMidiaMensagem; }

protected:
    void hs_info_send(const CatalogueRecord& item, BackendCall::ResponseFn done) override;
    // The base looks up this child of the reply body for the logo and the access count.
    QString infoElement() const override { return QStringLiteral("midia"); }
    void showInfo(const CatalogueRecord& item, const QDomElement& body) override;

private:
    // Both stay empty until a reply succeeds.
    QString m_lbMidia;
    QString m_lbMidiaMensagem;
};
