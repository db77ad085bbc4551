#include "communication/XmlMarkupFilter.h"

XmlMarkupFilter::XmlMarkupFilter(qint64 maxPerElement, qint64 maxInAll)
    : m_maxPerElement(maxPerElement), m_maxInAll(maxInAll) {}

namespace {
// Plain characters in a row that the parser sees; the rest of the run is left out.
constexpr qint64 kKeptRun = 4096;
} // namespace

bool XmlMarkupFilter::add(const char* data, qsizetype size, QByteArray& kept) {
    if (!m_failure.isEmpty())
        return false;
    kept.reserve(kept.size() + qMin<qsizetype>(size, 2 * kKeptRun));
    qsizetype from = 0; // the start of the bytes to keep
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '=' && m_state == State::Tag && !countAttribute())
            return false;
        if (isPlain(c)) {
            if (++m_run == kKeptRun + 1)
                kept.append(data + from, i - from);
            if (m_run > kKeptRun)
                from = i + 1;
        } else {
            m_run = 0;
        }
        step(c);
    }
    kept.append(data + from, size - from);
    return true;
}

// A character of a run that may be cut short: nothing that ends or changes the state it is read in.
bool XmlMarkupFilter::isPlain(char c) const {
    switch (m_state) {
    case State::Text:
        return c != '<' && c != '&' && c != ']' && c != '>';
    case State::TagQuote:
        return c != m_quote && c != '<' && c != '&';
    case State::Comment:
        return c != '-' && c != '>';
    case State::CData:
        return c != ']' && c != '>';
    default:
        return false;
    }
}

bool XmlMarkupFilter::countAttribute() {
    if (++m_inElement > m_maxPerElement)
        m_failure = QStringLiteral("mais de %1 atributos num elemento").arg(m_maxPerElement);
    else if (++m_inAll > m_maxInAll)
        m_failure = QStringLiteral("mais de %1 atributos").arg(m_maxInAll);
    return m_failure.isEmpty();
}

// Text that is not well-formed may lead this astray; the parser beside it stops at the first fault, so
// only well-formed text, which this follows exactly, reaches the parser's costly steps.
void XmlMarkupFilter::step(char c) {
    bool forget = false; // the characters so far end nothing: the dashes that open a comment
    switch (m_state) {
    case State::Text:
        if (c == '<')
            m_state = State::Open;
        break;
    case State::Open:
        m_after = State::Text;
        if (c == '!') {
            m_state = State::Bang;
        } else if (c == '?') {
            m_state = State::Instruction;
        } else {
            m_state = State::Tag; // an end tag has no '=' outside quotes
            m_inElement = 0;
        }
        break;
    case State::Bang:
        if (c == '-') {
            m_state = State::Comment;
            forget = true;
        } else if (c == '[') {
            m_state = State::CData;
        } else {
            m_state = State::Declaration;
            m_depth = 1;
        }
        break;
    case State::Tag:
        if (c == '"' || c == '\'') {
            m_quote = c;
            m_state = State::TagQuote;
        } else if (c == '>') {
            m_state = State::Text;
        }
        break;
    case State::TagQuote:
        if (c == m_quote)
            m_state = State::Tag;
        break;
    case State::Comment:
        if (c == '>' && m_last == '-' && m_lastButOne == '-')
            m_state = m_after;
        break;
    case State::CData:
        if (c == '>' && m_last == ']' && m_lastButOne == ']')
            m_state = State::Text;
        break;
    case State::Instruction:
        if (c == '>' && m_last == '?')
            m_state = m_after;
        break;
    case State::Declaration:
        if (c == '"' || c == '\'') {
            m_quote = c;
            m_state = State::DeclarationQuote;
        } else if (c == '-' && m_last == '-' && m_lastButOne == '!') {
            m_state = State::Comment;
            m_after = State::Declaration;
            --m_depth; // its '<' was counted
            forget = true;
        } else if (c == '?' && m_last == '<') {
            m_state = State::Instruction;
            m_after = State::Declaration;
            --m_depth;
        } else if (c == '<') {
            ++m_depth;
        } else if (c == '>' && --m_depth == 0) {
            m_state = State::Text;
        }
        break;
    case State::DeclarationQuote:
        if (c == m_quote)
            m_state = State::Declaration;
        break;
    }
    m_lastButOne = forget ? 0 : m_last;
    m_last = forget ? 0 : c;
}
