#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {

// Dragging segment boundaries on the handle rail under a filmstrip. Boundaries at one time form one
// handle, so adjacent segments move together.
struct SegmentBoundaryDrag {
    // A segment as this gesture sees it.
    struct Segment {
        std::string id;
        std::int64_t tInMs = 0;
        std::int64_t tOutMs = 0;
        bool operator==(const Segment&) const = default;
    };

    // One boundary of one segment.
    struct Edge {
        std::string segmentID;
        bool isIn = false;
        bool operator==(const Edge&) const = default;
    };

    // All boundaries at one time.
    struct Handle {
        std::int64_t tMs = 0;
        std::vector<Edge> edges;

        std::int64_t id() const { return tMs; }
        bool hasIn() const;
        bool hasOut() const;
        bool operator==(const Handle&) const = default;
    };

    // One drag in progress. The clamp range lies within 0 and the clip's duration and keeps every
    // touched segment at least 1 ms long.
    struct Session {
        struct Update {
            std::string segmentID;
            bool isIn = false;
            std::int64_t tMs = 0;
            bool operator==(const Update&) const = default;
        };

        std::int64_t grabMs = 0;
        std::vector<Edge> edges;
        std::int64_t clampLower = 0; // the closed range clampLower...clampUpper
        std::int64_t clampUpper = 0;
        bool isCancelled = false;

        // Absent when no drag can start: an empty clip, a handle without edges, an edge naming a segment
        // not in the list, or no room to move.
        static std::optional<Session> begin(const Handle& handle, const std::vector<Segment>& segments,
                                            std::int64_t durationMs);

        std::int64_t resolved(std::int64_t rawMs) const;
        void cancel() { isCancelled = true; }
        // One update per edge, in edge order, at the clamped time; none once cancelled.
        std::vector<Update> updates(std::int64_t finalMs) const;

        bool operator==(const Session&) const = default;
    };

    // Handles sorted by time; zero-length and reversed segments get none. Within a handle the edges keep
    // the order of the segments given.
    static std::vector<Handle> handles(const std::vector<Segment>& segments);
    // The times that differ from the grabbed time, in their order (duplicates kept).
    static std::vector<std::int64_t> snapCandidates(const std::vector<std::int64_t>& times,
                                                    std::int64_t excludingGrabMs);
    // True when y lies more than `margin` below the rail's bottom or above its top.
    static bool isOutsideCancelZone(double y, double height, double margin);
};

} // namespace quillon::core
