/*
 * Turns values, errors and progress reports into events and hands them to the caller's functions.
 * The public methods all end in dispatch, which picks the function by the event's type and calls
 * it directly, before returning.
 */
#include "framework/async/AsyncReturn.h"

#include "framework/async/events/SimpleError.h"

void AsyncReturn::result(const QVariant& value) const {
    // An event wrapped in a variant is unpacked first, so both overloads treat it alike.
    if (value.canConvert<AsyncEventPtr>()) {
        result(value.value<AsyncEventPtr>());
        return;
    }
    auto event = std::make_shared<AsyncEvent>(AsyncEvent::RETURN, true);
    event->setData(value);
    dispatch(event);
}

void AsyncReturn::result(const AsyncEventPtr& event) const {
    if (event && event->success()) {
        dispatch(event);
        return;
    }
    auto wrapper = std::make_shared<AsyncEvent>(AsyncEvent::RETURN, true);
    // A failed event is delivered as the data of a success; a null one gives a success without
    // data.
    wrapper->setData(event ? QVariant::fromValue(event) : QVariant());
    dispatch(wrapper);
}

void AsyncReturn::fault(const ErrorPtr& error) const {
    // The cast also yields null for a null error, which then becomes a failed event with no error
    // set.
    if (auto event = std::dynamic_pointer_cast<AsyncEvent>(error); event && !event->success()) {
        dispatch(event);
        return;
    }
    auto failed = std::make_shared<AsyncEvent>(AsyncEvent::RETURN, false);
    failed->setError(error);
    dispatch(failed);
}

void AsyncReturn::faultMessage(const QString& message) const { fault(std::make_shared<SimpleError>(message)); }

void AsyncReturn::progress(const QString& status, double percent, const QVariant& data) const {
    auto event = std::make_shared<AsyncEvent>(AsyncEvent::PROGRESS, true);
    event->setStatus(status);
    event->setPercent(percent);
    event->setData(data);
    dispatch(event);
}

void AsyncReturn::dispatch(const AsyncEventPtr& event) const {
    if (!event)
        return;
    // Set before the call, so the handler can reach this object through the event. It is a plain
    // pointer and does not keep this object alive.
    event->setAsyncReturn(this);
    // Any type other than PROGRESS goes to the result function.
    const Handler& handler = event->type() == AsyncEvent::PROGRESS ? m_progress : m_result;
    if (handler)
        handler(event);
}
