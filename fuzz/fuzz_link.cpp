// libFuzzer target for what a link hands the client: the bytes a later launch sends over the local
// socket (InvocationMessage), and the argument the link flow searches for the item it names. The first
// byte chooses: even, the rest is one argument as a launch would pass it (UTF-8, invalid sequences
// included); odd, the rest is a socket message as a peer sent it. Whatever comes, nothing crashes, a
// named item is "midia_" or "canal_" and ASCII digits found in the argument, and a message that reads
// as complete encodes back to the same arguments.
#include "InvocationMessage.h"
#include "Main.h"
#include "Require.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

namespace {

void checkItem(const QString& argument) {
    const std::optional<QString> item = Main::itemDoLink(argument);
    if (!item)
        return;
    require(item->startsWith(QLatin1String("midia_")) || item->startsWith(QLatin1String("canal_")),
            "a named item is a medium or a channel");
    const QStringView digits = QStringView(*item).mid(6);
    require(!digits.isEmpty(), "a named item has digits");
    for (QChar c : digits)
        require(c >= QLatin1Char('0') && c <= QLatin1Char('9'), "a named item's code is ASCII digits");
    require(argument.contains(QLatin1Char('/') + *item), "a named item stands in the argument after a slash");
}

void checkMessage(const QByteArray& bytes) {
    QStringList arguments;
    const InvocationMessage::State state = InvocationMessage::decode(bytes, &arguments);
    if (state != InvocationMessage::State::Complete)
        return;
    require(quint32(arguments.size()) <= InvocationMessage::kMaxArguments, "arguments within the bound");
    const QByteArray again = InvocationMessage::encode(arguments);
    QStringList reread;
    require(InvocationMessage::decode(again, &reread) == InvocationMessage::State::Complete,
            "a complete message encodes back to one");
    require(reread == arguments, "the arguments survive the round trip");
    if (!arguments.isEmpty())
        checkItem(arguments.first());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] % 2 == 0)
        checkItem(QString::fromUtf8(rest));
    else
        checkMessage(rest);
    return 0;
}
