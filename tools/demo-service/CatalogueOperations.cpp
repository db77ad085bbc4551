/*
 * Answers named backend operations from the demo catalogue. install() registers one handler per
 * operation; a handler reads its fields from the request, writes elements or attributes into the
 * reply body and returns an outcome. Where a field is required, it is checked before the body is
 * touched. Handlers that need the login, the faults or the access counters get the context through
 * a captured pointer, so the context must outlive the registered operations.
 */
#include "CatalogueOperations.h"

#include "BuildConfig.h"
#include "DemoCatalogue.h"
#include "DemoContext.h"
#include "Faults.h"
#include "framework/util/DataUtil.h"

#include <QDateTime>
#include <QVersionNumber>

namespace {
using Attributes = QList<QPair<QString, QString>>;
using Catalogue = DemoCatalogue;

// Failure code 0 marks a missing parameter; the handlers below use code 1 for a code that the
// catalogue does not know.
OperationOutcome missing(const QString& field) {
    return OperationOutcome::failure(0, QStringLiteral("Parâmetro obrigatório ausente: %1.").arg(field));
}

// The first of the fields that the request lacks; "" when it has them all.
QString firstMissing(const OperationRequest& request, const QStringList& fields) {
    // The order of the list decides which field the error names when several are absent.
    for (const QString& field : fields)
        if (!request.has(field))
            return field;
    return QString();
}

// The producer's network code is left out of the reply, although the network filters depend on it.
Attributes produtoraAttributes(const Catalogue::Produtora& p) {
    return {{"cd_produtora", p.cd_produtora},
            {"descricao", p.descricao},
            {"descricao_abreviado", p.descricao_abreviado},
            {"texto_resumo", p.texto_resumo},
            {"cd_arquivo_logo", p.cd_arquivo_logo},
            {"id_transmissao_aovivo", p.id_transmissao_aovivo},
            {"cd_arquivo_pano_fundo_mobile", p.cd_arquivo_pano_fundo_mobile},
            {"cor_fundo_mobile", p.cor_fundo_mobile},
            {"cor_fonte_mobile", p.cor_fonte_mobile}};
}

Attributes canalItem(const Catalogue::Canal& c) {
    return {{"cd_canal", c.cd_canal},
            {"descricao", c.descricao},
            {"mensagem", c.mensagem},
            {"cd_arquivo_logo", c.cd_arquivo_logo},
            {"id_transmissao_aovivo", c.id_transmissao_aovivo}};
}

Attributes midiaItem(const Catalogue::Midia& m) {
    return {{"cd_midia", m.cd_midia},
            {"descricao", m.descricao},
            {"mensagem", m.mensagem},
            {"cd_arquivo_logo", m.cd_arquivo_logo}};
}

// The list element is written even when there is nothing to put in it, so a search without matches
// gives an empty lista_produtora and not a body without one.
void appendProdutoras(QDomElement& body, const QList<Catalogue::Produtora>& produtoras) {
    QDomElement list = CatalogueOperations::appendElement(body, QStringLiteral("lista_produtora"));
    for (const Catalogue::Produtora& p : produtoras)
        CatalogueOperations::appendElement(list, QStringLiteral("item"), produtoraAttributes(p));
}

// The access counters of code: the total, and the machines watching now when there are any.
Attributes counters(const DemoContext& context, const QString& code) {
    Attributes attributes{
        {"quantidade_acesso_total", QString::number(context.catalogue.totalAccesses(code))}};
    // The momentary count is left out altogether at zero, whereas the total is written even when
    // it is 0.
    const int now = context.catalogue.watchingNow(code, QDateTime::currentMSecsSinceEpoch());
    if (now > 0)
        attributes.append({"quantidade_acesso_momento", QString::number(now)});
    return attributes;
}

// An empty network code means no filter, so producers of every network pass.
bool inRede(const Catalogue::Produtora& p, const QString& cd_rede) {
    return cd_rede.isEmpty() || p.cd_rede_produtora == cd_rede;
}

OperationOutcome selectProdutora(const DemoContext& context, const OperationRequest& request,
                                 QDomElement& body) {
    if (const QString field = firstMissing(request, {"listaProdutoras"}); !field.isEmpty())
        return missing(field);
    const QString cd_rede = request.field("cd_rede_produtora");
    QList<Catalogue::Produtora> found;
    QStringList seen;
    // The reply follows the order of the request. Empty parts, unknown codes, producers of another
    // network and repeats are dropped without an error: "7, 9,,7" splits into "7", " 9" and "7",
    // and gives producers 7 and 9 if both exist in the network.
    for (const QString& code : request.field("listaProdutoras").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const Catalogue::Produtora* p = Catalogue::produtora(code.trimmed());
        if (p && inRede(*p, cd_rede) && !seen.contains(p->cd_produtora)) {
            seen.append(p->cd_produtora);
            found.append(*p);
        }
    }
    // The fault forces the update notice whatever version the client reports; otherwise only a
    // readable version older than the service's own turns it on.
    const bool update = context.faults.isOn("backend.update") ||
                        CatalogueOperations::isOlderVersion(request.field("versaoMobile"));
    body.setAttribute("update", update ? "true" : "false");
    appendProdutoras(body, found);
    return OperationOutcome::ok();
}

OperationOutcome selectFiltroProdutora(const OperationRequest& request, QDomElement& body) {
    if (const QString field = firstMissing(request, {"descricao"}); !field.isEmpty())
        return missing(field);
    const QString text = request.field("descricao").trimmed();
    QList<Catalogue::Produtora> found;
    for (const Catalogue::Produtora& p : Catalogue::produtorasDaRede(request.field("cd_rede_produtora")))
        if (text.isEmpty() || p.descricao.contains(text, Qt::CaseInsensitive) ||
            p.descricao_abreviado.contains(text, Qt::CaseInsensitive))
            found.append(p);
    appendProdutoras(body, found);
    return OperationOutcome::ok();
}

OperationOutcome selectProdutoraAcessoTemporario(const OperationRequest& request, QDomElement& body) {
    QList<Catalogue::Produtora> found;
    // Any other code, the expired one included, still succeeds with an empty list.
    // PRODUTORA_ACESSO must remain the code of a producer in the catalogue, since the lookup is
    // dereferenced directly.
    if (request.field("senha_acesso_temporario") == QLatin1String(Catalogue::ACESSO_VALIDO))
        found.append(*Catalogue::produtora(QLatin1String(Catalogue::PRODUTORA_ACESSO)));
    appendProdutoras(body, found);
    return OperationOutcome::ok();
}

OperationOutcome selectCanalMidia(const DemoContext& context, const OperationRequest& request,
                                  QDomElement& body) {
    if (const QString field = firstMissing(request, {"cd_produtora"}); !field.isEmpty())
        return missing(field);
    const QString code = request.field("cd_produtora");
    // An unknown producer is an error, but a known one without channels or media gets both lists,
    // empty.
    if (!Catalogue::produtora(code))
        return OperationOutcome::failure(1, QStringLiteral("Produtora não encontrada."));
    CatalogueOperations::appendElement(body, "produtora", counters(context, code));
    QDomElement canais = CatalogueOperations::appendElement(body, "lista_canal");
    for (const Catalogue::Canal& c : Catalogue::canaisDa(code))
        CatalogueOperations::appendElement(canais, "item", canalItem(c));
    QDomElement midias = CatalogueOperations::appendElement(body, "lista_midia");
    for (const Catalogue::Midia& m : Catalogue::midiasDa(code))
        CatalogueOperations::appendElement(midias, "item", midiaItem(m));
    return OperationOutcome::ok();
}

OperationOutcome selectCanalMidiaBrowser(const OperationRequest& request, QDomElement& body) {
    // Either field is enough; when both are absent, the error names cd_canal.
    if (!request.has("cd_canal") && !request.has("cd_midia"))
        return missing("cd_canal");
    // The channel wins when both codes are sent, and cd_midia is then not looked at. An unknown
    // code gives a successful reply without an item, unlike selectInfoCanal and selectInfoMidia,
    // which fail with code 1.
    if (request.has("cd_canal")) {
        if (const Catalogue::Canal* c = Catalogue::canal(request.field("cd_canal")))
            CatalogueOperations::appendElement(body, "item", canalItem(*c));
    } else if (const Catalogue::Midia* m = Catalogue::midia(request.field("cd_midia"))) {
        CatalogueOperations::appendElement(body, "item", midiaItem(*m));
    }
    return OperationOutcome::ok();
}

void appendPrograma(QDomElement& body, const QString& name, const Catalogue::Programa& programa) {
    CatalogueOperations::appendElement(
        body, name,
        {{"descricao", programa.descricao},
         {"data_inicio", DataUtil::formatDate(programa.data_inicio.toLocalTime())},
         {"id_reproducao", programa.id_reproducao}});
}

OperationOutcome selectInfoCanal(const DemoContext& context, const OperationRequest& request,
                                 QDomElement& body) {
    if (const QString field = firstMissing(request, {"cd_canal"}); !field.isEmpty())
        return missing(field);
    const Catalogue::Canal* c = Catalogue::canal(request.field("cd_canal"));
    if (!c)
        return OperationOutcome::failure(1, QStringLiteral("Canal não encontrado."));
    Attributes attributes{{"cd_arquivo_logo", c->cd_arquivo_logo}};
    // The counters are looked up by the catalogue's own code for the channel and go between the
    // logo and the type.
    attributes.append(counters(context, c->cd_canal));
    attributes.append({{"id_tipo_canal", c->id_tipo_canal}, {"id_transmitindo", "S"}});
    CatalogueOperations::appendElement(body, "canal", attributes);
    // This return must stay ahead of the schedule lookup, so that type "A" ends with the canal
    // element alone.
    if (c->id_tipo_canal == QLatin1String("A"))
        return OperationOutcome::ok(); // an open channel has no schedule
    const QList<Catalogue::Programa> programas =
        Catalogue::programacao(c->cd_canal, QDateTime::currentDateTime());
    // The schedule must hold at least one programme here, because first() on an empty list is not
    // allowed. Its order carries meaning: with three programmes, the first becomes "atual" and the
    // other two become "proximo" elements in the same order.
    appendPrograma(body, "atual", programas.first());
    for (qsizetype i = 1; i < programas.size(); ++i)
        appendPrograma(body, "proximo", programas.at(i));
    return OperationOutcome::ok();
}

OperationOutcome selectInfoMidia(const DemoContext& context, const OperationRequest& request,
                                 QDomElement& body) {
    if (const QString field = firstMissing(request, {"cd_midia"}); !field.isEmpty())
        return missing(field);
    const Catalogue::Midia* m = Catalogue::midia(request.field("cd_midia"));
    if (!m)
        return OperationOutcome::failure(1, QStringLiteral("Mídia não encontrada."));
    Attributes attributes{{"cd_arquivo_logo", m->cd_arquivo_logo}};
    attributes.append(counters(context, m->cd_midia));
    CatalogueOperations::appendElement(body, "midia", attributes);
    return OperationOutcome::ok();
}

// The password travels and is kept as its MD5 digest only.
OperationOutcome validaLogin(const DemoContext& context, const OperationRequest& request, QDomElement& body) {
    // An empty configured user turns login off; without that test, a request with an empty usuario
    // would match it. The digests are compared as text, case included, so both sides must write
    // the hexadecimal letters alike.
    const bool valid = !context.loginUsuario.isEmpty() && request.field("usuario") == context.loginUsuario &&
                       request.field("senha") == context.loginSenhaMd5;
    // A refused login is still a successful operation; the client learns the result from this
    // attribute and not from an error reply.
    body.setAttribute("loginValido", valid ? "true" : "false");
    return OperationOutcome::ok();
}

OperationOutcome validaAcessoTemporario(const OperationRequest& request, QDomElement& body) {
    const QString code = request.field("senha_acesso_temporario");
    // The answer is "1" for the valid code, "2" for the expired one and "0" for any other text.
    QString answer = QStringLiteral("0");
    if (code == QLatin1String(Catalogue::ACESSO_VALIDO))
        answer = QStringLiteral("1");
    else if (code == QLatin1String(Catalogue::ACESSO_EXPIRADO))
        answer = QStringLiteral("2");
    body.setAttribute("acessoValido", answer);
    return OperationOutcome::ok();
}

OperationOutcome selectFiltroIdioma(const OperationRequest&, QDomElement& body) {
    QDomElement list = CatalogueOperations::appendElement(body, "lista_idioma");
    for (const Catalogue::Idioma& idioma : Catalogue::idiomas())
        CatalogueOperations::appendElement(
            list, "item", {{"cd_idioma", idioma.cd_idioma}, {"descricao", idioma.descricao}});
    return OperationOutcome::ok();
}

OperationOutcome selectFiltroRede(const OperationRequest&, QDomElement& body) {
    QDomElement list = CatalogueOperations::appendElement(body, "lista_rede_produtora");
    for (const Catalogue::Rede& r : Catalogue::redes()) {
        // The figure is counted anew for each request from the same lookup that
        // selectFiltroProdutora searches, so it agrees with what a search with blank text in that
        // network returns.
        const qsizetype afiliadas = Catalogue::produtorasDaRede(r.cd_rede_produtora).size();
        CatalogueOperations::appendElement(list, "item",
                                           {{"cd_rede_produtora", r.cd_rede_produtora},
                                            {"descricao", r.descricao},
                                            {"descricao_abreviado", r.descricao_abreviado},
                                            {"estatistica", QString::number(afiliadas)},
                                            {"texto_resumo", r.texto_resumo},
                                            {"cd_arquivo_logo", r.cd_arquivo_logo},
                                            {"id_transmissao_aovivo", "N"},
                                            {"cd_arquivo_pano_fundo_mobile", r.cd_arquivo_pano_fundo_mobile},
                                            {"cor_fundo_mobile", r.cor_fundo_mobile},
                                            {"cor_fonte_mobile", r.cor_fonte_mobile}});
    }
    return OperationOutcome::ok();
}

} // namespace

QString CatalogueOperations::serverTime() {
    return DataUtil::formatDate(QDateTime::currentDateTime());
}

bool CatalogueOperations::isOlderVersion(const QString& versaoMobile) {
    // Parts compare as numbers, so 1.9 is older than 1.10, and a version with fewer parts is the
    // older one when the rest is equal: 1.2 comes before 1.2.0. Text that does not start with a
    // number gives a null version, which is not reported as older, so an empty or garbled field
    // does not ask for an update.
    const QVersionNumber client = QVersionNumber::fromString(versaoMobile);
    return !client.isNull() && client < QVersionNumber::fromString(QLatin1String(BuildConfig::version));
}

QDomElement CatalogueOperations::appendElement(QDomElement& parent, const QString& name,
                                               const QList<QPair<QString, QString>>& attributes) {
    // A new element must come from the document that owns the parent, so the parent has to belong
    // to one already.
    QDomElement element = parent.ownerDocument().createElement(name);
    for (const auto& [attribute, value] : attributes)
        element.setAttribute(attribute, value);
    parent.appendChild(element);
    // QDomElement is a handle to a shared node, not a copy of it. Callers can therefore append
    // items to the returned list after it has been attached, and they show up in the reply.
    return element;
}

void CatalogueOperations::install(DemoContext& context) {
    BackendOperations& ops = context.operations;
    DemoContext* ctx = &context;
    // Handlers that use the context are wrapped to fit the two-argument form; those that read only
    // the request and the static catalogue are registered as they are.
    ops.add("selectProdutora",
            [ctx](const OperationRequest& r, QDomElement& b) { return selectProdutora(*ctx, r, b); });
    ops.add("selectFiltroProdutora", selectFiltroProdutora);
    ops.add("selectProdutoraAcessoTemporario", selectProdutoraAcessoTemporario);
    ops.add("selectCanalMidia",
            [ctx](const OperationRequest& r, QDomElement& b) { return selectCanalMidia(*ctx, r, b); });
    ops.add("selectCanalMidiaBrowser", selectCanalMidiaBrowser);
    ops.add("selectInfoCanal",
            [ctx](const OperationRequest& r, QDomElement& b) { return selectInfoCanal(*ctx, r, b); });
    ops.add("selectInfoMidia",
            [ctx](const OperationRequest& r, QDomElement& b) { return selectInfoMidia(*ctx, r, b); });
    ops.add("validaLogin",
            [ctx](const OperationRequest& r, QDomElement& b) { return validaLogin(*ctx, r, b); });
    ops.add("validaAcessoTemporario", validaAcessoTemporario);
    ops.add("selectFiltroIdioma", selectFiltroIdioma);
    ops.add("selectFiltroRede", selectFiltroRede);
}
