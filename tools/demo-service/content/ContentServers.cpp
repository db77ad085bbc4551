#include "content/ContentServers.h"

#include "DemoContext.h"
#include "content/ContentRoutes.h"
#include "content/ContentService.h"
#include "content/PlaybackOperations.h"

#include <malloc.h>
#include <memory>

void installContentServers(httplib::Server& server, DemoContext& context) {
    // Pieces are big buffers that live for one request on one of many worker threads. Served from
    // the heap, each thread's arena would keep the largest it has seen; mapped on their own, they go
    // back to the system when the request ends, and memory stays at the media held.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    // Lives as long as the process: the server's handlers hold on to it until the very end.
    static std::unique_ptr<ContentService> service;
    service = std::make_unique<ContentService>(context);
    ContentRoutes::install(server, *service);
    PlaybackOperations::install(*service);
}
