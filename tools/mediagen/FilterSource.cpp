/*
 * Builds a libavfilter graph for a test picture or a tone and hands out its frames one at a time.
 * openVideo() or openAudio() creates the filters, links them in a row and configures the graph;
 * after that pull() and timeBase() work on the sink at its end. The graph owns its filters, sink_
 * included. Failures are reported through the caller's error string, which has to be empty on
 * entry because some results are told apart by it.
 */
#include "FilterSource.h"

#include "AvError.h"

#include <QFile>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace mediagen {

namespace {
// The counter is drawn only where a font is at hand; testsrc2's own pattern moves either way.
const char* const counterFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

// The first font present wins, so the order of the list is the order of preference. Null means
// that no counter is drawn.
const char* counterFont() {
    for (const char* font : counterFonts)
        if (QFile::exists(QString::fromUtf8(font)))
            return font;
    return nullptr;
}
} // namespace

FilterSource::~FilterSource() {
    // Frees the filters along with the graph, so sink_ needs no release of its own. A graph that
    // was never opened is null, which this call accepts.
    avfilter_graph_free(&graph_);
}

// The filter's name doubles as the name of its instance, so a graph should hold one filter of each
// kind. The context returned belongs to the graph.
AVFilterContext* FilterSource::addFilter(const char* name, const char* args, QString* error) {
    AVFilterContext* context = nullptr;
    const int rc =
        avfilter_graph_create_filter(&context, avfilter_get_by_name(name), name, args, nullptr, graph_);
    if (rc < 0) {
        *error = avErrorText(name, rc);
        return nullptr;
    }
    return context;
}

bool FilterSource::link(AVFilterContext* from, AVFilterContext* to, QString* error) {
    // Output pad 0 to input pad 0: the filters used here have one stream on either side at most.
    const int rc = avfilter_link(from, 0, to, 0);
    if (rc < 0)
        *error = avErrorText("linking filters", rc);
    return rc >= 0;
}

// Null has two meanings: with error still empty there is no font and the picture goes without a
// counter; with error set, drawtext failed. For startFrame 250 the text becomes "%{eif:n+250:d}",
// and as n starts at 0 the first frame shows 250.
AVFilterContext* FilterSource::addFrameCounter(const Options& options, QString* error) {
    const char* font = counterFont();
    if (!font)
        return nullptr;
    AVFilterContext* context =
        avfilter_graph_alloc_filter(graph_, avfilter_get_by_name("drawtext"), "counter");
    if (!context) {
        *error = QStringLiteral("drawtext: not available");
        return nullptr;
    }
    // Options set one by one: no filter-graph escaping of the expansion's colons.
    const QByteArray text = QStringLiteral("%{eif:n+%1:d}").arg(options.startFrame).toUtf8();
    // A sixth of the height but at least 12: height 360 gives 60, while height 48 would give 8 and
    // gets 12.
    const QByteArray size = QByteArray::number(qMax(12, options.height / 6));
    // These options belong to the filter's private data, a child object of the context, and are
    // found there only with AV_OPT_SEARCH_CHILDREN.
    av_opt_set(context, "fontfile", font, AV_OPT_SEARCH_CHILDREN);
    av_opt_set(context, "text", text.constData(), AV_OPT_SEARCH_CHILDREN);
    av_opt_set(context, "fontsize", size.constData(), AV_OPT_SEARCH_CHILDREN);
    av_opt_set(context, "fontcolor", "white", AV_OPT_SEARCH_CHILDREN);
    av_opt_set(context, "box", "1", AV_OPT_SEARCH_CHILDREN);
    av_opt_set(context, "boxcolor", "black@0.6", AV_OPT_SEARCH_CHILDREN);
    av_opt_set(context, "x", "(w-text_w)/2", AV_OPT_SEARCH_CHILDREN);
    av_opt_set(context, "y", "(h-text_h)/2", AV_OPT_SEARCH_CHILDREN);
    // Initialisation comes after the options because drawtext loads its font here.
    const int rc = avfilter_init_str(context, nullptr);
    if (rc < 0) {
        *error = avErrorText("drawtext", rc);
        return nullptr;
    }
    return context;
}

bool FilterSource::configure(QString* error) {
    // Negotiates formats along the links, so every filter must be linked by now.
    const int rc = avfilter_graph_config(graph_, nullptr);
    if (rc < 0)
        *error = avErrorText("configuring filters", rc);
    return rc >= 0;
}

bool FilterSource::openVideo(const Options& options, QString* error) {
    // Open an object once, by one of the two openers: graph_ is assigned without freeing an
    // earlier graph.
    graph_ = avfilter_graph_alloc();
    // The duration ends an otherwise endless source, and so lets pull() reach its end.
    const QByteArray sourceArgs = QStringLiteral("size=%1x%2:rate=%3:duration=%4")
                                      .arg(options.width)
                                      .arg(options.height)
                                      .arg(options.fps)
                                      .arg(options.seconds)
                                      .toUtf8();
    AVFilterContext* source = addFilter("testsrc2", sourceArgs.constData(), error);
    if (!source)
        return false;
    AVFilterContext* last = source;
    if (AVFilterContext* counter = addFrameCounter(options, error)) {
        if (!link(last, counter, error))
            return false;
        last = counter;
    } else if (!error->isEmpty()) {
        // A missing font leaves error empty and passes by; a message left in it by the caller
        // would be taken for a drawtext failure.
        return false;
    }
    AVFilterContext* format = addFilter("format", "pix_fmts=yuv420p", error);
    sink_ = addFilter("buffersink", nullptr, error);
    if (!format || !sink_ || !link(last, format, error) || !link(format, sink_, error))
        return false;
    return configure(error);
}

bool FilterSource::openAudio(const Options& options, int frameSize, QString* error) {
    graph_ = avfilter_graph_alloc();
    const QByteArray sourceArgs = QStringLiteral("frequency=440:sample_rate=%1:duration=%2")
                                      .arg(options.sampleRate)
                                      .arg(options.seconds)
                                      .toUtf8();
    // Turns a channel count into the layout name that aformat expects, e.g. 2 into "stereo".
    AVChannelLayout layout;
    av_channel_layout_default(&layout, options.channels);
    char layoutName[64] = {};
    av_channel_layout_describe(&layout, layoutName, sizeof layoutName);
    const QByteArray formatArgs = QStringLiteral("sample_fmts=fltp:sample_rates=%1:channel_layouts=%2")
                                      .arg(options.sampleRate)
                                      .arg(QString::fromUtf8(layoutName))
                                      .toUtf8();
    // Each filter is added only if the one before it was, so the first error message is kept.
    AVFilterContext* source = addFilter("sine", sourceArgs.constData(), error);
    AVFilterContext* format = source ? addFilter("aformat", formatArgs.constData(), error) : nullptr;
    sink_ = format ? addFilter("abuffersink", nullptr, error) : nullptr;
    if (!sink_ || !link(source, format, error) || !link(format, sink_, error) || !configure(error))
        return false;
    // Has the sink regroup the samples into frames of frameSize, whatever sizes the tone source
    // produces.
    av_buffersink_set_frame_size(sink_, frameSize);
    return true;
}

// False with error untouched is the normal end; false with error set is a failure. The caller owns
// the frame's data and must unref it before reusing the frame.
bool FilterSource::pull(AVFrame* frame, QString* error) {
    const int rc = av_buffersink_get_frame(sink_, frame);
    if (rc == AVERROR_EOF)
        return false;
    if (rc < 0) {
        *error = avErrorText("reading filter output", rc);
        return false;
    }
    return true;
}

// The unit of the pulled frames' timestamps, known once the graph is configured: 1/25 for video at
// 25 frames a second.
AVRational FilterSource::timeBase() const {
    return av_buffersink_get_time_base(sink_);
}

} // namespace mediagen
