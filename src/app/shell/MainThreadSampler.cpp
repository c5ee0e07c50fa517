#include "app/shell/MainThreadSampler.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fmt/format.h>
#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace quillon::app {

namespace {

constexpr int kMaxFrames = 256;

// Written by the handler on the main thread, read by the sampler after the handler posted `answered`.
void* frameBuffer[kMaxFrames];
volatile sig_atomic_t frameCount = 0;
sem_t answered;

pthread_t mainThread;
std::atomic<bool> isInstalled{false};
std::mutex installMutex;
std::mutex sampleMutex;

int sampleSignal() { return SIGRTMIN + 5; }

void onSampleSignal(int) {
    const int savedErrno = errno;
    const int depth = ::backtrace(frameBuffer, kMaxFrames);
    frameCount = depth;
    ::sem_post(&answered);
    errno = savedErrno;
}

// "module(mangled+0x1f) [0xaddr]" with the mangled name replaced by its demangled form.
std::string demangled(const char* symbol) {
    std::string text = symbol;
    const auto open = text.find('(');
    const auto plus = text.find('+', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return text;
    const auto mangled = text.substr(open + 1, plus - open - 1);
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    if (status == 0 && readable) text.replace(open + 1, plus - open - 1, readable);
    std::free(readable);
    return text;
}

} // namespace

void MainThreadSampler::install() {
    std::lock_guard lock(installMutex);
    if (isInstalled.load()) return;
    ::sem_init(&answered, 0, 0);
    // The first backtrace() loads the unwinder; do it here, not in the handler.
    void* warm[4];
    ::backtrace(warm, 4);
    mainThread = ::pthread_self();
    struct sigaction action {};
    action.sa_handler = onSampleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(sampleSignal(), &action, nullptr);
    isInstalled.store(true);
}

bool MainThreadSampler::installed() { return isInstalled.load(); }

std::vector<void*> MainThreadSampler::sample(std::chrono::milliseconds timeout) {
    if (!isInstalled.load()) return {};
    std::lock_guard lock(sampleMutex);
    while (::sem_trywait(&answered) == 0) {
    }
    if (::pthread_kill(mainThread, sampleSignal()) != 0) return {};
    timespec deadline{};
    ::clock_gettime(CLOCK_REALTIME, &deadline);
    const auto ns = deadline.tv_nsec + std::chrono::nanoseconds(timeout).count();
    deadline.tv_sec += static_cast<time_t>(ns / 1'000'000'000);
    deadline.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    int waited = 0;
    while ((waited = ::sem_timedwait(&answered, &deadline)) != 0 && errno == EINTR) {
    }
    if (waited != 0) return {};
    const int count = frameCount;
    // The first frame is the handler itself.
    if (count <= 1) return {};
    return std::vector<void*>(frameBuffer + 1, frameBuffer + count);
}

std::vector<std::string> MainThreadSampler::symbolize(const std::vector<void*>& frames) {
    std::vector<std::string> lines;
    if (frames.empty()) return lines;
    char** symbols = ::backtrace_symbols(frames.data(), static_cast<int>(frames.size()));
    for (std::size_t i = 0; i < frames.size(); ++i)
        lines.push_back(symbols ? demangled(symbols[i]) : fmt::format("[{}]", frames[i]));
    std::free(symbols);
    return lines;
}

} // namespace quillon::app
