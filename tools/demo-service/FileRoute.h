#pragma once

#include <QImage>
#include <QString>
#include <optional>

namespace httplib {
class Server;
}

// GET /sistema/file?fileNumber=N&temp=false&fileName=&fill=true|false&background=%23rrggbb&width=W&height=H:
// a PNG of the asked size. Every file number has a logo of its own; the background-picture numbers
// (DemoCatalogue::isPanoFundo) give a landscape picture. With fill the picture covers the whole area;
// without it, it keeps its proportions, centred on the background colour (transparent when none).
class FileRoute {
public:
    static constexpr int MAX_SIDE = 2048;
    // File numbers are catalogue codes of a few digits; nine digits keep every drawing step far from
    // the end of the number range. Other numbers are no file (404).
    static constexpr qint64 MAX_FILE_NUMBER = 999'999'999;

    struct Ask {
        qint64 fileNumber = 0;
        int width = 0; // 0 = the picture's own size
        int height = 0;
        bool fill = true;
        std::optional<QColor> background;
    };

    static void install(httplib::Server& server);
    static QImage render(const Ask& ask);

private:
    static QImage logo(qint64 fileNumber, int side);
    static QImage panoFundo(qint64 fileNumber, int width, int height);
};
