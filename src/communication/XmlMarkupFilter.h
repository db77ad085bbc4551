#pragma once

#include <QByteArray>
#include <QString>

// Follows XML markup from its bytes (UTF-8 or any ASCII-compatible encoding) ahead of a parser that only
// checks the text, and hands on what that parser needs to see:
// - it counts the attributes: QXmlStreamReader compares each attribute with every other one of its
//   element, so an element with a great many attributes would hold the one thread for minutes, and
//   every attribute costs a tree node;
// - it keeps only the first bytes of a long run of plain characters (in text, attribute values,
//   comments, CDATA sections), which the parser would otherwise gather whole into one token. The
//   markup, and so the elements and attributes, stay as they are.
// Markup is followed as far as that needs: tags and their quoted values, comments, CDATA sections,
// processing instructions and the document type declaration, across pieces.
class XmlMarkupFilter {
public:
    XmlMarkupFilter(qint64 maxPerElement, qint64 maxInAll);

    // Reads more of the text, appending to kept what the parser is to see; false once an element or the
    // whole text has more attributes than allowed.
    bool add(const char* data, qsizetype size, QByteArray& kept);
    QString failure() const { return m_failure; }
    // Attributes counted so far.
    qint64 counted() const { return m_inAll; }

private:
    enum class State {
        Text,
        Open,
        Bang,
        Tag,
        TagQuote,
        Comment,
        CData,
        Instruction,
        Declaration,
        DeclarationQuote
    };
    void step(char c);
    bool countAttribute();
    bool isPlain(char c) const;

    qint64 m_maxPerElement;
    qint64 m_maxInAll;
    qint64 m_inElement = 0;
    qint64 m_inAll = 0;
    State m_state = State::Text;
    State m_after = State::Text; // where a comment or instruction inside the declaration returns
    char m_quote = 0;
    char m_last = 0; // the two characters before, for the ends of comments and sections
    char m_lastButOne = 0;
    int m_depth = 0;  // open brackets of the declaration
    qint64 m_run = 0; // plain characters in a row
    QString m_failure;
};
