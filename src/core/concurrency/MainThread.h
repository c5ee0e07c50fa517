#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace quillon::core {

// Posting work back to the main (UI) thread. The application installs the poster at start-up;
// without one, posted work runs on the calling thread (headless use and tests).
using MainThreadPoster = std::function<void(std::function<void()>)>;
void setMainThreadPoster(MainThreadPoster poster);
void postToMainThread(std::function<void()> work);

// A generation counter: work captures the current generation and its result is applied only while
// that generation is still current (a newer load or request makes it stale).
class Generation {
public:
    using Token = std::uint64_t;
    Token current() const { return value_.load(); }
    Token advance() { return ++value_; }
    bool isCurrent(Token token) const { return value_.load() == token; }

private:
    std::atomic<Token> value_{0};
};

// Posts `apply` to the main thread; there it runs only if `token` is still the current generation of
// `generation` (which must outlive the post).
void postIfCurrent(const Generation& generation, Generation::Token token, std::function<void()> apply);

} // namespace quillon::core
