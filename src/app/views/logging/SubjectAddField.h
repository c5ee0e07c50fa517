#pragma once

#include "core/subjects/Entity.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace quillon::app {

// The entry under the subject chips: Return splits the text at commas and hands the names over; typing
// asks `suggest` for known subjects, listed under the field, and a click on one hands over its name. A
// late answer for a text no longer in the field is dropped.
class SubjectAddField : public QWidget {
    Q_OBJECT
public:
    // Asks for the subjects matching a query; `reply` may be called later, on the main thread.
    using Suggest = std::function<void(const std::string& query, std::function<void(std::vector<core::Entity>)> reply)>;

    SubjectAddField(QWidget* parent, Suggest suggest, std::function<void(const std::vector<std::string>&)> onAdd);

    // Splits the text into names; with at least one, hands them over and empties the draft and the hits.
    void commit(const std::string& text);
    QLineEdit* field() const { return field_; }
    const std::vector<core::Entity>& hits() const { return hits_; }

private:
    void draftChanged(const QString& text);
    void showHits();

    Suggest suggest_;
    std::function<void(const std::vector<std::string>&)> onAdd_;
    std::vector<core::Entity> hits_;
    QLineEdit* field_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
};

} // namespace quillon::app
