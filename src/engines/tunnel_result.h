#pragma once

#include <QString>

// The outcome of a tunnel backend operation. Backends report errors as
// values: an exception must never cross a coroutine boundary.
struct TunnelResult {
    bool ok = true;
    QString error;

    static TunnelResult success() { return {}; }
    static TunnelResult failure(QString error) { return {false, std::move(error)}; }
};
