// merovantv-tool md5 TEXT: the login digest of a text.
#include "ToolCommand.h"
#include "util/Cripto.h"

#include <QTextStream>

namespace {
int runMd5(const QStringList& args) {
    if (args.size() != 1) {
        QTextStream(stderr) << "usage: merovantv-tool md5 TEXT\n";
        return 2;
    }
    QTextStream(stdout) << Cripto().wmd5(args.first()) << "\n";
    return 0;
}
const ToolCommand::Register reg("md5", "md5 TEXT", runMd5);
} // namespace
