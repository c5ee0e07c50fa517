#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>

namespace quillon::app {

// Thrown inside a library task when the model shuts down while the task waits for the main thread.
struct LibraryShutdown : std::exception {
    const char* what() const noexcept override { return "library model shut down"; }
};

// The library model's asynchronous work. A task is an ordinary blocking function on a thread of its own;
// it reads and writes the model's state only inside onMain(), which runs a function on the Qt main thread
// and waits for it. The main thread never waits for a task. Shutting down stops every task: a waiting
// onMain() throws LibraryShutdown, a main-thread function not yet run is never run, and the threads are
// joined.
class LibraryTasks {
public:
    class Handle {
    public:
        Handle() = default;
        bool isFinished() const;
        void requestStop();
        // Blocks until the task returned; never call it on the main thread.
        void wait() const;

    private:
        friend class LibraryTasks;
        struct State;
        explicit Handle(std::shared_ptr<State> state) : state_(std::move(state)) {}
        std::shared_ptr<State> state_;
    };

    LibraryTasks();
    ~LibraryTasks();
    LibraryTasks(const LibraryTasks&) = delete;
    LibraryTasks& operator=(const LibraryTasks&) = delete;

    // Starts `work` on a new thread. Its stop token fires on requestStop() or shutdown(). LibraryShutdown
    // ends a task quietly; any other exception is logged with `name`.
    Handle start(std::string name, std::function<void(std::stop_token)> work);

    // Runs `fn` on the main thread and returns its value (inline when called there).
    template <class F> auto onMain(F fn) -> std::invoke_result_t<F&> {
        using R = std::invoke_result_t<F&>;
        if (isMainThread()) return fn();
        if constexpr (std::is_void_v<R>) {
            hop([&fn] { fn(); });
        } else {
            std::optional<R> value;
            hop([&fn, &value] { value.emplace(fn()); });
            return std::move(*value);
        }
    }

    // Stops every task and joins its thread. Called on the main thread by the model's destructor.
    void shutdown();
    bool isShuttingDown() const { return stop_.stop_requested(); }

    static bool isMainThread();

private:
    void hop(std::function<void()> fn);
    void prune();

    std::stop_source stop_;
    std::mutex mutex_;
    struct Running {
        std::shared_ptr<Handle::State> state;
        std::jthread thread;
    };
    std::list<Running> running_;
};

} // namespace quillon::app
