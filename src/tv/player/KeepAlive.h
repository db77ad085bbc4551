#pragma once

#include "communication/Conteudo.h"

#include <QObject>
#include <QPointer>

// The viewing reports of a player (`checkPing`): a regular keep-alive at most every two minutes while
// it plays, and a final one whenever it stops, sent again every 5 seconds, twelve sends in all, when it
// fails. The state (last success, a request outstanding, a final one already sent) is class-wide per
// kind of player: each player class owns one State, so that the final report of a closing player and
// the first regular one of the next share it. A final report and its retries outlive the player; their
// answers then only update the State (and the server clock, when the player reads it).
class KeepAlive : public QObject {
    Q_OBJECT
public:
    struct State {
        qint64 lastPing = -1; // ms clock of the last successful regular report; -1 none
        bool pingActive = false;
        bool alreadyFinished = false;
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

signals:
    // Every report that goes out (retries of a final one included).
    void sent(bool finish);
    // A successful answer; active is false when the viewing may not go on.
    void answered(bool finish, bool active);

private:
    struct Send;
    static void send(const std::shared_ptr<Send>& send);
    static void onAnswer(const std::shared_ptr<Send>& send, const BackendResponsePtr& response);

    State& m_state;
    bool m_readsServerTime;
    bool m_hasSubject = false;
    Subject m_subject;
};
