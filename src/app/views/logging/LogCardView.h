#pragma once

#include "app/library/LibraryViewModel.h"
#include "core/library/ConfirmAllAffordance.h"
#include "core/media/MediaAsset.h"
#include "core/palette/LogSelectorProfile.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QGraphicsOpacityEffect;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace quillon::app {

class LogInputController;
class LogKeyboardCapture;
class ProfileFieldRow;

// The logging form of one clip: the palette header, the batch banner, the sidecar write-back status, the
// AI suggestion bar and one field row per field of the palette in force. It owns the clip's
// LogInputController, which holds the values and suggestions and performs every field write; a new clip
// gets a new card. Everything it shows is drawn from the library model and the controller.
class LogCardView : public QWidget {
    Q_OBJECT

public:
    LogCardView(LibraryViewModel& model, core::MediaAsset asset, QWidget* parent = nullptr);
    ~LogCardView() override;

    const core::AssetID& assetID() const { return asset_.id(); }
    LogInputController& controller() const { return *controller_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The row of the palette field with this key; null when the palette has none.
    ProfileFieldRow* row(const std::string& key) const;

    // The palette in force for the active project, evaluated afresh.
    core::LogSelectorProfile paletteInForce() const;
    // How many clips an edit on the card reaches (2 or more: batch mode).
    std::int64_t batchCount() const;
    core::ConfirmAllAffordance confirmAffordance() const;
    // Ctrl+Return: confirms by the affordance at the time of the press.
    void confirmAllByShortcut();

    // What the subject field shows: the lower-cased names of the clip's confirmed subjects with their
    // entity ids, and the order of its names.
    const std::map<std::string, std::string>& confirmedSubjectEntityByName() const { return confirmedSubjectEntityByName_; }
    const std::vector<std::string>& subjectDisplayOrder() const { return subjectDisplayOrder_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct SyncKey {
        core::AssetID assetID;
        std::int64_t tags = 0;
        std::int64_t profiles = 0;
        std::int64_t projects = 0;
        bool operator==(const SyncKey&) const = default;
    };
    SyncKey syncKey() const;

    QWidget* buildHeader();
    QFrame* buildBanner();
    QFrame* buildWriteBack();
    QWidget* buildSuggestionBar();
    QWidget* buildConfirmRow();
    QFrame* buildBatchResult();

    void refreshHeader();
    void refreshBanner();
    void refreshWriteBack();
    void refreshSuggestionBar();
    void refreshConfirmRow();
    void refreshBatchResult();
    void confirmSelection();
    void rebuildRows();
    // Rows of subject fields again, for new subject state; the other rows keep their drafts.
    void rebuildSubjectRows();
    ProfileFieldRow* makeRow(const core::FieldDef& def, const core::LogSelectorProfile& inForce);
    void refreshRowValues();
    void refreshRowSuggestions();
    void refreshExamplePrompts();

    void onModelChanged(LibraryViewModel::Property property);
    void sync();
    void resync();
    void loadConfirmedSubjects();
    void loadSubjectDisplayOrder();
    void scrollToPendingField();
    std::optional<std::string> examplePromptName(const core::FieldDef& def) const;
    std::string subjectTaskKey() const;
    QVariant refocusToken() const;

    LibraryViewModel& model_;
    core::MediaAsset asset_;
    std::shared_ptr<LogInputController> controller_;
    std::map<std::string, std::string> confirmedSubjectEntityByName_;
    std::vector<std::string> subjectDisplayOrder_;
    std::optional<SyncKey> lastSyncKey_;
    std::string lastSubjectKey_;
    // Results of a subject load whose generation is no longer current are dropped.
    std::int64_t subjectGeneration_ = 0;
    std::int64_t orderGeneration_ = 0;
    std::optional<core::LogSelectorProfile> rowsPalette_;

    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* stack_ = nullptr;
    QComboBox* picker_ = nullptr;
    QGraphicsOpacityEffect* pickerDim_ = nullptr;
    QLabel* statusPill_ = nullptr;
    QLabel* keyboardHint_ = nullptr;
    QWidget* reviewHint_ = nullptr;
    QLabel* reviewHintText_ = nullptr;
    QFrame* banner_ = nullptr;
    QLabel* bannerTitle_ = nullptr;
    QFrame* writeBack_ = nullptr;
    QFrame* strandedBox_ = nullptr;
    QLabel* strandedHeadline_ = nullptr;
    QVBoxLayout* strandedLines_ = nullptr;
    QWidget* pendingRow_ = nullptr;
    QLabel* pendingText_ = nullptr;
    QWidget* suggestionBar_ = nullptr;
    QLabel* suggestionTitle_ = nullptr;
    QPushButton* confirmAll_ = nullptr;
    QLabel* badge_ = nullptr;
    QLabel* reviewedNote_ = nullptr;
    QWidget* confirmRow_ = nullptr;
    QPushButton* confirmSelection_ = nullptr;
    QFrame* batchResult_ = nullptr;
    QLabel* batchResultIcon_ = nullptr;
    QLabel* batchSummary_ = nullptr;
    QPushButton* undo_ = nullptr;
    QVBoxLayout* failureLines_ = nullptr;
    LogKeyboardCapture* capture_ = nullptr;
    QWidget* rowsHost_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::map<std::string, QPointer<ProfileFieldRow>> rows_;
};

} // namespace quillon::app
