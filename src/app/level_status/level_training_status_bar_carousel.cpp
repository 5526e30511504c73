// The requirement carousel: items from the snapshot, the styling of a page by the item's state,
// and the 240 ms slide between the two stacked pages.

#include "app/level_status/level_training_status_bar.h"

#include "support/ui_text.h"

#include <QEasingCurve>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace tessaro {

namespace {

// Turns the snapshot's conditions into a list of carousel items and shows them one at a time on
// two stacked pages. A refresh fills the visible page in place; a step fills the hidden page,
// slides it in from above and pushes the other out below. Two indexes drive this: _progress_index
// picks the item and _progress_page_index picks the widget that shows it. The page index changes
// only when a slide finishes, and _progress_sliding keeps refreshes and further steps away from
// the pages until then.
bool is_limit(const QString& key) {
    return key == QLatin1String("max_trades") || key == QLatin1String("dd") || key == QLatin1String("streak");
}

// An empty result marks a key the carousel does not know; _build_progress_items drops such rows.
QString title_of(const QString& key) {
    if (key == QLatin1String("time")) return ui_choice("Thời gian luyện tập", "Practice time");
    if (key == QLatin1String("min_trades")) return ui_choice("Số lệnh", "Trade count");
    if (key == QLatin1String("pf")) return ui_choice("Hệ số lợi nhuận (PF)", "Profit Factor (PF)");
    if (key == QLatin1String("max_trades")) return ui_choice("Mốc số lệnh tối đa", "Maximum trade checkpoint");
    if (key == QLatin1String("dd")) return ui_choice("Sụt giảm vốn (DD)", "Drawdown (DD)");
    if (key == QLatin1String("streak")) return ui_choice("Chuỗi thua hiện tại", "Current losing streak");
    return QString();
}

// The unit follows the key: hours and minutes for time, two decimals for the two ratio-like rows,
// whole numbers for everything else. A new condition with fractions needs its own branch here, or
// it is shown as a count.
QString value_text(const LevelConditionRow& row) {
    const QString sep = QStringLiteral(" / ");
    if (row.name == QLatin1String("time")) return minutes_to_hm(row.current) + sep + minutes_to_hm(row.target);
    if (row.name == QLatin1String("pf") || row.name == QLatin1String("dd"))
        return fixed2_or_dash(row.current) + sep + fixed2_or_dash(row.target);
    return QString::number(whole_count(row.current)) + sep + QString::number(whole_count(row.target));
}

}  // namespace

// Keeps the order of the conditions and never returns an empty list, which lets the page code
// index into it without a special case.
std::vector<ProgressItem> LevelTrainingStatusBar::_build_progress_items(const LevelSnapshot& snap) const {
    std::vector<ProgressItem> items;
    for (const LevelConditionRow& row : snap.conditions) {
        const QString title = title_of(row.name);
        if (title.isEmpty()) continue;
        ProgressItem item;
        item.key = row.name;
        item.title = title;
        item.value = value_text(row);
        // Rounded to the nearest whole percent, with halves going to the even number by default: a
        // ratio of 0.625 gives 62. The states below compare this rounded figure, so a limit at
        // 0.796 becomes 80 and already counts as a warning.
        item.pct = static_cast<int>(std::nearbyint(progress_ratio(row.current, row.target) * 100.0));
        const bool limit = is_limit(row.name);
        // For limits a high percentage is bad, for goals it is good, hence two scales. row.ok
        // outranks the percentage in both: a failed limit is a breach at any figure, and a goal at
        // 0.996 shows 100% yet stays "normal" until row.ok is set.
        if (limit)
            item.state = !row.ok ? QStringLiteral("breach") : item.pct >= 80 ? QStringLiteral("warning") : QStringLiteral("normal");
        else
            item.state = row.ok ? QStringLiteral("complete") : QStringLiteral("normal");
        const QString pct_text = QStringLiteral("%1%").arg(item.pct);
        if (limit && row.ok) {
            item.status = ui_choice("Còn trong giới hạn", "Within limit");
            item.percent_text = ui_choice("ĐẠT", "OK");
        } else if (limit) {
            item.status = ui_choice("Vượt giới hạn", "Limit exceeded");
            item.percent_text = ui_choice("VƯỢT", "BREACH");
        } else {
            item.status = row.ok ? ui_choice("Đã đạt", "Met") : ui_choice("Đang thực hiện", "In progress");
            item.percent_text = pct_text;
        }
        items.push_back(item);
    }
    // With no known condition a single general item stands in. Being alone, it also keeps
    // _step_progress from rotating.
    if (!items.empty()) return items;
    ProgressItem fallback;
    fallback.key = QStringLiteral("level");
    fallback.title = ui_choice("Tiến độ cấp", "Level progress");
    fallback.value = ui_choice("Duy trì cấp hiện tại", "Maintain current Level");
    fallback.pct = snap.percent;
    fallback.percent_text = QStringLiteral("%1%").arg(snap.percent);
    fallback.status = ui_choice("Xem chi tiết điều kiện", "View detailed requirements");
    fallback.state = QStringLiteral("normal");
    return {fallback};
}

// Works out one accent for the texts and one fill for the bar's chunk, then writes four style
// sheets. A state outside the three named ones gets the normal look.
void LevelTrainingStatusBar::_style_progress_state(const ProgressPage& page, const QString& state) {
    const HudThemePreset& c = _colours();
    const QString theme_name = _hud_theme_name.value_or(QString());
    QString accent;
    QString fill;
    if (state == QLatin1String("breach")) {
        accent = is_dark_hud_theme(theme_name) ? QStringLiteral("#FF4054") : QStringLiteral("#E9283B");
        fill = QStringLiteral("qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 %1, stop:1 #FF6070)").arg(accent);
    } else if (state == QLatin1String("warning")) {
        accent = hud_colour(c.warning);
        fill = accent;
    } else if (state == QLatin1String("complete")) {
        accent = hud_colour(c.ready);
        fill = accent;
    } else {
        accent = hud_colour(c.level_text);
        fill = QStringLiteral("qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 %1, stop:0.60 %2, stop:1 %3)")
                   .arg(hud_colour(c.progress_a), hud_colour(c.progress_b), hud_colour(c.progress_c));
    }
    QProgressBar* bar = page.bar;
    // The bar remembers what it was last styled for, so each page has its own record and a theme
    // change counts as a difference. An unset property reads as an empty string, so isValid()
    // tells a bar that was never styled from one whose state and theme are empty.
    if (bar->property("progressVisualState").toString() == state &&
        bar->property("progressVisualTheme").toString() == theme_name && bar->property("progressVisualState").isValid())
        return;
    bar->setProperty("progressVisualState", state);
    bar->setProperty("progressVisualTheme", theme_name);
    // A widget's own sheet wins over the one inherited from the bar, so this replaces the general
    // levelProgress rules from bar_style_sheet.
    _set_style_sheet(bar, QStringLiteral("QProgressBar#levelProgress { background:%1; border:1px solid %2; "
                                         "border-radius:4px; }QProgressBar#levelProgress::chunk { background:%3; "
                                         "border-radius:3px; }")
                              .arg(hud_colour(c.track), hud_colour(c.track_border), fill));
    // The percentage, the state line and the figure are small text on the card: the state's
    // colour in its nearest shade that reads there.
    const QByteArray accent_name = accent.toLatin1();
    // The view only points into accent_name, so that byte array must be a named variable that
    // outlives the call.
    const QString readable_accent =
        hud_caption_colour(c, std::string_view(accent_name.constData(), size_t(accent_name.size())));
    _set_style_sheet(page.percent, QStringLiteral("color:%1; font-size:14px; font-weight:900;").arg(readable_accent));
    // Only a warning or a breach colours the hint line, and only a breach colours the figure; the
    // percentage takes the accent in every state.
    const bool loud = state == QLatin1String("breach") || state == QLatin1String("warning");
    _set_style_sheet(page.hint, QStringLiteral("color:%1; font-size:9px;").arg(loud ? readable_accent : hud_caption_colour(c, c.muted2)));
    _set_style_sheet(page.primary, QStringLiteral("color:%1; font-size:14px; font-weight:800;")
                                       .arg(state == QLatin1String("breach") ? readable_accent : hud_colour(c.text_soft)));
}

// The button counterpart of _set_text_if_changed: counts.set_text rises only when the text is
// really written.
void LevelTrainingStatusBar::_set_button_text(QToolButton* button, const QString& text) {
    if (button->text() == text) return;
    button->setText(text);
    ++counts.set_text;
}

// page_index names the widget to fill, while the item always comes from _progress_index. A step
// must therefore advance _progress_index before it renders the incoming page.
void LevelTrainingStatusBar::_render_progress_page(int page_index) {
    if (_progress_items.empty()) return;
    const ProgressPage& page = progress_pages.at(std::size_t(page_index));
    const ProgressItem& item = _progress_items.at(std::size_t(_progress_index));
    _set_text_if_changed(page.title, item.title);
    _set_text_if_changed(page.primary, item.value);
    _set_text_if_changed(page.percent, item.percent_text);
    page.bar->setValue(item.pct);
    _set_text_if_changed(page.hint, item.status);
    _style_progress_state(page, item.state);
    // The position is shown counting from one: index 0 of 3 items reads "1/3".
    _set_button_text(page.detail, ui_text(QStringLiteral("%1/%2  ").arg(_progress_index + 1).arg(_progress_items.size()) +
                                          QString::fromUtf8("▾")));
    page.detail->setToolTip(ui_text("Chuyển điều kiện; bấm vào ô LEVEL để xem toàn bộ tiến độ"));
}

// Does nothing with fewer than two items, while hidden, or during a slide. A click in mid-slide is
// dropped, not queued.
void LevelTrainingStatusBar::_step_progress(bool manual) {
    if (_progress_items.size() < 2 || _progress_sliding || !isVisible()) return;
    // Starting a running timer restarts it, so an item reached by hand stays for a full interval
    // before the automatic step.
    if (manual) _condition_timer->start(CONDITION_ROTATE_MS);
    // Wraps at the end: with 3 items, index 2 goes to 3 % 3 = 0.
    _progress_index = (_progress_index + 1) % int(_progress_items.size());
    QWidget* outgoing = progress_pages[std::size_t(_progress_page_index)].page;
    // Flips between the two pages: 0 gives 1 and 1 gives 0.
    const int incoming_index = 1 - _progress_page_index;
    QWidget* incoming = progress_pages[std::size_t(incoming_index)].page;
    const int h = progress_viewport->height();
    // Filled, sized and parked above the viewport before show(), so the page never appears with
    // its previous item or in the wrong place.
    _render_progress_page(incoming_index);
    incoming->resize(progress_viewport->size());
    incoming->move(0, -h);
    incoming->show();
    _progress_sliding = true;

    // The animations are made on the first slide and reused, with the bar as their parent and
    // owner. The finished signal is connected here once; connecting it at each step would pile up
    // calls to _finish_slide.
    if (!_slide_out) {
        _slide_out = new QPropertyAnimation(this);
        _slide_out->setPropertyName("pos");
        _slide_in = new QPropertyAnimation(this);
        _slide_in->setPropertyName("pos");
        _slide_in->setEasingCurve(QEasingCurve::OutCubic);
        connect(_slide_in, &QPropertyAnimation::finished, this, [this] { _finish_slide(); });
    }
    // Kept in members because _finish_slide runs long after this method has returned.
    _slide_outgoing = outgoing;
    _slide_incoming_index = incoming_index;
    _slide_out->setTargetObject(outgoing);
    _slide_out->setDuration(PROGRESS_ANIMATION_MS);
    // Both pages travel down by the same height: with h = 40 the outgoing one goes from 0 to 40
    // and the incoming one from -40 to 0.
    _slide_out->setStartValue(QPoint(0, 0));
    _slide_out->setEndValue(QPoint(0, h));
    _slide_in->setTargetObject(incoming);
    _slide_in->setDuration(PROGRESS_ANIMATION_MS);
    _slide_in->setStartValue(QPoint(0, -h));
    _slide_in->setEndValue(QPoint(0, 0));
    _slide_out->start();
    _slide_in->start();
}

// Commits the slide: the incoming page becomes the current one and the old page returns hidden to
// the origin. The guard makes a call without a running slide harmless.
void LevelTrainingStatusBar::_finish_slide() {
    if (!_progress_sliding) return;
    _slide_outgoing->hide();
    _slide_outgoing->move(0, 0);
    _progress_page_index = _slide_incoming_index;
    _progress_sliding = false;
}

// Ends a slide at once in its final position. Both pointers are null until the first step, so they
// are tested separately from the sliding flag.
void LevelTrainingStatusBar::_stop_progress_slide() {
    if (_slide_out) _slide_out->stop();
    if (_slide_in) _slide_in->stop();
    if (!_progress_sliding) return;
    // Stopping skips the animations' end, so the slide is finished here: without it the
    // carousel would stay frozen with both pages half-way.
    progress_pages[std::size_t(_slide_incoming_index)].page->move(0, 0);
    _finish_slide();
}

}  // namespace tessaro
