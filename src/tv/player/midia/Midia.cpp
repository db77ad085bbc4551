/*
 * Turns a reply's XML into a medium with its streams, then tells whether it can be played. Absent
 * attributes raise no error here: they read as empty text, 0 or not-a-number, and only the streams
 * decide the verdict.
 */
#include "tv/player/midia/Midia.h"

#include "framework/util/FileAddress.h"
#include "tv/player/midia/DescriptorNumber.h"

Midia::Midia(const QDomElement& element) {
    cd_midia = DescriptorNumber::leadingInteger(element.attribute(QStringLiteral("cd_midia")));
    descricao = element.attribute(QStringLiteral("midia"));
    // Without leading digits this is not-a-number rather than 0, and every ordered comparison with
    // it is false.
    duracao = DescriptorNumber::leadingReal(element.attribute(QStringLiteral("duracao")));
    logoUrl = imageUrl(element.attribute(QStringLiteral("midia_logo")));
    id_nivel_seguranca = element.attribute(QStringLiteral("id_nivel_seguranca"));
    id_status = element.attribute(QStringLiteral("id_status"));
    isMp4 = element.attribute(QStringLiteral("isMp4")) == QLatin1String("true");
    cd_produtora = DescriptorNumber::leadingInteger(element.attribute(QStringLiteral("cd_produtora")));
    produtora = element.attribute(QStringLiteral("produtora"));
    produtoraLogoUrl = imageUrl(element.attribute(QStringLiteral("produtora_logo")));
    // Runs after isMp4 is set, because each stream receives it together with the address of this
    // medium.
    for (QDomElement stream = element.firstChildElement(QStringLiteral("stream")); !stream.isNull();
         stream = stream.nextSiblingElement(QStringLiteral("stream")))
        streams.append(MidiaStream(stream, this, isMp4));
}

std::shared_ptr<const Midia> Midia::fromBody(const QDomElement& body) {
    const QDomElement element = body.firstChildElement(QStringLiteral("midia"));
    if (element.isNull())
        return nullptr;
    return std::make_shared<const Midia>(element);
}

QString Midia::problem() const {
    if (streams.isEmpty())
        return NO_STREAM;
    // One unplayable stream rejects the whole medium, with the first reason found in list order.
    for (const MidiaStream& stream : streams)
        if (const QString why = stream.problem(); !why.isEmpty())
            return why;
    return QString();
}

QString Midia::imageUrl(const QString& fileNumber) {
    // A missing or non-numeric file number becomes "0".
    return FileAddress::enderecoArquivo(QString::number(DescriptorNumber::leadingInteger(fileNumber)));
}
