#pragma once

#include "core/palette/FieldDef.h"
#include "index/tables/logging/FieldValue.h"

#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace quillon::app {

// The control of one field kind inside a field row. It draws only from the value it was last given and
// writes only through `write`; setting a value never writes.
class FlowLayout;

class FieldControl : public QWidget {
    Q_OBJECT
public:
    using Write = std::function<void(const index::FieldValue&)>;

    struct Context {
        core::FieldDef def;
        Write write;
        // The row's add-option chip, placed after the option chips of the two option kinds; may be null.
        QWidget* addOptionChip = nullptr;
    };

    // The control for every kind but `subject`, which has a control of its own.
    static FieldControl* make(QWidget* parent, Context context);

    void setValue(const index::FieldValue& value);
    const index::FieldValue& value() const { return value_; }

protected:
    FieldControl(QWidget* parent, Context context) : QWidget(parent), context_(std::move(context)) {}
    // Redraws from value(); called with the value set.
    virtual void refresh() = 0;
    void write(const index::FieldValue& value) const {
        if (context_.write) context_.write(value);
    }
    // Lays the control out as a column without margins (`spacing` apart; negative: the style's) whose first
    // item is a flow of chips 4 apart; `flow` and `flowLayout` receive the flow's widget and layout.
    QVBoxLayout* flowColumn(QWidget*& flow, FlowLayout*& flowLayout, int spacing = 6);

    Context context_;

private:
    index::FieldValue value_;
};

} // namespace quillon::app
