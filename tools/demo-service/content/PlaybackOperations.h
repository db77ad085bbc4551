#pragma once

class ContentService;

// The playback operations of the class Conteudo, answered from the running content servers:
// selectCanal (the channel record, its buffer settings and its servers), selectCanalDropPoint and
// selectCanalDropPointLivre (where to start, a piece and a half behind the live edge; the second for
// open channels only), selectMidia (the media descriptor with its pieces or seek points) and keepAlive
// (active "false" for a channel whose viewing limit is reached).
class PlaybackOperations {
public:
    static void install(ContentService& service);
};
