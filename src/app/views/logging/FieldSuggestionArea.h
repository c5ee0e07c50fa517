#pragma once

#include "core/palette/FieldKind.h"
#include "index/suggest/LogSuggestion.h"

#include <QFrame>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QHBoxLayout;

namespace quillon::app {

// A field's pending AI suggestion under its control: one chip per value of a list (each accepted or
// rejected on its own), or one line with accept and reject for the whole, where a description can be
// edited before it is confirmed; three pips show the confidence. It only calls the callbacks it has.
class FieldSuggestionArea : public QFrame {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onAccept, onReject;
        std::function<void(const std::string&)> onAcceptEdited, onAcceptOne, onRejectOne;
    };

    FieldSuggestionArea(QWidget* parent, std::string label, core::FieldKind kind, Callbacks callbacks,
                        std::optional<std::vector<std::string>> subjectDisplayOrder);

    void setSuggestion(const index::LogSuggestion& suggestion);
    void setReviewFocused(bool focused);
    const std::optional<std::string>& suggestionDraft() const { return draft_; }

private:
    void rebuild();
    void buildChips(QHBoxLayout* row, const std::vector<std::string>& names);
    void buildWhole(QHBoxLayout* row);
    void paintFrame();

    std::string label_;
    core::FieldKind kind_;
    Callbacks callbacks_;
    std::optional<std::vector<std::string>> displayOrder_;
    index::LogSuggestion suggestion_;
    bool reviewFocused_ = false;
    std::optional<std::string> draft_;
    bool chipsExpanded_ = false;
    QWidget* content_ = nullptr;
};

} // namespace quillon::app
