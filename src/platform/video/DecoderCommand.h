#pragma once

#include "platform/video/ElementaryUnit.h"

#include <QtGlobal>

// What the engine asks of a track's decode worker, in stream order.
struct DecoderCommand {
    enum class Kind {
        Configure, // (re)open the decoder with the configuration record in `unit`
        Decode,    // decode the sample in `unit`
        Drain,     // no more data for now: put out every frame held back, then a Drained marker
        Flush      // forget everything before; frames from now on belong to `generation`
    };

    Kind kind = Kind::Decode;
    ElementaryUnit unit;
    quint32 generation = 0;
};
