/*
 * Builds the modal dialog that sums up a practice run before the user leaves, and words the
 * progress line that can stand in it. The builder reads a finished snapshot and stacks its rows
 * from top to bottom, from heading and notices through figures and comparisons to the buttons. It
 * saves nothing; the answer goes back to the caller as accepted or rejected. The progress line
 * comes from a separate function, so its text has to be ready before the builder runs.
 */
#include "app/usage_journal/exit_review_dialog.h"

#include "app/usage_journal/plain_label.h"
#include "platform/base/number_format.h"
#include "support/ui_text.h"
#include "widgets/marks_room.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// The id selectors match object names set in the builder, so renaming a widget there drops its
// look. The card rule needs its id: QLabel is itself a QFrame, and a bare QFrame rule would draw
// the border round the labels too.
const char* const REVIEW_STYLE =
    "QDialog { background:#0b1220; }"
    "QLabel { color:#e5edf7; font-family:'Segoe UI'; }"
    "QFrame#QuickCard { background:#101827; border:1px solid #243248; border-radius:11px; }"
    "QPushButton { border-radius:8px; padding:9px 14px; font-weight:900; }"
    "QPushButton#ExitSave { background:#22d3ee; color:#07111d; border:none; }"
    "QPushButton#KeepTraining { background:#1e293b; color:#cbd5e1; border:1px solid #334155; }";

using detail::plain_label;

QString one_decimal(double value) { return fixed_point_text(value, 1); }

}  // namespace

// The widgets made here are raw pointers, owned through their Qt parents up to the dialog. The
// dialog belongs to the returned pointer, but with a non-null parent it is also that widget's
// child, so the pointer has to destroy it before the parent goes.
std::unique_ptr<QDialog> build_exit_review_dialog(const ExitReviewInputs& in, QWidget* parent) {
    const UsageSessionRecord& current = in.snapshot.current;
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setModal(true);
    dialog->setWindowTitle(ui_choice("Tổng kết phiên", "Session Summary"));
    dialog->setFixedWidth(EXIT_REVIEW_WIDTH);
    dialog->setStyleSheet(QString::fromLatin1(REVIEW_STYLE));
    auto* root = new QVBoxLayout(dialog.get());
    root->setContentsMargins(20, 18, 20, 16);
    root->setSpacing(11);

    QLabel* heading = plain_label(ui_choice("TỔNG KẾT NHANH", "QUICK SESSION REVIEW"),
                                  "font-size:18pt;font-weight:900;color:#f8fafc;", dialog.get());
    heading->setObjectName("ReviewHeading");
    keep_marks_room(heading);
    root->addWidget(heading);
    if (in.is_running) {
        QLabel* notice = plain_label(ui_choice("Replay đang chạy · Tessaro sẽ dừng và lưu trạng thái trước khi thoát.",
                                               "Replay is running · Tessaro will stop and save before exiting."),
                                     "color:#fbbf24;font-size:9.5pt;", dialog.get());
        notice->setObjectName("ReviewReplayNotice");
        root->addWidget(notice);
    }
    // Independent of the running notice above, so both can appear. The same flag words the leave
    // button further down, and the two texts have to agree that the run is discarded.
    if (in.reaction_mode) {
        auto* frame = new QFrame(dialog.get());
        frame->setObjectName("QuickCard");
        auto* box = new QHBoxLayout(frame);
        box->setContentsMargins(12, 10, 12, 10);
        QLabel* notice = plain_label(
            ui_choice("⚠  Thoát ứng dụng sẽ hủy phiên luyện phản xạ đang dở. Thời gian còn lại không được lưu.",
                      "⚠  Exiting will discard the unfinished reaction practice session. Remaining time will not be saved."),
            "color:#fbbf24;font-size:10pt;font-weight:700;", frame);
        notice->setObjectName("ReviewReactionNotice");
        notice->setWordWrap(true);
        box->addWidget(notice);
        root->addWidget(frame);
    }

    auto* card = new QFrame(dialog.get());
    card->setObjectName("QuickCard");
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setHorizontalSpacing(22);
    grid->setVerticalSpacing(6);
    // The order here fixes the place in the grid and the number in the object name. Without a
    // closed trade the win rate is a dash, since 0.0% would read as all trades lost, while an
    // absent profit is shown as zero money.
    const std::pair<QString, QString> figures[] = {
        {ui_choice("Thời gian phiên này", "Session time"),
         format_duration_short(static_cast<double>(current.duration_seconds))},
        {ui_choice("Lệnh thực hiện", "Trades placed"), QString::number(current.orders_opened)},
        {ui_choice("Win rate", "Win rate"),
         current.trades != 0 ? one_decimal(current.win_rate) + "%" : QString::fromUtf8("—")},
        {ui_choice("P/L đã chốt", "Realized P/L"), usage_money_text(in.converter, current.profit.value_or(0.0))},
    };
    for (int i = 0; i < 4; ++i) {
        auto* cell = new QVBoxLayout;
        cell->addWidget(plain_label(figures[i].first, "color:#94a3b8;font-size:8.8pt;font-weight:700;", card));
        QLabel* value = plain_label(figures[i].second, "color:#f8fafc;font-size:14pt;font-weight:900;", card);
        value->setObjectName(QStringLiteral("ReviewFigure%1").arg(i));
        cell->addWidget(value);
        // Two columns filled row by row: index 2 lands in row 1, column 0. The cell was made
        // without a parent and passes to the grid here.
        grid->addLayout(cell, i / 2, i % 2);
    }
    root->addWidget(card);

    const QString journey_d = format_duration_short(static_cast<double>(in.snapshot.totals.duration_seconds));
    const QString journey_o = QString::number(in.snapshot.totals.orders);
    QLabel* journey = plain_label(ui_choice(QString::fromUtf8("Tổng hành trình: ") + journey_d + " · " + journey_o +
                                                QString::fromUtf8(" lệnh"),
                                            "Total journey: " + journey_d + " · " + journey_o + " orders"),
                                  "color:#cbd5e1;font-weight:800;", dialog.get());
    journey->setObjectName("ReviewJourney");
    root->addWidget(journey);

    QStringList lines;
    const auto& prev = in.snapshot.previous;
    if (prev && !prev->empty) {
        // An entry that carries no order count falls back to its closed trades. Both are held as
        // doubles, hence the cast to a whole count.
        const QString o = QString::number(static_cast<long long>(prev->has_orders_opened ? prev->orders_opened : prev->trades));
        const QString w = one_decimal(prev->win_rate);
        const QString p = usage_money_text(in.converter, prev->profit);
        lines << ui_choice(QString::fromUtf8("Phiên trước: ") + o + QString::fromUtf8(" lệnh · WR ") + w + "% · " + p,
                           "Previous: " + o + " trades · WR " + w + "% · " + p);
    }
    // The flag decides, not the figures: with an empty journal nothing was averaged, and the
    // unfilled values would look like a real result.
    if (!in.journal_empty) {
        const UsageAverage& a = in.snapshot.average;
        const QString o = one_decimal(a.orders_opened);
        const QString w = one_decimal(a.win_rate);
        const QString p = usage_money_text(in.converter, a.profit);
        lines << ui_choice(QString::fromUtf8("Trung bình: ") + o + QString::fromUtf8(" lệnh · WR ") + w + "% · " + p,
                           "Average: " + o + " trades · WR " + w + "% · " + p);
    }
    if (!lines.isEmpty()) {
        QLabel* compare = plain_label(lines.join('\n'), "color:#94a3b8;font-size:9.3pt;", dialog.get());
        compare->setObjectName("ReviewComparison");
        root->addWidget(compare);
    }
    if (in.progress_line) {
        QLabel* progress = plain_label(*in.progress_line, "color:#22d3ee;font-weight:900;", dialog.get());
        progress->setObjectName("ReviewProgress");
        root->addWidget(progress);
    }
    QLabel* comment = plain_label(in.comment, "color:#e2e8f0;font-size:10pt;", dialog.get());
    comment->setObjectName("ReviewComment");
    comment->setWordWrap(true);
    root->addWidget(comment);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* keep = new QPushButton(ui_choice("QUAY LẠI LUYỆN", "KEEP PRACTICING"), dialog.get());
    keep->setObjectName("KeepTraining");
    auto* leave = new QPushButton(in.reaction_mode ? ui_choice("THOÁT · HỦY PHIÊN", "EXIT · DISCARD SESSION")
                                                   : ui_choice("LƯU & THOÁT", "SAVE & EXIT"),
                                  dialog.get());
    leave->setText(leave->text().replace('&', QStringLiteral("&&")));  // "LƯU & THOÁT": no mnemonic
    leave->setObjectName("ExitSave");
    // Accept and reject are the whole result; stopping a replay or saving is left to whoever
    // opened the dialog. Escape also ends in reject, the same as going back to practice.
    QObject::connect(keep, &QPushButton::clicked, dialog.get(), &QDialog::reject);
    QObject::connect(leave, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    buttons->addWidget(keep);
    buttons->addWidget(leave);
    root->addLayout(buttons);
    return dialog;
}

std::optional<QString> exit_review_progress_line(const ReviewProgressInputs& in) {
    // Once the challenge was used this branch returns in both cases, so the level figures below
    // are not looked at.
    if (in.used_challenge) {
        const QString now = signed_fixed_point_text(in.challenge_now_pct, 2);
        const QString target = fixed_point_text(in.challenge_target, 2);
        // A blank id on either side counts as the same challenge. With ids A and B the start
        // percent belongs to another challenge, so no arrow is drawn from it and the current
        // figure stands alone.
        const bool same_challenge = in.challenge_start_id.isEmpty() || in.challenge_current_id.isEmpty() ||
                                    in.challenge_start_id == in.challenge_current_id;
        if (in.challenge_start_pct && same_challenge)
            return QString::fromUtf8("Challenge: ") + signed_fixed_point_text(*in.challenge_start_pct, 2) +
                   QString::fromUtf8("% → ") + now + QString::fromUtf8("% · Target ") + target + "%";
        return ui_choice(QString::fromUtf8("Challenge hiện tại: ") + now + "% / Target " + target + "%",
                         "Current Challenge: " + now + "% / Target " + target + "%");
    }
    if (!in.used_level || !in.has_level_snapshot) return std::nullopt;
    const QString end_lv = QString::number(in.end_level);
    const QString end_pct = QString::number(in.end_percent);
    // Percents compare just within one level. Start 42.7 and end 55, both at level 3, give "LV3:
    // 42% → 55%", the start being cut to a whole number like the end.
    if (in.level_start_percent && in.level_start_level && *in.level_start_level == in.end_level)
        return "LV" + end_lv + ": " + QString::number(static_cast<long long>(*in.level_start_percent)) +
               QString::fromUtf8("% → ") + end_pct + "%";
    // The start percent belongs to the level left behind, so it is dropped. From 3 to 4 at 10
    // percent gives "Advanced from LV3 → LV4 · LV4 now 10%".
    if (in.level_start_level && in.end_level > *in.level_start_level) {
        const QString start_lv = QString::number(*in.level_start_level);
        return ui_choice(QString::fromUtf8("Đã tiến từ LV") + start_lv + QString::fromUtf8(" → LV") + end_lv +
                             QString::fromUtf8(" · LV") + end_lv + QString::fromUtf8(" hiện ") + end_pct + "%",
                         "Advanced from LV" + start_lv + QString::fromUtf8(" → LV") + end_lv + " · LV" + end_lv +
                             " now " + end_pct + "%");
    }
    // Reached when the start level is unknown, when it lies above the end level, or when the level
    // is unchanged but the start percent is missing.
    return ui_choice("LV" + end_lv + ": " + end_pct + QString::fromUtf8("% tiến độ"),
                     "LV" + end_lv + ": " + end_pct + "% progress");
}

}  // namespace tessaro
