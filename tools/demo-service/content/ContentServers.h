#pragma once

namespace httplib {
class Server;
}
struct DemoContext;

// The content servers of the demo service: adds their GET routes (live pieces, on-demand pieces) to
// server and registers the playback operations (selectCanal, selectCanalDropPoint,
// selectCanalDropPointLivre, selectMidia, keepAlive) in context.operations, replacing the catalogue's
// stand-ins. Called once at start-up, after the backend's routes and operations, before listening.
void installContentServers(httplib::Server& server, DemoContext& context);
