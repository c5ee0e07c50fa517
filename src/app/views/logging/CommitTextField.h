#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPlainTextEdit;

namespace quillon::app {

// Edits one text value and hands it back only when the user commits: Return (always), or leaving the
// field with a changed draft. A new value replaces the draft, an edit in progress included. The
// multi-line form grows from one to eight lines; Shift+Return inserts a line break there.
class CommitTextField : public QWidget {
    Q_OBJECT
public:
    CommitTextField(QWidget* parent, const QString& placeholder, bool multiline, std::function<void(const QString&)> onCommit);

    // Sets the stored value and the draft; never commits.
    void setValue(const QString& value);
    QString value() const { return value_; }
    QString draft() const;
    // The editing widget: a QLineEdit, or a QPlainTextEdit when multi-line.
    QWidget* editor() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void commit();
    void fitLines();

    QString value_;
    std::function<void(const QString&)> onCommit_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* multi_ = nullptr;
};

} // namespace quillon::app
