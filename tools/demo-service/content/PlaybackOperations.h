#pragma once

#include "DemoCatalogue.h"
#include "content/LiveChannel.h"

#include <QDomElement>

class ContentService;

// The playback operations of the class Conteudo, answered from the running content servers:
// selectCanal (the channel record, its buffer settings and its servers), selectCanalDropPoint and
// selectCanalDropPointLivre (where to start, a piece and a half behind the live edge; the second for
// open channels only), selectMidia (the media descriptor with its pieces or seek points) and keepAlive
// (active "false" for a channel whose viewing limit is reached).
class PlaybackOperations {
public:
    static void install(ContentService& service);

    // The selectCanal reply's <canal> element for a channel record, appended to body.
    static QDomElement appendCanal(QDomElement& body, const DemoCatalogue::Canal& record);
    // Its <config> child: the buffer times that suit the channel's piece length and the piece kind.
    static QDomElement appendLiveConfig(QDomElement& canal, const LiveChannel::Definition& definition);
};
