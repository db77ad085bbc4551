#pragma once

#include "framework/async/events/AsyncEvent.h"

#include <functional>

// How an asynchronous operation answers its caller: the caller's result function receives every final
// answer, its progress function every progress report. Each operation answers exactly once.
class AsyncReturn {
public:
    using Handler = std::function<void(const AsyncEventPtr&)>;

    explicit AsyncReturn(Handler result = {}, Handler progress = {})
        : m_result(std::move(result)), m_progress(std::move(progress)) {}

    // A final success. A successful AsyncEvent is delivered as it is; any other value (a failed event
    // included) becomes the data of a new successful event.
    void result(const QVariant& value = {}) const;
    void result(const AsyncEventPtr& event) const;
    // A final failure. A failed AsyncEvent is delivered as it is; any other error (a successful event
    // included) becomes the error of a new failed event.
    void fault(const ErrorPtr& error = nullptr) const;
    void faultMessage(const QString& message) const;
    void progress(const QString& status = {}, double percent = std::numeric_limits<double>::quiet_NaN(),
                  const QVariant& data = {}) const;
    // Delivers the event to the matching function; an absent function drops it.
    void dispatch(const AsyncEventPtr& event) const;

private:
    Handler m_result;
    Handler m_progress;
};
