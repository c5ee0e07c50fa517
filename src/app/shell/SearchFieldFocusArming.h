#pragma once

namespace quillon::app {

// The focus guard of the toolbar search field: armed by Tab, so that focus moved in by Tab stays.
struct SearchFieldFocusArming {
    bool armed = false;

    static SearchFieldFocusArming& shared() {
        static SearchFieldFocusArming instance;
        return instance;
    }
};

} // namespace quillon::app
