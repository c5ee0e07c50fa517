#include "app/library/LogInputController.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelFieldWrites.h"
#include "app/library/LibraryViewModelLogFieldsCache.h"
#include "app/library/LibraryViewModelPlayhead.h"
#include "app/library/LibraryViewModelPrompts.h"
#include "app/library/LibraryViewModelReasoning.h"
#include "app/library/LibraryViewModelSelection.h"
#include "core/palette/FieldKind.h"
#include "core/suggestions/ClipSuggestion.h"
#include "core/time/UnixTime.h"
#include "core/timeline/MarkerInteraction.h"
#include "core/timeline/SegmentInteraction.h"
#include "index/suggest/DatabaseSuggestLog.h"
#include "index/suggest/LogSuggestionPartialAccept.h"
#include "index/suggest/SuggestionWriteScope.h"
#include "index/tables/ai/DatabaseRejectedValues.h"
#include "index/tables/logging/FieldWrite.h"

#include <QString>

#include <algorithm>

namespace quillon::app {

namespace Partial = index::LogSuggestionPartialAccept;

namespace {

std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

std::string lowered(const std::string& text) {
    return QString::fromStdString(text).toLower().toStdString();
}

// Drops the last UTF-8 character of `text`.
void popCharacter(std::string& text) {
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((byte & 0xC0) != 0x80) return;
    }
}

std::optional<index::FieldValue> valueOf(const LogInputController::Values& values, const std::string& key) {
    const auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

} // namespace

LogInputController::LogInputController(QObject* parent) : QObject(parent) {}

LogInputController::~LogInputController() = default;

LibraryViewModel* LogInputController::library() const {
    return library_;
}

void LogInputController::setLibrary(LibraryViewModel* library) {
    library_ = library;
}

void LogInputController::setValues(Values values) {
    if (values == values_) return;
    values_ = std::move(values);
    emit changed(Property::values);
}

void LogInputController::setValue(const std::string& key, index::FieldValue value) {
    values_[key] = std::move(value);
    emit changed(Property::values);
}

void LogInputController::setSuggestions(Suggestions suggestions) {
    if (suggestions == suggestions_) return;
    suggestions_ = std::move(suggestions);
    emit changed(Property::suggestions);
}

void LogInputController::setSuggestion(const std::string& key, index::LogSuggestion suggestion) {
    suggestions_[key] = std::move(suggestion);
    emit changed(Property::suggestions);
}

void LogInputController::setReviewFocusKey(std::optional<std::string> key) {
    if (key == reviewFocusKey_) return;
    reviewFocusKey_ = std::move(key);
    emit changed(Property::reviewFocusKey);
}

void LogInputController::setCodeEntry(std::optional<index::LogKeyEngine::CodeEntry> entry) {
    if (entry == codeEntry_) return;
    codeEntry_ = std::move(entry);
    emit changed(Property::codeEntry);
}

bool LogInputController::isLogged() const {
    return std::any_of(values_.begin(), values_.end(), [](const auto& entry) {
        const auto& value = entry.second;
        return value.scalarText() || (value.listValues() && !value.listValues()->empty());
    });
}

std::vector<std::string> LogInputController::readback(const index::FieldValue& value) {
    if (const auto* text = value.scalarText()) return text->empty() ? std::vector<std::string>{} : std::vector{*text};
    if (const auto* list = value.listValues()) return *list;
    return {};
}

index::LogKeyEvent LogInputController::keyEvent(int qtKey, std::string chars, bool keypad) {
    auto event = index::LogKeyEvent::text(std::move(chars));
    if (qtKey == Qt::Key_Space)
        event.key = index::LogKeyEvent::Key::space;
    else if (qtKey == Qt::Key_End)
        event.key = index::LogKeyEvent::Key::end;
    else if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        event.key = keypad ? index::LogKeyEvent::Key::keypad : index::LogKeyEvent::Key::digitRow;
        event.digit = static_cast<char>('0' + (qtKey - Qt::Key_0));
    }
    return event;
}

// Loading a clip.

LibraryTasks::Handle LogInputController::load(const core::AssetID& assetID) {
    assetID_ = assetID;
    if (!library_) {
        setValues({});
        setSuggestions({});
        return {};
    }
    const auto palette = profile_;
    const auto cached = library_->logFieldsCache().cachedLogInspectorBatch(assetID, palette);
    setValues(cached ? cached->values : Values{});
    LibraryViewModel* library = library_;
    QPointer<LogInputController> self(this);
    // `self` is only dereferenced on the main thread, inside onMain().
    return library->tasks().start("logInputLoad", [self, library, assetID, palette](std::stop_token) {
        auto& tasks = library->tasks();
        const auto loaded = library->logFieldsCache().loadLogInspectorBatch(assetID, palette);
        if (loaded.isUnreachable()) return;
        struct Next {
            std::shared_ptr<index::Database> db;
            bool assemble = false;
        };
        const auto next = tasks.onMain([&]() -> std::optional<Next> {
            if (!self || self->assetID_ != assetID) return std::nullopt;
            self->setValues(loaded.batch->values);
            auto db = library->state().database;
            if (!db) return std::nullopt;
            std::vector<std::string> keys;
            for (const auto& entry : self->suggestions_) keys.push_back(entry.first);
            for (const auto& key : keys) self->reconcileSuggestion(key, valueOf(self->values_, key));
            return Next{db, self->suggestContext_ != SuggestContext{assetID, palette.id}};
        });
        if (!next) return;
        if (next->assemble) {
            std::vector<index::LogSuggestion> onDevice;
            try {
                onDevice = index::DatabaseSuggestLog(*next->db).suggestLog(palette, assetID, std::nullopt, std::nullopt);
            } catch (const std::exception&) {
                onDevice.clear();
            }
            const auto floor = tasks.onMain([&] { return library->state().aiConfidenceFloor; });
            const auto stored = library->reasoning().routedStoredReasoning(assetID, palette.id);
            const auto clip = library->reasoning().routedSuggestClip(
                assetID, palette, stored ? stored->reasoning : std::nullopt, floor, std::nullopt, {});
            const bool applied = tasks.onMain([&] {
                if (!self || self->assetID_ != assetID || self->profile_.id != palette.id) return false;
                Suggestions assembled;
                for (const auto& suggestion : onDevice) assembled.try_emplace(suggestion.key, suggestion);
                for (const auto& field : clip ? clip->fields : std::vector<core::FieldSuggestion>{}) {
                    if (assembled.contains(field.key) || field.values.empty()) continue;
                    if (const auto current = valueOf(self->values_, field.key); current && current->hasContent()) continue;
                    const auto def = palette.field(field.key);
                    if (!def) continue;
                    auto value = core::isMultiValue(def->kind) ? index::FieldValue::list(field.values)
                                                               : index::FieldValue::scalar(field.values.front());
                    assembled.emplace(field.key, index::LogSuggestion{field.key, std::move(value), field.confidence});
                }
                self->suggestContext_ = SuggestContext{assetID, palette.id};
                self->setSuggestions(std::move(assembled));
                const auto ordered = self->orderedSuggestionKeys();
                self->setReviewFocusKey(ordered.empty() ? std::nullopt : std::optional(ordered.front()));
                return true;
            });
            if (!applied) return;
        }
        if (!tasks.onMain([&] { return self && self->assetID_ == assetID; })) return;
        std::vector<index::DatabaseRejectedValues::RejectedFieldValueRow> rows;
        try {
            rows = index::DatabaseRejectedValues(*next->db).rejectedFieldValues(assetID);
        } catch (const std::exception&) {
            rows.clear();
        }
        tasks.onMain([&] {
            if (!self || self->assetID_ != assetID) return;
            std::map<std::string, std::vector<std::string>> byField;
            for (const auto& row : rows) byField[row.fieldKey].push_back(row.value);
            for (const auto& [key, rejected] : byField) self->pruneRejected(key, rejected);
        });
    });
}

// Keys.

bool LogInputController::handleKeyDown(int qtKey, const std::string& chars, core::ModifierLayer layer) {
    return handleKey(qtKey, keyEvent(qtKey, chars, false), layer);
}

bool LogInputController::handleKey(int qtKey, const index::LogKeyEvent& event, core::ModifierLayer layer) {
    if (layer == core::ModifierLayer::command) return false;
    if (codeEntry_) return handleCodeEntryKey(qtKey, event);
    if (!suggestions_.empty()) {
        switch (qtKey) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (reviewFocusKey_) accept(*reviewFocusKey_);
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            cycleReviewFocus(layer == core::ModifierLayer::shift || qtKey == Qt::Key_Backtab);
            return true;
        case Qt::Key_Backspace:
            if (reviewFocusKey_) reject(*reviewFocusKey_);
            return true;
        default:
            break;
        }
    }
    const auto token = index::LogKeyEngine::bindingToken(event);
    if (!token) return false;
    const auto binding = profile_.binding(layer, *token);
    if (!binding) return handleUnboundToken(*token, layer);
    const auto batch = beginStampBatch();
    const auto changes = index::LogKeyEngine(profile_).writes(*binding, values_);
    for (const auto& change : changes) write(change.def, change.value, sidecar::LogSource::user, batch);
    return true;
}

bool LogInputController::handleUnboundToken(const std::string& token, core::ModifierLayer layer) {
    const bool enabled = library_ && library_->state().markerKeysEnabled;
    switch (core::MarkerKeyFallback::action(token, layer, profile_, enabled)) {
    case core::MarkerKeyFallback::Action::dropMarker:
        if (library_) library_->playhead().dropMarkerAtPlayhead();
        return true;
    case core::MarkerKeyFallback::Action::jumpToNextMarker:
        if (library_) library_->playhead().jumpToNextMarker();
        return true;
    case core::MarkerKeyFallback::Action::none:
        break;
    }
    switch (core::SegmentKeyFallback::action(token, layer, profile_, enabled)) {
    case core::SegmentKeyFallback::Action::markIn:
        if (library_) library_->playhead().markSegmentInAtPlayhead();
        return true;
    case core::SegmentKeyFallback::Action::markOut:
        if (library_) library_->playhead().markSegmentOutAtPlayhead();
        return true;
    case core::SegmentKeyFallback::Action::none:
        break;
    }
    return false;
}

bool LogInputController::handleCodeEntryKey(int qtKey, const index::LogKeyEvent& event) {
    const index::LogKeyEngine engine(profile_);
    auto entry = *codeEntry_;
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        commitCode(entry);
        setCodeEntry(index::LogKeyEngine::CodeEntry{entry.codeLayer, {}, {}, 0});
        return true;
    case Qt::Key_Backspace:
        popCharacter(entry.buffer);
        entry.hits = engine.autocomplete(entry.codeLayer, entry.buffer);
        entry.selectedIndex = 0;
        break;
    case Qt::Key_Escape:
        setCodeEntry(std::nullopt);
        return true;
    case Qt::Key_Down:
        entry.selectedIndex =
            std::min(entry.selectedIndex + 1, std::max(static_cast<int>(entry.hits.size()) - 1, 0));
        break;
    case Qt::Key_Up:
        entry.selectedIndex = std::max(entry.selectedIndex - 1, 0);
        break;
    default: {
        const auto c = index::LogKeyEngine::codeChar(event);
        if (!c) return true;
        entry.buffer += *c;
        entry.hits = engine.autocomplete(entry.codeLayer, entry.buffer);
        entry.selectedIndex = 0;
        break;
    }
    }
    setCodeEntry(std::move(entry));
    return true;
}

void LogInputController::handleFlagsChanged(core::ModifierLayer layer) {
    if (codeEntry_) {
        if (codeEntry_->codeLayer.layer == layer) return;
        const auto entry = *codeEntry_;
        commitCode(entry);
        setCodeEntry(std::nullopt);
        return;
    }
    if (auto fresh = index::LogKeyEngine(profile_).codeEntryOnHold(layer)) setCodeEntry(std::move(*fresh));
}

void LogInputController::commitCode(const index::LogKeyEngine::CodeEntry& entry) {
    const auto change = index::LogKeyEngine(profile_).commit(entry, values_);
    if (!change) return;
    write(change->def, change->value, sidecar::LogSource::user, beginStampBatch());
}

std::optional<std::int64_t> LogInputController::beginStampBatch() {
    if (!library_) return std::nullopt;
    return library_->fieldWrites().beginStampBatch();
}

// Writing.

LibraryTasks::Handle LogInputController::write(const core::FieldDef& def, const index::FieldValue& value,
                                               sidecar::LogSource source, std::optional<std::int64_t> stampBatch) {
    setValue(def.key, value);
    if (source == sidecar::LogSource::user) reconcileSuggestion(def.key, value);
    if (!assetID_ || !library_) return {};
    LibraryViewModel* library = library_;
    const auto targets =
        index::SuggestionWriteScope::targets(source, *assetID_, library->selection().selectionTargets(*assetID_));
    const index::FieldWrite fieldWrite{def, value, source, true};
    const auto previous = lastWrite_;
    lastWrite_ = library->tasks().start("logInputWrite", [library, fieldWrite, targets, stampBatch,
                                                          previous](std::stop_token) {
        previous.wait();
        const auto landed = library->fieldWrites().fireFieldWrite(fieldWrite, targets);
        if (!stampBatch) return;
        library->tasks().onMain([&] {
            if (landed.empty())
                library->fieldWrites().reportStampRefused(fieldWrite.def.label);
            else
                library->fieldWrites().confirmStamp(*stampBatch, {fieldWrite.def.label, readback(fieldWrite.value)});
        });
    });
    return lastWrite_;
}

// Review.

std::vector<std::string> LogInputController::orderedSuggestionKeys() const {
    std::vector<std::string> keys;
    for (const auto& field : profile_.fields)
        if (suggestions_.contains(field.key)) keys.push_back(field.key);
    return keys;
}

void LogInputController::cycleReviewFocus(bool reverse) {
    const auto keys = orderedSuggestionKeys();
    if (keys.empty()) return setReviewFocusKey(std::nullopt);
    const auto found = reviewFocusKey_ ? std::find(keys.begin(), keys.end(), *reviewFocusKey_) : keys.end();
    if (found == keys.end()) return setReviewFocusKey(keys.front());
    const auto count = static_cast<std::ptrdiff_t>(keys.size());
    const auto at = found - keys.begin();
    setReviewFocusKey(keys[static_cast<std::size_t>((at + (reverse ? count - 1 : 1)) % count)]);
}

void LogInputController::removeSuggestion(const std::string& key) {
    const auto before = orderedSuggestionKeys();
    const auto position = std::find(before.begin(), before.end(), key);
    const auto i = position == before.end() ? std::size_t{0} : static_cast<std::size_t>(position - before.begin());
    if (suggestions_.erase(key) > 0) emit changed(Property::suggestions);
    const auto after = orderedSuggestionKeys();
    if (after.empty()) {
        setReviewFocusKey(std::nullopt);
        if (assetID_ && library_) library_->prompts().markSuggestionsHandled(*assetID_);
        return;
    }
    if (reviewFocusKey_ == key && position != before.end())
        setReviewFocusKey(after[std::min(i, after.size() - 1)]);
    else if (reviewFocusKey_ && std::find(after.begin(), after.end(), *reviewFocusKey_) == after.end())
        setReviewFocusKey(after.front());
}

void LogInputController::accept(const std::string& key) {
    const auto found = suggestions_.find(key);
    if (found == suggestions_.end()) return;
    if (const auto def = profile_.field(key))
        write(*def, Partial::merge(found->second.value, valueOf(values_, key)), sidecar::LogSource::ai);
    removeSuggestion(key);
}

void LogInputController::acceptEdited(const std::string& key, const std::string& text) {
    if (!suggestions_.contains(key)) return;
    const auto edited = trimmed(text);
    if (edited.empty()) return reject(key);
    if (const auto def = profile_.field(key))
        write(*def, Partial::merge(index::FieldValue::scalar(edited), valueOf(values_, key)), sidecar::LogSource::ai);
    removeSuggestion(key);
}

void LogInputController::acceptOne(const std::string& key, const std::string& value) {
    const auto found = suggestions_.find(key);
    if (found == suggestions_.end()) return;
    const auto* list = found->second.value.listValues();
    if (!list || std::find(list->begin(), list->end(), value) == list->end()) return;
    const auto from = *list;
    if (const auto def = profile_.field(key))
        write(*def, Partial::merge(index::FieldValue::list({value}), valueOf(values_, key)), sidecar::LogSource::ai);
    shrinkListSuggestion(key, value, from);
}

void LogInputController::shrinkListSuggestion(const std::string& key, const std::string& dropping,
                                              const std::vector<std::string>& from) {
    const auto rest = Partial::removing(dropping, from);
    if (!rest) return removeSuggestion(key);
    const auto current = suggestions_.find(key);
    const double confidence = current == suggestions_.end() ? 0 : current->second.confidence;
    setSuggestion(key, {key, index::FieldValue::list(*rest), confidence});
}

LibraryTasks::Handle LogInputController::confirmAllSuggestions() {
    std::vector<index::FieldWrite> writes;
    for (const auto& key : orderedSuggestionKeys()) {
        const auto found = suggestions_.find(key);
        if (found == suggestions_.end()) continue;
        if (const auto def = profile_.field(key)) {
            auto merged = Partial::merge(found->second.value, valueOf(values_, key));
            setValue(key, merged);
            writes.push_back({*def, std::move(merged), sidecar::LogSource::ai, true});
        }
        removeSuggestion(key);
    }
    if (writes.empty() || !assetID_ || !library_) return {};
    LibraryViewModel* library = library_;
    const auto targets = index::SuggestionWriteScope::targets(sidecar::LogSource::ai, *assetID_,
                                                              library->selection().selectionTargets(*assetID_));
    const auto previous = lastWrite_;
    lastWrite_ = library->tasks().start("logInputConfirmAll", [library, writes, targets, previous](std::stop_token) {
        previous.wait();
        library->fieldWrites().fireFieldWrites(writes, targets, true);
    });
    return lastWrite_;
}

void LogInputController::reject(const std::string& key) {
    const auto found = suggestions_.find(key);
    if (found != suggestions_.end()) persistRejectedValues(key, Partial::asList(found->second.value));
    removeSuggestion(key);
}

void LogInputController::rejectOne(const std::string& key, const std::string& value) {
    const auto found = suggestions_.find(key);
    if (found == suggestions_.end()) return;
    const auto* list = found->second.value.listValues();
    if (!list || std::find(list->begin(), list->end(), value) == list->end()) return;
    const auto from = *list;
    persistRejectedValues(key, {value});
    shrinkListSuggestion(key, value, from);
}

void LogInputController::persistRejectedValues(const std::string& key, const std::vector<std::string>& values) {
    if (values.empty() || !assetID_ || !library_) return;
    const auto db = library_->state().database;
    if (!db) return;
    library_->tasks().start("logInputReject", [db, id = *assetID_, key, values](std::stop_token) {
        for (const auto& value : values) {
            try {
                index::DatabaseRejectedValues(*db).rejectFieldValue(id, key, value, core::unixTime(core::unixSeconds()));
            } catch (const std::exception&) {
                continue; // the next value is still recorded
            }
        }
    });
}

void LogInputController::reconcileSuggestion(const std::string& key, const std::optional<index::FieldValue>& against) {
    const auto found = suggestions_.find(key);
    if (found == suggestions_.end()) return;
    const auto suggestion = found->second;
    if (const auto* list = suggestion.value.listValues()) {
        const auto kept = Partial::reconciled(*list, Partial::asList(against));
        if (!kept) return removeSuggestion(key);
        if (kept->size() < list->size()) setSuggestion(key, {key, index::FieldValue::list(*kept), suggestion.confidence});
        return;
    }
    if (against && against->hasContent()) removeSuggestion(key);
}

void LogInputController::pruneRejected(const std::string& key, const std::vector<std::string>& rejected) {
    const auto found = suggestions_.find(key);
    if (found == suggestions_.end()) return;
    const auto suggestion = found->second;
    if (const auto* text = suggestion.value.scalarText()) {
        const auto lower = lowered(*text);
        if (std::any_of(rejected.begin(), rejected.end(), [&](const auto& r) { return lowered(r) == lower; }))
            removeSuggestion(key);
        return;
    }
    if (const auto* list = suggestion.value.listValues()) {
        const auto kept = Partial::reconciled(*list, rejected);
        if (!kept) return removeSuggestion(key);
        if (kept->size() < list->size()) setSuggestion(key, {key, index::FieldValue::list(*kept), suggestion.confidence});
    }
}

} // namespace quillon::app
