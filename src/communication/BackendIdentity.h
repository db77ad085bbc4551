#pragma once

#include <QString>
#include <functional>
#include <optional>

// Who the client is to the backend: the identity parameters the operations send. The application owns
// these settings and changes them (a login, a language, a network, a temporary code); the backend
// operations ask a source for them at the moment of each call, so a request carries them as they are
// then and the communication layer never holds a copy that could go stale.
struct BackendIdentity {
    QString versaoMobile;
    QString cd_idioma_preferencia;
    QString usuario; // "" without a login
    QString senha;   // MD5 hex digest of the login password, "" without a login
    QString senha_acesso_temporario;
    QString cd_rede_produtora;         // "" = every network
    std::optional<QString> cd_dominio; // none: the parameter is not sent

    using Source = std::function<BackendIdentity()>;
};
