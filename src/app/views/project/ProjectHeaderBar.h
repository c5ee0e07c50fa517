#pragma once

#include <QPointer>
#include <QWidget>

#include <string>

class QHBoxLayout;

namespace quillon::core {
struct ClipProject;
}

namespace quillon::app {

class LibraryViewModel;
class ProjectDigestChip;

// The strip above the grid while a project, bin or smart bin is open: its name, clip count and one chip
// per state of its clips, palette, cast, engine, brief and digest, and the button that leaves it. Hidden
// while no project is active; rebuilt from the library model whenever it changes.
class ProjectHeaderBar : public QWidget {
    Q_OBJECT

public:
    explicit ProjectHeaderBar(LibraryViewModel& library, QWidget* parent = nullptr);

signals:
    // The palette chip asks to attach or create a palette for the project.
    void paletteChoiceRequested(const QString& projectID);

private:
    void rebuild();
    void addCount(const core::ClipProject& project, std::int64_t ownCount);
    void addRollup(const std::string& projectID);
    void addRecallAndPresence(const std::string& projectID, std::int64_t unresolved);
    void addOrigin(const std::string& projectID);
    void addPalette(const std::string& projectID);
    void addEngine(const core::ClipProject& project);
    void addDigest(const core::ClipProject& project);
    void leave();

    LibraryViewModel& library_;
    QWidget* row_ = nullptr;
    QHBoxLayout* layout_ = nullptr;
    QPointer<ProjectDigestChip> digestChip_;
    bool rebuildPending_ = false;
};

} // namespace quillon::app
