#pragma once

#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class PlayerBase;
class QCoreApplication;

// What `merovantv-tool watch canal|midia` share: the kinds of viewing (each command file registers
// its own), the common options, the headless run loop against a backend, and the report of `name:
// value` lines.
namespace Watch {

struct Options {
    QString code;
    QString backend;
    int seconds = 30;
    bool report = false;
    // Options the kind reads itself, in order (name and value pairs).
    QList<QPair<QString, QString>> extra;
};

// A kind of viewing: "canal", "midia". extraOptions: the kind's own options that take a value.
struct Kind {
    using Run = std::function<int(const Options& options)>;
    QString name;
    QString usage;
    QStringList extraOptions;
    Run run;

    struct Register {
        Register(const char* name, const char* usage, QStringList extraOptions, Run run);
    };
};

// The figures every kind of viewing reports first. status: the player's status text at the end ("" while
// it plays); phase: the player's phase then.
struct Figures {
    qint64 joinMs = -1;
    qint64 floorMs = 0;
    qint64 frames = 0;
    qint64 stalls = 0;
    qint64 rebufferMs = 0;
    qint64 reconnects = 0;
    qint64 switches = 0;
    qint64 keepalives = 0;
    QString status;
    QString phase;
};

// The report: lines in the order added.
class Report {
public:
    void add(const QString& name, const QString& value);
    void add(const QString& name, qint64 value) { add(name, QString::number(value)); }
    // The common figures, the peak memory among them, and the status ("playing" while it plays).
    void addFigures(const Figures& figures);
    // Prints every line to standard output; line breaks in values are written as "\n".
    void print() const;

private:
    QList<QPair<QString, QString>> m_lines;
};

// The peak resident memory of this process in kilobytes (VmHWM), 0 when it cannot be read.
qint64 peakRssKb();

// Makes the headless application, points the backend calls at the options' backend, then runs
// `begin` and the event loop for the options' seconds (or until finish() is called), then `end` and
// a short grace so that last reports go out. Answers the exit status `end` gives.
int runHeadless(const Options& options, const std::function<void()>& begin, const std::function<int()>& end);
// Ends the run loop early.
void finish();

} // namespace Watch
