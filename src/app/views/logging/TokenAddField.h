#pragma once

#include <QLineEdit>

#include <functional>

namespace quillon::app {

// The one-line entry under a token list: Return hands over the text exactly as typed and empties the
// field; leaving the field keeps the text.
class TokenAddField : public QLineEdit {
    Q_OBJECT
public:
    TokenAddField(QWidget* parent, const QString& placeholder, std::function<void(const QString&)> onAdd);
};

} // namespace quillon::app
