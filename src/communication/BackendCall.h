#pragma once

#include <QString>

// One remote-procedure call to the backend. (The call itself comes with the backend work; start-up
// already fixes the class-wide address and sub-package here.)
class BackendCall {
public:
    // Class-wide defaults.
    static inline QString url;
    static inline QString subPackage;
};
