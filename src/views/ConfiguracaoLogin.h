#pragma once

#include "communication/events/BackendResponse.h"
#include "util/Cripto.h"
#include "views/ConfiguracaoTela.h"

// The login for restricted content: a user name and a password that the backend validates before
// they are stored, the password only as its MD5 digest. Every way out saves what the screen shows.
class ConfiguracaoLogin : public ConfiguracaoTela {
    Q_OBJECT
    QML_NAMED_ELEMENT(ConfiguracaoLoginController)
    Q_PROPERTY(bool ch_restrito READ ch_restrito WRITE setCh_restrito NOTIFY ch_restritoChanged)
    Q_PROPERTY(QString ti_usuario READ ti_usuario WRITE setTi_usuario NOTIFY ti_usuarioChanged)
    Q_PROPERTY(QString ti_senha READ ti_senha WRITE setTi_senha NOTIFY ti_senhaChanged)
public:
    // Shown in the password field in place of the stored password.
    static inline const QString MASCARA_SENHA = QStringLiteral("**********");

    explicit ConfiguracaoLogin(QObject* parent = nullptr);

    bool ch_restrito() const { return m_restrito; }
    void setCh_restrito(bool restrito);
    QString ti_usuario() const { return m_usuario; }
    void setTi_usuario(const QString& usuario);
    QString ti_senha() const { return m_senha; }
    void setTi_senha(const QString& senha);

    // The advance button and the password field's enter.
    Q_INVOKABLE void bu_avancarClicked() { gravar(); }
    Q_INVOKABLE void ti_senhaEnter() { gravar(); }
    // The user field's enter: on to the password.
    Q_INVOKABLE void ti_usuarioEnter() { emit focusSenha(); }

signals:
    void ch_restritoChanged();
    void ti_usuarioChanged();
    void ti_senhaChanged();
    // The layout takes the focus from every control, then gives it to the password field.
    void focusSenha();

protected:
    void onActivate() override;
    void voltar() override;
    bool consomeTeclaVoltar() const override { return true; }

private:
    void gravar();
    void hs_login_send();
    void hs_login_result(const BackendResponsePtr& response, const QString& usuario, const QString& senha);
    void gravaLogin(const QString& usuario, const QString& senha);

    bool m_restrito = false;
    QString m_usuario;
    QString m_senha;
    Cripto m_cripto;
};
