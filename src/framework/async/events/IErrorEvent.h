#pragma once

#include <QString>
#include <memory>

// An error as a value: the message to show to the user.
class IErrorEvent {
public:
    virtual ~IErrorEvent() = default;
    virtual QString errorMessage() const = 0;
    // Diagnostic text form, for tests and debugging; never shown to the user.
    virtual QString toString() const = 0;
};

using ErrorPtr = std::shared_ptr<IErrorEvent>;
