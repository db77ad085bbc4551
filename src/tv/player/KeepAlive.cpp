/*
 * Sends the reports and feeds their answers into the State that players of one kind share.
 * checkRegular and sendFinal each build a Send for send(), and the answer arrives in onAnswer,
 * which hands a failed final report back to send() through a timer until its sends run out. The
 * callbacks keep the Send alive, not the player.
 */
#include "tv/player/KeepAlive.h"

#include "framework/util/DataUtil.h"
#include "framework/util/RemoteDate.h"
#include "platform/time/TimeSource.h"

#include <QCoreApplication>
#include <cstdlib>

// One report and its tries: it keeps what it needs, so that a final report can go on after its player.
struct KeepAlive::Send {
    // A plain pointer: the State must outlive every report and its retries.
    KeepAlive::State* state;
    bool readsServerTime;
    KeepAlive::Subject subject;
    bool finish;
    int sends = 0;
    // Becomes null when the player is destroyed; its signals are then skipped.
    QPointer<KeepAlive> owner;
    bool awaited = false; // a final report whose first send has not been answered
};

KeepAlive::KeepAlive(State& state, bool readsServerTime, QObject* parent)
    : QObject(parent), m_state(state), m_readsServerTime(readsServerTime) {}

void KeepAlive::setSubject(const Subject& subject) {
    m_subject = subject;
    m_hasSubject = true;
}

bool KeepAlive::checkRegular() {
    if (!m_hasSubject)
        return false;
    // Cleared even when no report is due, so that the next stop sends its final report.
    m_state.alreadyFinished = false;
    const qint64 now = TimeSource::instance().elapsedMs();
    // Strictly more than the interval: after a success at 10000 the next is due from 130001.
    const bool due = m_state.lastPing < 0 || std::llabs(now - m_state.lastPing) > INTERVAL_MS;
    if (!due || m_state.pingActive || !m_state.regularRetry.allows(now))
        return false;
    send(std::make_shared<Send>(Send{&m_state, m_readsServerTime, m_subject, false, 0, this}));
    return true;
}

bool KeepAlive::sendFinal() {
    if (!m_hasSubject || m_state.alreadyFinished)
        return false;
    m_state.alreadyFinished = true;
    ++s_finalsAwaited;
    send(std::make_shared<Send>(Send{&m_state, m_readsServerTime, m_subject, true, 0, this, true}));
    return true;
}

void KeepAlive::whenFinalsAnswered(QObject* context, qint64 waitMs, std::function<void()> done) {
    if (s_finalsAwaited == 0) {
        done();
        return;
    }
    // Whichever comes first takes the function; the other finds it gone.
    auto waiter = std::make_shared<std::function<void()>>(std::move(done));
    s_finalWaiters.append(waiter);
    TimeSource::instance().callLater(context, waitMs, [waiter] {
        s_finalWaiters.removeAll(waiter);
        if (const std::function<void()> fn = std::exchange(*waiter, {}))
            fn();
    });
}

void KeepAlive::finalAnswered(const std::shared_ptr<Send>& report) {
    // Only the first answer of a report counts. With two awaited, the first lowers the count to 1
    // and returns, the second reaches 0 and runs the waiters.
    if (!std::exchange(report->awaited, false) || --s_finalsAwaited > 0)
        return;
    for (const auto& waiter : std::exchange(s_finalWaiters, {}))
        if (const std::function<void()> fn = std::exchange(*waiter, {}))
            fn();
}

void KeepAlive::send(const std::shared_ptr<Send>& report) {
    ++report->sends;
    report->state->pingActive = true;
    const Subject& s = report->subject;
    // No owner: the call lives until it answers, whatever becomes of the player.
    Conteudo::keepAlive(
        s.nr_maquina, s.item, s.code, s.cd_produtora, s.cd_login, report->finish,
        [report](const BackendResponsePtr& response) { onAnswer(report, response); }, nullptr);
    if (report->owner)
        emit report->owner->sent(report->finish);
}

void KeepAlive::onAnswer(const std::shared_ptr<Send>& report, const BackendResponsePtr& response) {
    State& state = *report->state;
    // Comes before the success test, so a failed first send also ends the wait; retries are not
    // waited for.
    finalAnswered(report);
    if (!response->success()) {
        if (!report->finish)
            state.regularRetry.failed(TimeSource::instance().elapsedMs());
        if (!report->finish || report->sends >= FINAL_SENDS) {
            state.pingActive = false;
            return;
        }
        state.lastPing = -1;
        // The application is the context, so retries go on without the player. pingActive is left
        // set here, which holds regular reports back meanwhile. Twelve sends mean eleven such
        // waits, 55 seconds plus the answer times.
        TimeSource::instance().callLater(QCoreApplication::instance(), FINAL_RETRY_MS,
                                         [report] { send(report); });
        return;
    }
    state.pingActive = false;
    state.regularRetry.succeeded();
    // After a final report there is no last ping, so the next player's first check is due at once.
    state.lastPing = report->finish ? -1 : TimeSource::instance().elapsedMs();
    const QDomElement body = response->body();
    const bool active = body.attribute(QStringLiteral("active")) == QLatin1String("true");
    if (report->readsServerTime) {
        const QDateTime serverTime = DataUtil::str2Date(body.attribute(QStringLiteral("timeStamp")));
        if (serverTime.isValid())
            RemoteDate::setDate(serverTime, 0);
    }
    if (report->owner)
        emit report->owner->answered(report->finish, active);
}
