#pragma once

#include "core/devlog.h"
#include "core/json.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The fuzz input as bytes, and the developer log kept quiet.
inline QByteArray fuzzBytes(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        devlog::setEchoToStderr(false);
        return true;
    }();
    (void)quiet;
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A property the readers promise; a broken one stops the run with the input.
#define FUZZ_CHECK(condition) \
    do {                      \
        if (!(condition))     \
            std::abort();     \
    } while (false)
