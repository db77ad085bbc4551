#pragma once

#include "views/ConfiguracaoLista.h"

// The producer network whose producers the application offers; the tooltip area shows the selected
// network's summary.
class ConfiguracaoRede : public ConfiguracaoLista {
    Q_OBJECT
    QML_NAMED_ELEMENT(ConfiguracaoRedeController)
    Q_PROPERTY(QString lb_tooltip READ lb_tooltip NOTIFY lb_tooltipChanged)
public:
    explicit ConfiguracaoRede(QObject* parent = nullptr);

    QString lb_tooltip() const { return m_tooltip; }

signals:
    void lb_tooltipChanged();

protected:
    Loader loader() const override;
    QString campoCodigo() const override { return QStringLiteral("cd_rede_produtora"); }
    QString configuracaoAtual() const override;
    RecordPtr& lembrado() const override;
    void gravaItem(const CatalogueRecord& item) const override;
    void selecaoAlterada() override;

private:
    QString m_tooltip;
};
