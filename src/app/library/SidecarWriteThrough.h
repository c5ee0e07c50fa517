#pragma once

#include "app/library/LibraryTasks.h"
#include "core/common/AssetID.h"
#include "core/library/FieldWriteDurability.h"
#include "core/library/SidecarCarrier.h"
#include "core/library/SidecarWriteCoalescer.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon::app {

// Keeps the sidecar files beside the media in step with the index after every edit, without making the
// edit wait for the disk. An edit marks its clips; once a clip has been quiet for the coalescer's delay,
// every due clip is written in one batch by the owner's writer off the main thread; failed writes are
// retried with a back-off and, after the policy's last attempt, stranded until retried by the user.
// Lives on the main thread: every member is called there. Nothing is persisted.
class SidecarWriteThrough : public QObject {
    Q_OBJECT

public:
    using Clock = core::SidecarWriteCoalescer::Clock;

    // Which sidecar formats are switched on right now.
    struct Formats {
        bool xmp = false;
        bool quillJSON = false;
        bool operator==(const Formats&) const = default;
    };
    // Hooks to the job engine's ambient lane of sidecar writes. laneIsVisible: nothing when the engine
    // has no such lane, else whether its row shows.
    struct AmbientRowFeed {
        std::function<void(std::int64_t units)> addWork;
        std::function<void(std::int64_t units)> reportDone;
        std::function<std::optional<bool>()> laneIsVisible;
    };
    // The summary the views read; only publishStatus() changes it.
    struct Status {
        std::int64_t queuedCount = 0;
        bool isWriting = false;
        std::int64_t willRetryCount = 0;
        bool isRowDelegated = false;
        bool isDismissed = false;

        bool isVisible() const { return (queuedCount > 0 || isWriting) && !isRowDelegated && !isDismissed; }
        bool operator==(const Status&) const = default;
    };
    // Writes the sidecars of the clips; blocking, called off the main thread; returns the clips whose
    // write failed and must be retried.
    using Writer = std::function<std::vector<core::AssetID>(const std::vector<core::AssetID>& ids)>;

    struct Options {
        double delay = 3.0;
        core::FieldWriteDurability::RetryPolicy retry;
        std::function<Formats()> formats;
        Writer write;
        std::function<void()> onChange;
        std::optional<AmbientRowFeed> ambient;
        // Receives the stranding line.
        std::function<void(const std::string& line)> breadcrumb;
    };

    // Batches run as tasks of `tasks`, which must be shut down before this object goes.
    SidecarWriteThrough(LibraryTasks& tasks, Options options, QObject* parent = nullptr);
    ~SidecarWriteThrough() override;

    // Queues clips for a rewrite when the carrier's formats are on: each clip's deadline becomes now
    // plus the delay; then, once, the status is published, the owner told and the pump armed.
    void mark(const std::vector<core::AssetID>& ids, core::SidecarCarrier carrier);
    void mark(const core::AssetID& id, core::SidecarCarrier carrier);
    // Moves every stranded clip back into the queue, due at once, with its attempts renewed.
    void retryStranded();
    // Writes everything pending now, retry waits included (stranded clips excepted). The handle ends once
    // that batch and every batch already in flight have returned.
    LibraryTasks::Handle flush();

    const Status& status() const { return status_; }
    const core::SidecarWriteCoalescer& coalescer() const { return coalescer_; }
    const std::vector<core::FieldWriteDurability::StrandedWrite>& stranded() const { return stranded_; }
    // Empties the stranded list (failure counts stay) and tells the owner.
    void dismissStranded();
    Formats formats() const { return options_.formats ? options_.formats() : Formats{}; }
    std::int64_t inFlightCount() const { return inFlightCount_; }

    // Steps of the mark rule and the batches.
    void publishStatus();
    void pump();
    // Writes `ids` off the main thread; `then` runs on the main thread once the batch was accounted.
    void perform(std::vector<core::AssetID> ids, std::function<void()> then = nullptr);

signals:
    void statusChanged();

private:
    void syncAmbientRow(std::int64_t outstanding);
    void finishBatch(const std::vector<core::AssetID>& ids, const std::vector<core::AssetID>& failed);
    void fire();
    void notifyChange();

    LibraryTasks& tasks_;
    Options options_;
    Status status_;
    std::int64_t ambientOutstanding_ = 0;
    bool ambientSuppressed_ = false;
    std::int64_t inFlightCount_ = 0;
    core::SidecarWriteCoalescer coalescer_;
    QTimer pumpTimer_;
    std::optional<Clock::time_point> armedDeadline_;
    std::map<std::string, std::int64_t> failuresByID_;
    std::vector<core::FieldWriteDurability::StrandedWrite> stranded_;
};

} // namespace quillon::app
