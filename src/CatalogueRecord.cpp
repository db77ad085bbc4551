#include "CatalogueRecord.h"

#include "framework/util/FileAddress.h"

void CatalogueRecord::copy(const QDomElement& item, const QString& field, const QString& attribute) {
    set(field, item.attribute(attribute));
}

RecordPtr CatalogueRecord::produtora(const QDomElement& item) {
    auto r = std::make_shared<CatalogueRecord>();
    r->copy(item, QStringLiteral("cd_produtora"));
    r->copy(item, QStringLiteral("descricao"));
    r->copy(item, QStringLiteral("mensagem"), QStringLiteral("descricao_abreviado"));
    r->copy(item, QStringLiteral("texto_resumo"));
    r->copy(item, QStringLiteral("cd_arquivo_logo"));
    r->icone = FileAddress::acessarImagem(item.attribute(QStringLiteral("cd_arquivo_logo")));
    r->copy(item, QStringLiteral("id_transmissao_aovivo"));
    r->copy(item, QStringLiteral("cd_arquivo_pano_fundo_mobile"));
    r->set(QStringLiteral("imagem_fundo_mobile"), QString());
    r->copy(item, QStringLiteral("cor_fundo_mobile"));
    r->copy(item, QStringLiteral("cor_fonte_mobile"));
    return r;
}

RecordPtr CatalogueRecord::canal(const QDomElement& item) {
    auto r = std::make_shared<CatalogueRecord>();
    r->copy(item, QStringLiteral("cd_canal"));
    r->copy(item, QStringLiteral("descricao"));
    r->copy(item, QStringLiteral("mensagem"));
    r->icone = FileAddress::acessarImagem(item.attribute(QStringLiteral("cd_arquivo_logo")));
    r->copy(item, QStringLiteral("id_transmissao_aovivo"));
    r->xml = item;
    return r;
}

RecordPtr CatalogueRecord::midia(const QDomElement& item) {
    auto r = std::make_shared<CatalogueRecord>();
    r->copy(item, QStringLiteral("cd_midia"));
    r->copy(item, QStringLiteral("descricao"));
    r->copy(item, QStringLiteral("mensagem"));
    r->icone = FileAddress::acessarImagem(item.attribute(QStringLiteral("cd_arquivo_logo")));
    r->xml = item;
    return r;
}

RecordPtr CatalogueRecord::rede(const QDomElement& item) {
    auto r = std::make_shared<CatalogueRecord>();
    for (const char* field :
         {"cd_rede_produtora", "descricao", "descricao_abreviado", "texto_resumo", "cd_arquivo_logo",
          "id_transmissao_aovivo", "cd_arquivo_pano_fundo_mobile", "cor_fundo_mobile", "cor_fonte_mobile"})
        r->copy(item, QString::fromLatin1(field));
    r->set(QStringLiteral("texto_lista"),
           QStringLiteral("Produtoras afiliadas = ") + item.attribute(QStringLiteral("estatistica")));
    r->icone = FileAddress::acessarImagem(item.attribute(QStringLiteral("cd_arquivo_logo")));
    r->set(QStringLiteral("imagem_fundo_mobile"), QString());
    return r;
}

RecordPtr CatalogueRecord::idioma(const QDomElement& item) {
    auto r = std::make_shared<CatalogueRecord>();
    r->copy(item, QStringLiteral("cd_idioma"));
    r->copy(item, QStringLiteral("descricao"));
    r->set(QStringLiteral("texto_lista"), QString());
    return r;
}
