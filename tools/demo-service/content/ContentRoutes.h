#pragma once

namespace httplib {
class Server;
}
class ContentService;

// The GET routes of the content servers:
//   /<server>live/<name>.swf   a live piece of a closed or MP4 channel the server carries
//   /<server>free/<name>.swf   the same for open channels
//   /<server>vod/<name>.swf    an on-demand piece
// 200 with the piece, 503 for a live piece not made yet, 404 for anything else (undecodable names,
// other channels' or servers' pieces, old streams, pieces gone), unless the server's faults answer
// otherwise (ServerFaults). And the loopback-only admin route
//   GET /admin/content[?canal=C]   the run settings (and one channel's stream and live edge) as JSON
//   POST /admin/content body=ITEMS new run settings (see ContentSettings); 400 on a bad item
class ContentRoutes {
public:
    static void install(httplib::Server& server, ContentService& service);
};
