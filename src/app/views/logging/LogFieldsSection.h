#pragma once

#include "app/library/LogFieldsReadBatch.h"
#include "core/media/MediaAsset.h"
#include "core/palette/FieldDef.h"
#include "core/palette/LogSelectorProfile.h"
#include "index/tables/logging/DatabaseFieldReads.h"
#include "index/tables/logging/FieldValue.h"

#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace quillon::app {

class LibraryViewModel;
class ProfileFieldRow;

// The collapsible "Log · <palette>" group of one clip: one field row per field of the palette in force
// with the clip's value and its editing control, then the values the clip holds for fields outside that
// palette, read-only. Paints at once from the model's inspector cache, then reconciles with one fresh
// read of the clip's index; a warning row with Retry shows while the index cannot be reached. Reloads
// when the clip's tags, palettes, projects or subjects revisions change.
class LogFieldsInspectorSection : public QWidget {
    Q_OBJECT

public:
    using Orphan = index::DatabaseFieldReads::OrphanFieldValue;

    LogFieldsInspectorSection(QWidget* parent, LibraryViewModel& model, core::MediaAsset asset);
    ~LogFieldsInspectorSection() override;

    const core::MediaAsset& asset() const { return asset_; }
    const std::map<std::string, index::FieldValue>& values() const { return values_; }
    const std::vector<Orphan>& orphans() const { return orphans_; }
    bool isUnreachable() const { return unreachable_; }
    bool isExpanded() const { return expanded_; }
    // Paint from the cache, then read; the result lands on the main thread later.
    void load();

    QToolButton* header() const { return header_; }
    QWidget* warningRow() const { return warningRow_; }
    QToolButton* retryButton() const { return retry_; }
    QWidget* orphanSection() const { return orphanSection_; }
    const std::vector<ProfileFieldRow*>& rows() const { return rows_; }

    // The value an orphan row shows: the scalar, a list joined by ", ", "—" when cleared.
    static std::string orphanValueText(const index::FieldValue& value);
    // Where the orphans came from, by the distinct palette ids they carry.
    static std::string orphanProvenanceNote(const std::vector<Orphan>& orphans);

private:
    // Builds the rows for the palette in force unless they show it already (`force`: rebuild anyway).
    void rebuildRows(bool force);
    void writeField(const core::FieldDef& def, const index::FieldValue& value);
    void rebuildOrphans();
    void showValues();
    void setUnreachable(bool unreachable);
    void applyLoad(const core::AssetID& id, const LogInspectorLoad& load);

    LibraryViewModel& model_;
    core::MediaAsset asset_;
    std::map<std::string, index::FieldValue> values_;
    std::map<std::string, std::string> confirmedSubjectEntityByName_;
    std::vector<std::string> subjectDisplayOrder_;
    std::vector<Orphan> orphans_;
    std::optional<core::AssetID> loadedID_;
    bool expanded_ = true;
    bool unreachable_ = false;
    std::optional<core::LogSelectorProfile> palette_; // the palette the rows show
    std::pair<std::map<std::string, std::string>, std::vector<std::string>> subjectsShown_;

    QToolButton* header_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* warningRow_ = nullptr;
    QToolButton* retry_ = nullptr;
    QWidget* rowsHost_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QWidget* orphanSection_ = nullptr;
    std::vector<ProfileFieldRow*> rows_;
};

} // namespace quillon::app
