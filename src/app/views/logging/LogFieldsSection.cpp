#include "app/views/logging/LogFieldsSection.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelFieldWrites.h"
#include "app/library/LibraryViewModelLogFieldsCache.h"
#include "app/library/LibraryViewModelProjects.h"
#include "app/library/LibraryViewModelSelection.h"
#include "app/shell/Riderazi.h"
#include "app/shell/SelectionPerf.h"
#include "app/shell/SymbolIcons.h"
#include "app/views/logging/FieldChip.h"
#include "app/views/logging/ProfileFieldRow.h"
#include "app/views/logging/SubjectRowHooks.h"
#include "core/palette/FieldKind.h"
#include "index/tables/logging/FieldWrite.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <utility>

namespace quillon::app {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QLabel* symbolLabel(QWidget* parent, std::string_view symbol, int size) {
    auto* label = new QLabel(parent);
    label->setPixmap(SymbolIcons::icon(symbol).pixmap(size, size));
    return label;
}

QLabel* secondaryCaption(QWidget* parent, const QString& text, bool semibold) {
    auto* label = new QLabel(text, parent);
    FieldChip::setCaption(label);
    if (semibold) {
        QFont font = label->font();
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
    }
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Riderazi::muted().name()));
    return label;
}

} // namespace

std::string LogFieldsInspectorSection::orphanValueText(const index::FieldValue& value) {
    if (const auto* text = value.scalarText()) return *text;
    if (const auto* list = value.listValues()) {
        std::string joined;
        for (const auto& item : *list) joined += (joined.empty() ? "" : ", ") + item;
        return joined;
    }
    return "\u2014";
}

std::string LogFieldsInspectorSection::orphanProvenanceNote(const std::vector<Orphan>& orphans) {
    std::set<std::string> palettes;
    for (const auto& orphan : orphans)
        if (orphan.profileID) palettes.insert(*orphan.profileID);
    if (palettes.empty()) return "Logged with a different palette. These values are shown read-only.";
    if (palettes.size() == 1)
        return "Logged with \u201C" + *palettes.begin() + "\u201D. These values are shown read-only.";
    return "Logged with " + std::to_string(palettes.size()) + " other palettes. These values are shown read-only.";
}

LogFieldsInspectorSection::LogFieldsInspectorSection(QWidget* parent, LibraryViewModel& model, core::MediaAsset asset)
    : QWidget(parent), model_(model), asset_(std::move(asset)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    header_ = new QToolButton(this);
    header_->setObjectName(QStringLiteral("logFieldsHeader"));
    header_->setCheckable(true);
    header_->setChecked(expanded_);
    header_->setAutoRaise(true);
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setIcon(SymbolIcons::icon("list.bullet.rectangle.portrait"));
    FieldChip::setCaption(header_);
    layout->addWidget(header_);

    body_ = new QWidget(this);
    auto* body = new QVBoxLayout(body_);
    body->setContentsMargins(0, 4, 0, 0);
    body->setSpacing(10);
    layout->addWidget(body_);
    layout->addStretch(1);

    warningRow_ = new QWidget(body_);
    warningRow_->setObjectName(QStringLiteral("logFieldsUnreachable"));
    auto* warning = new QHBoxLayout(warningRow_);
    warning->setContentsMargins(0, 0, 0, 2);
    warning->setSpacing(6);
    warning->addWidget(symbolLabel(warningRow_, "exclamationmark.triangle.fill", 12));
    auto* warningText = new QLabel(QStringLiteral("Couldn\u2019t read this clip\u2019s log \u2014 the drive didn\u2019t answer."),
                                   warningRow_);
    FieldChip::setCaption(warningText);
    warning->addWidget(warningText);
    retry_ = new QToolButton(warningRow_);
    retry_->setObjectName(QStringLiteral("logFieldsRetry"));
    retry_->setText(QStringLiteral("Retry"));
    retry_->setAutoRaise(true);
    retry_->setCursor(Qt::PointingHandCursor);
    retry_->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; }").arg(Riderazi::flare().name()));
    FieldChip::setCaption(retry_);
    warning->addWidget(retry_);
    warning->addStretch(1);
    warningRow_->hide();
    body->addWidget(warningRow_);

    rowsHost_ = new QWidget(body_);
    rowsLayout_ = new QVBoxLayout(rowsHost_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(10);
    body->addWidget(rowsHost_);

    connect(header_, &QToolButton::toggled, this, [this](bool open) {
        expanded_ = open;
        body_->setVisible(open);
    });
    connect(retry_, &QToolButton::clicked, this, [this] { load(); });
    connect(&model_, &LibraryViewModel::changed, this, [this](LibraryViewModel::Property property) {
        using P = LibraryViewModel::Property;
        switch (property) {
        case P::tagsRevision:
        case P::profilesRevision:
        case P::projectsRevision:
        case P::subjectsRevision:
            load();
            break;
        case P::activeProjectID:
        case P::activeLogProfileID:
            rebuildRows(false);
            break;
        default:
            break;
        }
    });
    load();
}

LogFieldsInspectorSection::~LogFieldsInspectorSection() = default;

void LogFieldsInspectorSection::rebuildRows(bool force) {
    auto palette = model_.projects().resolvedPalette(model_.state().activeProjectID);
    header_->setText(qs("Log \u00B7 " + palette.name));
    if (!force && palette_ && *palette_ == palette) return;
    palette_ = std::move(palette);
    for (auto* row : rows_) FieldChip::discard(row);
    rows_.clear();
    subjectsShown_ = {confirmedSubjectEntityByName_, subjectDisplayOrder_};
    for (const auto& def : palette_->fields) {
        ProfileFieldRow::Inputs inputs;
        inputs.def = def;
        const auto found = values_.find(def.key);
        inputs.value = found == values_.end() ? index::FieldValue::cleared() : found->second;
        inputs.onWrite = [this, def](const index::FieldValue& value) { writeField(def, value); };
        if (def.kind == core::FieldKind::subject) {
            std::set<std::string> names;
            for (const auto& entry : confirmedSubjectEntityByName_) names.insert(entry.first);
            inputs.confirmedSubjectNames = std::move(names);
            inputs.subjectDisplayOrder = subjectDisplayOrder_;
            SubjectRowHooks::attach(inputs, model_, this, confirmedSubjectEntityByName_, asset_.id());
        }
        auto* row = new ProfileFieldRow(rowsHost_, std::move(inputs));
        rowsLayout_->addWidget(row);
        rows_.push_back(row);
    }
}

void LogFieldsInspectorSection::writeField(const core::FieldDef& def, const index::FieldValue& value) {
    values_[def.key] = value;
    const auto targets = model_.selection().selectionTargets(asset_.id());
    const index::FieldWrite write{def, value, sidecar::LogSource::user, true};
    LibraryViewModel* model = &model_;
    model_.tasks().start("inspectorFieldWrite",
                         [model, write, targets](std::stop_token) { model->fieldWrites().fireFieldWrite(write, targets); });
}

void LogFieldsInspectorSection::showValues() {
    // Subject rows take the confirmed names and their order when built.
    const bool hasSubjectRow = std::any_of(rows_.begin(), rows_.end(),
                                           [](const auto* row) { return row->def().kind == core::FieldKind::subject; });
    rebuildRows(hasSubjectRow && subjectsShown_ != std::pair(confirmedSubjectEntityByName_, subjectDisplayOrder_));
    for (auto* row : rows_) {
        const auto found = values_.find(row->def().key);
        row->setValue(found == values_.end() ? index::FieldValue::cleared() : found->second);
    }
    rebuildOrphans();
}

void LogFieldsInspectorSection::setUnreachable(bool unreachable) {
    unreachable_ = unreachable;
    warningRow_->setVisible(unreachable);
}

void LogFieldsInspectorSection::rebuildOrphans() {
    if (orphanSection_) FieldChip::discard(orphanSection_);
    orphanSection_ = nullptr;
    if (orphans_.empty()) return;
    orphanSection_ = new QWidget(body_);
    orphanSection_->setObjectName(QStringLiteral("logFieldsOrphans"));
    auto* column = new QVBoxLayout(orphanSection_);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(5);
    header->addWidget(symbolLabel(orphanSection_, "tag.slash", 10));
    header->addWidget(secondaryCaption(orphanSection_, qs("Also logged \u2014 not in " + (palette_ ? palette_->name : std::string())), true));
    header->addStretch(1);
    column->addLayout(header);

    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const auto& orphan : orphans_) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        auto* key = secondaryCaption(orphanSection_, qs(orphan.key), false);
        QFont keyFont = mono;
        keyFont.setPointSizeF(key->font().pointSizeF());
        key->setFont(keyFont);
        key->setObjectName(QStringLiteral("orphanKey"));
        row->addWidget(key, 0, Qt::AlignTop);
        auto* value = new QLabel(qs(orphanValueText(orphan.value)), orphanSection_);
        value->setObjectName(QStringLiteral("orphanValue"));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        FieldChip::setCaption(value);
        row->addWidget(value, 0, Qt::AlignTop);
        if (orphan.confirmed) {
            auto* seal = symbolLabel(orphanSection_, "checkmark.seal.fill", 10);
            seal->setObjectName(QStringLiteral("orphanConfirmed"));
            seal->setToolTip(QStringLiteral("Confirmed by a person"));
            row->addWidget(seal, 0, Qt::AlignTop);
        }
        row->addStretch(1);
        column->addLayout(row);
    }
    auto* note = secondaryCaption(orphanSection_, qs(orphanProvenanceNote(orphans_)), false);
    note->setObjectName(QStringLiteral("orphanNote"));
    note->setWordWrap(true);
    FieldChip::setCaption(note, 0.75);
    column->addWidget(note);
    body_->layout()->addWidget(orphanSection_);
    orphanSection_->show();
}

void LogFieldsInspectorSection::load() {
    const auto id = asset_.id();
    loadedID_ = id;
    const auto clip = asset_.url().filename().string();
    if (const auto cached = model_.logFieldsCache().cachedLogInspectorBatch(id)) {
        values_ = cached->values;
        confirmedSubjectEntityByName_ = cached->confirmedSubjectEntityByName;
        subjectDisplayOrder_ = cached->subjectDisplayOrder;
        orphans_ = cached->orphans;
        SelectionPerf::sinceSelection("log fields painted from memory (" + std::to_string(values_.size()) + ")", clip);
    } else {
        values_.clear();
        confirmedSubjectEntityByName_.clear();
        subjectDisplayOrder_.clear();
        orphans_.clear();
    }
    setUnreachable(false);
    showValues();
    QPointer<LogFieldsInspectorSection> self(this);
    LibraryViewModel* model = &model_;
    model_.tasks().start("logInspectorLoad", [self, model, id, clip](std::stop_token) {
        const auto since = SelectionPerf::now();
        const auto loaded = model->logFieldsCache().loadLogInspectorBatch(id);
        SelectionPerf::mark("log inspector (1 bucket resolve, 3 reads)", clip, since);
        model->tasks().onMain([&] {
            if (self) self->applyLoad(id, loaded);
        });
    });
}

void LogFieldsInspectorSection::applyLoad(const core::AssetID& id, const LogInspectorLoad& loaded) {
    if (loadedID_ != id) return;
    const auto clip = asset_.url().filename().string();
    if (loaded.isUnreachable()) {
        setUnreachable(true);
        SelectionPerf::sinceSelection("log fields UNREACHABLE", clip);
        return;
    }
    values_ = loaded.batch->values;
    confirmedSubjectEntityByName_ = loaded.batch->confirmedSubjectEntityByName;
    subjectDisplayOrder_ = loaded.batch->subjectDisplayOrder;
    orphans_ = loaded.batch->orphans;
    setUnreachable(false);
    showValues();
    SelectionPerf::sinceSelection("log fields reconciled (" + std::to_string(values_.size()) + ")", clip);
}

} // namespace quillon::app
