#pragma once

#include <QIcon>

#include <string_view>

namespace quillon::app {

// The one table from the symbol names the views use to the desktop's icons: a freedesktop theme icon
// when the icon theme has it, else a standard icon of the widget style.
class SymbolIcons {
public:
    SymbolIcons() = delete;

    // Null for a symbol the table does not know.
    static QIcon icon(std::string_view symbol);
    static bool contains(std::string_view symbol);
};

} // namespace quillon::app
