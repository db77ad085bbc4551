#pragma once

namespace httplib {
class Server;
}

// The service's web site: GET / (the home page) and GET /maisinfomobile (about the mobile client).
class SitePages {
public:
    static void install(httplib::Server& server);
};
