#include "app/shell/CrashReporter.h"

#include "core/platform/AppPaths.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>

namespace quillon::app {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t kMaxPath = 4096;
constexpr int kMaxFrames = 128;

// Prepared at install; the handler only reads them.
char folderPath[kMaxPath];
std::size_t folderLength = 0;
std::atomic<bool> installedOnce{false};
std::atomic<bool> reporting{false};

const char* signalName(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    }
    return "signal";
}

// A fixed buffer filled without allocating (async-signal-safe).
struct Text {
    char data[kMaxPath + 256];
    std::size_t size = 0;

    void add(const char* s, std::size_t n) {
        for (std::size_t i = 0; i < n && size < sizeof data; ++i) data[size++] = s[i];
    }
    void add(const char* s) { add(s, std::strlen(s)); }
    void number(long long value, int width = 0) {
        char digits[24];
        int n = 0;
        const bool negative = value < 0;
        unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (n < width) digits[n++] = '0';
        if (negative) add("-");
        while (n > 0) add(&digits[--n], 1);
    }
    void terminate() {
        if (size >= sizeof data) size = sizeof data - 1;
        data[size] = '\0';
    }
};

// UTC fields from seconds since the epoch, by integer arithmetic (civil-from-days).
void addUtc(Text& text, time_t seconds, bool forFileName) {
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    text.number(year, 4);
    text.add("-");
    text.number(month, 2);
    text.add("-");
    text.number(day, 2);
    text.add(forFileName ? "-" : " ");
    text.number(rest / 3600, 2);
    if (!forFileName) text.add(":");
    text.number(rest / 60 % 60, 2);
    if (!forFileName) text.add(":");
    text.number(rest % 60, 2);
    if (!forFileName) text.add(" UTC");
}

void writeAll(int fd, const Text& text) {
    std::size_t done = 0;
    while (done < text.size) {
        const ssize_t n = ::write(fd, text.data + done, text.size - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void onFatalSignal(int sig) {
    // A second fault while reporting goes straight to the default action.
    if (!reporting.exchange(true)) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        Text path;
        path.add(folderPath, folderLength);
        path.add("/Quillon-");
        addUtc(path, now.tv_sec, true);
        path.add("-");
        path.number(::getpid());
        path.add(".crash");
        path.terminate();
        const int fd = ::open(path.data, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            Text head;
            head.add("Process: Quillon [");
            head.number(::getpid());
            head.add("]\nDate: ");
            addUtc(head, now.tv_sec, false);
            head.add("\nSignal: ");
            head.number(sig);
            head.add(" (");
            head.add(signalName(sig));
            head.add(")\n\nBacktrace of the crashed thread:\n");
            writeAll(fd, head);
            void* frames[kMaxFrames];
            const int depth = ::backtrace(frames, kMaxFrames);
            ::backtrace_symbols_fd(frames, depth, fd);
            ::close(fd);
        }
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(sig, &fallback, nullptr);
    ::raise(sig);
}

} // namespace

std::filesystem::path CrashReporter::defaultFolder() { return core::AppPaths::logs() / "DiagnosticReports"; }

bool CrashReporter::install(const std::filesystem::path& folder) {
    const auto text = folder.string();
    if (text.size() + 64 >= kMaxPath) return false;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || installedOnce.exchange(true)) return false;
    std::memcpy(folderPath, text.data(), text.size());
    folderPath[text.size()] = '\0';
    folderLength = text.size();

    // Loads the unwinder now: its first use may allocate.
    void* warm[4];
    ::backtrace(warm, 4);

    // Room for the handler when the fault is a stack overflow; kept for the life of the process.
    static char* alternateStack = new char[1 << 16];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = 1 << 16;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK;
    for (const int sig : kFatalSignals) ::sigaction(sig, &action, nullptr);
    return true;
}

} // namespace quillon::app
