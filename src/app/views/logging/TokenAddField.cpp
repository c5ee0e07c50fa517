#include "app/views/logging/TokenAddField.h"

namespace quillon::app {

TokenAddField::TokenAddField(QWidget* parent, const QString& placeholder, std::function<void(const QString&)> onAdd)
    : QLineEdit(parent) {
    setPlaceholderText(placeholder);
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    setFont(caption);
    connect(this, &QLineEdit::returnPressed, this, [this, onAdd = std::move(onAdd)] {
        const QString typed = text();
        if (onAdd) onAdd(typed);
        clear();
    });
}

} // namespace quillon::app
