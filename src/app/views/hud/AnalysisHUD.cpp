#include "app/views/hud/AnalysisHUD.h"

#include "app/library/LibraryViewModel.h"
#include "app/shell/Riderazi.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace quillon::app {

namespace {

AnalysisHUD::Content capsule(const std::string& status, std::initializer_list<std::string_view> busyPrefixes,
                             std::string symbol) {
    for (const auto prefix : busyPrefixes)
        if (status.starts_with(prefix)) return {QString::fromStdString(status), std::nullopt};
    return {QString::fromStdString(status), std::move(symbol)};
}

} // namespace

std::optional<AnalysisHUD::Content> AnalysisHUD::contentOf(const LibraryState& state) {
    if (state.similarityStatus)
        return capsule(*state.similarityStatus, {"Indexing"}, "square.on.square.dashed");
    if (!state.aestheticsStatus.empty())
        return capsule(state.aestheticsStatus, {"Scoring", "Preparing"}, "wand.and.stars");
    if (state.peopleScanStatus) return capsule(*state.peopleScanStatus, {"Finding"}, "person.2");
    return std::nullopt;
}

AnalysisHUD::AnalysisHUD(LibraryViewModel& model, QWidget* parent)
    : HUDPanel(Edge::top, 12, std::nullopt, parent), model_(model), symbol_(new QLabel(this)),
      spinner_(new QProgressBar(this)), text_(new QLabel(this)) {
    setObjectName(QStringLiteral("similarityHUD"));
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(16, 16);
    text_->setTextFormat(Qt::PlainText);
    text_->setStyleSheet(QStringLiteral("color: %1").arg(Riderazi::cream().name()));
    for (QWidget* item : std::initializer_list<QWidget*>{symbol_, spinner_, text_})
        row()->addWidget(item, 0, Qt::AlignVCenter);
    connect(&model_, &LibraryViewModel::changed, this, [this](LibraryViewModel::Property property) {
        using P = LibraryViewModel::Property;
        if (property == P::similarityStatus || property == P::aestheticsStatus ||
            property == P::peopleScanStatus)
            refresh();
    });
    refresh();
}

QString AnalysisHUD::text() const {
    return isHidden() ? QString() : text_->text();
}

bool AnalysisHUD::spinning() const {
    return !isHidden() && !spinner_->isHidden();
}

void AnalysisHUD::refresh() {
    const auto content = contentOf(model_.state());
    if (!content) {
        hide();
        return;
    }
    text_->setText(content->text);
    spinner_->setVisible(!content->symbol);
    symbol_->setVisible(content->symbol.has_value());
    if (content->symbol) symbol_->setPixmap(HUDPanel::symbolPixmap(*content->symbol, std::nullopt, 16));
    present();
}

} // namespace quillon::app
