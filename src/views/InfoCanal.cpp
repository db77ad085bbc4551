/*
 * Turns the reply for a live channel into four display rows, the first for what is on now and the
 * rest for what follows. The base class sends the request through hs_info_send(), calls showInfo()
 * on success and then emits infoChanged, so nothing here signals by itself. showInfo() picks the
 * open-channel texts or the schedule; both paths assign all four rows, so nothing of an earlier
 * reply remains.
 */
#include "views/InfoCanal.h"

#include "communication/Conteudo.h"
#include "framework/util/DataUtil.h"

namespace {
const QString kSemTransmissao = QStringLiteral("(Sem transmissão)");
const QString kSemProgramacao = QStringLiteral("(Sem programação)");
const QString kSemHora = QStringLiteral("--");
} // namespace

QColor InfoCanal::aoVivoTexto() const {
    // The mark is filled with the producer's text colour, so its text takes the producer's
    // background colour; white stands in when either is invalid.
    if (!corFonte().isValid())
        return QColor(Qt::white);
    return corFundo().isValid() ? corFundo() : QColor(Qt::white);
}

QVariantMap InfoCanal::row(const QString& hora, const QString& descricao, bool aoVivo, bool visivel) {
    return {{QStringLiteral("hora"), hora},
            {QStringLiteral("descricao"), descricao},
            {QStringLiteral("aoVivo"), aoVivo},
            {QStringLiteral("visivel"), visivel}};
}

QVariantMap InfoCanal::programa(const QDomElement& element, const QVariantMap& fallback) {
    const QString descricao = element.attribute(QStringLiteral("descricao"));
    if (descricao.isEmpty())
        return fallback;
    const QString hora = DataUtil::formatDate(
        DataUtil::str2Date(element.attribute(QStringLiteral("data_inicio"))), QStringLiteral("JJ:NN"));
    // A start time that formats to nothing shows as "--"; the row is kept because it has a
    // description.
    return row(hora.isEmpty() ? kSemHora : hora, descricao,
               element.attribute(QStringLiteral("id_reproducao")) == QLatin1String("V"));
}

void InfoCanal::hs_info_send(const CatalogueRecord& item, BackendCall::ResponseFn done) {
    Conteudo::selectInfoCanal(item.value(QStringLiteral("cd_canal")), std::move(done), this);
}

void InfoCanal::showInfo(const CatalogueRecord& item, const QDomElement& body) {
    m_lbCanal = item.value(QStringLiteral("descricao"));
    const QDomElement canal = body.firstChildElement(QStringLiteral("canal"));
    if (canal.attribute(QStringLiteral("id_tipo_canal")) == QLatin1String("A"))
        showOpenChannel(canal);
    else
        showSchedule(body);
}

// An open channel has no schedule: on the air or not, and nothing programmed.
void InfoCanal::showOpenChannel(const QDomElement& canal) {
    const bool noAr = canal.attribute(QStringLiteral("id_transmitindo")) == QLatin1String("S");
    m_rows[0] = noAr ? row(QStringLiteral("No ar:"), QStringLiteral("TRANSMISSÃO DIRETA"), false)
                     : row(kSemHora, kSemTransmissao, false);
    m_rows[1] = row(kSemHora, kSemProgramacao, false);
    m_rows[2] = m_rows[3] = row(QString(), QString(), false, false);
}

void InfoCanal::showSchedule(const QDomElement& body) {
    m_rows[0] =
        programa(body.firstChildElement(QStringLiteral("atual")), row(kSemHora, kSemTransmissao, false));
    QDomElement proximo = body.firstChildElement(QStringLiteral("proximo"));
    m_rows[1] = programa(proximo, row(kSemHora, kSemProgramacao, false));
    // With two proximo elements, rows 1 and 2 are filled and row 3 is hidden. The sibling of a
    // null element is null again, so a short list needs no extra check.
    for (int i = 2; i < 4; ++i) {
        proximo = proximo.nextSiblingElement(QStringLiteral("proximo"));
        m_rows[i] = proximo.isNull() ? row(QString(), QString(), false, false)
                                     : programa(proximo, row(kSemHora, kSemProgramacao, false));
    }
}
