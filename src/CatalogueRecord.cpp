/*
 * Turns the attributes of one reply item into a record of named texts, with one builder for each
 * kind of item. Each builder makes an empty record with room for its fields, fills it through copy
 * and set, and adds what is not text, such as the icon or the item element. Reading and writing
 * both search the same short list by exact name.
 */
#include "CatalogueRecord.h"

#include "framework/util/FileAddress.h"

// The pointer leads into m_fields, so it must not be kept across a set, which may append and move
// the entries.
const CatalogueRecord::Field* CatalogueRecord::find(const QString& field) const {
    for (const Field& entry : m_fields)
        if (entry.first == field)
            return &entry;
    return nullptr;
}

// Replaces the text in place when the name exists, so a name occurs at most once and find's first
// match is the only one.
void CatalogueRecord::set(const QString& field, const QString& text) {
    for (Field& entry : m_fields)
        if (entry.first == field) {
            entry.second = text;
            return;
        }
    m_fields.append({field, text});
}

// The number only reserves memory and is no limit. It counts the text fields a builder sets, not
// icone or xml, so it should follow when a builder gains a field.
RecordPtr CatalogueRecord::withRoomFor(qsizetype fields) {
    auto r = std::make_shared<CatalogueRecord>();
    r->m_fields.reserve(fields);
    return r;
}

// A missing attribute is stored as an empty text, so has() is true for a copied field even when
// the item lacked it.
void CatalogueRecord::copy(const QDomElement& item, const QString& field, const QString& attribute) {
    set(field, item.attribute(attribute));
}

RecordPtr CatalogueRecord::produtora(const QDomElement& item) {
    auto r = withRoomFor(10);
    r->copy(item, QStringLiteral("cd_produtora"));
    r->copy(item, QStringLiteral("descricao"));
    // The short description is kept under the name mensagem, the field that channel and medium
    // records also carry.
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
    auto r = withRoomFor(4);
    r->copy(item, QStringLiteral("cd_canal"));
    r->copy(item, QStringLiteral("descricao"));
    r->copy(item, QStringLiteral("mensagem"));
    r->icone = FileAddress::acessarImagem(item.attribute(QStringLiteral("cd_arquivo_logo")));
    r->copy(item, QStringLiteral("id_transmissao_aovivo"));
    // QDomElement is a shared handle, not a deep copy, so a change made through it shows in every
    // other handle to the same element.
    r->xml = item;
    return r;
}

// Sets no cd_canal, which is what makes isCanal() answer false for the record.
RecordPtr CatalogueRecord::midia(const QDomElement& item) {
    auto r = withRoomFor(3);
    r->copy(item, QStringLiteral("cd_midia"));
    r->copy(item, QStringLiteral("descricao"));
    r->copy(item, QStringLiteral("mensagem"));
    r->icone = FileAddress::acessarImagem(item.attribute(QStringLiteral("cd_arquivo_logo")));
    r->xml = item;
    return r;
}

RecordPtr CatalogueRecord::rede(const QDomElement& item) {
    auto r = withRoomFor(11);
    // Names made once, so that every row shares them.
    static const QStringList copied{QStringLiteral("cd_rede_produtora"),
                                    QStringLiteral("descricao"),
                                    QStringLiteral("descricao_abreviado"),
                                    QStringLiteral("texto_resumo"),
                                    QStringLiteral("cd_arquivo_logo"),
                                    QStringLiteral("id_transmissao_aovivo"),
                                    QStringLiteral("cd_arquivo_pano_fundo_mobile"),
                                    QStringLiteral("cor_fundo_mobile"),
                                    QStringLiteral("cor_fonte_mobile")};
    for (const QString& field : copied)
        r->copy(item, field);
    // An estatistica of "12" gives "Produtoras afiliadas = 12"; without the attribute the text
    // ends after the equals sign and space.
    r->set(QStringLiteral("texto_lista"),
           QStringLiteral("Produtoras afiliadas = ") + item.attribute(QStringLiteral("estatistica")));
    r->icone = FileAddress::acessarImagem(item.attribute(QStringLiteral("cd_arquivo_logo")));
    r->set(QStringLiteral("imagem_fundo_mobile"), QString());
    return r;
}

// Language rows get an empty texto_lista and keep the default icone.
RecordPtr CatalogueRecord::idioma(const QDomElement& item) {
    auto r = withRoomFor(3);
    r->copy(item, QStringLiteral("cd_idioma"));
    r->copy(item, QStringLiteral("descricao"));
    r->set(QStringLiteral("texto_lista"), QString());
    return r;
}
