#pragma once

namespace quillon::index {

// Whether modifier changes reach the logging key capture.
struct LogCaptureArming {
    // True only while the capture is active in the focused window and no text input has the focus.
    static constexpr bool shouldForwardFlagsChanged(bool isActiveCapture, bool isKeyWindow,
                                                    bool firstResponderIsText) {
        return isActiveCapture && isKeyWindow && !firstResponderIsText;
    }
};

} // namespace quillon::index
