#include "content/ContentServers.h"

#include "DemoContext.h"
#include "content/ContentRoutes.h"
#include "content/ContentService.h"
#include "content/PlaybackOperations.h"

#include <memory>

void installContentServers(httplib::Server& server, DemoContext& context) {
    // Lives as long as the process: the server's handlers hold on to it until the very end.
    static std::unique_ptr<ContentService> service;
    service = std::make_unique<ContentService>(context);
    ContentRoutes::install(server, *service);
    PlaybackOperations::install(*service);
}
