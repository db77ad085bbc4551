#pragma once

#include "communication/events/BackendResponse.h"
#include "views/ConfiguracaoTela.h"

// The temporary access code, which the backend exchanges for access to one producer. Outside the
// first-run wizard an accepted code is stored and its producer's page opens; inside the wizard the code
// goes on to the wizard's last screen, which stores it.
class ConfiguracaoAcessoTemporario : public ConfiguracaoTela {
    Q_OBJECT
    QML_NAMED_ELEMENT(ConfiguracaoAcessoTemporarioController)
    Q_PROPERTY(QString ti_senha_acesso_temporario READ ti_senha_acesso_temporario WRITE
                   setTi_senha_acesso_temporario NOTIFY ti_senha_acesso_temporarioChanged)
public:
    explicit ConfiguracaoAcessoTemporario(QObject* parent = nullptr);

    QString ti_senha_acesso_temporario() const { return m_codigo; }
    void setTi_senha_acesso_temporario(const QString& codigo);

    // The code as it is sent and stored: upper case, letters A to Z and digits only.
    static QString limpaCodigo(const QString& codigo);

    // The advance button and the field's enter.
    Q_INVOKABLE void bu_avancarClicked();

signals:
    void ti_senha_acesso_temporarioChanged();
    // The layout gives the code field the focus.
    void focusField();

protected:
    void onBuild() override;
    void onActivate() override { emit focusField(); }
    void voltar() override;
    bool consomeTeclaVoltar() const override { return true; }

private:
    void validaCodigo();
    void hs_acesso_result(const BackendResponsePtr& response, const QString& codigo);
    void codigoAceito(const QString& codigo);
    void codigoRecusado(const QString& mensagem);

    QString m_codigo;
};
