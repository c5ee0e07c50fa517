#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace quillon::app {

// Call-stack samples of the main thread taken from another thread: a signal sent to the main thread makes its
// handler fill a preallocated frame buffer (async-signal-safe); the sampling thread symbolizes the frames.
class MainThreadSampler {
public:
    // On the main thread: records it as the thread to sample and installs the signal handler. Idempotent.
    static void install();
    static bool installed();
    // From any other thread: the main thread's frames, innermost first; empty when it did not answer within
    // `timeout` (or nothing is installed). One sample at a time.
    static std::vector<void*> sample(std::chrono::milliseconds timeout);
    // One text per frame: module, demangled symbol and offset where known, and the address.
    static std::vector<std::string> symbolize(const std::vector<void*>& frames);
};

} // namespace quillon::app
