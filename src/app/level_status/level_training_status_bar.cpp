// The bar's construction: its widget tree, the three timers, the wiring of its buttons and click
// targets, and the roadmap opening.

#include "app/level_status/level_training_status_bar.h"

#include "platform/icons/icon_font.h"
#include "support/ui_text.h"
#include "training/level_rules.h"
#include "widgets/premium_hud_card.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <exception>

namespace tessaro {

namespace {

// The heights depend on each other: 58 less the root layout's 3 + 3 margins leaves 52 for a card,
// and the progress card's own 3 + 3 leaves 46, enough for the 44 px viewport. Raising the viewport
// height or a margin means checking this sum again.
constexpr int BAR_HEIGHT_PX = 58;
constexpr int VIEWPORT_HEIGHT_PX = 44;
constexpr int PROGRESS_BAR_HEIGHT_PX = 9;
constexpr int ICON_BUTTON_PX = 36;
constexpr int ARROW_WIDTH_PX = 16;
const char* const CARD_TOOLTIP = "Xem chi tiết lộ trình và điều kiện level";

QLabel* label(const char* object_name, const char* text, QWidget* parent) {
    auto* l = new QLabel(ui_text(text), parent);
    l->setObjectName(QString::fromLatin1(object_name));
    return l;
}

// The layout comes back without a parent. The caller has to hand it to addLayout, which takes
// ownership; otherwise it leaks.
QHBoxLayout* row(int spacing, bool zero_margins = true) {
    auto* layout = new QHBoxLayout;
    if (zero_margins) layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout* column(int spacing) {
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QToolButton* tool_button(const char* object_name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(object_name));
    return b;
}

// The disabled square that carries a card's icon.
QToolButton* icon_box(const char* object_name, QWidget* card, QHBoxLayout* layout) {
    // Already added to `layout` here, so callers only keep the pointer and must call this at the
    // position the icon should take.
    QToolButton* b = tool_button(object_name, card);
    b->setEnabled(false);
    b->setFixedSize(ICON_BUTTON_PX, ICON_BUTTON_PX);
    layout->addWidget(b);
    return b;
}

// A caption on the left and a small label on the right, as the head of a text column.
QHBoxLayout* head_row(QLabel* caption, QLabel* right) {
    QHBoxLayout* head = row(4);
    head->addWidget(caption);
    head->addStretch(1);
    head->addWidget(right);
    return head;
}

}  // namespace

// A null `host` is replaced by NullLevelStatusHost, so `app` is never null after construction.
// `app` is the plain pointer the bar works through, whichever constructor ran, and it must be set
// before _build(), which reads the theme and the training flag from it.
LevelTrainingStatusBar::LevelTrainingStatusBar(std::unique_ptr<LevelStatusHost> host, QWidget* parent)
    : QFrame(parent), _owned_host(host ? std::move(host) : std::make_unique<NullLevelStatusHost>()) {
    app = _owned_host.get();
    _build();
}

// `_owned_host` stays empty here, so destroying the bar leaves the caller's host alone.
LevelTrainingStatusBar::LevelTrainingStatusBar(LevelStatusHost& host, QWidget* parent) : QFrame(parent) {
    app = &host;
    _build();
}

// An owned host is a member and so dies before QWidget deletes the child widgets. The search is
// recursive, and removing the filter from a child that never had it does nothing.
LevelTrainingStatusBar::~LevelTrainingStatusBar() {
    // The children go after this destructor; nothing may call back into the host meanwhile.
    for (QObject* child : findChildren<QObject*>()) child->removeEventFilter(this);
}

void LevelTrainingStatusBar::_build() {
    icon_for = [](const QString& name, const QColor& colour) { return icons::icon(name, colour); };
    setObjectName(QStringLiteral("LevelTrainingStatusBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(BAR_HEIGHT_PX);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(5, 3, 5, 3);
    root->setSpacing(7);

    _build_level_card();
    _build_progress_card();
    _build_objective_card();
    _build_unlock_card();
    // The numbers are stretch shares out of 110. For example, a bar 1131 px wide loses 10 px to
    // margins and 21 px to the three gaps, and the remaining 1100 px split into 240, 330, 300 and
    // 230, as long as the cards' minimum widths allow it.
    root->addWidget(level_card, 24);
    root->addWidget(progress_card, 33);
    root->addWidget(objective_card, 30);
    root->addWidget(unlock_card, 23);

    // Has to follow the four card builders: it uses their buttons and both carousel pages, and it
    // finds only widgets that already exist. A widget added to a card later is not a click target
    // by itself.
    _wire_click_targets();

    // Only created and given their intervals here, with the bar as parent so that they go with it.
    // The two rotation periods differ on purpose of effect: started together, 4300 ms and 4600 ms
    // next coincide after 197.8 s, so the two cards rarely change at once.
    _refresh_timer = new QTimer(this);
    _refresh_timer->setInterval(REFRESH_INTERVAL_MS);
    _unlock_timer = new QTimer(this);
    _unlock_timer->setInterval(UNLOCK_ROTATE_MS);
    _condition_timer = new QTimer(this);
    _condition_timer->setInterval(CONDITION_ROTATE_MS);
    connect(_refresh_timer, &QTimer::timeout, this, [this] { _refresh_from_timer(); });
    // The second argument marks a step made by the timer; the arrow buttons leave it false.
    connect(_unlock_timer, &QTimer::timeout, this, [this] { _step_unlock(1, true); });
    connect(_condition_timer, &QTimer::timeout, this, [this] { _step_progress(false); });

    if (const Theme* theme = app->theme())
        apply_theme(*theme);
    else
        apply_theme();
    set_training_enabled(app->level_based_training());
}

void LevelTrainingStatusBar::_build_level_card() {
    level_card = new detail::PremiumHudCard(QStringLiteral("#1FD97D"), this);
    auto* layout = new QHBoxLayout(level_card);
    layout->setContentsMargins(10, 3, 8, 3);
    layout->setSpacing(8);

    level_badge = new detail::LevelShieldBadge(level_card);
    layout->addWidget(level_badge, 0);

    QVBoxLayout* text = column(1);
    QHBoxLayout* head = row(4);
    // The starting texts agree with the defaults of the snapshot, level 1 and the FOUNDATION
    // profile.
    level_title = label("levelTitle", "LEVEL 1", level_card);
    profile_pill = label("profileText", "· FOUNDATION", level_card);
    head->addWidget(level_title);
    head->addWidget(profile_pill);
    head->addStretch(1);
    text->addLayout(head);
    level_subtitle = label("levelSubtitle", "Rèn luyện có lộ trình", level_card);
    text->addWidget(level_subtitle);
    layout->addLayout(text, 1);

    level_spark = new detail::HudSparkline(level_card);
    layout->addWidget(level_spark, 0, Qt::AlignVCenter);

    level_detail_btn = tool_button("hudNavButton", level_card);
    level_detail_btn->setCursor(Qt::PointingHandCursor);
    level_detail_btn->setToolTip(ui_text(CARD_TOOLTIP));
    level_detail_btn->setFixedSize(20, 28);
    // This direct connection is the button's only way to the roadmap; _wire_click_targets() leaves
    // the button out, so one click makes one request.
    connect(level_detail_btn, &QToolButton::clicked, this, [this] { _open_progress_dialog(); });
    layout->addWidget(level_detail_btn);
}

void LevelTrainingStatusBar::_build_progress_card() {
    progress_card = new detail::PremiumHudCard(QStringLiteral("#3B82F6"), this);
    auto* layout = new QVBoxLayout(progress_card);
    layout->setContentsMargins(11, 3, 11, 3);
    layout->setSpacing(0);

    // The viewport has no layout: its two pages overlap and are positioned by hand, which lets
    // them slide. Their size therefore comes from eventFilter(), on each resize of the viewport.
    progress_viewport = new QWidget(progress_card);
    progress_viewport->setFixedHeight(VIEWPORT_HEIGHT_PX);
    progress_pages.clear();
    // _wire_click_targets() installs the same filter on this widget again. Qt then moves the
    // existing entry instead of adding a second, so each event is still handled once.
    progress_viewport->installEventFilter(this);
    for (int i = 0; i < 2; ++i) {
        ProgressPage p;
        p.page = new QWidget(progress_viewport);
        auto* page_layout = new QVBoxLayout(p.page);
        page_layout->setContentsMargins(0, 0, 0, 0);
        page_layout->setSpacing(1);
        QHBoxLayout* head = row(6, false);
        p.title = label("hudCaption", "Tiến độ:", p.page);
        p.primary = label("progressPrimary", "—", p.page);
        p.percent = label("progressPercent", "0%", p.page);
        head->addWidget(p.title);
        head->addWidget(p.primary);
        head->addStretch(1);
        head->addWidget(p.percent);
        page_layout->addLayout(head);
        p.bar = new QProgressBar(p.page);
        p.bar->setObjectName(QStringLiteral("levelProgress"));
        p.bar->setRange(0, 100);
        p.bar->setTextVisible(false);
        p.bar->setFixedHeight(PROGRESS_BAR_HEIGHT_PX);
        page_layout->addWidget(p.bar);
        QHBoxLayout* foot = row(-1);  // the style's spacing
        p.hint = label("progressMeta", "—", p.page);
        p.detail = tool_button("carouselButton", p.page);
        p.detail->setCursor(Qt::PointingHandCursor);
        connect(p.detail, &QToolButton::clicked, this, [this] { _step_progress(true); });
        foot->addWidget(p.hint);
        foot->addStretch(1);
        foot->addWidget(p.detail);
        page_layout->addLayout(foot);
        // Copies plain pointers; the widgets belong to their Qt parents, and the vector deletes
        // nothing.
        progress_pages.push_back(p);
    }
    // Page 0 stays in front, in step with the initial `_progress_page_index` of 0.
    progress_pages[1].page->hide();
    layout->addWidget(progress_viewport);
}

void LevelTrainingStatusBar::_build_objective_card() {
    objective_card = new detail::PremiumHudCard(QStringLiteral("#3B82F6"), this);
    auto* layout = new QHBoxLayout(objective_card);
    layout->setContentsMargins(9, 3, 9, 3);
    layout->setSpacing(8);

    objective_icon = icon_box("objectiveIcon", objective_card, layout);

    QVBoxLayout* text = column(1);
    objective_title = label("hudCaptionBlue", "Mục tiêu tiếp theo:", objective_card);
    objective_state_badge = label("objectiveStateBadge", "", objective_card);
    text->addLayout(head_row(objective_title, objective_state_badge));
    objective_value = label("objectiveValue", "Tiếp tục luyện tập", objective_card);
    // Keeps the objective on one line in the fixed-height bar; a long text asks for more width
    // instead of more height.
    objective_value->setWordWrap(false);
    objective_value->setToolTip(ui_text("Mục tiêu quan trọng nhất cần hoàn thành tiếp theo"));
    text->addWidget(objective_value);
    layout->addLayout(text, 1);
}

void LevelTrainingStatusBar::_build_unlock_card() {
    unlock_card = new detail::PremiumHudCard(QStringLiteral("#F2B63D"), this);
    auto* layout = new QHBoxLayout(unlock_card);
    layout->setContentsMargins(8, 3, 7, 3);
    layout->setSpacing(4);

    unlock_icon = icon_box("unlockIcon", unlock_card, layout);

    unlock_prev = tool_button("carouselButton", unlock_card);
    unlock_prev->setCursor(Qt::PointingHandCursor);
    unlock_prev->setFixedWidth(ARROW_WIDTH_PX);
    connect(unlock_prev, &QToolButton::clicked, this, [this] { _step_unlock(-1); });
    layout->addWidget(unlock_prev);

    QVBoxLayout* text = column(0);
    unlock_title = label("unlockCaption", "Sắp mở khóa:", unlock_card);
    unlock_counter = label("unlockCounter", "1/1", unlock_card);
    text->addLayout(head_row(unlock_title, unlock_counter));
    unlock_value = label("unlockValue", "—", unlock_card);
    unlock_value->setToolTip(ui_text("Các chức năng sẽ mở khi đạt level tiếp theo"));
    text->addWidget(unlock_value);
    unlock_dots = label("unlockDots", "•", unlock_card);
    text->addWidget(unlock_dots);
    layout->addLayout(text, 1);

    unlock_next = tool_button("carouselButton", unlock_card);
    unlock_next->setCursor(Qt::PointingHandCursor);
    unlock_next->setFixedWidth(ARROW_WIDTH_PX);
    connect(unlock_next, &QToolButton::clicked, this, [this] { _step_unlock(1); });
    layout->addWidget(unlock_next);
}

// Makes the whole surface of the cards open the roadmap. Navigation buttons do it through their
// clicked signal, and the other widgets, the disabled icon squares included, through the event
// filter.
void LevelTrainingStatusBar::_wire_click_targets() {
    std::vector<QWidget*> targets;
    const std::vector<QToolButton*> navigation{level_detail_btn, progress_pages[0].detail, progress_pages[1].detail,
                                               unlock_prev, unlock_next};
    for (detail::PremiumHudCard* card : {level_card, progress_card, objective_card, unlock_card}) {
        // Set on the card alone, so a child with its own tooltip, such as `objective_value`, keeps
        // it, while the rest show the card's.
        card->setToolTip(ui_text(CARD_TOOLTIP));
        QList<QWidget*> widgets{card};
        widgets += card->findChildren<QWidget*>();
        for (QWidget* w : widgets) {
            w->setCursor(Qt::PointingHandCursor);
            auto* button = qobject_cast<QToolButton*>(w);
            if (button && std::find(navigation.begin(), navigation.end(), button) != navigation.end()) {
                // The button's own action was connected first, so a click steps and then opens.
                if (button != level_detail_btn)
                    connect(button, &QToolButton::clicked, this, [this] { _open_progress_dialog(); });
                // Navigation buttons must stay unfiltered: eventFilter() consumes a left release
                // on a target, and the button would then never emit clicked.
                continue;
            }
            w->installEventFilter(this);
            targets.push_back(w);
        }
    }
    // Stored only once complete; until then eventFilter() ignores mouse releases.
    _level_hud_click_targets = std::move(targets);
}

bool LevelTrainingStatusBar::eventFilter(QObject* obj, QEvent* event) {
    if (progress_viewport && obj == progress_viewport && event->type() == QEvent::Resize) {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        // Changes the size but not the position, so a page in mid-slide keeps its place.
        for (const ProgressPage& p : progress_pages) p.page->resize(size);
    }
    if (event->type() == QEvent::MouseButtonRelease && _level_hud_click_targets) {
        const auto& targets = *_level_hud_click_targets;
        if (std::find(targets.begin(), targets.end(), obj) != targets.end() &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // Deferred to the event loop so that the release is fully delivered before the modal
            // dialog starts its own loop. With `this` as context, the call is dropped if the bar
            // is destroyed first.
            QTimer::singleShot(0, this, [this] { _open_progress_dialog(); });
            // Consuming the release keeps it from travelling up to the parent. A click on a label
            // would otherwise reach the card, also a target, and queue a second opening.
            return true;
        }
    }
    return QFrame::eventFilter(obj, event);
}

void LevelTrainingStatusBar::_open_progress_dialog() {
    // Checked when the deferred call runs, so a click queued just before training was switched off
    // opens nothing.
    if (!app->level_based_training()) return;
    // Releases queued before the dialog opened, or a click inside its modal loop, find it open.
    if (_progress_dialog_open) return;
    _progress_dialog_open = true;
    // Both handlers fall through to the reset of the flag below. An exception that escaped would
    // enter Qt's event loop and leave the flag set, and no later click could open the roadmap.
    try {
        app->show_progress_dialog();
    } catch (const std::exception& e) {
        report_core_failure(QStringLiteral("level roadmap: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        report_core_failure(QStringLiteral("level roadmap: unknown error"));
    }
    _progress_dialog_open = false;
}

}  // namespace tessaro
