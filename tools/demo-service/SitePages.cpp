/*
 * Builds two HTML pages as text and serves them at fixed paths. The home page is put together anew
 * from the catalogue on each request: its entries become list items, the lists go into the body,
 * and page wraps the body in the common frame. Catalogue descriptions and messages are escaped as
 * the items are made, because later steps insert them as finished HTML.
 */
#include "SitePages.h"

#include "DemoCatalogue.h"

#include <QString>
#include <httplib.h>

namespace {
// Both arguments go in as they stand, so callers pass HTML that is already escaped. They are
// filled in together, so a "%1" inside content is not replaced.
QString page(const QString& title, const QString& content) {
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"pt-BR\"><head><meta charset=\"utf-8\"><title>%1</title>"
               "</head><body><h1>%1</h1>%2</body></html>\n")
        .arg(title, content);
}

// A link the client opens (its desktop entry handles merovantv: links): the item plays at once.
QString linkItem(const QString& name, const QString& descricao, const QString& mensagem) {
    // The name goes into the link unescaped, unlike the two visible texts, so it must suit a URL
    // and an HTML attribute.
    return QStringLiteral("<li><a href=\"merovantv://abrir/%1\">%2</a> — %3</li>")
        .arg(name, descricao.toHtmlEscaped(), mensagem.toHtmlEscaped());
}

QString homePage() {
    QString producers;
    for (const DemoCatalogue::Produtora& p : DemoCatalogue::produtoras())
        producers += QStringLiteral("<li>%1 — %2</li>")
                         .arg(p.descricao.toHtmlEscaped(), p.texto_resumo.toHtmlEscaped());
    QString canais;
    // The prefix keeps a channel and a medium with the same code apart: code 5 gives canal_5 here
    // and midia_5 below.
    for (const DemoCatalogue::Canal& c : DemoCatalogue::canais())
        canais += linkItem(QStringLiteral("canal_") + c.cd_canal, c.descricao, c.mensagem);
    QString midias;
    for (const DemoCatalogue::Midia& m : DemoCatalogue::midias())
        midias += linkItem(QStringLiteral("midia_") + m.cd_midia, m.descricao, m.mensagem);
    return page(
        QStringLiteral("MerovanTV"),
        QStringLiteral("<p>Televisão pela internet: canais ao vivo e mídias das produtoras.</p><ul>%1</ul>"
                       "<h2>Canais ao vivo</h2><ul>%2</ul><h2>Mídias</h2><ul>%3</ul>"
                       "<p><a href=\"/maisinfomobile\">MerovanTV Mobile</a></p>")
            .arg(producers, canais, midias));
}

QString mobilePage() {
    return page(QStringLiteral("MerovanTV Mobile"),
                QStringLiteral("<p>Assista aos canais e mídias das suas produtoras favoritas no celular e no "
                               "tablet.</p><ul><li>Favoritos: as produtoras que você escolheu.</li>"
                               "<li>Pesquisa: encontre produtoras pelo nome.</li>"
                               "<li>Configurações: login, idioma, rede de produtoras e código de acesso "
                               "temporário.</li></ul><p><a href=\"/\">MerovanTV</a></p>"));
}

void serve(httplib::Response& response, const QString& html) {
    // toStdString gives UTF-8, matching the charset declared in both the header and the page.
    const std::string bytes = html.toStdString();
    response.set_content(bytes, "text/html; charset=utf-8");
}
} // namespace

void SitePages::install(httplib::Server& server) {
    server.Get("/",
               [](const httplib::Request&, httplib::Response& response) { serve(response, homePage()); });
    server.Get("/maisinfomobile",
               [](const httplib::Request&, httplib::Response& response) { serve(response, mobilePage()); });
}
