#pragma once

#include "core/common/Error.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quillon::core {

// Serial I/O lanes. Each file operation runs on one lane's thread while the caller waits, at most the
// operation timeout whatever the volume does; a volume whose operation has just hung is refused outright
// for a cooldown.
class IOLanes {
public:
    enum class Op { read, exists, write };
    enum class Phase { begin, end };
    struct Event {
        Op op;
        Phase phase;
        std::filesystem::path url;
    };

    // Domain and noun from the lanes' Words, kind: Kind.
    class Failure : public Error {
    public:
        enum class Kind { volumeUnresponsive, laneCongested, volumeUnreachable };
        // What the user of a set of lanes calls its failures: the error domain (a string literal) and the
        // noun that begins each text.
        struct Words {
            std::string_view domain;
            std::string_view noun;
        };
        // "<noun> volume unresponsive: <root>": an operation outlived its timeout.
        static Failure volumeUnresponsive(Words words, std::string volumeRoot);
        // "<noun> lane congested: <root>": the timeout passed before the lane could start the operation.
        static Failure laneCongested(Words words, std::string volumeRoot);
        // "<noun> volume unreachable: <root>": refused during the cooldown after a hang.
        static Failure volumeUnreachable(Words words, std::string volumeRoot);
        Kind kind() const { return kind_; }
        const std::string& volumeRoot() const { return volumeRoot_; }
        bool operator==(const Failure& other) const {
            return kind_ == other.kind_ && volumeRoot_ == other.volumeRoot_;
        }

    private:
        Failure(Words words, Kind kind, std::string volumeRoot);
        Kind kind_;
        std::string volumeRoot_;
    };

    // What a running body may ask of its operation.
    class Operation {
    public:
        // True once the deadline has answered the caller: the body's result goes nowhere, and a write must
        // not land.
        virtual bool lost() const = 0;

    protected:
        ~Operation() = default;
    };

    class Lane;

    // Maps a path to its volume root, without touching the disk.
    using VolumeRootFn = std::function<std::string(const std::filesystem::path&)>;

    IOLanes(int laneCount, std::string label, double operationTimeout, double unreachableCooldown,
            VolumeRootFn volumeRoot, Failure::Words words);
    ~IOLanes();
    IOLanes(const IOLanes&) = delete;
    IOLanes& operator=(const IOLanes&) = delete;

    double operationTimeout() const { return operationTimeout_; }
    double unreachableCooldown() const { return unreachableCooldown_; }
    std::size_t laneCount() const { return lanes_.size(); }
    Lane& lane(std::size_t index) { return *lanes_.at(index); }
    // djb2 over the path's bytes, modulo the lane count.
    std::size_t laneIndex(const std::string& path) const;
    // True while `volumeRoot` was marked less than the cooldown before `now`; an expired mark is removed.
    bool isUnreachable(const std::string& volumeRoot, std::chrono::system_clock::time_point now);
    std::string volumeRoot(const std::filesystem::path& url) const { return volumeRootFn_(url); }
    void setObserver(std::function<void(const Event&)> observer);

    // Runs the blocking `body(const Operation&)` on the path's lane and waits for its value, its error
    // (rethrown unchanged) or a Failure at the deadline. The body must own what it uses: after a
    // deadline it may still run while the caller has moved on.
    template <class Body> auto run(Op op, const std::filesystem::path& url, Body body) {
        using T = std::invoke_result_t<Body&, const Operation&>;
        if constexpr (std::is_void_v<T>) {
            runErased(op, url, [body = std::move(body)](const Operation& o) mutable {
                body(o);
                return std::shared_ptr<void>();
            });
        } else {
            auto value = runErased(op, url, [body = std::move(body)](const Operation& o) mutable {
                return std::shared_ptr<void>(std::make_shared<T>(body(o)));
            });
            return std::move(*std::static_pointer_cast<T>(value));
        }
    }

private:
    std::shared_ptr<void> runErased(Op op, const std::filesystem::path& url,
                                    std::function<std::shared_ptr<void>(const Operation&)> body);

    const std::string label_;
    double operationTimeout_;
    double unreachableCooldown_;
    std::vector<std::unique_ptr<Lane>> lanes_;
    VolumeRootFn volumeRootFn_;
    Failure::Words words_;
    // Observer and volume marks, shared with work that may outlive the engine.
    struct Marks {
        std::mutex mutex;
        std::function<void(const Event&)> observer;
        std::map<std::string, std::chrono::system_clock::time_point> unreachableSince;
    };
    std::shared_ptr<Marks> marks_ = std::make_shared<Marks>();
};

// One lane: a serial worker thread. A retired lane thread finishes what it holds and ends; a fresh one
// takes its place.
class IOLanes::Lane {
public:
    explicit Lane(std::string label);
    ~Lane();
    const std::string& label() const { return label_; }
    std::int64_t generation() const;
    std::string queueLabel() const;
    // Enqueues on the current thread of the lane and returns the generation it went to.
    std::int64_t submit(std::function<void()> item);
    void retireIfCurrent(std::int64_t generation);

    class Queue;

private:
    const std::string label_;
    mutable std::mutex mutex_;
    std::shared_ptr<Queue> queue_;
    std::int64_t generation_ = 0;
};

} // namespace quillon::core
