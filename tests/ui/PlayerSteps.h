#pragma once

#include <QtGlobal>

class QObject;
class UiFixture;
class VideoStream;

// The player screen as the UI tests read it: its controller, the player it made, the engine stream and
// the pictures drawn, and the waits and taps every player case takes.
class PlayerSteps {
public:
    explicit PlayerSteps(UiFixture& ui) : m_ui(ui) {}

    // The shown screen's controller; the player of the player screen shown (nullptr otherwise), and its
    // engine stream.
    QObject* controller() const;
    QObject* player() const;
    VideoStream* stream() const;
    // Pictures the video surface has drawn.
    qint64 picturesDrawn() const;

    // Whether the first pictures came and the status overlay went (generous real deadlines).
    bool waitForPictures();
    // A tap on the picture, then both bars slid fully in.
    bool showBars();

private:
    UiFixture& m_ui;
};
