#pragma once

#include "MediaGen.h"

#include <QString>

struct AVFilterGraph;
struct AVFilterContext;
struct AVFrame;
struct AVRational;

namespace mediagen {

// A libavfilter source chain ending in a sink: the test pattern (testsrc2 with a frame counter drawn
// over it) or the sine tone, converted to what the encoder takes.
class FilterSource {
public:
    FilterSource() = default;
    ~FilterSource();
    FilterSource(const FilterSource&) = delete;
    FilterSource& operator=(const FilterSource&) = delete;

    bool openVideo(const Options& options, QString* error);
    bool openAudio(const Options& options, int frameSize, QString* error);

    // Next frame into `frame`; false at the end. A failure sets `error`.
    bool pull(AVFrame* frame, QString* error);
    AVRational timeBase() const;

private:
    AVFilterContext* addFilter(const char* name, const char* args, QString* error);
    bool link(AVFilterContext* from, AVFilterContext* to, QString* error);
    AVFilterContext* addFrameCounter(const Options& options, QString* error);
    bool configure(QString* error);

    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* sink_ = nullptr;
};

} // namespace mediagen
