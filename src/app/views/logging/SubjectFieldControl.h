#pragma once

#include "app/views/logging/FieldControl.h"
#include "app/views/logging/SubjectAddField.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

class QLabel;

namespace quillon::app {

class FlowLayout;

// The names of a subject field as ordered chips, collapsed to four with a count of the rest, each with a
// remove button (a confirmed subject is unlinked instead), and an add field that suggests known subjects.
class SubjectFieldControl : public FieldControl {
    Q_OBJECT
public:
    struct Subjects {
        SubjectAddField::Suggest suggest;
        std::optional<std::set<std::string>> confirmedNames; // lower-cased
        std::function<void(const std::string&)> onUnlink;
        std::optional<std::vector<std::string>> displayOrder;
    };

    SubjectFieldControl(QWidget* parent, Context context, Subjects subjects);

    bool expanded() const { return expanded_; }
    SubjectAddField* addField() const { return addField_; }

protected:
    void refresh() override;

private:
    void remove(const std::string& name);

    Subjects subjects_;
    bool expanded_ = false;
    QWidget* flow_ = nullptr;
    FlowLayout* flowLayout_ = nullptr;
    SubjectAddField* addField_ = nullptr;
};

} // namespace quillon::app
