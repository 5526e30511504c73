#pragma once
// The two faces a panel shows the window's theme pass: a status bar that restyles itself
// (level training, fund challenge) and a chart window that restyles its own title bar. Panels
// implement them without knowing the window.

namespace tessaro {

struct Theme;

class ThemedStatusBar {
public:
    virtual ~ThemedStatusBar() = default;
    virtual void apply_theme(const Theme& theme) = 0;
};

class TitleStyledWindow {
public:
    virtual ~TitleStyledWindow() = default;
    virtual void sync_title_style(const Theme& theme) = 0;
};

}  // namespace tessaro
