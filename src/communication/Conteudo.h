#pragma once

#include "communication/BackendCall.h"
#include "communication/BackendIdentity.h"

// The backend operations of the class Conteudo, one function each. Every function makes the call,
// fills the identity parameters from the identity source as it answers at the moment of the call (an
// absent cd_dominio is not sent), sets the operation's time-out, sends, and returns the call. The call
// belongs to owner, so destroying the owner drops the answer; with no owner the call deletes itself once it
// has answered (a final keep-alive that outlives its player).
class Conteudo {
public:
    static inline const QString CLASS_NAME = QStringLiteral("Conteudo");

    // What a link or a keep-alive names.
    enum class Item { Canal, Midia };

    using Done = BackendCall::ResponseFn;

    // Favourite producers (listaProdutoras from the stored favourites, "-1" when there are none).
    static BackendCall* selectProdutora(Done done, QObject* owner);
    // Producer search; descricao as typed (four blanks list every producer).
    static BackendCall* selectFiltroProdutora(const QString& descricao, Done done, QObject* owner);
    // The producer that the temporary access code opens.
    static BackendCall* selectProdutoraAcessoTemporario(Done done, QObject* owner);
    // A producer's counters, channels and media.
    static BackendCall* selectCanalMidia(const QString& cd_produtora, Done done, QObject* owner);
    // The channel or medium a link names (code = the link's digits).
    static BackendCall* selectCanalMidiaBrowser(Item item, const QString& code, Done done, QObject* owner);
    static BackendCall* selectInfoCanal(const QString& cd_canal, Done done, QObject* owner);
    static BackendCall* selectInfoMidia(const QString& cd_midia, Done done, QObject* owner);
    // Starting a live channel, its start point (the second for open channels) and a medium.
    static BackendCall* selectCanal(const QString& cd_canal, Done done, QObject* owner);
    static BackendCall* selectCanalDropPoint(const QString& cd_canal, Done done, QObject* owner);
    static BackendCall* selectCanalDropPointLivre(const QString& cd_canal, Done done, QObject* owner);
    static BackendCall* selectMidia(const QString& cd_midia, Done done, QObject* owner);
    // Playback presence; cd_login is "0" for a medium; finish is sent as "true" or "false".
    static BackendCall* keepAlive(qint64 nr_maquina, Item item, const QString& code,
                                  const QString& cd_produtora, const QString& cd_login, bool finish,
                                  Done done, QObject* owner);
    // senha: the MD5 hex digest of the typed password.
    static BackendCall* validaLogin(const QString& usuario, const QString& senha, Done done, QObject* owner);
    // The code typed; it is sent upper-cased and reduced to letters and digits.
    static BackendCall* validaAcessoTemporario(const QString& senha_acesso_temporario, Done done,
                                               QObject* owner);
    static BackendCall* selectFiltroIdioma(Done done, QObject* owner);
    static BackendCall* selectFiltroRede(Done done, QObject* owner);

    // The stored favourites as listaProdutoras sends them.
    static QString listaProdutoras();

    // Where the identity parameters come from; the application sets it at start-up. Without a source
    // the operations send none of them.
    static void setIdentitySource(BackendIdentity::Source source);

private:
    // The identity parameters an operation sends, each taken from the identity source.
    enum Identity {
        Versao = 1,           // versaoMobile
        Idioma = 2,           // cd_idioma_preferencia
        Login = 4,            // usuario, senha
        AcessoTemporario = 8, // senha_acesso_temporario
        Rede = 16,            // cd_rede_produtora
        Dominio = 32,         // cd_dominio, only when set
        Todos = Versao | Idioma | Login | AcessoTemporario,
    };
    static BackendCall* request(const QString& action, int identity, const QVariantMap& own,
                                int timeoutSeconds, Done done, QObject* owner);
    static void addIdentity(QVariantMap& parameters, int identity);

    static inline BackendIdentity::Source s_identitySource;
};
