#include "app/views/logging/SubjectFieldControl.h"

#include "app/shell/Riderazi.h"
#include "app/views/logging/FieldChip.h"
#include "app/views/logging/FlowLayout.h"
#include "app/views/logging/SubjectFieldValues.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace quillon::app {

using Values = SubjectFieldValues;

SubjectFieldControl::SubjectFieldControl(QWidget* parent, Context context, Subjects subjects)
    : FieldControl(parent, std::move(context)), subjects_(std::move(subjects)) {
    QVBoxLayout* column = flowColumn(flow_, flowLayout_);
    addField_ = new SubjectAddField(this, subjects_.suggest, [this](const std::vector<std::string>& names) {
        if (auto next = Values::adding(value(), names)) write(*next);
    });
    column->addWidget(addField_);
    setValue(index::FieldValue::cleared());
}

void SubjectFieldControl::remove(const std::string& name) {
    if (Values::isConfirmed(name, subjects_.confirmedNames) && subjects_.onUnlink) {
        subjects_.onUnlink(name);
        return;
    }
    write(Values::removing(value(), name));
}

void SubjectFieldControl::refresh() {
    flowLayout_->clear();
    auto names = value().listForm();
    if (subjects_.displayOrder) names = Values::applyDisplayOrder(names, *subjects_.displayOrder);
    const auto shown = Values::shown(names, expanded_);
    const QColor indigo(75, 0, 130);
    for (const std::string& name : shown.names) {
        const bool confirmed = Values::isConfirmed(name, subjects_.confirmedNames);
        auto* chip = FieldChip::withActions(flow_, QString::fromStdString(name), indigo, 0.15,
                                            {{"xmark", QString::fromStdString(Values::removeHelp(name, confirmed)), "removeSubject",
                                              [this, name] { remove(name); }}});
        chip->setProperty("subject", QString::fromStdString(name));
        flowLayout_->addWidget(chip);
    }
    if (shown.hidden > 0) {
        const QString count = QString::number(shown.hidden);
        flowLayout_->addWidget(FieldChip::textButton(flow_, "showMore", "+" + count + " more", indigo, 0.08, "Show " + count + " more", [this] {
            expanded_ = true;
            refresh();
        }));
    } else if (Values::showsLess(names.size(), expanded_)) {
        flowLayout_->addWidget(FieldChip::textButton(flow_, "showLess", QStringLiteral("Show less"), Riderazi::muted(), 0, {}, [this] {
            expanded_ = false;
            refresh();
        }));
    }
    flow_->setVisible(!names.empty());
}

} // namespace quillon::app
