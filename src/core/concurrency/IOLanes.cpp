#include "core/concurrency/IOLanes.h"

#include "core/common/Log.h"
#include "core/concurrency/Deadline.h"

#include <cmath>
#include <deque>
#include <thread>

namespace quillon::core {

namespace {

// One operation's shared state: the start flag, the race between work and deadline, and the answer.
struct OperationState final : IOLanes::Operation {
    mutable std::mutex mutex;
    std::condition_variable answeredSignal;
    bool raised = false;    // the body has begun
    bool abandoned = false; // the deadline answered before the body began: it never runs
    bool lostRace = false;  // the deadline answered
    RaceOnce race;
    bool answered = false;
    std::shared_ptr<void> value;
    std::exception_ptr error;

    bool lost() const override {
        std::lock_guard lock(mutex);
        return lostRace;
    }
};

} // namespace

IOLanes::Failure::Failure(Words words, Kind kind, std::string volumeRoot)
    : Error(words.domain, static_cast<int>(kind),
            [&] {
                const std::string noun(words.noun);
                switch (kind) {
                case Kind::volumeUnresponsive:
                    return noun + " volume unresponsive: " + volumeRoot;
                case Kind::laneCongested:
                    return noun + " lane congested: " + volumeRoot;
                case Kind::volumeUnreachable:
                    break;
                }
                return noun + " volume unreachable: " + volumeRoot;
            }()),
      kind_(kind), volumeRoot_(std::move(volumeRoot)) {}

IOLanes::Failure IOLanes::Failure::volumeUnresponsive(Words words, std::string volumeRoot) {
    return Failure(words, Kind::volumeUnresponsive, std::move(volumeRoot));
}

IOLanes::Failure IOLanes::Failure::laneCongested(Words words, std::string volumeRoot) {
    return Failure(words, Kind::laneCongested, std::move(volumeRoot));
}

IOLanes::Failure IOLanes::Failure::volumeUnreachable(Words words, std::string volumeRoot) {
    return Failure(words, Kind::volumeUnreachable, std::move(volumeRoot));
}

class IOLanes::Lane::Queue {
public:
    explicit Queue(std::string label) : label_(std::move(label)) {}
    const std::string& label() const { return label_; }

    void start(const std::shared_ptr<Queue>& self) {
        std::thread([self] { self->loop(); }).detach();
    }
    void push(std::function<void()> item) {
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(item));
        }
        signal_.notify_one();
    }
    // The thread ends once it has run what it holds.
    void retire() {
        {
            std::lock_guard lock(mutex_);
            retired_ = true;
        }
        signal_.notify_one();
    }

private:
    void loop() {
        for (;;) {
            std::function<void()> item;
            {
                std::unique_lock lock(mutex_);
                signal_.wait(lock, [&] { return retired_ || !items_.empty(); });
                if (items_.empty()) return;
                item = std::move(items_.front());
                items_.pop_front();
            }
            item();
        }
    }

    const std::string label_;
    std::mutex mutex_;
    std::condition_variable signal_;
    std::deque<std::function<void()>> items_;
    bool retired_ = false;
};

IOLanes::Lane::Lane(std::string label) : label_(std::move(label)) {
    queue_ = std::make_shared<Queue>(label_ + ".gen0");
    queue_->start(queue_);
}

IOLanes::Lane::~Lane() {
    std::lock_guard lock(mutex_);
    queue_->retire();
}

std::int64_t IOLanes::Lane::generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

std::string IOLanes::Lane::queueLabel() const {
    std::lock_guard lock(mutex_);
    return queue_->label();
}

std::int64_t IOLanes::Lane::submit(std::function<void()> item) {
    std::lock_guard lock(mutex_);
    queue_->push(std::move(item));
    return generation_;
}

void IOLanes::Lane::retireIfCurrent(std::int64_t generation) {
    std::lock_guard lock(mutex_);
    if (generation != generation_) return;
    ++generation_;
    queue_->retire();
    queue_ = std::make_shared<Queue>(label_ + ".gen" + std::to_string(generation_));
    queue_->start(queue_);
}

IOLanes::IOLanes(int laneCount, std::string label, double operationTimeout, double unreachableCooldown,
                 VolumeRootFn volumeRoot, Failure::Words words)
    : label_(std::move(label)),
      operationTimeout_(std::isnan(operationTimeout) ? 0.001 : std::max(operationTimeout, 0.001)),
      unreachableCooldown_(std::isnan(unreachableCooldown) || unreachableCooldown < 0 ? 0.0
                                                                                      : unreachableCooldown),
      volumeRootFn_(std::move(volumeRoot)), words_(words) {
    const int count = std::max(laneCount, 1);
    for (int i = 0; i < count; ++i)
        lanes_.push_back(std::make_unique<Lane>(label_ + "." + std::to_string(i)));
}

IOLanes::~IOLanes() = default;

std::size_t IOLanes::laneIndex(const std::string& path) const {
    std::uint64_t h = 5381;
    for (unsigned char b : path)
        h = h * 33 + b;
    return static_cast<std::size_t>(h % lanes_.size());
}

bool IOLanes::isUnreachable(const std::string& volumeRoot, std::chrono::system_clock::time_point now) {
    std::lock_guard lock(marks_->mutex);
    const auto it = marks_->unreachableSince.find(volumeRoot);
    if (it == marks_->unreachableSince.end()) return false;
    const double elapsed = std::chrono::duration<double>(now - it->second).count();
    if (elapsed >= unreachableCooldown_) {
        marks_->unreachableSince.erase(it);
        return false;
    }
    return true;
}

void IOLanes::setObserver(std::function<void(const Event&)> observer) {
    std::lock_guard lock(marks_->mutex);
    marks_->observer = std::move(observer);
}

std::shared_ptr<void> IOLanes::runErased(Op op, const std::filesystem::path& url,
                                         std::function<std::shared_ptr<void>(const Operation&)> body) {
    const std::string root = volumeRoot(url);
    if (isUnreachable(root, std::chrono::system_clock::now())) throw Failure::volumeUnreachable(words_, root);

    Lane& lane = *lanes_[laneIndex(url.string())];
    auto state = std::make_shared<OperationState>();
    const auto notify = [marks = marks_, op, url](Phase phase) {
        std::function<void(const Event&)> observer;
        {
            std::lock_guard lock(marks->mutex);
            observer = marks->observer;
        }
        if (observer) observer(Event{op, phase, url});
    };
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(operationTimeout_));

    const std::int64_t generation =
        lane.submit([state, body = std::move(body), notify, root, marks = marks_]() mutable {
            {
                std::lock_guard lock(state->mutex);
                if (state->abandoned) return;
                state->raised = true;
            }
            notify(Phase::begin);
            std::shared_ptr<void> value;
            std::exception_ptr error;
            try {
                value = body(*state);
            } catch (...) {
                error = std::current_exception();
            }
            notify(Phase::end);
            {
                std::lock_guard lock(marks->mutex);
                marks->unreachableSince.erase(root);
            }
            if (state->race.claim()) {
                std::lock_guard lock(state->mutex);
                state->value = std::move(value);
                state->error = error;
                state->answered = true;
                state->answeredSignal.notify_all();
            }
        });

    std::unique_lock lock(state->mutex);
    if (!state->answeredSignal.wait_until(lock, deadline, [&] { return state->answered; })) {
        lock.unlock();
        if (state->race.claim()) {
            lane.retireIfCurrent(generation);
            bool started = false;
            {
                std::lock_guard guard(state->mutex);
                state->lostRace = true;
                started = state->raised;
                if (!started) state->abandoned = true;
            }
            if (started) {
                {
                    std::lock_guard guard(marks_->mutex);
                    marks_->unreachableSince[root] = std::chrono::system_clock::now();
                }
                log::warning("[{}] {} did not answer within {} s; volume {} refused for {} s", label_,
                             url.string(), operationTimeout_, root, unreachableCooldown_);
                throw Failure::volumeUnresponsive(words_, root);
            }
            throw Failure::laneCongested(words_, root);
        }
        lock.lock();
        state->answeredSignal.wait(lock, [&] { return state->answered; });
    }
    if (state->error) std::rethrow_exception(state->error);
    return state->value;
}

} // namespace quillon::core
