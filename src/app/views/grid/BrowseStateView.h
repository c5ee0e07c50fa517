#pragma once

#include <QWidget>

class QLabel;

namespace quillon::app {

struct LibraryState;

// What a clip list shows in place of its clips: the scanning indicator while a folder loads, or the
// empty state. Centred, at least 400 points high.
class BrowseStateView : public QWidget {
    Q_OBJECT

public:
    enum class Kind { loading, empty };

    explicit BrowseStateView(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    // Takes the texts from the library's roots.
    void refresh(const LibraryState& state);

private:
    Kind kind_;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    QLabel* symbol_ = nullptr;
};

} // namespace quillon::app
