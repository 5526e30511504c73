// The cards of the roadmap's body, top to bottom, and its footer.

#include "app/level_roadmap/progress_dialog.h"
#include "app/level_roadmap/roadmap_tables.h"
#include "app/level_status/level_snapshot.h"

#include "platform/icons/icon_font.h"
#include "support/ui_text.h"
#include "widgets/marks_room.h"
#include "widgets/readable_colour.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// Codes are matched exactly, so a lower-case or unknown profile takes the theme's `info` colour.
// The three named accents are fixed and do not follow the theme, which is why the header checks
// the badge's text colour against its background.
QString profile_accent(const QString& profile, const QString& info) {
    if (profile == QLatin1String("FOUNDATION")) return QStringLiteral("#60a5fa");
    if (profile == QLatin1String("DISCIPLINED")) return QStringLiteral("#22c55e");
    if (profile == QLatin1String("PRO")) return QStringLiteral("#34d399");
    return info;
}

// `size_rules` is spliced in straight after the text colour's value, so it must begin with a
// semicolon; otherwise its first rule would run into that colour. `chunk` can be a plain colour or
// a gradient expression. The fill's 4px radius is one less than the frame's 5px, which leaves room
// for the 1px border.
QString bar_style(const RoadmapPalette& p, const QString& size_rules, const QString& chunk) {
    return QStringLiteral("QProgressBar{border:1px solid ") + p.border_color + QStringLiteral(";border-radius:5px;background:") +
           p.progress_bg + QStringLiteral(";text-align:center;color:") + p.text_color + size_rules +
           QStringLiteral("}QProgressBar::chunk{background:") + chunk + QStringLiteral(";border-radius:4px;}");
}

// Expects `pct` within 0..100: QProgressBar ignores a value outside its range, while the text
// would still show the number given.
QProgressBar* percent_bar(int pct) {
    auto* bar = new QProgressBar;
    bar->setRange(0, 100);
    bar->setValue(pct);
    // The text is fixed here and holds no %p placeholder, so a later setValue alone would move the
    // bar and leave the old number standing.
    bar->setFormat(ui_text(QString::number(pct) + QLatin1Char('%')));
    return bar;
}

// A label that shows data as it stands.
QLabel* plain_label(const QString& text) {
    auto* label = new QLabel(text);
    // QLabel's default AutoText would render text that looks like HTML as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

// Each builder appends to `layout`, so the order in which they are called is the order on screen.
// `layout`, `_p` and `_s` must be set before this runs.
void ProgressDialog::_build_header() {
    const RoadmapPalette& p = _p;
    auto* top = new QFrame;
    top->setObjectName(QStringLiteral("TopCard"));
    auto* top_l = new QVBoxLayout(top);
    top_l->setContentsMargins(14, 12, 14, 12);
    top_l->setSpacing(7);
    auto* header_row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->setSpacing(2);

    auto* eyebrow = new QLabel(ui_choice("LUYỆN TẬP THEO CẤP · TIẾN ĐỘ", "LEVEL TRAINING · PROGRESS"));
    eyebrow->setObjectName(QStringLiteral("Eyebrow"));
    keep_marks_room(eyebrow);
    const QString lvl = QString::number(_s.curr_lvl);
    auto* title = new QLabel(ui_choice(QString::fromUtf8("CẤP ") + lvl, QStringLiteral("LEVEL ") + lvl));
    title->setStyleSheet(QStringLiteral("font-size:21pt; font-weight:900; color:") + p.title_color + QLatin1Char(';'));
    keep_marks_room(title);
    auto* sub = new QLabel(roadmap::focus_line(_s.profile, _s.curr_lvl));
    sub->setStyleSheet(QStringLiteral("color:") + p.muted_color + QStringLiteral("; font-size:10.5pt;"));

    // The profile comes from the settings file: shown as plain text.
    auto* badge = plain_label(ui_text(_s.profile));
    badge->setAlignment(Qt::AlignCenter);
    const QString accent = profile_accent(_s.profile, p.info);
    // The accent moves 82% of the way to the panel colour, leaving a faint tint. On a white panel
    // #22c55e becomes #d7f5e2: red, for one, goes from 34 to 34 + 0.82 * 221, about 215.
    const QString badge_bg = _blend(accent, p.panel_bg, 0.82);
    // The text colour is worked out against the badge's own tinted background, not the panel's,
    // because that is what the letters stand on. The border keeps 70% of the accent, so it shows
    // more strongly than the fill.
    badge->setStyleSheet(QStringLiteral("background:") + badge_bg + QStringLiteral("; color:") +
                         readable_on(QColor(badge_bg), QColor(accent), READABLE_TEXT).name() + QStringLiteral("; border:1px solid ") + _blend(accent, p.border_color, 0.3) +
                         QStringLiteral("; border-radius:10px; padding:8px 13px; font-size:10.5pt; font-weight:900;"));

    QString status_text;
    QString status_color;
    // The order matters: a lock is tested first, so a locked level 6 reads as locked and not as
    // fully unlocked. The second test also takes in levels above 6.
    if (_s.is_locked) {
        status_text = ui_text("ĐANG TẠM KHÓA");
        status_color = p.danger;
    } else if (_s.curr_lvl >= 6) {
        status_text = ui_choice("ĐÃ MỞ ĐẦY ĐỦ", "FULLY UNLOCKED");
        status_color = p.warning;
    } else {
        status_text = ui_text("ĐANG LUYỆN");
        status_color = p.success;
    }
    auto* status = new QLabel(ui_text(status_text));
    status->setStyleSheet(QStringLiteral("color:") + status_color + QStringLiteral("; background:") + p.subpanel_bg +
                          QStringLiteral("; border:1px solid ") + status_color +
                          QStringLiteral("; border-radius:8px; padding:6px 10px; font-weight:900;"));

    left->addWidget(eyebrow);
    left->addWidget(title);
    left->addWidget(sub);
    // The text column takes the spare width, so the badge keeps its natural size at the right
    // edge.
    header_row->addLayout(left, 1);
    header_row->addWidget(badge, 0, Qt::AlignTop);
    top_l->addLayout(header_row);
    top_l->addWidget(status, 0, Qt::AlignLeft);
    layout->addWidget(top);
}

// Adds no widget when there is no lock, so the cards below move up. The remaining time is
// dereferenced without a test of its own: `is_locked` may be true only when `lock_until` holds a
// value.
void ProgressDialog::_build_lock_notice() {
    if (!_s.is_locked) return;
    const RoadmapPalette& p = _p;
    // The difference is counted in microseconds, and both divisions drop the remainder.
    // 3,725,000,000 gives 3725 seconds, then 62 minutes, shown as 1h 02m; less than a minute shows
    // as 0m. `now` is the snapshot's time, so the figure does not count down while the dialog is
    // open.
    const long long seconds_left = (*_s.lock_until - _s.now).count() / 1'000'000;
    // A lock end that lies before the snapshot's time gives a negative difference, which is shown
    // as zero.
    const long long remaining_min = std::max(0LL, seconds_left / 60);
    // A missing reason becomes an empty string, which matches none of the codes below and so keeps
    // the general wording, as does an unknown code. The code itself is not inserted in the HTML;
    // only the fixed wording chosen here is.
    const QString why = _s.lock_reason.value_or(QString());
    QString reason = QString::fromUtf8("Đang khóa");
    if (why == QLatin1String("loss_streak")) reason = QString::fromUtf8("Chuỗi thua vượt giới hạn");
    else if (why == QLatin1String("dd_violation")) reason = ui_choice("Sụt giảm vốn vượt ngưỡng", "Drawdown limit exceeded");
    else if (why == QLatin1String("margin_call")) reason = QStringLiteral("Margin Call");
    else if (why == QLatin1String("limit")) reason = QString::fromUtf8("Giới hạn hệ thống");
    const QString html =
        QStringLiteral("<b style='color:") + p.danger + QString::fromUtf8("'>ĐANG TẠM KHÓA</b><br><span style='color:") +
        p.text_color + QStringLiteral("'>") + reason + QString::fromUtf8(" · còn ") +
        minutes_to_hm(static_cast<double>(remaining_min)) + QStringLiteral("</span><br><span style='color:") +
        p.muted_color + QStringLiteral("'>") +
        ui_choice("Không nên giao dịch trong thời gian khóa để tránh bị xử lý giảm cấp.",
                  "Avoid trading during the lock to prevent a Level downgrade.") +
        QStringLiteral("</span>");

    auto* alert = new QFrame;
    alert->setObjectName(QStringLiteral("Panel"));
    // The ID selector keeps the border and background on the outer frame. QLabel derives from
    // QFrame, so a bare QFrame rule would also draw a box around the icon and the text.
    alert->setStyleSheet(QStringLiteral("QFrame#Panel{background:") + p.danger_soft + QStringLiteral(";border:1px solid ") +
                         p.danger + QStringLiteral(";border-radius:14px;}"));
    auto* al = new QHBoxLayout(alert);
    al->setContentsMargins(16, 12, 16, 12);
    auto* icon = new QLabel(ui_text("⚠"));
    icon->setStyleSheet(QStringLiteral("font-size:20pt; color:") + p.danger + QLatin1Char(';'));
    al->addWidget(icon);
    auto* txt = new QLabel(ui_text(html));
    txt->setWordWrap(true);
    txt->setTextFormat(Qt::RichText);
    al->addWidget(txt, 1);
    layout->addWidget(alert);
}

// Builds one caption, value, detail and bar column. The card is returned without a parent; the
// layout the caller puts it in hands it to the dialog. `pct` may be any double, including NaN or
// more than 100, as it is brought into range here.
QWidget* ProgressDialog::make_stat_card(const QString& caption, const QString& value, const QString& detail,
                                        double pct, const QString& chunk) {
    const RoadmapPalette& p = _p;
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("StatCard"));
    auto* cl = new QVBoxLayout(card);
    cl->setContentsMargins(10, 9, 10, 9);
    cl->setSpacing(4);
    auto* cap = new QLabel(ui_text(caption));
    cap->setObjectName(QStringLiteral("Eyebrow"));
    keep_marks_room(cap);
    auto* val = new QLabel(ui_text(value));
    val->setObjectName(QStringLiteral("Value"));
    auto* det = new QLabel(ui_text(detail));
    det->setObjectName(QStringLiteral("Muted"));
    det->setWordWrap(true);
    det->setStyleSheet(QStringLiteral("color:") + p.muted_color + QStringLiteral("; font-size:8.8pt;"));
    cl->addWidget(cap);
    cl->addWidget(val);
    cl->addWidget(det);
    // NaN is caught first because it would pass through clamp, and converting it to int is
    // undefined. Rounding comes before clamping, with halves going to even in the default rounding
    // mode: 25 of 40 is 62.5 and shows 62%, while 130 shows 100%.
    const int pct_i = std::isnan(pct) ? 0 : static_cast<int>(std::clamp(std::nearbyint(pct), 0.0, 100.0));
    QProgressBar* bar = percent_bar(pct_i);
    bar->setStyleSheet(bar_style(p, QStringLiteral(";font-weight:800;min-height:13px;max-height:13px;font-size:8pt;"), chunk));
    cl->addWidget(bar);
    return card;
}

// Shows a card just for a requirement the level has, so the row can hold two cards, one or none.
// `cards` records whether the row is needed at all.
void ProgressDialog::_build_stat_cards() {
    const RoadmapPalette& p = _p;
    auto* stats = new QHBoxLayout;
    stats->setSpacing(7);
    int cards = 0;
    // A target of zero or less means no practice time is asked for. The test also keeps the
    // division below from dividing by zero.
    if (_s.target_candles > 0) {
        // Candle counts are shown as minutes, one candle to a minute: 90 of 120 reads 1h 30m,
        // target 2h 00m, 75%. The division is done in double, since integer division would give 0
        // until the target is reached.
        const double time_pct = static_cast<double>(_s.curr_candles) / static_cast<double>(_s.target_candles) * 100.0;
        const QString target = minutes_to_hm(static_cast<double>(_s.target_candles));
        stats->addWidget(make_stat_card(ui_choice("THỜI GIAN LUYỆN", "PRACTICE TIME"),
                                        minutes_to_hm(static_cast<double>(_s.curr_candles)),
                                        ui_choice(QString::fromUtf8("Mục tiêu ") + target, QStringLiteral("Target ") + target),
                                        time_pct, p.success),
                         1);
        ++cards;
    }
    // Both a missing minimum and a minimum of zero leave the card out.
    if (_s.min_trades && *_s.min_trades != 0.0) {
        // An infinite or NaN minimum cannot be turned into a count, so it becomes 0. The card then
        // still appears, with 0%, because the percentage is computed just for a target above zero.
        // In the ordinary case 12 trades of 50 read "12 / 50" and 24%.
        const long long trade_target = std::isfinite(*_s.min_trades) ? whole_count(*_s.min_trades) : 0;
        const double trade_pct =
            trade_target > 0 ? static_cast<double>(_s.curr_trades) / static_cast<double>(trade_target) * 100.0 : 0.0;
        stats->addWidget(make_stat_card(ui_choice("SỐ LỆNH", "TRADES"),
                                        grouped_count(_s.curr_trades) + QStringLiteral(" / ") + grouped_count(trade_target),
                                        ui_choice("Số lệnh tối thiểu để kết quả đủ dữ liệu đánh giá",
                                                  "Minimum trades for a meaningful sample"),
                                        trade_pct, p.info),
                         1);
        ++cards;
    }
    // addLayout passes ownership of the row to `layout`. An unused row has no parent to free it,
    // so it is deleted here; adding it empty would leave extra spacing between the cards.
    if (cards > 0) layout->addLayout(stats);
    else delete stats;
}

// goal_items returns at least one line for any profile and level, so the panel needs no empty
// case.
void ProgressDialog::_build_goals() {
    auto* goal_panel = new QFrame;
    goal_panel->setObjectName(QStringLiteral("Panel"));
    auto* gl = new QVBoxLayout(goal_panel);
    gl->setContentsMargins(12, 10, 12, 10);
    gl->setSpacing(4);
    auto* st = new QLabel(ui_choice("MỤC TIÊU CẤP NÀY", "GOALS FOR THIS LEVEL"));
    st->setObjectName(QStringLiteral("SectionTitle"));
    keep_marks_room(st);
    gl->addWidget(st);
    for (const QString& item : roadmap::goal_items(_s.profile, _s.curr_lvl)) {
        // The bullet is coloured by inline HTML, so the goal shares one rich-text label with it
        // and wraps as one paragraph. The label's own style sheet colours the goal, and the span
        // overrides it for the bullet alone.
        auto* lbl = new QLabel(ui_text(QStringLiteral("<span style='color:") + _p.info +
                                       QString::fromUtf8("'>●</span>&nbsp;&nbsp;") + item));
        lbl->setTextFormat(Qt::RichText);
        lbl->setWordWrap(true);
        lbl->setStyleSheet(QStringLiteral("color:") + _p.soft_text + QStringLiteral("; font-size:9.4pt;"));
        gl->addWidget(lbl);
    }
    layout->addWidget(goal_panel);
}

// Draws the icon in the row's tone on a tint of the same tone. The fill is 82% of the way to the
// panel behind it and the border 45% of the way to the usual border colour, so the edge stands out
// from the fill.
QLabel* ProgressDialog::_condition_icon(const QString& icon_name, const QString& fallback, const QString& color) {
    auto* box = new QLabel;
    box->setFixedSize(28, 28);
    box->setAlignment(Qt::AlignCenter);
    box->setStyleSheet(QStringLiteral("background:") + _blend(color, _p.subpanel_bg, 0.82) +
                       QStringLiteral("; border:1px solid ") + _blend(color, _p.border_color, 0.45) +
                       QStringLiteral("; border-radius:8px; color:") + color +
                       QStringLiteral("; font-size:12pt; font-weight:900;"));
    // The 15px picture leaves a margin inside the fixed 28px box. A null pixmap means the icon
    // could not be drawn, and the row's fallback text takes its place; the colour and font rules
    // above matter just for that text.
    const QPixmap pix = icons::icon_pixmap(icon_name, QColor(color), QSize(15, 15));
    if (pix.isNull()) box->setText(ui_text(fallback));
    else box->setPixmap(pix);
    return box;
}

// Lays the rows out as cards, two to a line. An empty list adds nothing, not even the title or the
// note. `limit_section` controls the closing note alone; the look of each bar follows the row's
// own `mode`.
void ProgressDialog::_add_condition_section(const QString& section_title, const std::vector<ConditionRow>& items,
                                            bool limit_section) {
    if (items.empty()) return;
    const RoadmapPalette& p = _p;
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("Panel"));
    auto* pl = new QVBoxLayout(panel);
    pl->setContentsMargins(12, 10, 12, 10);
    pl->setSpacing(7);
    auto* title_lbl = new QLabel(ui_text(section_title));
    title_lbl->setObjectName(QStringLiteral("SectionTitle"));
    keep_marks_room(title_lbl);
    pl->addWidget(title_lbl);
    auto* wrap = new QWidget;
    auto* grid = new QGridLayout(wrap);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    // Equal stretch gives both columns the same width whatever their text, so an odd last card
    // keeps to the left half.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    for (std::size_t i = 0; i < items.size(); ++i) {
        const ConditionRow& item = items[i];
        // Evaluated once per row, so the icon, state chip, value, requirement and bar of a card
        // all show the same verdict.
        const ConditionEvaluation e = evaluate_condition(p, item);
        auto* card = new QFrame;
        card->setMinimumHeight(126);
        // The bare QFrame rule also matches the labels inside, as QLabel derives from QFrame. The
        // QLabel rule takes the box off them again, and the icon and the state chip then bring
        // back their own borders in their own style sheets.
        card->setStyleSheet(QStringLiteral("QFrame{background:") + p.subpanel_bg + QStringLiteral(";border:1px solid ") +
                            p.border_color +
                            QStringLiteral(";border-radius:10px;}QLabel{border:none;background:transparent;}"));
        auto* card_l = new QVBoxLayout(card);
        card_l->setContentsMargins(10, 9, 10, 9);
        card_l->setSpacing(5);

        auto* head = new QHBoxLayout;
        head->setSpacing(7);
        head->addWidget(_condition_icon(item.icon, item.fallback, e.tone));
        auto* name_lbl = new QLabel(ui_text(item.name));
        name_lbl->setWordWrap(true);
        name_lbl->setStyleSheet(QStringLiteral("color:") + p.soft_text + QStringLiteral(";font-size:9.3pt;font-weight:800;"));
        head->addWidget(name_lbl, 1);
        auto* state = new QLabel(ui_text(e.state_text));
        state->setAlignment(Qt::AlignCenter);
        state->setStyleSheet(QStringLiteral("background:") + e.chip_bg + QStringLiteral(";color:") + e.tone +
                             QStringLiteral(";border:1px solid ") + e.tone +
                             QStringLiteral(";border-radius:7px;padding:3px 6px;font-size:7.8pt;font-weight:900;"));
        head->addWidget(state);
        card_l->addLayout(head);

        auto* value_row = new QHBoxLayout;
        value_row->setSpacing(5);
        auto* current_lbl = new QLabel(ui_text(_format_condition_value(item.current, item.unit)));
        current_lbl->setStyleSheet(QStringLiteral("color:") + e.tone + QStringLiteral(";font-size:13pt;font-weight:900;"));
        value_row->addWidget(current_lbl);
        auto* target_lbl = new QLabel(ui_text(e.req_text));
        target_lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        target_lbl->setStyleSheet(QStringLiteral("color:") + p.muted_color + QStringLiteral(";font-size:8.6pt;font-weight:700;"));
        value_row->addWidget(target_lbl, 1);
        card_l->addLayout(value_row);

        // A row without a hint gets no label, so no blank line is left; the card's minimum height
        // keeps short cards from shrinking too far.
        if (!item.hint.isEmpty()) {
            auto* hint_lbl = new QLabel(item.hint);
            hint_lbl->setWordWrap(true);
            hint_lbl->setStyleSheet(QStringLiteral("color:") + p.muted_color + QStringLiteral(";font-size:8.2pt;"));
            card_l->addWidget(hint_lbl);
        }

        QProgressBar* pbar = percent_bar(e.progress_pct);
        // For a "max" row a fuller bar means more of the limit is used up, so the fill runs from
        // the success colour through warning at 0.72 to danger. Any other mode is filled with the
        // single tone of the evaluation.
        const QString chunk_fill = item.mode == QLatin1String("max")
                                       ? QStringLiteral("qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 ") + p.success +
                                             QStringLiteral(",stop:0.72 ") + p.warning + QStringLiteral(",stop:1 ") +
                                             p.danger + QLatin1Char(')')
                                       : e.tone;
        pbar->setStyleSheet(bar_style(
            p, QStringLiteral(";font-size:7.8pt;font-weight:800;min-height:12px;max-height:12px;"), chunk_fill));
        card_l->addWidget(pbar);
        // Fills the grid left to right, then down: index 2 goes to row 1, column 0, and index 3 to
        // row 1, column 1.
        grid->addWidget(card, static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
    pl->addWidget(wrap);
    if (limit_section) {
        auto* note = new QLabel(ui_choice("Đây là giới hạn bảo vệ và không làm tăng tiến độ.",
                                          "These are protective guardrails and do not increase progress."));
        note->setWordWrap(true);
        note->setObjectName(QStringLiteral("Muted"));
        pl->addWidget(note);
    }
    layout->addWidget(panel);
}

// Lists the texts of unlock_items in a grid of two columns. At least one text comes back for any
// profile and level, so the panel always has an entry.
void ProgressDialog::_build_unlocks() {
    auto* unlock = new QFrame;
    unlock->setObjectName(QStringLiteral("Panel"));
    auto* ul = new QVBoxLayout(unlock);
    ul->setContentsMargins(12, 10, 12, 10);
    ul->setSpacing(6);
    auto* ut = new QLabel(ui_choice("🎁  SẮP MỞ KHÓA", "🎁  UNLOCKING SOON"));
    ut->setObjectName(QStringLiteral("SectionTitle"));
    keep_marks_room(ut);
    ul->addWidget(ut);
    auto* uw = new QWidget;
    auto* ug = new QGridLayout(uw);
    ug->setContentsMargins(0, 0, 0, 0);
    ug->setSpacing(8);
    // From level 6 the entries are marked as done instead of as still to be opened, in step with
    // the level test of the header's status.
    const QString glyph = _s.curr_lvl < 6 ? QString::fromUtf8("🔓") : QString::fromUtf8("✓");
    const QStringList rewards = roadmap::unlock_items(_s.profile, _s.curr_lvl);
    // Two entries to a line: the six of FOUNDATION level 5 fill three lines, and the three of
    // level 1 leave the last place empty.
    for (qsizetype i = 0; i < rewards.size(); ++i) {
        auto* it = new QFrame;
        it->setObjectName(QStringLiteral("UnlockItem"));
        auto* il = new QHBoxLayout(it);
        il->setContentsMargins(9, 7, 9, 7);
        auto* ico = new QLabel(ui_text(glyph));
        ico->setStyleSheet(QStringLiteral("font-size:12pt;"));
        il->addWidget(ico);
        auto* tx = new QLabel(ui_text(rewards.at(i)));
        tx->setWordWrap(true);
        tx->setStyleSheet(QStringLiteral("color:") + _p.soft_text + QStringLiteral("; font-weight:700;"));
        il->addWidget(tx, 1);
        ug->addWidget(it, static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
    ul->addWidget(uw);
    layout->addWidget(unlock);
}

// Combines two sources: the missing amounts come from the stored snapshot, while the objective
// line is asked of the host when the card is built. `app` must therefore still be alive at this
// point.
void ProgressDialog::_build_next_priority() {
    const RoadmapPalette& p = _p;
    const QStringList bits = remaining_bits(_s);
    const QString status_msg = objective_line(app);

    auto* next_box = new QFrame;
    next_box->setObjectName(QStringLiteral("Panel"));
    auto* nb = new QHBoxLayout(next_box);
    nb->setContentsMargins(12, 10, 12, 10);
    nb->setSpacing(9);
    auto* arrow = new QLabel(ui_text("→"));
    arrow->setStyleSheet(QStringLiteral("font-size:22pt;color:") + p.info + QStringLiteral(";font-weight:900;"));
    nb->addWidget(arrow);
    auto* ntext = new QVBoxLayout;
    ntext->setSpacing(2);
    auto* cap = new QLabel(ui_choice("ƯU TIÊN TIẾP THEO", "NEXT PRIORITY"));
    cap->setObjectName(QStringLiteral("Eyebrow"));
    keep_marks_room(cap);
    ntext->addWidget(cap);
    QLabel* main = nullptr;
    // Missing time or trades take the main line, joined with a dot, and the objective line stands
    // below in a muted style. With nothing missing, the objective line itself becomes the main
    // text, in the success colour.
    if (!bits.isEmpty()) {
        main = new QLabel(ui_choice("Còn thiếu: ", "Remaining: ") + bits.join(QString::fromUtf8(" · ")));
        main->setStyleSheet(QStringLiteral("font-size:11.5pt;font-weight:900;color:") + p.title_color + QLatin1Char(';'));
    } else {
        main = new QLabel(ui_text(status_msg));
        main->setStyleSheet(QStringLiteral("font-size:11.5pt;font-weight:900;color:") + p.success + QLatin1Char(';'));
    }
    main->setWordWrap(true);
    ntext->addWidget(main);
    auto* sub2 = new QLabel(ui_text(status_msg));
    sub2->setObjectName(QStringLiteral("Muted"));
    sub2->setWordWrap(true);
    ntext->addWidget(sub2);
    nb->addLayout(ntext, 1);
    layout->addWidget(next_box);
}

// Goes into `root` and not `layout`, so the footer stands apart from the body's cards. `root` must
// exist before the call.
void ProgressDialog::_build_footer() {
    auto* footer = new QHBoxLayout;
    auto* hint = new QLabel(
        ui_choice("Các chỉ số cập nhật theo tiến độ cấp hiện tại.", "Metrics update with the current Level progress."));
    hint->setObjectName(QStringLiteral("Muted"));
    footer->addWidget(hint, 1);
    auto* close_btn = new QPushButton(ui_text("ĐÓNG"));
    close_btn->setObjectName(QStringLiteral("CloseButton"));
    // Closing goes through accept, so a caller that runs the dialog with exec gets Accepted from
    // this button, while Escape gives Rejected.
    connect(close_btn, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(close_btn);
    root->addLayout(footer);
}

}  // namespace tessaro
