#pragma once

// The settings a backend call copies from the class-wide defaults at construction.
struct BackendCallSettings {
    static constexpr int REQUEST_TEXT = 0;
    static constexpr int REQUEST_BINARY = 1;

    int requestTimeout = 30; // seconds, per try
    int dataFormat = REQUEST_BINARY;
    int requestTries = 1; // 0 or less: until answered
    bool multiRequests = false;
    bool showBusyCursor = false;
    // Message presentation switches; nothing in this system turns them on, and the call never shows
    // anything itself.
    bool showCommunicationErrors = false;
    bool showSessionErrors = false;
    bool showExecutionErrors = false;
    bool showBusyErrors = false;
    bool showCustomErrors = false;
};
