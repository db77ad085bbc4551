#pragma once

#include "communication/XmlMarkupFilter.h"

#include <QString>
#include <QStringDecoder>
#include <QXmlStreamReader>

// Reads XML text as it arrives, building nothing, and stops at the first fault or as soon as the text
// passes a limit on element depth, element count, attributes (of one element and in all) or the estimated
// memory of its tree. A tree is built only from text this has read whole, so that neither the time nor the
// memory of the parse depends on anything but the limits and the size.
class XmlLimitScan {
public:
    // What a tree of the text would cost, per part of it (see BackendReplyLimits).
    struct Costs {
        qint64 perNode;
        qint64 perAttributeTable;
        qint64 perAttribute;
        qint64 perTextByte;
    };
    struct Limits {
        int maxDepth;
        qint64 maxElements;
        qint64 maxAttributesPerElement;
        qint64 maxAttributes;
        qint64 maxTreeBytes = 0; // 0: no limit on the estimate
        Costs costs = {};
    };
    explicit XmlLimitScan(const Limits& limits);

    // Reads more of the text, UTF-8 encoded (a sequence may be split between pieces). False once the
    // text is known to be bad or past a limit: the rest need not be read.
    bool add(const char* data, qsizetype size);
    // After the last piece: whether the text was one whole document within the limits.
    bool finish();
    // Why it stopped, for the error's extra information.
    QString failure() const { return m_failure; }
    // The estimated heap of a tree of the text read so far.
    qint64 treeBytes() const { return m_treeBytes; }

private:
    bool readTokens();
    bool addCost(qint64 bytes);
    bool fail(const QString& reason);

    int m_maxDepth;
    qint64 m_maxElements;
    qint64 m_maxTreeBytes;
    Costs m_costs;
    qint64 m_treeBytes = 0;
    XmlMarkupFilter m_markup;
    int m_depth = 0;
    qint64 m_elements = 0;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QXmlStreamReader m_reader;
    QString m_failure;
};
