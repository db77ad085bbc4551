#include "communication/XmlLimitScan.h"

XmlLimitScan::XmlLimitScan(const Limits& limits)
    : m_maxDepth(limits.maxDepth), m_maxElements(limits.maxElements), m_maxTreeBytes(limits.maxTreeBytes),
      m_costs(limits.costs), m_markup(limits.maxAttributesPerElement, limits.maxAttributes) {}

// The text is decoded here, as the tree's parse will decode it (UTF-8 whatever the declaration says), so
// that both read the same characters.
bool XmlLimitScan::add(const char* data, qsizetype size) {
    if (!m_failure.isEmpty() || !addCost(m_costs.perTextByte * size))
        return false;
    // The markup is followed before the parser sees it: attributes counted, long runs of text cut.
    QByteArray kept;
    if (!m_markup.add(data, size, kept))
        return fail(m_markup.failure());
    m_reader.addData(QString(m_decoder.decode(kept)));
    return readTokens();
}

bool XmlLimitScan::finish() {
    if (!m_failure.isEmpty())
        return false;
    const QString rest = m_decoder.decode(QByteArrayView());
    if (!rest.isEmpty())
        m_reader.addData(rest);
    if (!readTokens())
        return false;
    // Text read piecewise never shows its end: a closed root is as far as this can tell.
    if (m_elements == 0)
        return fail(QStringLiteral("sem elemento raiz"));
    if (m_depth > 0)
        return fail(QStringLiteral("documento incompleto"));
    return true;
}

bool XmlLimitScan::readTokens() {
    while (!m_reader.atEnd()) {
        switch (m_reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++m_depth > m_maxDepth)
                return fail(QStringLiteral("mais de %1 níveis de elementos").arg(m_maxDepth));
            if (++m_elements > m_maxElements)
                return fail(QStringLiteral("mais de %1 elementos").arg(m_maxElements));
            if (const qsizetype attributes = m_reader.attributes().size();
                attributes > 0 && !addCost(m_costs.perAttributeTable + attributes * m_costs.perAttribute))
                return false;
            if (!addCost(m_costs.perNode))
                return false;
            break;
        case QXmlStreamReader::EndElement:
            --m_depth;
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::EntityReference:
        case QXmlStreamReader::ProcessingInstruction:
            if (!addCost(m_costs.perNode))
                return false;
            break;
        case QXmlStreamReader::Invalid:
            if (m_reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                return true; // waits for more text
            return fail(QStringLiteral("%1 (linha %2, coluna %3)")
                            .arg(m_reader.errorString())
                            .arg(m_reader.lineNumber())
                            .arg(m_reader.columnNumber()));
        default:
            break;
        }
    }
    return true;
}

bool XmlLimitScan::addCost(qint64 bytes) {
    m_treeBytes += bytes;
    if (m_maxTreeBytes <= 0 || m_treeBytes <= m_maxTreeBytes)
        return true;
    return fail(QStringLiteral("árvore estimada em mais de %1 MiB").arg(m_maxTreeBytes / (1024 * 1024)));
}

bool XmlLimitScan::fail(const QString& reason) {
    m_failure = QStringLiteral("XML: ") + reason;
    return false;
}
