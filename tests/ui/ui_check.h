#pragma once
// Whether a person can read a shown window: text cut by the space its widget gives it, widgets
// partly outside their window, colours too close to their background in the rendered picture,
// and texts in the wrong language. Each finding names window, object, theme, language and size.

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace tessaro::uicheck {

struct CheckContext {
    QString window;    // the scene's name
    QString theme;     // the THEMES entry in force
    QString language;  // "vi" or "en"
    QString size;      // the screen, "1366x768"
    // The object names of the buttons the window shows locked: each must be disabled and drawn
    // so, its fill standing out from its ground at most half as much as its live fill does, its
    // text still reading at 3:1 on it.
    QStringList locked_buttons = {};
};

struct Finding {
    QString window;
    QString object;
    QString theme;
    QString language;
    QString size;
    QString what;
    // "window / object / theme / language / size / what".
    QString line() const;
};

// Every visible widget of `window` (a shown top-level widget), checked on one rendering of it;
// with `part`, only that widget and those under it (the window's own checks too when it is the
// window).
std::vector<Finding> check_window(QWidget& window, const CheckContext& context, QWidget* part = nullptr);

// `r` (in the window) of a shown window drawn again, as the check draws a part after taking its
// text away: it matches that part of a picture of the whole window.
QImage render_part(QWidget& window, const QRect& r);

// The contrast ratio of two colours (1 to 21).
double contrast_ratio(unsigned rgb_a, unsigned rgb_b);

// Whether a text holds a Vietnamese letter (ă â đ ê ô ơ ư, either case, or a tone mark).
bool has_vietnamese_letter(const QString& text);

// One line of the allow-list: a finding's six fields separated by " | ", each a pattern in which
// "*" stands for any run of characters, and after " # " the reason, which must be given.
struct AllowRule {
    QString window, object, theme, language, size, what, reason;
    int line_number = 0;
    bool matches(const Finding& finding) const;
};

struct AllowList {
    std::vector<AllowRule> rules;
    QStringList errors;  // lines that cannot be read, or that give no reason
    // The first rule that covers `finding`, or null.
    const AllowRule* find(const Finding& finding) const;
};

AllowList read_allow_list(const QString& text);

}  // namespace tessaro::uicheck
