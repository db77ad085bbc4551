#pragma once

#include <QString>
#include <QStringDecoder>
#include <QXmlStreamReader>

// Reads XML text as it arrives, building nothing, and stops at the first fault or as soon as the text
// passes a limit on element depth or element count. A tree is built only from text this has read
// whole, so that neither the time nor the memory of the parse depends on anything but the limits and
// the size.
class XmlLimitScan {
public:
    XmlLimitScan(int maxDepth, qint64 maxElements);

    // Reads more of the text, UTF-8 encoded (a sequence may be split between pieces). False once the
    // text is known to be bad or past a limit: the rest need not be read.
    bool add(const char* data, qsizetype size);
    // After the last piece: whether the text was one whole document within the limits.
    bool finish();
    // Why it stopped, for the error's extra information.
    QString failure() const { return m_failure; }

private:
    bool readTokens();
    bool fail(const QString& reason);

    int m_maxDepth;
    qint64 m_maxElements;
    int m_depth = 0;
    qint64 m_elements = 0;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QXmlStreamReader m_reader;
    QString m_failure;
};
