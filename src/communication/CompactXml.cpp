#include "communication/CompactXml.h"

#include <QDomAttr>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QTextStream>

// Walks the tree in document order by its links (first child, next sibling, parent), so that only the
// text grows with the depth.
QString CompactXml::write(const QDomNode& node) {
    QString out;
    QDomNode current = node;
    for (;;) {
        if (isContainer(current)) {
            open(current, out);
            if (current.hasChildNodes()) {
                current = current.firstChild();
                continue;
            }
            close(current, out);
        } else {
            leaf(current, out);
        }
        while (current != node && current.nextSibling().isNull()) {
            current = current.parentNode();
            close(current, out);
        }
        if (current == node)
            return out;
        current = current.nextSibling();
    }
}

bool CompactXml::isContainer(const QDomNode& node) {
    return node.isElement() || node.isDocument() || node.isDocumentFragment();
}

void CompactXml::open(const QDomNode& node, QString& out) {
    if (!node.isElement())
        return;
    out += QLatin1Char('<') + node.nodeName();
    // The attributes in the order of the element's own map, as QDomNode::save gives them.
    const QDomNamedNodeMap attributes = node.attributes();
    for (int i = 0; i < attributes.length(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        out += QLatin1Char(' ') + attribute.name() + QStringLiteral("=\"") +
               escaped(attribute.value(), true, true) + QLatin1Char('"');
    }
    out += node.hasChildNodes() ? QStringLiteral(">") : QStringLiteral("/>");
}

void CompactXml::close(const QDomNode& node, QString& out) {
    if (node.isElement() && node.hasChildNodes())
        out += QStringLiteral("</") + node.nodeName() + QLatin1Char('>');
}

void CompactXml::leaf(const QDomNode& node, QString& out) {
    if (node.isCDATASection()) {
        out += QStringLiteral("<![CDATA[") +
               node.nodeValue().replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>")) +
               QStringLiteral("]]>");
    } else if (node.isText()) {
        out += escaped(node.nodeValue(), !node.parentNode().isElement(), false);
    } else if (node.isEntityReference()) {
        out += QLatin1Char('&') + node.nodeName() + QLatin1Char(';');
    } else {
        // Comments, instructions, declarations: Qt writes them, and none of them has children.
        QTextStream stream(&out);
        node.save(stream, -1);
    }
}

// As the tree's own writer escapes: < and & always, > after "]]", quotes where asked, and in attribute
// values the characters that attribute-value normalisation would otherwise turn into blanks.
QString CompactXml::escaped(const QString& text, bool quotes, bool attribute) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'"':
            out += quotes ? QStringLiteral("&quot;") : QStringLiteral("\"");
            break;
        case u'>':
            out += i >= 2 && text.at(i - 1) == u']' && text.at(i - 2) == u']' ? QStringLiteral("&gt;")
                                                                              : QStringLiteral(">");
            break;
        case u'\r':
            out += QStringLiteral("&#xd;");
            break;
        case u'\n':
            out += attribute ? QStringLiteral("&#xa;") : QStringLiteral("\n");
            break;
        case u'\t':
            out += attribute ? QStringLiteral("&#x9;") : QStringLiteral("\t");
            break;
        default:
            out += c;
        }
    }
    return out;
}
