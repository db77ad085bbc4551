// libFuzzer target for the media descriptor: any text is read as a selectMidia reply body, and the
// medium it holds (if any) as the player would use it. A descriptor the player accepts must never send
// it outside its pieces: every seek lands on a piece of the stream and every piece has a name.
#include "Require.h"
#include "tv/player/midia/Midia.h"
#include "tv/player/midia/MidiaPieceName.h"

#include <QByteArray>
#include <QDomDocument>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {
void useStream(const MidiaStream& stream, double duracao) {
    const QString problem = stream.problem();
    const QList<double> points = stream.seekPoints(duracao);
    if (!problem.isEmpty())
        return;
    const int pieces = stream.pieceCount();
    require(pieces > 0, "a stream that is read has pieces");
    for (double seconds : {-1.0, 0.0, 0.5, 61.0, duracao, 1e12, double(NAN)}) {
        const auto target = stream.nearest(seconds);
        if (target)
            require(target->piece >= 0 && target->piece < pieces, "a seek lands on a piece of the stream");
    }
    for (double point : points)
        require(std::isfinite(point), "seek points are finite");
    // The names of the first and last pieces, as the player asks for them.
    for (int n : {0, pieces - 1}) {
        const QString name =
            stream.isMp4 ? MidiaPieceName::cryptRequestMp4(stream.fileNumber, stream.pieceList[n].start,
                                                           stream.pieceList[n].size)
                         : MidiaPieceName::cryptRequestFlv(stream.fileNumber, n);
        require(!name.isEmpty(), "every piece has a name");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QDomDocument document;
    if (!document.setContent(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    const auto midia = Midia::fromBody(document.documentElement());
    if (!midia)
        return 0;
    const QString problem = midia->problem();
    for (const MidiaStream& stream : midia->streams) {
        require(stream.midia == midia.get(), "a stream points back at its medium");
        useStream(stream, midia->duracao);
    }
    if (problem.isEmpty())
        require(!midia->streams.isEmpty(), "a medium that is read has streams");
    return 0;
}
