#pragma once

#include "tv/player/midia/MidiaStream.h"

#include <QDomElement>
#include <QList>
#include <QString>
#include <memory>

// An on-demand medium as the backend's `selectMidia` describes it: title, length, producer, images and
// its formats. The streams keep a link to their medium, so a Midia stays where it was built (held by
// a shared pointer) and is not changed afterwards.
class Midia {
public:
    explicit Midia(const QDomElement& element);
    Midia(const Midia&) = delete;
    Midia& operator=(const Midia&) = delete;

    // The medium of a selectMidia reply body (its first `midia` element); none when it has none.
    static std::shared_ptr<const Midia> fromBody(const QDomElement& body);
    // What the viewer is told when a reply body holds no medium.
    static inline const QString NO_MIDIA =
        QStringLiteral("Não é possível reproduzir esta mídia: a descrição recebida do servidor está vazia.");
    static inline const QString NO_STREAM =
        QStringLiteral("Não é possível reproduzir esta mídia: nenhum formato disponível.");

    int cd_midia = 0;
    QString descricao;
    double duracao = 0;
    QString logoUrl;
    QString id_nivel_seguranca;
    QString id_status;
    bool isMp4 = false;
    int cd_produtora = 0;
    QString produtora;
    QString produtoraLogoUrl;
    QList<MidiaStream> streams;

    // Why the medium cannot be played (no format, or a format that cannot be), or "" when it can.
    QString problem() const;

private:
    static QString imageUrl(const QString& fileNumber);
};
