#pragma once

#include <QObject>
#include <QStringList>

class VideoStream;

// Records a stream's notifications by name, in the order they come ("seekDone 2.5" with its time).
class NotificationLog : public QObject {
public:
    explicit NotificationLog(VideoStream* stream);

    QStringList names;
};
