/*
 * Builds the two greeting dialogs of a start, one for a running challenge and one for free
 * practice, from figures the caller has already worked out. Both builders go through the same
 * steps: make_frame creates the dialog with its heading and an empty card, the builder fills the
 * card, and add_footer puts the accepting button at the bottom. The dialogs are returned without
 * being shown, so running them and acting on the result is left to the caller.
 */
#include "app/startup_mission/startup_mission_popup.h"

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

// The # selectors match object names, so MissionCard and StartMission must stay the same here and
// in the setObjectName calls, or the card and the button lose their look without any error.
const char* const POPUP_STYLE =
    "QDialog { background:#0b1220; }"
    "QLabel { color:#e5edf7; font-family:'Segoe UI'; }"
    "QFrame#MissionCard { background:#101827; border:1px solid #243248; border-radius:12px; }"
    "QPushButton#StartMission { background:#22d3ee; color:#07111d; border:none; border-radius:9px;"
    " padding:10px 18px; font-weight:900; }"
    "QPushButton#StartMission:hover { background:#67e8f9; }";

using detail::plain_label;

// The dialog owns the layout and the card; root and card are plain pointers into it and are valid
// only while the dialog lives.
struct Frame {
    std::unique_ptr<QDialog> dialog;
    QVBoxLayout* root = nullptr;
    QFrame* card = nullptr;
};

// Lays out the heading, the subtitle and the empty card in that order. What a builder adds to root
// afterwards lands below the card, while the card's own layout is left for the builder to create.
Frame make_frame(const QString& title, const QString& subtitle, bool subtitle_wraps, QWidget* parent) {
    Frame f;
    f.dialog = std::make_unique<QDialog>(parent);
    f.dialog->setModal(true);
    f.dialog->setMinimumWidth(STARTUP_MISSION_MIN_WIDTH);
    f.dialog->setMaximumWidth(STARTUP_MISSION_MAX_WIDTH);
    f.dialog->setWindowTitle(ui_choice("Bắt đầu phiên luyện tập", "Start Practice Session"));
    f.dialog->setStyleSheet(QString::fromLatin1(POPUP_STYLE));
    f.root = new QVBoxLayout(f.dialog.get());
    f.root->setContentsMargins(22, 20, 22, 18);
    f.root->setSpacing(12);
    QLabel* heading = plain_label(title, "font-size:19pt;font-weight:900;color:#f8fafc;", f.dialog.get());
    heading->setObjectName("MissionTitle");
    keep_marks_room(heading);
    f.root->addWidget(heading);
    QLabel* sub = plain_label(subtitle, "font-size:10.5pt;color:#94a3b8;", f.dialog.get());
    sub->setObjectName("MissionSubtitle");
    sub->setWordWrap(subtitle_wraps);
    f.root->addWidget(sub);
    f.card = new QFrame(f.dialog.get());
    f.card->setObjectName("MissionCard");
    f.root->addWidget(f.card);
    return f;
}

// Must be called after everything else has been added to root, since the vertical layout keeps the
// order of insertion and the button belongs last. The stretch before the button pushes it to the
// right edge.
void add_footer(Frame& f, const QString& button_text) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* button = new QPushButton(button_text, f.dialog.get());
    button->setObjectName("StartMission");
    button->setCursor(Qt::PointingHandCursor);
    // Closes the dialog with the Accepted result; closing it by the window frame or Escape gives
    // Rejected, so a caller can tell the two apart.
    QObject::connect(button, &QPushButton::clicked, f.dialog.get(), &QDialog::accept);
    row->addWidget(button);
    f.root->addLayout(row);
}

}  // namespace

std::unique_ptr<QDialog> build_challenge_mission_popup(const ChallengeStartupFigures& d, QWidget* parent) {
    Frame f = make_frame(ui_choice("CHALLENGE ĐANG TIẾP TỤC", "CHALLENGE IN PROGRESS"),
                         d.package + ui_choice(" · Hãy tiếp tục đúng các giới hạn của Challenge hiện tại.",
                                               " · Continue under the current Challenge rules."),
                         false, parent);
    auto* grid = new QGridLayout(f.card);
    grid->setContentsMargins(16, 14, 16, 14);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(10);
    const QString le = QString::fromUtf8("≤ ");
    // Daily loss, max loss and consistency are limits and carry the "≤" sign. Profit is shown
    // against its target instead, and the trade count is paired with the win rate, which has one
    // decimal where the other percentages have two.
    const std::pair<QString, QString> rows[] = {
        {ui_choice("Profit hiện tại", "Current profit"),
         signed_fixed_point_text(d.profit_pct, 2) + "% / " + fixed_point_text(d.target, 2) + "%"},
        {ui_choice("Daily Loss", "Daily Loss"), le + fixed_point_text(d.daily_loss, 2) + "%"},
        {ui_choice("Max Loss", "Max Loss"), le + fixed_point_text(d.max_dd, 2) + "%"},
        {ui_choice("Consistency", "Consistency"), le + fixed_point_text(d.consistency, 2) + "%"},
        {ui_choice("Giao dịch", "Trades"),
         QString::number(d.trades) + " · WR " + fixed_point_text(d.win_rate, 1) + "%"},
    };
    int r = 0;
    for (const auto& [label, value] : rows) {
        grid->addWidget(plain_label(label, "font-weight:700;color:#94a3b8;", f.card), r, 0, Qt::AlignLeft);
        QLabel* v = plain_label(value, "font-weight:900;color:#f8fafc;", f.card);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(v, r, 1, Qt::AlignRight);
        ++r;
    }
    // Added to root and not to the card's grid, so it stands between the card and the footer
    // button.
    QLabel* objective = plain_label(ui_choice("Mục tiêu hôm nay: tiến về Profit Target mà không vi phạm rule.",
                                              "Today: move toward the Profit Target without breaking a rule."),
                                    "font-size:10.5pt;font-weight:800;color:#fbbf24;", f.dialog.get());
    objective->setObjectName("MissionObjective");
    objective->setWordWrap(true);
    f.root->addWidget(objective);
    add_footer(f, ui_choice("TIẾP TỤC CHALLENGE", "CONTINUE CHALLENGE"));
    // The move is needed because a unique_ptr member of a local struct is not moved implicitly on
    // return. The widgets stay valid when Frame goes, as the dialog owns them.
    return std::move(f.dialog);
}

std::unique_ptr<QDialog> build_free_mission_popup(const std::optional<UsageEntryFigures>& previous,
                                                  const UsageTotals& totals, QWidget* parent) {
    Frame f = make_frame(ui_choice("CHÀO MỪNG TRỞ LẠI", "WELCOME BACK"),
                         ui_choice("Bạn đang ở chế độ luyện tập tự do.", "You are in Free Practice mode."), true,
                         parent);
    auto* box = new QVBoxLayout(f.card);
    box->setContentsMargins(16, 14, 16, 14);
    box->setSpacing(7);
    // The line is left out both when there is no earlier entry and when the entry is marked empty,
    // so a first run shows the totals alone.
    if (previous && !previous->empty) {
        const QString d = format_duration_short(previous->duration_seconds);
        // The trades the run closed, which the win rate beside it counts.
        const QString n = QString::number(static_cast<long long>(previous->trades));
        const QString w = fixed_point_text(previous->win_rate, 1);
        // Both language versions are built before ui_choice picks one, so a figure added to this
        // line has to go into both.
        QLabel* line = plain_label(ui_choice(QString::fromUtf8("Phiên trước: ") + d + " · " + n +
                                                 QString::fromUtf8(" lệnh · WR ") + w + "%",
                                             "Previous session: " + d + " · " + n + " trades · WR " + w + "%"),
                                   "font-weight:800;color:#e2e8f0;", f.card);
        line->setObjectName("MissionPrevious");
        box->addWidget(line);
    }
    // Unlike the previous session's line, the totals are shown even when they are zero, so the
    // card is never blank.
    const QString d = format_duration_short(static_cast<double>(totals.duration_seconds));
    const QString o = QString::number(totals.orders);
    QLabel* line = plain_label(ui_choice(QString::fromUtf8("Tổng thời gian đã ghi nhận: ") + d +
                                             QString::fromUtf8(" · Toàn lịch sử: ") + o + QString::fromUtf8(" lệnh"),
                                         "Recorded time: " + d + " · All-time orders: " + o),
                               "color:#cbd5e1;", f.card);
    line->setObjectName("MissionTotals");
    box->addWidget(line);
    add_footer(f, ui_choice("BẮT ĐẦU PHIÊN TỰ DO", "START FREE PRACTICE"));
    return std::move(f.dialog);
}

}  // namespace tessaro
