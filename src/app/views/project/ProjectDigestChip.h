#pragma once

#include "core/projects/ProjectAIDigest.h"

#include <QPointer>
#include <QPushButton>

#include <cstdint>
#include <string>

namespace quillon::app {

class LibraryViewModel;

// The project header's button for the project's AI digest: "Brief" while fresh, orange with the number of
// clips reasoned about since the digest was made once stale; a click opens the digest in a popover below
// it, where "Digest Again" makes a new one.
class ProjectDigestChip : public QPushButton {
    Q_OBJECT

public:
    ProjectDigestChip(LibraryViewModel& library, core::ProjectAIDigest digest, std::string projectID,
                      QWidget* parent = nullptr);
    ~ProjectDigestChip() override;

    const core::ProjectAIDigest& digest() const { return digest_; }
    const std::string& projectID() const { return projectID_; }
    std::int64_t newerClipsCount() const { return newerClipsCount_; }
    // The open popover; null while closed.
    QWidget* popover() const { return popover_; }

private:
    void refreshCount();
    void showNewerCount(std::int64_t count);
    void togglePopover();
    void openPopover();

    LibraryViewModel& library_;
    core::ProjectAIDigest digest_;
    std::string projectID_;
    std::int64_t newerClipsCount_ = 0;
    std::string countKey_;
    QPointer<QWidget> popover_;
};

} // namespace quillon::app
