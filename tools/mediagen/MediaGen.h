#pragma once

// Test media generator: a test pattern with a moving frame counter and a sine tone, encoded with
// H.264 and AAC, as fragmented MP4 pieces or as a whole FLV file. Tests, benchmarks, the video
// engine's tests and the demo service make their media with it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace mediagen {

struct Options {
    int seconds = 10;
    int width = 640;
    int height = 360;
    int fps = 25;
    // A key frame starts every fragment; it is also the length of a group of pictures.
    double fragmentSeconds = 2.0;
    bool video = true;
    bool audio = true;
    int sampleRate = 44100;
    int channels = 2;
    int videoBitrateKbps = 800;
    int audioBitrateKbps = 96;
    // The first frame counter shown, so that successive segments differ; timestamps still start at 0.
    int startFrame = 0;
};

struct FragmentedMp4 {
    QByteArray init;             // ftyp + moov
    QList<QByteArray> fragments; // each one moof + mdat, data offsets counted from the moof
};

std::optional<FragmentedMp4> makeFragmentedMp4(const Options& options, QString* error = nullptr);

// A whole FLV file: H.264 + AAC, or only one of them.
std::optional<QByteArray> makeFlv(const Options& options, QString* error = nullptr);

// The raw output of the MP4 muxer (init, fragments and trailing index boxes in one piece).
std::optional<QByteArray> makeFragmentedMp4File(const Options& options, QString* error = nullptr);

// Cuts a fragmented MP4 file at its top-level moof boxes: everything before the first moof is the
// init piece; a trailing mfra is dropped. Answers nothing when the file has no moof or a box is cut.
std::optional<FragmentedMp4> splitAtMoof(const QByteArray& file, QString* error = nullptr);

} // namespace mediagen
