#pragma once

#include "app/views/logging/PaletteSummaryInfo.h"

#include <QWidget>

class QLabel;

namespace quillon::app {

// A compact, read-only summary of a palette: a header row (icon, name, field count) and the field
// labels as chips, the first `maxChips` of them and one "+N more" chip for the rest.
class PaletteSummaryView : public QWidget {
public:
    PaletteSummaryView(PaletteSummaryInfo info, int maxChips, QWidget* parent = nullptr);

    // "· N field" or "· N fields".
    static QString countText(std::size_t labels);
    // The chip texts shown: up to `maxChips` labels, then "+N more" when labels are left over.
    static QStringList chipTexts(const std::vector<std::string>& labels, int maxChips);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static QLabel* fieldChip(QWidget* parent, const QString& text);
    void elideName();

    PaletteSummaryInfo info_;
    QLabel* name_ = nullptr;
};

} // namespace quillon::app
