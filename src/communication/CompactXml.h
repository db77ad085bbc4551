#pragma once

#include <QDomNode>
#include <QString>

// A node as XML text with no indentation added, written as QDomNode::save writes it with an indent of
// -1, but by a loop instead of a recursion: a reply's body is outside data, and its depth must never
// decide the stack's.
class CompactXml {
public:
    static QString write(const QDomNode& node);

private:
    static void open(const QDomNode& node, QString& out);
    static void close(const QDomNode& node, QString& out);
    static void leaf(const QDomNode& node, QString& out);
    static bool isContainer(const QDomNode& node);
    static QString escaped(const QString& text, bool quotes, bool attribute);
};
