/*
 * Turns each operation into a BackendCall that is already sent when it is returned. The public
 * functions differ only in action name, identity flags, own parameters and time-out; request()
 * does the rest, asking the shared identity source once per call that has flags. The source must
 * therefore be set before the first operation that needs identity, as a call sent earlier goes out
 * without it.
 */
#include "communication/Conteudo.h"

#include "framework/util/DataUtil.h"
#include "util/Favoritos.h"

namespace {
// Both in seconds, as request() hands them to the call's settings.
constexpr int DEFAULT_TIMEOUT = 30;
constexpr int SHORT_TIMEOUT = 15;

// The parameter name carries the kind of item, so the code itself is sent unchanged: code 15 goes
// out as cd_canal=15 for a Canal and as cd_midia=15 otherwise.
QString itemField(Conteudo::Item item) {
    return item == Conteudo::Item::Canal ? QStringLiteral("cd_canal") : QStringLiteral("cd_midia");
}
} // namespace

// Affects later operations only, since a call's identity parameters are filled in before it is
// sent.
void Conteudo::setIdentitySource(BackendIdentity::Source source) {
    s_identitySource = std::move(source);
}

void Conteudo::addIdentity(QVariantMap& parameters, int identity) {
    if (identity == 0 || !s_identitySource)
        return;
    // Asked once, so that all parameters of one call come from the same answer, such as usuario
    // and its senha.
    const BackendIdentity who = s_identitySource();
    if (identity & Versao)
        parameters.insert(QStringLiteral("versaoMobile"), who.versaoMobile);
    if (identity & Idioma)
        parameters.insert(QStringLiteral("cd_idioma_preferencia"), who.cd_idioma_preferencia);
    if (identity & Login) {
        parameters.insert(QStringLiteral("usuario"), who.usuario);
        parameters.insert(QStringLiteral("senha"), who.senha);
    }
    if (identity & AcessoTemporario)
        parameters.insert(QStringLiteral("senha_acesso_temporario"), who.senha_acesso_temporario);
    if (identity & Rede)
        parameters.insert(QStringLiteral("cd_rede_produtora"), who.cd_rede_produtora);
    // Tested before it is dereferenced; when unset, the key is left out altogether instead of
    // being sent empty.
    if ((identity & Dominio) && who.cd_dominio)
        parameters.insert(QStringLiteral("cd_dominio"), *who.cd_dominio);
}

// The order matters: ownership and parameters must be settled before send().
BackendCall* Conteudo::request(const QString& action, int identity, const QVariantMap& own,
                               int timeoutSeconds, Done done, QObject* owner) {
    auto* call = new BackendCall(CLASS_NAME, action, std::move(done), owner);
    // Without an owner nobody else would delete the call, so the caller must not use the returned
    // pointer once the answer has come.
    call->deleteWhenAnswered = owner == nullptr;
    addIdentity(call->parameters, identity);
    // Inserted after the identity, so an operation's own value replaces an identity value under
    // the same key.
    call->parameters.insert(own);
    call->settings.requestTimeout = timeoutSeconds;
    call->send();
    return call;
}

// Codes 12 and 7 give "12,7"; the "-1" keeps the parameter from being empty when there are no
// favourites.
QString Conteudo::listaProdutoras() {
    const QStringList codes = Favoritos::lista();
    return codes.isEmpty() ? QStringLiteral("-1") : codes.join(QLatin1Char(','));
}

BackendCall* Conteudo::selectProdutora(Done done, QObject* owner) {
    return request(QStringLiteral("selectProdutora"), Todos | Rede,
                   {{QStringLiteral("listaProdutoras"), listaProdutoras()}}, DEFAULT_TIMEOUT, std::move(done),
                   owner);
}

BackendCall* Conteudo::selectFiltroProdutora(const QString& descricao, Done done, QObject* owner) {
    return request(QStringLiteral("selectFiltroProdutora"), Todos | Rede | Dominio,
                   {{QStringLiteral("descricao"), descricao}}, DEFAULT_TIMEOUT, std::move(done), owner);
}

// Has no parameter of its own: the access code comes from the identity source.
BackendCall* Conteudo::selectProdutoraAcessoTemporario(Done done, QObject* owner) {
    return request(QStringLiteral("selectProdutoraAcessoTemporario"),
                   Versao | AcessoTemporario | Rede | Dominio, {}, DEFAULT_TIMEOUT, std::move(done), owner);
}

BackendCall* Conteudo::selectCanalMidia(const QString& cd_produtora, Done done, QObject* owner) {
    return request(QStringLiteral("selectCanalMidia"), Todos,
                   {{QStringLiteral("cd_produtora"), cd_produtora}}, DEFAULT_TIMEOUT, std::move(done), owner);
}

// Leaves out AcessoTemporario, so a stored temporary code plays no part in opening a link.
BackendCall* Conteudo::selectCanalMidiaBrowser(Item item, const QString& code, Done done, QObject* owner) {
    return request(QStringLiteral("selectCanalMidiaBrowser"), Versao | Idioma | Login | Dominio,
                   {{itemField(item), code}}, DEFAULT_TIMEOUT, std::move(done), owner);
}

BackendCall* Conteudo::selectInfoCanal(const QString& cd_canal, Done done, QObject* owner) {
    return request(QStringLiteral("selectInfoCanal"), Idioma, {{QStringLiteral("cd_canal"), cd_canal}},
                   DEFAULT_TIMEOUT, std::move(done), owner);
}

BackendCall* Conteudo::selectInfoMidia(const QString& cd_midia, Done done, QObject* owner) {
    return request(QStringLiteral("selectInfoMidia"), Idioma, {{QStringLiteral("cd_midia"), cd_midia}},
                   DEFAULT_TIMEOUT, std::move(done), owner);
}

BackendCall* Conteudo::selectCanal(const QString& cd_canal, Done done, QObject* owner) {
    return request(QStringLiteral("selectCanal"), Todos, {{QStringLiteral("cd_canal"), cd_canal}},
                   DEFAULT_TIMEOUT, std::move(done), owner);
}

// With no identity flags the source is not even asked, and cd_canal is the only parameter.
BackendCall* Conteudo::selectCanalDropPoint(const QString& cd_canal, Done done, QObject* owner) {
    return request(QStringLiteral("selectCanalDropPoint"), 0, {{QStringLiteral("cd_canal"), cd_canal}},
                   DEFAULT_TIMEOUT, std::move(done), owner);
}

BackendCall* Conteudo::selectCanalDropPointLivre(const QString& cd_canal, Done done, QObject* owner) {
    return request(QStringLiteral("selectCanalDropPointLivre"), 0, {{QStringLiteral("cd_canal"), cd_canal}},
                   DEFAULT_TIMEOUT, std::move(done), owner);
}

BackendCall* Conteudo::selectMidia(const QString& cd_midia, Done done, QObject* owner) {
    return request(QStringLiteral("selectMidia"), Todos, {{QStringLiteral("cd_midia"), cd_midia}},
                   DEFAULT_TIMEOUT, std::move(done), owner);
}

// Everything the backend gets here comes from the arguments, so a keep-alive does not change when
// the identity does.
BackendCall* Conteudo::keepAlive(qint64 nr_maquina, Item item, const QString& code,
                                 const QString& cd_produtora, const QString& cd_login, bool finish, Done done,
                                 QObject* owner) {
    const QVariantMap own{
        {QStringLiteral("nr_maquina"), QString::number(nr_maquina)},
        {itemField(item), code},
        {QStringLiteral("cd_produtora"), cd_produtora},
        {QStringLiteral("cd_login"), cd_login},
        {QStringLiteral("finish"), finish ? QStringLiteral("true") : QStringLiteral("false")}};
    return request(QStringLiteral("keepAlive"), 0, own, DEFAULT_TIMEOUT, std::move(done), owner);
}

// The credentials under test come from the arguments, hence no Login flag: those held by the
// identity source are not sent.
BackendCall* Conteudo::validaLogin(const QString& usuario, const QString& senha, Done done, QObject* owner) {
    return request(QStringLiteral("validaLogin"), Versao,
                   {{QStringLiteral("usuario"), usuario}, {QStringLiteral("senha"), senha}}, SHORT_TIMEOUT,
                   std::move(done), owner);
}

BackendCall* Conteudo::validaAcessoTemporario(const QString& senha_acesso_temporario, Done done,
                                              QObject* owner) {
    // Normalised here, so callers can pass the text as typed; as in validaLogin, the identity
    // source's own code is not sent.
    const QString code = DataUtil::unformatText(senha_acesso_temporario.toUpper());
    return request(QStringLiteral("validaAcessoTemporario"), Versao,
                   {{QStringLiteral("senha_acesso_temporario"), code}}, SHORT_TIMEOUT, std::move(done),
                   owner);
}

BackendCall* Conteudo::selectFiltroIdioma(Done done, QObject* owner) {
    return request(QStringLiteral("selectFiltroIdioma"), Versao, {}, SHORT_TIMEOUT, std::move(done), owner);
}

// Dominio narrows nothing when the identity has no cd_dominio: the request then carries
// versaoMobile alone.
BackendCall* Conteudo::selectFiltroRede(Done done, QObject* owner) {
    return request(QStringLiteral("selectFiltroRede"), Versao | Dominio, {}, SHORT_TIMEOUT, std::move(done),
                   owner);
}
