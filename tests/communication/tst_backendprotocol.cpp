// The pieces of the backend call protocol that need no server: parameter texts, the form encoding,
// zlib, the closed-call-code list, call codes and the reading of replies.
#include "CatalogueRecord.h"
#include "HostileReplies.h"
#include "MemoryPeak.h"
#include "communication/BackendCall.h"
#include "communication/BackendForm.h"
#include "communication/BackendReply.h"
#include "communication/BackendReplyLimits.h"
#include "communication/ClosedCallCodes.h"
#include "communication/XmlMarkupFilter.h"
#include "communication/Zlib.h"
#include "framework/async/events/ExtraInfoError.h"

#include <QRegularExpression>
#include <QtTest>

namespace {
// Parses xml and returns its root. Text that is not well-formed gives a null element, which
// compactXmlAsTheTreeWritesIt checks for before it compares anything.
QDomElement elementOf(const QString& xml) {
    static QList<QDomDocument> keep; // the elements' documents outlive the rows
    QDomDocument document;
    document.setContent(xml);
    // Copies of a QDomDocument share one tree, so the list keeps the very nodes alive that the
    // returned element refers to, until the process ends.
    keep.append(document);
    return document.documentElement();
}

// Builds codes of a known length and order: "c" and the number padded with zeros to 12 digits, so
// code13(7) is c000000000007, 13 characters long.
QString code13(int i) {
    return QStringLiteral("c%1").arg(i, 12, 10, QLatin1Char('0'));
}
} // namespace

// The functions under test are called directly, most of them with rows from a matching _data
// function. Replies go in as bytes to BackendReply::read, which returns a response, or nothing and
// an explanation in the string passed along. The closed call codes are the one piece of shared
// state that the tests change through the code under test, and init empties them.
class TestBackendProtocol : public QObject {
    Q_OBJECT

private slots:
    // The registry belongs to the whole process, so codes left by one test would change the counts
    // and limits of the next.
    void init() { ClosedCallCodes::clear(); }

    // The present column separates no value at all from an empty text, which look the same once
    // they are strings.
    void parameterText_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("text");
        QTest::newRow("absent") << QVariant() << false << QString();
        // A QVariant that holds a null QString is still a valid variant, so the parameter counts
        // as present, with empty text.
        QTest::newRow("empty") << QVariant(QString()) << true << QString();
        QTest::newRow("text") << QVariant(QStringLiteral("a b&c=d")) << true << QStringLiteral("a b&c=d");
        QTest::newRow("true") << QVariant(true) << true << QStringLiteral("true");
        QTest::newRow("false") << QVariant(false) << true << QStringLiteral("false");
        QTest::newRow("integer") << QVariant(42) << true << QStringLiteral("42");
        // Reals are written in a short form that reads naturally, not with all the digits of the
        // binary value, and a whole number loses its decimal point in the next row.
        QTest::newRow("real") << QVariant(0.1) << true << QStringLiteral("0.1");
        QTest::newRow("whole real") << QVariant(3.0) << true << QStringLiteral("3");
        QTest::newRow("date") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))) << true
                              << QStringLiteral("05/03/2024 14:07:09");
        // Items are joined by line breaks. The last item is empty, so the text ends with the break
        // that precedes it.
        QTest::newRow("list") << QVariant(QStringList{"a", "b", ""}) << true << QStringLiteral("a\nb\n");
        // A list without items is a value and is sent as empty text. It is not treated as absent.
        QTest::newRow("empty list") << QVariant(QVariantList()) << true << QString();
        // Inside a list an absent value keeps its place as an empty item, unlike an absent
        // parameter, so the positions of the other items hold.
        QTest::newRow("mixed list") << QVariant(QVariantList{1, true, QVariant()}) << true
                                    << QStringLiteral("1\ntrue\n");
        // The line breaks and blanks that merely indent the markup do not appear in the text,
        // while the text inside <b> stays.
        QTest::newRow("xml") << QVariant::fromValue(elementOf("<a x=\"1\">\n  <b>t</b>\n</a>")) << true
                             << QStringLiteral("<a x=\"1\"><b>t</b></a>");
    }
    void parameterText() {
        QFETCH(QVariant, value);
        QFETCH(bool, present);
        QFETCH(QString, text);
        // An empty optional stands for "do not send". The text is compared only when there is one,
        // since reading an empty optional is undefined.
        const std::optional<QString> written = BackendForm::textOf(value);
        QCOMPARE(written.has_value(), present);
        if (present)
            QCOMPARE(*written, text);
    }

    void absentParametersAreNotFields() {
        const BackendForm::Fields fields =
            BackendForm::fieldsOf({{"gone", QVariant()}, {"empty", QString()}, {"n", 1}});
        // The null QString comes out as an empty text and the integer as its digits, while the
        // invalid variant leaves no trace.
        QCOMPARE(fields, (BackendForm::Fields{{"empty", ""}, {"n", "1"}}));
    }

    // The values hold what a form encoding could damage: blanks alone, letters outside ASCII, the
    // separators & and =, a plus sign, an empty value and a line break.
    void formRoundTrip() {
        const BackendForm::Fields fields{
            {"descricao", "    "}, {"nome", "São Paulo & co=1+2"}, {"vazio", ""}, {"linhas", "a\nb"}};
        const QByteArray body = BackendForm::encode(fields);
        // decode reads '+' as a blank, so a plus sign must be escaped or "1+2" would come back as
        // "1 2". Blanks must be escaped as well and not written as '+'.
        QVERIFY2(!body.contains(' ') && !body.contains('+'), body.constData());
        QCOMPARE(BackendForm::decode(body), fields);
    }

    void formDecodesBrowserForms_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<BackendForm::Fields>("fields");
        // Traced: a=1+2 gives "1 2", b without '=' gives an empty value, the empty part between
        // the two & is skipped, and %C3%A7 is the UTF-8 form of ç.
        QTest::newRow("blanks, bare name, empty part, escapes")
            << QByteArray("a=1+2&b&&c=%C3%A7")
            << BackendForm::Fields{{"a", "1 2"}, {"b", ""}, {"c", QStringLiteral("ç")}};
        QTest::newRow("leading and trailing separators")
            << QByteArray("&a=1&") << BackendForm::Fields{{"a", "1"}};
        // A part is split at its first '=', so a=b=c keeps "b=c" as the value. An empty name is
        // kept as a field, while a wholly empty part is not.
        QTest::newRow("'=' inside the value, empty name")
            << QByteArray("a=b=c&=v") << BackendForm::Fields{{"a", "b=c"}, {"", "v"}};
        QTest::newRow("empty body") << QByteArray() << BackendForm::Fields{};
    }
    void formDecodesBrowserForms() {
        QFETCH(QByteArray, body);
        QFETCH(BackendForm::Fields, fields);
        QCOMPARE(BackendForm::decode(body), fields);
    }

    void zlibRoundTrip() {
        // The text has 7 bytes in UTF-8, so 5000 of them make 35000 bytes, repetitive enough to be
        // packed well.
        const QByteArray text = QByteArray("ação ").repeated(5000);
        const QByteArray packed = Zlib::compress(text);
        // An RFC 1950 header (deflate, check bits), no length prefix.
        QCOMPARE(quint8(packed.at(0)) & 0x0f, 8);
        // The first two bytes, read as one number, must be a multiple of 31. For example, 0x78
        // 0x9c is 30876, which is 31 × 996. With a four-byte length in front, as qCompress writes
        // it, the first byte would be 0 here and the check above would already fail.
        QCOMPARE((quint8(packed.at(0)) * 256 + quint8(packed.at(1))) % 31, 0);
        QCOMPARE(Zlib::decompress(packed).value_or(QByteArray()), text);
    }

    void zlibSmallAndLarge_data() {
        QTest::addColumn<int>("size");
        // Sizes around the edges: nothing, one byte, just below and at the 251-byte period of the
        // pattern, and one beyond 65535.
        for (int size : {0, 1, 250, 251, 4096, 70000})
            QTest::newRow(qPrintable(QString::number(size))) << size;
    }
    void zlibSmallAndLarge() {
        QFETCH(int, size);
        // The bytes start out undefined, and the loop below writes each of them before use.
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = char((i * 7919) % 251);
        // The fallback is not empty on purpose. With an empty one, a failed decompression would
        // pass for the row of size 0.
        QCOMPARE(Zlib::decompress(Zlib::compress(bytes)).value_or(QByteArray("x")), bytes);
    }

    void zlibRefusesBadStreams_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("garbage") << QByteArray("not zlib at all");
        // A proper beginning that stops after six bytes: the header is valid but the end of the
        // stream never comes, so what was inflated so far must not be returned.
        QTest::newRow("cut") << Zlib::compress(QByteArray(1000, 'x')).left(6);
        // No bytes at all are an error too. They differ from the packed form of an empty text,
        // which zlibSmallAndLarge reads back.
        QTest::newRow("empty") << QByteArray();
    }
    void zlibRefusesBadStreams() {
        QFETCH(QByteArray, bytes);
        QString error;
        QVERIFY(!Zlib::decompress(bytes, &error));
        // A refusal must come with a reason, because the readers of replies put it into the extra
        // information.
        QVERIFY(!error.isEmpty());
    }

    // The limit applies to the inflated size and includes the limit itself: 100000 bytes pass at
    // 100000 and fail at 50000. The packed stream is far smaller than either number.
    void zlibLimit() {
        const QByteArray packed = Zlib::compress(QByteArray(100000, 'x'));
        QVERIFY(!Zlib::decompress(packed, nullptr, 50000));
        QVERIFY(Zlib::decompress(packed, nullptr, 100000));
    }

    void callCodes() {
        const QRegularExpression shape(QStringLiteral("^[0-9a-z]{3,13}$"));
        // A set drops repeats, so its size is the number of different codes.
        QSet<QString> seen;
        for (int i = 0; i < 2000; ++i) {
            const QString code = BackendCall::newCallCode();
            QVERIFY2(shape.match(code).hasMatch(), qPrintable(code));
            seen.insert(code);
        }
        // Uniqueness is not promised absolutely: up to 9 repeats among the 2000 codes are
        // tolerated.
        QVERIFY(seen.size() > 1990);
    }

    // With nothing registered the list is empty and does not hold one empty code, which would
    // otherwise be reported as a code.
    void closedListEmpty() { QVERIFY(ClosedCallCodes::reportable().isEmpty()); }

    // Forty codes of 13 characters: 18 fit (251 characters), the other 22 wait.
    void closedListLimit() {
        for (int i = 0; i < 40; ++i)
            ClosedCallCodes::add(code13(i));
        QStringList first = ClosedCallCodes::reportable();
        QCOMPARE(first.size(), 18);
        // 18 codes of 13 characters and 17 commas are 234 + 17 = 251. A 19th would bring the text
        // to 265.
        QCOMPARE(first.join(',').size(), 251);
        QCOMPARE(first.first(), code13(0));
        // reportable only reads the registry. The codes leave it by remove, after which the next
        // batch starts at code 18.
        ClosedCallCodes::remove(first);
        const QStringList second = ClosedCallCodes::reportable();
        QCOMPARE(second.size(), 18);
        QCOMPARE(second.first(), code13(18));
        ClosedCallCodes::remove(second);
        // 40 codes less two batches of 18 leave 4, and no code has been lost in between.
        QCOMPARE(ClosedCallCodes::reportable().size(), 4);
    }

    void closedListAddsOnce() {
        ClosedCallCodes::add("abc");
        ClosedCallCodes::add("abc");
        // A null code, such as the one a busy answer carries, is not registered.
        ClosedCallCodes::add(QString());
        QCOMPARE(ClosedCallCodes::all(), QStringList{"abc"});
    }

    void replyEnvelope_data() {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<bool>("success");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("hasBody");
        QTest::newRow("success") << "<r><body a=\"1\"/></r>" << true << 0 << "" << true;
        // Warnings are no failure: the reply counts as a success and their texts do not become the
        // error message.
        QTest::newRow("warnings")
            << "<r><body/><warning><message>w1</message><message>w2</message></warning></r>" << true << 0
            << "" << true;
        // Of several messages the first one is the error message. A failed reply keeps its body.
        QTest::newRow("error with body")
            << "<r error=\"5\"><message>Falhou.</message><message>x</message><body "
               "a=\"2\"/></r>"
            << false << 5 << "Falhou." << true;
        // A reply needs exactly one body. Two make it a failure even though no error code is
        // given, and the response then has no body at all instead of one of the two.
        QTest::newRow("two bodies") << "<r><body/><body/></r>" << false << 0 << "" << false;
        QTest::newRow("no body") << "<r><message>m</message></r>" << false << 0 << "m" << false;
        // An error attribute marks the failure even when it is no number. The code is then 0, so
        // success must not be judged by the code.
        QTest::newRow("error not a number") << "<r error=\"x\"><body/></r>" << false << 0 << "" << true;
        // A negative code with debug set appends the body to the message after an empty line, as
        // markup when it contains elements.
        QTest::newRow("debug negative, markup")
            << "<r error=\"-1\" debug=\"true\"><message>Erro.</message><body><a b=\"1\"/></body></r>" << false
            << -1 << "Erro.\n\n<body><a b=\"1\"/></body>" << true;
        // A body of nothing but text is appended as that text, without its tags.
        QTest::newRow("debug negative, text")
            << "<r error=\"-3\" debug=\"true\"><message>Sessão.</message><body>pilha</body></r>" << false
            << -3 << "Sessão.\n\npilha" << true;
        // The separating line breaks are added even when there is no body to follow them.
        QTest::newRow("debug negative, no body")
            << "<r error=\"-1\" debug=\"true\"><message>E</message></r>" << false << -1 << "E\n\n"
            << false;
        // With a positive code the debug body stays out of the message and is reached through body
        // alone.
        QTest::newRow("debug positive")
            << "<r error=\"7\" debug=\"true\"><message>E</message><body>pilha</body></r>" << false << 7 << "E"
            << true;
    }
    // Every row here can be decoded, so read returns a response even for failures. Nothing is
    // returned only when the bytes make no XML, which undecodableReplies covers.
    void replyEnvelope() {
        QFETCH(QString, xml);
        QFETCH(bool, success);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(bool, hasBody);
        QString extra;
        const std::optional<BackendResponsePtr> read =
            BackendReply::read(Zlib::compress(xml.toUtf8()), BackendCall::REQUEST_BINARY, extra);
        QVERIFY(read);
        const BackendResponsePtr& response = *read;
        QCOMPARE(response->success(), success);
        QCOMPARE(response->type(), QStringLiteral("return"));
        QCOMPARE(response->body().isNull(), !hasBody);
        QCOMPARE(response->root().tagName(), QStringLiteral("r"));
        // Rows that succeed have 0 and an empty text in these two columns just to fill them, so
        // they are compared for failures alone.
        if (!success) {
            QCOMPARE(response->errorCode(), code);
            QCOMPARE(response->errorMessage(), message);
        }
        // The extra information describes decoding trouble. An error reported by the server adds
        // nothing to it.
        QVERIFY(extra.isEmpty());
    }

    // In the text format the bytes are the XML itself. Inflating them would fail, as the "not
    // zlib" row below does with the same text.
    void textReplyIsNotInflated() {
        QString extra;
        const auto read = BackendReply::read("<r><body/></r>", BackendCall::REQUEST_TEXT, extra);
        QVERIFY(read && (*read)->success());
    }

    // The quoted data shows how far the decoding came: the bytes as received when they did not
    // inflate, and the inflated text when only the XML was bad.
    void undecodableReplies_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("data");
        QTest::newRow("not zlib") << QByteArray("<r><body/></r>") << "<r><body/></r>";
        QTest::newRow("not xml") << Zlib::compress("<r><body>") << "<r><body>";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void undecodableReplies() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, data);
        QString extra;
        QVERIFY(!BackendReply::read(bytes, BackendCall::REQUEST_BINARY, extra));
        QVERIFY2(extra.startsWith("Erro:"), qPrintable(extra));
        // The data comes last and is closed by a line break, so several failures can follow one
        // another in the same text.
        QVERIFY2(extra.endsWith("Dados:" + data + "\n"), qPrintable(extra));
        // The extra information grows over the tries of one send.
        const QString once = extra;
        // The same string is passed again, still filled. read must append to it, so after two
        // equal failures it holds the same text twice.
        QVERIFY(!BackendReply::read(bytes, BackendCall::REQUEST_BINARY, extra));
        QCOMPARE(extra, once + once);
    }

    // The compact text is the tree's own (QDomNode::save with no indentation), written without recursion.
    void compactXmlAsTheTreeWritesIt_data() {
        QTest::addColumn<QString>("xml");
        QTest::newRow("empty element") << "<a/>";
        QTest::newRow("attributes") << "<a x=\"1\" y=\"dois\" z=\"\"><b/></a>";
        // Covers the characters that must be escaped, with tab and line breaks given as references
        // in the attribute, where a raw one would be turned into a blank on reading, and "]]>" in
        // plain text.
        QTest::newRow("escapes")
            << "<a q=\"&quot;&lt;&amp;&gt;&#9;&#10;&#13;\">&lt;&amp;\"'&gt; ]]&gt; a\r\nb</a>";
        // Text and elements alternate at two levels, so the writer has to return to the right
        // parent after each closing tag.
        QTest::newRow("mixed") << "<a>t1<b>t2<c/>t3</b>t4<d/></a>";
        QTest::newRow("cdata, comment, pi") << "<a><![CDATA[x<y]]><!--c--><?p d?><b/></a>";
        QTest::newRow("indented") << "<a>\n  <b k=\"v\">t</b>\n  <c/>\n</a>";
        QTest::newRow("deep") << QString::fromLatin1(HostileReplies::nested("<r>", 200, "</r>"));
    }
    void compactXmlAsTheTreeWritesIt() {
        QFETCH(QString, xml);
        const QDomElement element = elementOf(xml);
        QVERIFY(!element.isNull());
        // The expected text is not written by hand. It comes from Qt's own writer, and -1 asks it
        // for no indentation or line breaks.
        QString expected;
        QTextStream stream(&expected);
        element.save(stream, -1);
        // QTextStream buffers what it is given, so without the flush the string could still be
        // incomplete.
        stream.flush();
        QCOMPARE(BackendForm::compactXml(element), expected);
        // Runs the same comparison on the first child, which may be an element, a text, a CDATA
        // section or, for <a/>, a null node. The writer must therefore cope with a start other
        // than an element and must stop at the end of that node, without going on to its siblings.
        QCOMPARE(BackendForm::compactXml(element.firstChild()), [&] {
            QString child;
            QTextStream childStream(&child);
            element.firstChild().save(childStream, -1);
            childStream.flush();
            return child;
        }());
    }

    // A tree deeper than any stack frame budget would allow a recursive writer.
    void compactXmlOfADeepTree() {
        // Built node by node, because the depth is far beyond what the reading of replies lets
        // through.
        QDomDocument document;
        QDomElement parent = document.appendChild(document.createElement("r")).toElement();
        for (int i = 0; i < 5000; ++i)
            parent = parent.appendChild(document.createElement("a")).toElement();
        // The innermost of the 5000 elements has no children and is written as <a/>, which leaves
        // 4999 opening and 4999 closing tags around it.
        QCOMPARE(BackendForm::compactXml(document.documentElement()),
                 "<r>" + QString("<a>").repeated(4999) + "<a/>" + QString("</a>").repeated(4999) + "</r>");
    }

    // A debug body as deep as the limit lets through still shows its markup.
    void debugBodyAtTheDepthLimit() {
        const int levels = BackendReplyLimits::maxElementDepth - 2; // the root and the body are two
        QString extra;
        const auto read = BackendReply::read(
            HostileReplies::compressed(HostileReplies::nested(
                "<r error=\"-1\" debug=\"true\"><message>m</message><body>", levels, "</body></r>")),
            BackendCall::REQUEST_BINARY, extra);
        QVERIFY2(read, qPrintable(extra.left(300)));
        QCOMPARE((*read)->errorCode(), -1);
        QVERIFY2((*read)->errorMessage().startsWith("m\n\n<body><a><a>"),
                 qPrintable((*read)->errorMessage().left(40)));
        // All levels but the last have an opening tag of their own, so a body cut short on its way
        // into the message would give a smaller count.
        QCOMPARE((*read)->errorMessage().count("<a>"), levels - 1); // the innermost is <a/>
    }

    // Replies that crashed, froze or exhausted the client: each is a reply that cannot be interpreted,
    // read in little memory.
    void hostileReplies_data() {
        // The failures are given without the "Erro:" that read puts in front. hostileReplies adds
        // it when comparing.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("failure");
        QTest::newRow("debug body 5000 deep")
            << HostileReplies::deepDebugError() << QStringLiteral("XML: mais de 256 níveis");
        QTest::newRow("success 100000 deep")
            << HostileReplies::deepSuccess() << QStringLiteral("XML: mais de 256 níveis");
        QTest::newRow("1 GiB of zeros") << HostileReplies::zeroBomb() << QStringLiteral("XML:");
        QTest::newRow("1 GiB of blanks")
            << HostileReplies::blankBomb() << QStringLiteral("XML: árvore estimada em mais de 112 MiB");
        QTest::newRow("1000000 producers") << HostileReplies::producerList(1000000)
                                           << QStringLiteral("XML: árvore estimada em mais de 112 MiB");
        QTest::newRow("1000000 attributes in one element")
            << HostileReplies::manyAttributes(1000000, 1000000)
            << QStringLiteral("XML: mais de 1024 atributos num elemento");
        // At most 1000 attributes stand in one element, which is below the 1024 allowed there, so
        // this row can only fail by the limit on the whole reply.
        QTest::newRow("2000000 attributes") << HostileReplies::manyAttributes(2000000, 1000)
                                            << QStringLiteral("XML: mais de 200000 atributos");
    }
    void hostileReplies() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, failure);
        // The packed replies of all rows exist already, so the peak that follows is due to the
        // reading and not to their making.
        QVERIFY(MemoryPeak::resetOwn());
        QString extra;
        QVERIFY(!BackendReply::read(bytes, BackendCall::REQUEST_BINARY, extra));
        // Taken right after read returns, before the output and the checks allocate anything.
        const qint64 peakKb = MemoryPeak::peakKb();
        qInfo("%s: %lld bytes sent, peak %lld KiB", QTest::currentDataTag(), qint64(bytes.size()), peakKb);
        QVERIFY2(extra.startsWith("Erro:" + failure), qPrintable(extra.left(200)));
        // The extra information quotes the data that failed. Without a bound, a reply that
        // inflates to 1 GiB would be copied into it and again on each further try.
        QVERIFY2(extra.size() < 2 * BackendReplyLimits::maxQuotedBytes, "the quoted data is bounded");
        QVERIFY2(peakKb < MemoryPeak::ceilingKb, qPrintable(QString::number(peakKb)));
    }

    // As many producers as the limits allow: read, and the list is all there; one more is refused. Read
    // inside the memory ceiling, with the rows the client makes of it.
    void repliesAtTheLimits() {
        // The number is computed by the helper and not fixed here, so it follows the limits when
        // they change. The two reads below show that it is exactly the edge.
        const qint64 items = HostileReplies::mostProducers();
        QVERIFY2(items > 30000, qPrintable(QString::number(items))); // the old limit was 20000 elements
        QVERIFY(MemoryPeak::resetOwn());
        QString extra;
        const auto read =
            BackendReply::read(HostileReplies::producerList(items), BackendCall::REQUEST_BINARY, extra);
        QVERIFY2(read, qPrintable(extra.left(300)));
        QVERIFY((*read)->success());
        const QDomElement list = (*read)->body().firstChildElement("lista_produtora");
        QCOMPARE(list.childNodes().size(), int(items));
        // The rows are filled while the tree is still held, so the peak covers both at once, as
        // when a client converts a reply.
        RecordList rows;
        for (QDomElement item = list.firstChildElement("item"); !item.isNull();
             item = item.nextSiblingElement())
            rows.append(CatalogueRecord::produtora(item));
        const qint64 peakKb = MemoryPeak::peakKb();
        qInfo("%lld producers: peak %lld KiB", items, peakKb);
        QVERIFY2(peakKb < MemoryPeak::ceilingKb, qPrintable(QString::number(peakKb)));
        // read appends to this string. It is emptied so that the prefix checked below comes from
        // the refused reply.
        extra.clear();
        // One producer more passes the estimate, and the refusal names the size of the tree, not
        // the number of elements or attributes.
        QVERIFY(
            !BackendReply::read(HostileReplies::producerList(items + 1), BackendCall::REQUEST_BINARY, extra));
        QVERIFY2(extra.startsWith("Erro:XML: árvore estimada em mais de"), qPrintable(extra.left(200)));
    }

    // A long medium in many formats is a real reply: it is read whole.
    void longMediumIsRead() {
        QString extra;
        const auto read =
            BackendReply::read(HostileReplies::longMedium(), BackendCall::REQUEST_BINARY, extra);
        QVERIFY2(read, qPrintable(extra.left(300)));
        // elementsByTagName searches all levels below the medium, so the streams need not be its
        // direct children.
        const QDomNodeList streams = (*read)->body().firstChildElement("midia").elementsByTagName("stream");
        QCOMPARE(streams.size(), 6);
        // The last of the six streams is checked for its full number of pieces, because a reply
        // cut short would lose its end first.
        QCOMPARE(streams.at(5).toElement().elementsByTagName("piece").size(), 3600);
    }

    // Attributes are counted from the bytes, ahead of the parser: the count agrees with the parser's,
    // wherever the text is cut into pieces, and '=' outside tags is no attribute.
    void attributeCountFollowsTheMarkup_data() {
        QTest::addColumn<QByteArray>("xml");
        // Both kinds of quotes, and blanks around the '=', which the standard allows: three
        // attributes in all.
        QTest::newRow("tags") << QByteArray("<r a=\"1\" b='2'><body c = \"3\"/><x/></r>");
        // Inside a quoted value neither '>' nor '=' nor the other kind of quote has a meaning, so
        // these are three attributes in one tag.
        QTest::newRow("values with markup") << QByteArray("<r a=\"x>y=z\" b='\"=' c=\"'\"/>");
        QTest::newRow("text") << QByteArray("<r>a=b &amp; c=d<e f=\"1\">=</e></r>");
        // Tags inside comments do not count. The empty comment and the single dashes test that a
        // comment ends at --> and nowhere else.
        QTest::newRow("comments") << QByteArray(
            "<!-- a=b <x y=\"1\"> --><r><!----><!-- -x=- --><e a=\"1\"/></r>");
        // "]] >" looks like the end of the section but is not. Ending there would change how the
        // markup after it is read.
        QTest::newRow("cdata") << QByteArray("<r><![CDATA[<x a=\"1\"> ]] > ]]><e b=\"2\"/></r>");
        // The version, the encoding and the a="1" of the instruction look like attributes but
        // belong to no element, which leaves b alone.
        QTest::newRow("instructions")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><?p a=\"1\"?><e b=\"2\"/></r>");
        // Quotes, comments and instructions inside the document type hide '>' and '=', so its end
        // is found only by following each of them.
        QTest::newRow("document type")
            << QByteArray("<!DOCTYPE r [<!ENTITY e \"<i a='1'/> > x=y\"><!-- it's = --><?p q='>'?>"
                          "<!ATTLIST r d CDATA \"v=>\">]><r z=\"1\">&e;</r>");
    }
    void attributeCountFollowsTheMarkup() {
        QFETCH(QByteArray, xml);
        // Qt's stream reader provides the expected number, so the rows need no count written by
        // hand.
        QXmlStreamReader reader(xml);
        qint64 expected = 0;
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement)
                expected += reader.attributes().size();
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        // The reader expands the entity and adds the declared default: it sees a, d and z, three
        // attributes. Less two, that leaves z, the one that stands in a tag of the text.
        if (xml.contains("&e;"))
            expected -= 1 + 1; // the entity's element and the declared default are not in the text
        // Every cut is tried, from an empty first piece to an empty second one, so each state of
        // the filter is interrupted at least once. The filter is new each time because it carries
        // its state from one add to the next.
        for (qsizetype cut = 0; cut <= xml.size(); ++cut) {
            XmlMarkupFilter count(1000, 1000);
            QByteArray kept;
            QVERIFY(count.add(xml.constData(), cut, kept));
            QVERIFY(count.add(xml.constData() + cut, xml.size() - cut, kept));
            QCOMPARE(count.counted(), expected);
            QCOMPARE(kept, xml); // nothing here is long enough to be cut
        }
    }

    // Long runs of plain characters reach the parser cut short, wherever the pieces are cut; the markup
    // stays whole, so the text is as well-formed as before.
    void longRunsAreCutForTheParser() {
        // More than twice the length that a run may keep, so every run in the text is shortened.
        const QByteArray run(10000, 'x');
        const QByteArray xml = "<r a=\"" + run + "&amp;" + run + "\">" + run + "]" + run + "<![CDATA[" + run +
                               "]]><!--" + run + "--></r>";
        // A run is every plain character in a row: "amp;" and "CDATA[" open theirs.
        const auto xs = [](int n) { return QByteArray(n, 'x'); };
        // A run keeps 4096 characters. "amp;" uses 4 of them and leaves 4092, "CDATA[" uses 6 and
        // leaves 4090. The single "]" ends one run, and the x after it start a new one with the
        // full length.
        const QByteArray expected = "<r a=\"" + xs(4096) + "&amp;" + xs(4092) + "\">" + xs(4096) + "]" +
                                    xs(4096) + "<![CDATA[" + xs(4090) + "]]><!--" + xs(4096) + "--></r>";
        // A run spans several pieces of 1000, so its length must be remembered between calls. The
        // largest size takes the whole text, about 60000 bytes, at once.
        for (qsizetype piece : {qsizetype(1000), qsizetype(4096), qsizetype(65536)}) {
            XmlMarkupFilter filter(10, 10);
            QByteArray kept;
            for (qsizetype at = 0; at < xml.size(); at += piece)
                QVERIFY(filter.add(xml.constData() + at, qMin(piece, xml.size() - at), kept));
            QCOMPARE(kept, expected);
            // The shortening does not disturb the count: the one attribute is still counted once.
            QCOMPARE(filter.counted(), 1);
        }
        // Only plain characters were dropped, so all quotes, tags and section ends must still
        // match. A full parse confirms it.
        QXmlStreamReader reader(expected);
        while (!reader.atEnd())
            reader.readNext();
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    }

    // The text format has the same limits, without the inflation.
    void textRepliesHaveTheLimits() {
        // 300 levels inside the root and the body exceed the 256 allowed. The bytes go in
        // unpacked, as this format has them.
        QString extra;
        QVERIFY(!BackendReply::read(HostileReplies::nested("<r><body>", 300, "</body></r>"),
                                    BackendCall::REQUEST_TEXT, extra));
        QVERIFY2(extra.startsWith("Erro:XML: mais de 256 níveis"), qPrintable(extra.left(200)));
    }

    void responseCopy() {
        QString extra;
        // read's result is used without a check, because this text is well-formed and within the
        // limits.
        BackendResponsePtr response = *BackendReply::read(
            "<r error=\"4\"><message>m</message><body x=\"1\"/></r>", BackendCall::REQUEST_TEXT, extra);
        response->setCallCode("abc");
        // copy returns a pointer to a more general type, so the cast also shows that the copy is
        // still a BackendResponse and has not been reduced to its base.
        const auto copy = std::dynamic_pointer_cast<BackendResponse>(response->copy());
        QVERIFY(copy);
        QCOMPARE(copy->errorCode(), 4);
        QCOMPARE(copy->success(), false);
        QCOMPARE(copy->errorMessage(), QStringLiteral("m"));
        // The copy can still reach its XML, not just the code and the message.
        QCOMPARE(copy->body().attribute("x"), QStringLiteral("1"));
        QCOMPARE(copy->type(), QStringLiteral("return"));
    }

    // The body is found from whatever data the response holds at the moment, so it has to change
    // with each setData.
    void bodyFollowsData() {
        BackendResponse response;
        QVERIFY(response.body().isNull());
        response.setData(QVariant::fromValue(elementOf("<r><body y=\"2\"/></r>")));
        QCOMPARE(response.body().attribute("y"), QStringLiteral("2"));
        // Data that is no XML element leaves no body. The one found before must not linger.
        response.setData(QVariant(QStringLiteral("not a reply")));
        QVERIFY(response.body().isNull());
    }
};

// The tests need no window system, so this main creates a QCoreApplication and runs without a
// display.
QTEST_GUILESS_MAIN(TestBackendProtocol)
#include "tst_backendprotocol.moc"
