#pragma once

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <memory>

class InstanceServer;
class QObject;

// One running client per user and data folder. Before the window system is opened, a launch either
// hands its arguments to the client already running (and then leaves) or becomes that client: it holds
// a lock in the user's runtime folder until its InstanceServer listens, so that two launches at once
// never both become it. A socket left by a killed client does not count: nothing answers there. Anything
// else at the socket's path (a folder, a plain file) stops the launch: no client could listen there, so
// becoming one would let a second client run on the same data folder.
class SingleInstance {
public:
    enum class Claim { Primary, HandedOver, Failed };
    static constexpr int kLockWaitMs = 10000;
    static constexpr int kAnswerWaitMs = 5000;

    explicit SingleInstance(const QString& dataDir);
    ~SingleInstance();

    // A launch given no data folder of its own (as the desktop's link handler starts the client): when
    // no client runs for its folder, its link goes to the client that took the user's links, if one
    // runs (a client started on a folder of its own, as scripts/run does).
    void setLinkFallback(bool on) { m_linkFallback = on; }

    // Before the application object exists. Failed says why in error.
    Claim claim(const QStringList& invocation, QString* error);
    // Once the application object exists (Primary only): the server for later launches, which then
    // owns the socket; the lock goes. Nothing (with the reason) when it cannot listen.
    InstanceServer* listen(QObject* parent, QString* error);
    // The user's links socket, for the launches that have no folder of their own: taken by the first
    // client that finds no other client listening there. Nothing when another one has it.
    InstanceServer* listenForLinks(QObject* parent);

    QString socketPath() const { return m_path; }
    // The socket of a data folder: in the user's runtime folder, named after the folder's absolute path.
    static QString socketPathFor(const QString& dataDir);
    // The user's links socket, in the runtime folder.
    static QString linksSocketPath();

    enum class HandOff { Accepted, NoClient, NotASocket, NoAnswer, TooLong };
    // Sends arguments to the client listening at path and waits up to waitMs for its answer. Plain
    // system calls: it needs no application object.
    static HandOff handOff(const QString& path, const QStringList& arguments, int waitMs);

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_linkFallback = false;
};
