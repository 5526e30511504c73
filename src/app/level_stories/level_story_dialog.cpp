/*
 * Builds the whole window in the constructor: it looks up the story for the profile and level,
 * picks the wording of the current mode, then stacks labels, cards, an optional progress bar and
 * two buttons. Nothing is refreshed afterwards, so a new language, level or minute count needs a
 * new dialog. The one state kept is the callback behind the detail button, which runs without
 * closing the window; the other button accepts the dialog.
 */
#include "app/level_stories/level_story_dialog.h"

#include "app/level_stories/level_story_texts.h"
#include "platform/base/core_log.h"
#include "support/ui_text.h"
#include "training/level_rules.h"
#include "widgets/whole_content_scroll_area.h"
#include "widgets/marks_room.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaro {

namespace {

// Green marks a finished level; the amber below serves both other modes, as the starting value of
// the eyebrow colour.
constexpr const char* LEVEL_UP_COLOUR = "#86efac";
constexpr const char* INTRO_COLOUR = "#fbbf24";

// The label has no parent yet; adding it to a layout hands it to the widget that owns the layout,
// which then deletes it. The style is read as Latin-1, while the text may hold Vietnamese.
QLabel* styled_label(const QString& text, const char* style, bool wrap = false) {
    auto* label = new QLabel(text);
    label->setStyleSheet(QString::fromLatin1(style));
    label->setWordWrap(wrap);
    return label;
}

// A caption of small capitals, with room above its line for the marks stacked over them.
QLabel* caption_label(const QString& text, const char* style) {
    QLabel* label = styled_label(text, style);
    keep_marks_room(label);
    return label;
}

}  // namespace

LevelStoryDialog::LevelStoryDialog(const LevelStoryInputs& in, std::function<void()> open_detail, QWidget* parent)
    : QDialog(parent), _detail(std::move(open_detail)) {
    // A missing profile or level is resolved inside the lookup, so there is no null case to handle
    // here.
    const LevelStoryContent story = level_story_content(in.profile, in.level);
    setModal(true);
    setMinimumWidth(660);
    setMaximumWidth(760);

    QString title;
    QString eyebrow;
    QString eyebrow_colour = QString::fromLatin1(INTRO_COLOUR);
    // Presence decides, not the value, so a stored 0 also selects this mode. With level 3
    // completed and level 4 now open, the eyebrow says 3 while the badge, which reads in.level,
    // says 4.
    if (in.completed_level) {
        const QString n = QString::number(*in.completed_level);
        title = ui_choice("Level mới đã mở", "New Level Unlocked");
        eyebrow = ui_choice(QString::fromUtf8("CẤP ") + n + QString::fromUtf8(" HOÀN THÀNH ✓"),
                            QStringLiteral("LEVEL ") + n + QString::fromUtf8(" COMPLETE ✓"));
        eyebrow_colour = QString::fromLatin1(LEVEL_UP_COLOUR);
    } else if (in.survey_intro) {
        title = ui_choice("Lộ trình luyện tập của bạn", "Your Practice Roadmap");
        eyebrow = ui_choice("LỘ TRÌNH CỦA BẠN ĐÃ SẴN SÀNG", "YOUR PRACTICE ROADMAP IS READY");
    } else {
        title = ui_choice("Nhiệm vụ luyện tập", "Practice Mission");
        eyebrow = ui_choice("NHIỆM VỤ HIỆN TẠI", "CURRENT MISSION");
    }
    setWindowTitle(title);
    // The # selectors match object names set further down, so a name must change in both places.
    // They also keep the card borders off the labels: QLabel derives from QFrame, and a bare
    // QFrame rule would frame them too.
    setStyleSheet(QStringLiteral(
        "QDialog{background:#0b1220;}QLabel{color:#e5edf7;font-family:'Segoe UI';}"
        "QFrame#StoryCard{background:#101827;border:1px solid #243248;border-radius:12px;}"
        "QFrame#InfoCard{background:#0f1b2d;border:1px solid #24435e;border-radius:10px;}"
        "QPushButton#MissionSecondary{background:#182235;color:#cbd5e1;border:1px solid #334155;border-radius:9px;"
        "padding:9px 13px;font-weight:800;}"
        "QPushButton#MissionOK{background:#22d3ee;color:#07111d;border:none;border-radius:9px;padding:10px 18px;"
        "font-weight:900;min-width:210px;}"
        "QPushButton#MissionOK:hover{background:#67e8f9;}"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(22, 20, 22, 18);
    root->setSpacing(11);

    auto* eyebrow_lbl = new QLabel(eyebrow);
    eyebrow_lbl->setObjectName(QStringLiteral("StoryEyebrow"));
    eyebrow_lbl->setStyleSheet(QStringLiteral("font-size:9.5pt;font-weight:900;color:") + eyebrow_colour +
                               QStringLiteral(";letter-spacing:1px;"));
    keep_marks_room(eyebrow_lbl);
    root->addWidget(eyebrow_lbl);

    auto* header = new QHBoxLayout;
    auto* stack = new QVBoxLayout;
    stack->setSpacing(2);
    stack->addWidget(styled_label(story.title, "font-size:20pt;font-weight:900;color:#f8fafc;"));
    // The profile comes from the settings file: shown as plain text.
    const QString lvl = QString::number(in.level);
    QLabel* badge = styled_label(ui_choice(in.profile + QString::fromUtf8(" · CẤP ") + lvl,
                                           in.profile + QString::fromUtf8(" · LEVEL ") + lvl),
                                 "font-size:10pt;font-weight:900;color:#67e8f9;");
    badge->setObjectName(QStringLiteral("StoryBadge"));
    keep_marks_room(badge);
    // The default format guesses markup from the content, so a profile name holding tags would
    // otherwise be rendered instead of shown.
    badge->setTextFormat(Qt::PlainText);
    stack->addWidget(badge);
    header->addLayout(stack, 1);
    root->addLayout(header);

    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("StoryCard"));
    auto* cl = new QVBoxLayout(card);
    cl->setContentsMargins(16, 14, 16, 14);
    cl->setSpacing(8);
    cl->addWidget(caption_label(ui_choice("NHIỆM VỤ", "MISSION"),
                                "font-size:8.5pt;font-weight:900;color:#94a3b8;letter-spacing:1px;"));
    QLabel* mission = styled_label(story.mission, "font-size:11pt;font-weight:750;color:#f8fafc;", true);
    mission->setTextFormat(Qt::RichText);
    cl->addWidget(mission);
    cl->addWidget(styled_label(level_story_target_line(in.profile, in.level),
                               "font-size:10pt;font-weight:900;color:#fbbf24;", true));
    if (in.target_minutes && *in.target_minutes != 0) {
        const long long target = *in.target_minutes;
        auto* bar = new QProgressBar;
        // A negative target would otherwise collapse the range to 0 to 0, which Qt draws as a busy
        // indicator.
        bar->setRange(0, static_cast<int>(std::max(1LL, target)));
        // QProgressBar ignores a value outside its range, so the count is clamped first: 45
        // minutes against a target of 30 gives 30, a full bar, and a negative count gives 0. The
        // text below keeps the unclamped 45.
        bar->setValue(static_cast<int>(std::max(0LL, std::min(target, in.counted_minutes))));
        const QString done = format_practice_minutes(static_cast<double>(in.counted_minutes));
        const QString goal = format_practice_minutes(static_cast<double>(target));
        bar->setFormat(ui_choice(QString::fromUtf8("Thời gian luyện ") + done + QStringLiteral(" / ") + goal,
                                 QStringLiteral("Practice time ") + done + QStringLiteral(" / ") + goal));
        bar->setStyleSheet(QStringLiteral(
            "QProgressBar{border:1px solid #26354c;border-radius:6px;background:#0b1220;text-align:center;"
            "color:#dbe7f3;font-size:8.5pt;font-weight:800;min-height:17px;}"
            "QProgressBar::chunk{background:#22d3ee;border-radius:5px;}"));
        cl->addWidget(bar);
    }
    // The story's body scrolls where a short screen cannot hold the whole dialog.
    auto* body = new QWidget;
    auto* body_layout = new QVBoxLayout(body);
    body_layout->setContentsMargins(0, 0, 0, 0);
    // Keeps the gaps inside the scrolled body equal to those of the outer layout.
    body_layout->setSpacing(root->spacing());
    body_layout->addWidget(card);

    if (!story.environment.isEmpty()) {
        auto* info = new QFrame;
        info->setObjectName(QStringLiteral("InfoCard"));
        auto* il = new QVBoxLayout(info);
        il->setContentsMargins(13, 10, 13, 10);
        il->setSpacing(3);
        il->addWidget(caption_label(ui_choice("TRONG CHẶNG NÀY", "IN THIS STAGE"),
                                    "font-size:8.3pt;font-weight:900;color:#7dd3fc;"));
        QLabel* env = styled_label(story.environment, "font-size:9.5pt;color:#cbd5e1;line-height:1.25;", true);
        env->setTextFormat(Qt::RichText);
        il->addWidget(env);
        body_layout->addWidget(info);
    }

    body_layout->addWidget(styled_label(QString::fromUtf8("“") + story.closing + QString::fromUtf8("”"),
                                        "font-size:9.8pt;font-weight:700;font-style:italic;color:#a7f3d0;", true));
    // The eyebrow, header and buttons stay outside the scrolled part, so they remain in view while
    // the body moves.
    root->addWidget(new WholeContentScrollArea(body));

    auto* buttons = new QHBoxLayout;
    auto* detail = new QPushButton(ui_choice("XEM CHI TIẾT ĐIỀU KIỆN", "VIEW FULL REQUIREMENTS"));
    detail->setObjectName(QStringLiteral("MissionSecondary"));
    detail->setCursor(Qt::PointingHandCursor);
    auto* ok = new QPushButton(ui_choice("TÔI ĐÃ NẮM NHIỆM VỤ", "I UNDERSTAND THE MISSION"));
    ok->setObjectName(QStringLiteral("MissionOK"));
    ok->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(detail);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    root->addLayout(buttons);
    // With the dialog as context, the connection ends when it is destroyed, so the captured
    // pointer is not used afterwards.
    connect(detail, &QPushButton::clicked, this, [this] { _open_detail(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void LevelStoryDialog::_open_detail() {
    // Calling an empty std::function throws, so a dialog made without a callback returns here and
    // logs nothing.
    if (!_detail) return;
    // Qt does not support exceptions passing through its event delivery, so a failing callback has
    // to be stopped inside this slot.
    try {
        _detail();
    } catch (...) {
        // The story stays as it was.
        log_caught_failure("LevelStoryDialog::_open_detail");
    }
}

}  // namespace tessaro
