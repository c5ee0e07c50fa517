#pragma once

#include "core/media/LogFormat.h"

namespace quillon::core {

// The outcome of the picture check on a clip: it looks like a log curve (with a confidence from 0 to 1),
// it does not, or the check did not run or could not answer.
struct LogPixelRungVerdict {
    enum class Kind { log, notLog, notRun };

    Kind kind = Kind::notRun;
    LogFormat format = LogFormat::generic; // log
    double confidence = 0;                 // log

    static LogPixelRungVerdict log(LogFormat format, double confidence) {
        return {Kind::log, format, confidence};
    }
    static LogPixelRungVerdict notLog() { return {Kind::notLog, LogFormat::generic, 0}; }
    static LogPixelRungVerdict notRun() { return {}; }

    bool operator==(const LogPixelRungVerdict&) const = default;
};

} // namespace quillon::core
