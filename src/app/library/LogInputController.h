#pragma once

#include "app/library/LibraryTasks.h"
#include "app/library/PaletteCapture.h"
#include "core/common/AssetID.h"
#include "core/palette/FieldDef.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/palette/ModifierLayer.h"
#include "index/logging/LogKeyEngine.h"
#include "index/logging/LogKeyEvent.h"
#include "index/suggest/LogSuggestion.h"
#include "index/tables/logging/FieldValue.h"
#include "sidecar/format/LogSource.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon::app {

class LibraryViewModel;

// The keyboard-logging state of the one clip a logging surface shows: the clip's values for the palette
// in force, the code being typed on a code layer, the AI suggestions awaiting review and the one with
// the review focus. Key presses become field writes, marker and segment actions, code entry and review;
// every write goes through the library model, and the value sent is mirrored in `values` at once.
// Main thread; the loads and writes it starts run as library tasks.
class LogInputController : public QObject, public PaletteCapture {
    Q_OBJECT

public:
    // The observed members; `changed` is emitted only when one of them really changed.
    enum class Property { values, codeEntry, suggestions, reviewFocusKey };
    Q_ENUM(Property)

    using Values = std::map<std::string, index::FieldValue>;
    using Suggestions = std::map<std::string, index::LogSuggestion>;

    // The clip and palette for which `suggestions` were assembled.
    struct SuggestContext {
        core::AssetID id;
        std::string profileID;
        bool operator==(const SuggestContext&) const = default;
    };

    explicit LogInputController(QObject* parent = nullptr);
    ~LogInputController() override;

    const Values& values() const { return values_; }
    const std::optional<index::LogKeyEngine::CodeEntry>& codeEntry() const { return codeEntry_; }
    const Suggestions& suggestions() const { return suggestions_; }
    const std::optional<std::string>& reviewFocusKey() const { return reviewFocusKey_; }

    // Everything is written and read through the library; without one, writes stay local.
    LibraryViewModel* library() const;
    void setLibrary(LibraryViewModel* library);
    // The palette in force; set it before load().
    const core::LogSelectorProfile& profile() const { return profile_; }
    void setProfile(core::LogSelectorProfile profile) { profile_ = std::move(profile); }
    const std::optional<core::AssetID>& assetID() const { return assetID_; }
    // Set to none so the next load assembles suggestions afresh.
    const std::optional<SuggestContext>& suggestContext() const { return suggestContext_; }
    void setSuggestContext(std::optional<SuggestContext> context) { suggestContext_ = std::move(context); }
    // The window hosting the key capture; the capture sets it when it moves between windows.
    void setHostWindow(QWindow* window) { hostWindow_ = window; }
    QWindow* hostWindow() const override { return hostWindow_; }

    // Shows a clip: the cached values at once, then the clip's fresh values, its suggestions (kept when
    // the same clip and palette were assembled before) pruned of the values rejected earlier. Results of
    // a load for a clip no longer shown are dropped. The returned handle is empty without a library.
    LibraryTasks::Handle load(const core::AssetID& assetID);

    // One key press; true when consumed. `qtKey` decides the review and code-entry keys, `event` the
    // code character and the binding token.
    bool handleKey(int qtKey, const index::LogKeyEvent& event, core::ModifierLayer layer);
    // The palette capture's form: the key's event is built from `qtKey` and `chars` (digits of the main row).
    bool handleKeyDown(int qtKey, const std::string& chars, core::ModifierLayer layer) override;
    // The held modifiers changed to `layer`: arms, keeps or commits and ends a code entry.
    void handleFlagsChanged(core::ModifierLayer layer);
    bool hasCodeEntry() const override { return codeEntry_.has_value(); }

    // Writes one field of the shown clip: to the selection for a person's value, to the shown clip alone
    // for an AI value. The value is mirrored in `values` at once; with a stamp batch the landed write is
    // confirmed, or its refusal flashed. The handle is empty when nothing is sent.
    LibraryTasks::Handle write(const core::FieldDef& def, const index::FieldValue& value, sidecar::LogSource source,
                               std::optional<std::int64_t> stampBatch = std::nullopt);
    // At least one value is a scalar (even empty) or a non-empty list.
    bool isLogged() const;

    // Review. The palette's field keys, in palette order, that have a suggestion under that exact key.
    std::vector<std::string> orderedSuggestionKeys() const;
    void cycleReviewFocus(bool reverse);
    void accept(const std::string& key);
    void reject(const std::string& key);
    void acceptEdited(const std::string& key, const std::string& text);
    void acceptOne(const std::string& key, const std::string& value);
    void rejectOne(const std::string& key, const std::string& value);
    // Every suggestion of the palette's fields, written to the shown clip in one batch.
    LibraryTasks::Handle confirmAllSuggestions();

    // The key event of a Qt key and its text: space, End, and the digits of the main row or the keypad.
    static index::LogKeyEvent keyEvent(int qtKey, std::string chars, bool keypad);
    // What a stamp confirmation names: a scalar's text (none when empty), a list, nothing for cleared.
    static std::vector<std::string> readback(const index::FieldValue& value);

signals:
    void changed(quillon::app::LogInputController::Property property);

private:
    void setValues(Values values);
    void setValue(const std::string& key, index::FieldValue value);
    void setSuggestions(Suggestions suggestions);
    void setSuggestion(const std::string& key, index::LogSuggestion suggestion);
    void setReviewFocusKey(std::optional<std::string> key);
    void setCodeEntry(std::optional<index::LogKeyEngine::CodeEntry> entry);

    bool handleCodeEntryKey(int qtKey, const index::LogKeyEvent& event);
    bool handleUnboundToken(const std::string& token, core::ModifierLayer layer);
    void commitCode(const index::LogKeyEngine::CodeEntry& entry);
    std::optional<std::int64_t> beginStampBatch();

    void reconcileSuggestion(const std::string& key, const std::optional<index::FieldValue>& against);
    void pruneRejected(const std::string& key, const std::vector<std::string>& rejected);
    void removeSuggestion(const std::string& key);
    void shrinkListSuggestion(const std::string& key, const std::string& dropping,
                              const std::vector<std::string>& from);
    void persistRejectedValues(const std::string& key, const std::vector<std::string>& values);

    Values values_;
    std::optional<index::LogKeyEngine::CodeEntry> codeEntry_;
    Suggestions suggestions_;
    std::optional<std::string> reviewFocusKey_;
    QPointer<LibraryViewModel> library_;
    QPointer<QWindow> hostWindow_;
    core::LogSelectorProfile profile_;
    std::optional<core::AssetID> assetID_;
    std::optional<SuggestContext> suggestContext_;
    // The last write sent; each write waits for the one before, so they land in the order sent.
    LibraryTasks::Handle lastWrite_;
};

} // namespace quillon::app
