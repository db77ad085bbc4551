#pragma once

#include "communication/Conteudo.h"
#include "tv/player/ServerBackOff.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

// The viewing reports of a player (`checkPing`): a regular keep-alive at most every two minutes while
// it plays, and a final one whenever it stops, sent again every 5 seconds, twelve sends in all, when it
// fails. The state (last success, a request outstanding, a final one already sent) is class-wide per
// kind of player: each player class owns one State, so that the final report of a closing player and
// the first regular one of the next share it. A final report and its retries outlive the player; their
// answers then only update the State (and the server clock, when the player reads it). A regular report
// that failed is not sent again before a back-off has passed (5 s, doubling to 60 s, cleared by any
// success): the checks come at every feed pass, and a failing backend would get them all.
class KeepAlive : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 REGULAR_RETRY_FIRST_MS = 5000;
    static constexpr qint64 REGULAR_RETRY_MAX_MS = 60000;

    struct State {
        qint64 lastPing = -1; // ms clock of the last successful regular report; -1 none
        bool pingActive = false;
        bool alreadyFinished = false;
        ServerBackOff regularRetry{REGULAR_RETRY_FIRST_MS, REGULAR_RETRY_MAX_MS};
    };
    // What the reports name: the viewer's number and the channel or medium.
    struct Subject {
        qint64 nr_maquina = 0;
        Conteudo::Item item = Conteudo::Item::Canal;
        QString code;
        QString cd_produtora;
        QString cd_login;
    };

    static constexpr qint64 INTERVAL_MS = 120000;
    static constexpr qint64 FINAL_RETRY_MS = 5000;
    static constexpr int FINAL_SENDS = 12;
    static inline const QString LIMIT_MESSAGE = QStringLiteral(
        "Limite de visualizações atingido.\nTente mais tarde ou entre em contato com a Produtora.");

    // readsServerTime: a reply's timeStamp sets the server clock (tolerance 0).
    KeepAlive(State& state, bool readsServerTime, QObject* parent = nullptr);

    // Reports are sent only once there is a subject (the player's record was read).
    void setSubject(const Subject& subject);
    void clearSubject() { m_hasSubject = false; }
    bool hasSubject() const { return m_hasSubject; }

    // A regular check; answers whether a report went out.
    bool checkRegular();
    // A final report, unless one was sent since the last regular check; answers whether it went out.
    bool sendFinal();

    const State& state() const { return m_state; }

    // Final reports, of every player, whose first send has not been answered yet.
    static int finalsAwaited() { return s_finalsAwaited; }
    // Calls done once no final report's first send is awaited (at once when none is), or after waitMs,
    // whichever comes first; nothing when context goes before. For an application that ends: a report
    // still queued when it quits is never sent.
    static void whenFinalsAnswered(QObject* context, qint64 waitMs, std::function<void()> done);

signals:
    // Every report that goes out (retries of a final one included).
    void sent(bool finish);
    // A successful answer; active is false when the viewing may not go on.
    void answered(bool finish, bool active);

private:
    struct Send;
    static void send(const std::shared_ptr<Send>& send);
    static void onAnswer(const std::shared_ptr<Send>& send, const BackendResponsePtr& response);

    static void finalAnswered(const std::shared_ptr<Send>& send);

    static inline int s_finalsAwaited = 0;
    static inline QList<std::shared_ptr<std::function<void()>>> s_finalWaiters;

    State& m_state;
    bool m_readsServerTime;
    bool m_hasSubject = false;
    Subject m_subject;
};
