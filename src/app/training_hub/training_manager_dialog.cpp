// The practice centre's construction: window, theme, header, the three cards, footer, wiring.

#include "app/training_hub/training_manager_dialog.h"

#include "app/training_hub/training_hub_host.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/ini/ini_file.h"
#include "support/themes.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/fund_challenge_constants.h"
#include "trading/fund_challenge_section.h"
#include "widgets/decimal_field.h"
#include "widgets/marks_room.h"
#include "widgets/prompt_service.h"
#include "widgets/screen_room.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace tessaro {

namespace {

// The hub opens at 980 × 760 where the screen has room for it and can be narrowed by hand to 900 ×
// 680, so each START value has to stay at or above its MIN value.
constexpr int MIN_WIDTH = 900;
constexpr int MIN_HEIGHT = 680;
constexpr int START_WIDTH = 980;
constexpr int START_HEIGHT = 760;
constexpr int STATUS_INTERVAL_MS = 1000;
// A field's refusal at the card's width: what is wrong with the text, then what the field keeps.
constexpr int REFUSAL_LINES = 2;
constexpr int MODE_BUTTON_MIN_HEIGHT = 96;
// A push button never wraps, so its text would set the content's least width and push the cards
// past the scroll area's right edge (which has no horizontal scroll bar); the buttons may narrow.
constexpr int MODE_BUTTON_MIN_WIDTH = 160;
// A push button does not wrap: a mode's description is broken into lines that fit a card of the
// hub's width (two cards a row) in the card's 11 px bold font.
constexpr int MODE_TEXT_WRAP_PX = 360;
// wrapped_to measures with a font of this size. The wrapped lines fit MODE_TEXT_WRAP_PX only while
// the buttons are drawn at the same size and weight, so a change of the card's font has to be made
// here as well.
constexpr int MODE_CARD_FONT_PX = 11;

// Greedy word wrap: words join the current line until the next one would push it past `width_px`,
// then a new line starts. With a width of 100 and words measuring 60, 50 and 30, the first stands
// alone (60 + 50 is too wide) and the other two share the second line. Runs of spaces collapse to
// one, and an empty text gives an empty string.
QString wrapped_to(const QString& text, const QFontMetrics& metrics, int width_px) {
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // The emptiness test lets a single word wider than `width_px` take a line of its own,
        // uncut; without it an empty line would be put out ahead of such a first word.
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width_px) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    // The loop puts out a line only when the next word overflows it, so the last line is still
    // pending here.
    if (!line.isEmpty()) lines << line;
    return lines.join(QLatin1Char('\n'));
}
constexpr int BADGE_SIZE = 30;
constexpr int ICON_SIZE = 56;
constexpr const char* SETTINGS = "Settings";
constexpr const char* FUND = "FundChallenge";
// These texts are the stored values as well as the Vietnamese labels: the saved
// `training_duration` is looked up among them by exact text, so rewording one would orphan
// settings already saved with it.
constexpr const char* DURATIONS[] = {"10 phút", "15 phút", "20 phút", "25 phút", "30 phút", "45 phút", "60 phút"};
// Amounts in USD. Each becomes the stored key "<amount> USD", for example "50000 USD", and a
// separately formatted label.
constexpr int PACKAGES[] = {5000, 10000, 15000, 20000, 50000, 100000, 400000};

// Takes the length from the view, which need not end in a null character.
QString u8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
QString u8(const char* text) { return QString::fromUtf8(text); }

// The object name is the handle by which a Qt style sheet can pick out the label, so these names
// have to agree with the hub's style sheet. The label has no parent yet; the layout it is added to
// brings it under the dialog.
QLabel* make_label(const QString& text, const char* name) {
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// A stored truth word of [FundChallenge]; a text that is no boolean word takes the fallback with
// one line, so a hand-edited file never keeps the hub from opening.
// The hub reads `enabled` again on every refresh, so `told` keeps it to one line per hub.
bool fund_boolean(const ini::IniFile& config, std::string_view key, bool fallback, bool& told) {
    // A file without the section is the ordinary case of a challenge not yet set up: it gives the
    // fallback with no log line and leaves `told` as it was.
    if (!config.has_section(u8(FUND))) return fallback;
    try {
        return config.getboolean(u8(FUND), u8(key), fallback);
    } catch (const Error& error) {
        // Only the log line depends on `told`; the fallback is returned on every failed read. The
        // caller owns the flag, so its lifetime decides how often the line can appear.
        if (!told) write_core_line(QStringLiteral("FundChallenge/%1: %2").arg(u8(key), error.message()));
        told = true;
        return fallback;
    }
}

// Gives the stored text unparsed. The fallback stands in for a missing section or key, not for a
// text that makes no sense as a number.
QString fund_text(const ini::IniFile& config, std::string_view key, std::string_view fallback) {
    if (!config.has_section(u8(FUND))) return u8(fallback);
    return config.get(u8(FUND), u8(key), u8(fallback));
}

}  // namespace

// `key` is the identity of a mode, compared as exact text, while `title` and `description` pass
// through ui_text before they are shown. Entry 0 is also what mode_meta returns for an unknown key
// and what the reaction card selects when no mode is stored, so the normal mode has to stay first.
// `row` and `column` place the four in a 2 × 2 grid.
const std::array<HubModeMeta, 4> TrainingManagerDialog::MODE_META{{
    {"Bình thường", "⚪", "BÌNH THƯỜNG", "Tự do điều khiển replay và vào lệnh.", 1, 0, 0},
    {"Dễ", "🟢", "DỄ", "Replay tự chạy · tốc độ tối thiểu x10 · vào lệnh tự do.", 2, 0, 1},
    {"Trung bình", "🟡", "TRUNG BÌNH", "Replay tự chạy · tối thiểu x20 · khóa lệnh ngẫu nhiên 5–30 giây.", 5, 1, 0},
    {"Khó", "🔴", "KHÓ", "Replay tự chạy · tối thiểu x25 · khóa lệnh ngẫu nhiên 2–5 giây.", 6, 1, 1},
}};

// Compares the key exactly, so "Khó" gives 6, while an unknown or empty mode gives 1, the level of
// the normal mode.
int TrainingManagerDialog::required_level(const QString& mode) {
    for (const auto& meta : MODE_META)
        if (u8(meta.key) == mode) return meta.required_level;
    return 1;
}

// The reference points into the static table, so a caller may keep it beyond the dialog's life.
const HubModeMeta& TrainingManagerDialog::mode_meta(const QString& mode) {
    for (const auto& meta : MODE_META)
        if (u8(meta.key) == mode) return meta;
    return MODE_META[0];
}

// The build order matters: theme tokens before the style sheet made from them, all controls before
// wire(), which connects them and runs the first refreshes. `app` and `backtest_app` both refer to
// the host without owning it, so the host has to outlive the dialog.
TrainingManagerDialog::TrainingManagerDialog(TrainingHubHost& host, QWidget* parent)
    : QDialog(parent ? parent : host.window_widget()), app(host), backtest_app(&host) {
    setWindowTitle(ui_text("Trung tâm luyện tập"));
    setModal(true);
    setMinimumSize(MIN_WIDTH, MIN_HEIGHT);
    // A laptop's screen is lower than the hub with its title bar: its cards scroll.
    resize_within_screen(*this, QSize(START_WIDTH, START_HEIGHT));

    // The configuration is dereferenced without a check here and in the card builders, so the host
    // needs to have one before the hub is opened.
    ini::IniFile& config = *app.config();
    _theme_name = config.get(u8(SETTINGS), QStringLiteral("theme"), u8(DEFAULT_THEME_NAME));
    const Theme* shown = app.theme();
    // The theme the host is showing wins; the stored name is looked up only when the host has
    // none. `_theme_name` holds the stored name in either case, so it can differ from the theme in
    // use.
    _theme = shown ? shown : &theme_by_name(_theme_name);
    // Fills `_c`, which _apply_dialog_theme turns into the style sheet; swapped, the sheet would
    // be made from tokens not yet set.
    _build_theme_tokens();
    _apply_dialog_theme();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(22, 20, 22, 18);
    root->setSpacing(16);
    // Header and footer go straight into the root layout, outside the scroll area, so the status
    // chips and the Apply button stay in view while the cards scroll.
    build_header(root);

    auto* scroll = new QScrollArea;
    // The content follows the width of the view, which makes the word-wrapped labels break at that
    // width; with the horizontal bar switched off, anything wider would be cut.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("trainingHubContent"));
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(2, 2, 6, 2);
    body->setSpacing(14);

    build_level_card(body);
    build_reaction_card(body);
    build_fund_card(body);
    // Takes up the spare height in a tall window, so the cards stay together at the top instead of
    // being spread apart.
    body->addStretch(1);
    scroll->setWidget(content);
    root->addWidget(scroll, 1);
    build_footer(root);
    // Has to come last: it reads the controls of all three cards and starts the refreshes that
    // work on them.
    wire();
}

TrainingManagerDialog::~TrainingManagerDialog() = default;

void TrainingManagerDialog::_build_theme_tokens() { _c = build_hub_theme_tokens(*_theme); }

void TrainingManagerDialog::_apply_dialog_theme() { setStyleSheet(hub_style_sheet(_c)); }

// Stacks a title over a wrapping hint as one widget, so that a caption fills a single grid cell
// above its field. The box is returned without a parent; adding it to a grid hands it over.
QWidget* TrainingManagerDialog::_field_caption(const QString& title, const QString& subtitle) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* caption = make_label(ui_text(title), "fieldLabel");
    keep_marks_room(caption);
    auto* hint = make_label(ui_text(subtitle), "hintText");
    hint->setWordWrap(true);
    layout->addWidget(caption);
    layout->addWidget(hint);
    return box;
}

// Lays out icon, titles and a column of two chips. Only the profile chip gets its text here, from
// the host's profile and level; `header_overview` and `quick_status_chip` start out empty.
void TrainingManagerDialog::build_header(QVBoxLayout* root) {
    auto* header = new QFrame;
    header->setObjectName(QStringLiteral("trainingHubHeader"));
    auto* header_layout = new QHBoxLayout(header);
    header_layout->setContentsMargins(20, 18, 20, 18);
    header_layout->setSpacing(16);

    auto* icon = make_label(ui_text("🎓"), "trainingHubIcon");
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(ICON_SIZE, ICON_SIZE);
    header_layout->addWidget(icon);

    auto* title_box = new QVBoxLayout;
    title_box->setSpacing(4);
    QLabel* hub_title = make_label(ui_text("TRUNG TÂM LUYỆN TẬP"), "trainingHubTitle");
    keep_marks_room(hub_title);
    title_box->addWidget(hub_title);
    auto* subtitle =
        make_label(ui_text("Điểm điều khiển tập trung cho Level, phản xạ và mô phỏng thi quỹ."), "trainingHubSubtitle");
    subtitle->setWordWrap(true);
    title_box->addWidget(subtitle);
    header_overview = make_label(ui_text(QString()), "headerOverview");
    header_overview->setWordWrap(true);
    title_box->addWidget(header_overview);
    // Stretch 1 gives the titles all the spare width, while the icon and the chip column keep
    // their own.
    header_layout->addLayout(title_box, 1);

    auto* summary_col = new QVBoxLayout;
    summary_col->setSpacing(10);
    profile_chip = make_label(profile_chip_text(), "trainingHubChip");
    profile_chip->setAlignment(Qt::AlignCenter);
    profile_chip->setMinimumHeight(34);
    summary_col->addWidget(profile_chip);
    quick_status_chip = make_label(ui_text(QString()), "quickStatusChip");
    quick_status_chip->setAlignment(Qt::AlignCenter);
    quick_status_chip->setMinimumHeight(30);
    summary_col->addWidget(quick_status_chip);
    header_layout->addLayout(summary_col);
    root->addWidget(header);
}

// Builds the frame and heading row shared by the three cards. It hands back three things: the card
// as the result, the layout for the caller's further rows through `layout`, and the heading's chip
// through `chip`. The card has no parent until the caller adds it to the body.
QFrame* TrainingManagerDialog::build_card_frame(QVBoxLayout*& layout, const char* number, const char* title,
                                                const char* description, QLabel*& chip, const char* chip_name,
                                                const char* chip_text, bool own_spacing) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("trainingCard"));
    layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(12);
    auto* head = new QHBoxLayout;
    // When `own_spacing` is false the heading keeps the spacing of the widget style. Of the three
    // cards only the level card passes true.
    if (own_spacing) head->setSpacing(12);
    auto* badge = make_label(ui_text(number), "sectionNumber");
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(BADGE_SIZE, BADGE_SIZE);
    head->addWidget(badge);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel* card_title = make_label(ui_text(title), "cardTitle");
    keep_marks_room(card_title);
    titles->addWidget(card_title);
    auto* desc = make_label(ui_text(description), "cardDescription");
    desc->setWordWrap(true);
    titles->addWidget(desc);
    head->addLayout(titles, 1);
    // `chip` is a reference to one of the dialog's members, so this assignment is what sets
    // `level_state_chip`, `reaction_head_chip` or `fund_state_chip`.
    chip = make_label(ui_text(chip_text), chip_name);
    chip->setAlignment(Qt::AlignCenter);
    head->addWidget(chip);
    layout->addLayout(head);
    return card;
}

// Passes an empty chip text and leaves the banner empty, since both depend on state that is worked
// out after the build.
void TrainingManagerDialog::build_level_card(QVBoxLayout* body) {
    QVBoxLayout* level_layout = nullptr;
    QFrame* level_card = build_card_frame(
        level_layout, "01", "LUYỆN TẬP THEO LEVEL",
        "Tự động áp dụng giới hạn, quyền mở khóa và nhịp luyện tập phù hợp với Level hiện tại.", level_state_chip,
        "stateChip", "", true);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    level_checkbox = new QCheckBox(ui_text("Bật chế độ luyện tập theo Level"));
    level_checkbox->setObjectName(QStringLiteral("masterToggle"));
    // Set before wire() connects `toggled`, so showing the host's current value does not run a
    // refresh on a half-built dialog. The other checkboxes are filled under the same rule.
    level_checkbox->setChecked(app.level_based_training());
    row->addWidget(level_checkbox, 0, Qt::AlignLeft);
    row->addStretch(1);
    level_layout->addLayout(row);
    level_info_banner = make_label(ui_text(QString()), "statusBanner");
    level_info_banner->setWordWrap(true);
    level_layout->addWidget(level_info_banner);
    body->addWidget(level_card);
}

// Makes one checkable button for each entry of MODE_META, then the session's duration and random
// jump. Values come from the host and the settings; nothing is written back here.
void TrainingManagerDialog::build_reaction_card(QVBoxLayout* body) {
    QVBoxLayout* reaction_layout = nullptr;
    QFrame* reaction_card = build_card_frame(
        reaction_layout, "02", "LUYỆN TẬP PHẢN ỨNG",
        "Chọn cường độ luyện tập và thời lượng phiên. Các mức bị khóa sẽ tự phản ánh theo Level.", reaction_head_chip,
        "subtleChip", "SẴN SÀNG", false);

    reaction_button_group = new QButtonGroup(this);
    // Checking one mode unchecks the one before it, so the trader cannot have two modes selected
    // at once. The group does not own the buttons; the card does, through its layout.
    reaction_button_group->setExclusive(true);
    auto* modes_grid = new QGridLayout;
    modes_grid->setHorizontalSpacing(10);
    modes_grid->setVerticalSpacing(10);
    const std::optional<QString> stored_mode = app.training_mode();
    // Covers both a host with no mode and one with an empty text; either selects the normal mode.
    const QString current_mode = stored_mode && !stored_mode->isEmpty() ? *stored_mode : u8(MODE_META[0].key);
    for (const HubModeMeta& meta : MODE_META) {
        const QString level = QString::number(meta.required_level);
        // The family comes from the dialog's font and only size and weight are set, because the
        // button that will draw the text does not exist yet and so cannot be asked for its
        // metrics.
        QFont card_font = font();
        card_font.setPixelSize(MODE_CARD_FONT_PX);
        card_font.setBold(true);
        // Icon and title, the level needed, then the description. The description is translated
        // before it is wrapped, because the line breaks have to fit the words actually shown.
        const QString text = u8(meta.icon) + QStringLiteral("  ") + ui_text(u8(meta.title)) + QLatin1Char('\n') +
                             ui_choice(QStringLiteral("Yêu cầu LV") + level, QStringLiteral("Requires LV") + level) +
                             QLatin1Char('\n') +
                             wrapped_to(ui_text(u8(meta.description)), QFontMetrics(card_font), MODE_TEXT_WRAP_PX);
        auto* button = new QPushButton(text);
        button->setObjectName(QStringLiteral("reactionModeCard"));
        button->setCheckable(true);
        button->setMinimumHeight(MODE_BUTTON_MIN_HEIGHT);
        button->setMinimumWidth(MODE_BUTTON_MIN_WIDTH);
        // Buttons in a row share the width evenly as it grows, while their height stays at what
        // the text needs.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setToolTip(ui_text(u8(meta.description)));
        if (u8(meta.key) == current_mode) button->setChecked(true);
        reaction_button_group->addButton(button);
        // Keeps the untranslated key beside its button, so a mode can be found from its button,
        // and the reverse, without reading the label.
        reaction_mode_buttons.emplace_back(u8(meta.key), button);
        modes_grid->addWidget(button, meta.row, meta.column);
    }
    reaction_layout->addLayout(modes_grid);

    auto* session = new QFrame;
    session->setObjectName(QStringLiteral("subCard"));
    auto* grid = new QGridLayout(session);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    grid->addWidget(_field_caption(ui_text("THỜI LƯỢNG PHIÊN"), ui_text("Thời gian cho một phiên phản xạ")), 0, 0);
    duration_combo = new QComboBox;
    for (const char* duration : DURATIONS) {
        const QString vi = u8(duration);
        // The label follows the language but the item data stays Vietnamese: an English screen
        // shows "30 min" and holds "30 phút". A saved duration is therefore still found after a
        // change of language.
        duration_combo->addItem(ui_choice(vi, QString(vi).replace(QStringLiteral("phút"), QStringLiteral("min"))), vi);
    }
    const QString saved = app.config()->get(u8(SETTINGS), QStringLiteral("training_duration"), u8(DEFAULT_DURATION));
    // With no saved value the lookup uses "30 phút" and finds index 4. A saved text that is not in
    // the list makes findData return -1, which is raised to 0 and so selects "10 phút".
    duration_combo->setCurrentIndex(std::max(0, duration_combo->findData(saved)));
    grid->addWidget(duration_combo, 1, 0);
    grid->addWidget(_field_caption(ui_text("RANDOM JUMP"), ui_text("Bật để xáo trộn thời điểm luyện tập")), 0, 1);
    random_jump_checkbox = new QCheckBox(ui_text("Nhảy mốc thời gian ngẫu nhiên"));
    random_jump_checkbox->setChecked(app.random_jump_enabled());
    grid->addWidget(random_jump_checkbox, 1, 1, Qt::AlignLeft);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    reaction_layout->addWidget(session);

    reaction_status = make_label(ui_text(QString()), "statusBanner");
    reaction_status->setWordWrap(true);
    reaction_layout->addWidget(reaction_status);

    training_report_btn = new QPushButton(ui_text("📊  Xem báo cáo các phiên luyện tập"));
    training_report_btn->setObjectName(QStringLiteral("secondaryButton"));
    training_report_btn->setCursor(Qt::PointingHandCursor);
    training_report_btn->setToolTip(ui_text("Mở báo cáo tổng hợp các phiên luyện tập đã lưu"));
    // The dialog passes itself along so the report can open above this modal window rather than
    // behind it.
    connect(training_report_btn, &QPushButton::clicked, this, [this] { backtest_app->show_all_training_reports(this); });
    reaction_layout->addWidget(training_report_btn, 0, Qt::AlignRight);
    body->addWidget(reaction_card);
}

// Builds the card from the top down: switch, lock banner, challenge rules, behaviour tracking.
// Parts are handed on through members, so a part has to be made before the helper that places it
// is called.
void TrainingManagerDialog::build_fund_card(QVBoxLayout* body) {
    QVBoxLayout* fund_layout = nullptr;
    QFrame* fund_card =
        build_card_frame(fund_layout, "03", "LUYỆN THI QUỸ",
                         "Mô phỏng bộ quy tắc Challenge với Max Loss, Daily Loss, Consistency và Profit Target.",
                         fund_state_chip, "stateChip", "", false);
    const ini::IniFile& config = *app.config();

    fund_checkbox = new QCheckBox(ui_text("Kích hoạt chế độ luyện thi quỹ"));
    fund_checkbox->setObjectName(QStringLiteral("masterToggle"));
    // Starts from the stored `enabled` word and falls back to the host's own flag when that word
    // is missing or unreadable.
    fund_checkbox->setChecked(stored_fund_enabled());
    fund_layout->addWidget(fund_checkbox);

    fund_lock_banner = make_label(ui_text(QString()), "lockedBanner");
    fund_lock_banner->setWordWrap(true);
    fund_lock_banner->hide();
    fund_layout->addWidget(fund_lock_banner);

    fund_config_container = new QFrame;
    fund_config_container->setObjectName(QStringLiteral("subCard"));
    auto* fund_grid = new QGridLayout(fund_config_container);
    fund_grid->setContentsMargins(14, 12, 14, 12);
    fund_grid->setHorizontalSpacing(14);
    fund_grid->setVerticalSpacing(10);

    fund_package_combo = new QComboBox;
    for (const int amount : PACKAGES) {
        // The canonical text is the item's data and is what the stored package is compared with;
        // the label may show the amount in any form the converter gives it.
        const QString canonical = QString::number(amount) + QStringLiteral(" USD");
        QString display_name;
        try {
            const CurrencyConverter* converter = app.converter();
            // Turns a missing converter into an exception, so it takes the same logged fallback as
            // a converter that fails to format.
            if (!converter) throw Error(QStringLiteral("no converter"));
            display_name = converter->format(double(amount));
        } catch (...) {
            log_caught_failure("TrainingManagerDialog::build_fund_card (package name)");
            // Only this item falls back; the fallback's own failure ends the construction.
            display_name = CurrencyConverter(app.config()).format(double(amount));
        }
        fund_package_combo->addItem(display_name, canonical);
    }
    const int package_idx = fund_package_combo->findData(fund_text(config, FUND_KEY_PACKAGE, FUND_DISPLAY_DEFAULT_PACKAGE));
    // A stored package that is not in the list leaves the combo on its first entry, 5000 USD,
    // which Qt selected when it was added. Passing the -1 on would clear the selection instead.
    if (package_idx >= 0) fund_package_combo->setCurrentIndex(package_idx);

    // Places `fund_package_combo` in the grid beside the fields it creates, so the combo has to be
    // filled by now.
    build_fund_rules(fund_grid);
    fund_layout->addWidget(fund_config_container);
    build_behaviour(fund_layout);
    body->addWidget(fund_card);
}

// Creates the six challenge fields from their stored texts and lays them out in pairs, captions in
// the even rows and fields in the odd rows beneath them. The literal texts are the values shown
// when nothing is stored, for example a maximum loss of 10 %.
void TrainingManagerDialog::build_fund_rules(QGridLayout* grid) {
    const ini::IniFile& config = *app.config();
    max_dd_edit = make_number_field(HubField::MaxDrawdown, fund_text(config, FUND_KEY_MAX_DRAWDOWN, "10"));
    daily_loss_edit = make_number_field(HubField::DailyLoss, fund_text(config, FUND_KEY_DAILY_LOSS, "5"));
    consistency_edit = make_number_field(HubField::Consistency, fund_text(config, FUND_KEY_CONSISTENCY, "40"));
    profit_target_edit = make_number_field(HubField::ProfitTarget, fund_text(config, FUND_KEY_PROFIT_TARGET, "10"));
    min_trading_days_edit =
        make_number_field(HubField::MinTradingDays, fund_text(config, FUND_KEY_MIN_TRADING_DAYS, "4"));
    max_challenge_days_edit =
        make_number_field(HubField::MaxChallengeDays, fund_text(config, FUND_KEY_MAX_CHALLENGE_DAYS, "30"));

    grid->addWidget(_field_caption(ui_text("GÓI CHALLENGE"), ui_text("Quy mô tài khoản mô phỏng")), 0, 0);
    grid->addWidget(_field_caption(QStringLiteral("MAX LOSS"), ui_text("Giới hạn lỗ tối đa (%)")), 0, 1);
    grid->addWidget(fund_package_combo, 1, 0);
    grid->addWidget(max_dd_edit, 1, 1);
    grid->addWidget(_field_caption(QStringLiteral("DAILY LOSS"), ui_text("Giới hạn lỗ trong ngày (%)")), 2, 0);
    grid->addWidget(_field_caption(QStringLiteral("CONSISTENCY"), ui_text("Tỷ lệ consistency tối đa (%)")), 2, 1);
    grid->addWidget(daily_loss_edit, 3, 0);
    grid->addWidget(consistency_edit, 3, 1);
    grid->addWidget(_field_caption(QStringLiteral("PROFIT TARGET"), ui_text("Mục tiêu lợi nhuận (%)")), 4, 0);
    grid->addWidget(_field_caption(ui_choice(QStringLiteral("NGÀY TỐI THIỂU"), QStringLiteral("MIN DAYS")),
                                   ui_choice(QStringLiteral("Số ngày giao dịch tối thiểu"),
                                             QStringLiteral("Minimum trading days"))),
                    4, 1);
    grid->addWidget(profit_target_edit, 5, 0);
    grid->addWidget(min_trading_days_edit, 5, 1);
    grid->addWidget(_field_caption(ui_choice(QStringLiteral("THỜI HẠN"), QStringLiteral("DEADLINE")),
                                   ui_choice(QStringLiteral("Thời hạn Challenge (ngày)"),
                                             QStringLiteral("Challenge deadline (days)"))),
                    6, 0);
    grid->addWidget(max_challenge_days_edit, 7, 0);
    // Made after the fields that report to it, which works because refusal_line_of reads the
    // member when a refusal arrives, not when the field is connected. It spans both columns of row
    // 8, under the last field.
    fund_refusal_line = new RefusalLine(nullptr, REFUSAL_LINES);
    grid->addWidget(fund_refusal_line, 8, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
}

// Adds the behaviour sub-card, then the status banner and history button that close the fund card.
// `behavior_config_container` also serves refusal_line_of as the test for which fields belong to
// this sub-card, so all four fields have to stay inside it.
void TrainingManagerDialog::build_behaviour(QVBoxLayout* fund_layout) {
    const ini::IniFile& config = *app.config();
    behavior_config_container = new QFrame;
    behavior_config_container->setObjectName(QStringLiteral("subCard"));
    auto* behavior_grid = new QGridLayout(behavior_config_container);
    behavior_grid->setContentsMargins(14, 12, 14, 12);
    behavior_grid->setHorizontalSpacing(14);
    behavior_grid->setVerticalSpacing(9);

    behavior_tracking_checkbox =
        new QCheckBox(ui_choice(QStringLiteral("Theo dõi kỷ luật hành vi (chỉ cảnh báo, không làm fail Challenge)"),
                                QStringLiteral("Track behavioral discipline (warnings only; does not fail the Challenge)")));
    // This key is read once for each dialog, so a local flag is enough; `enabled` is read
    // repeatedly and needs the member `_bad_enabled_told`.
    bool told = false;
    behavior_tracking_checkbox->setChecked(fund_boolean(config, FUND_KEY_BEHAVIOR_TRACKING, true, told));
    behavior_grid->addWidget(behavior_tracking_checkbox, 0, 0, 1, 2);

    revenge_window_edit = make_number_field(HubField::RevengeWindow, fund_text(config, FUND_KEY_REVENGE_WINDOW, "2"));
    risk_after_loss_edit =
        make_number_field(HubField::RiskAfterLoss, fund_text(config, FUND_KEY_RISK_AFTER_LOSS, "150"));
    overtrade_max_edit = make_number_field(HubField::OvertradeMax, fund_text(config, FUND_KEY_OVERTRADE_MAX, "4"));
    overtrade_window_edit =
        make_number_field(HubField::OvertradeWindow, fund_text(config, FUND_KEY_OVERTRADE_WINDOW, "10"));

    // Picks the language for title and hint together. It captures nothing, which works because
    // _field_caption is static.
    const auto caption = [](const char* vi_title, const char* en_title, const char* vi_hint, const char* en_hint) {
        return _field_caption(ui_choice(u8(vi_title), u8(en_title)), ui_choice(u8(vi_hint), u8(en_hint)));
    };
    behavior_grid->addWidget(caption("SAU LỆNH THUA", "AFTER A LOSS", "Khoảng thời gian xem là vào lại quá nhanh (phút)",
                                     "Quick re-entry window (minutes)"),
                             1, 0);
    behavior_grid->addWidget(caption("TĂNG RỦI RO", "RISK INCREASE", "Ngưỡng risk/lot so với lệnh thua trước (%)",
                                     "Risk/lot threshold vs previous losing trade (%)"),
                             1, 1);
    behavior_grid->addWidget(revenge_window_edit, 2, 0);
    behavior_grid->addWidget(risk_after_loss_edit, 2, 1);
    behavior_grid->addWidget(caption("OVERTRADING", "OVERTRADING", "Số lệnh tối đa trong một cửa sổ thời gian",
                                     "Maximum entries in one time window"),
                             3, 0);
    behavior_grid->addWidget(
        caption("CỬA SỔ", "WINDOW", "Khoảng thời gian theo dõi (phút)", "Monitoring window (minutes)"), 3, 1);
    behavior_grid->addWidget(overtrade_max_edit, 4, 0);
    behavior_grid->addWidget(overtrade_window_edit, 4, 1);
    behavior_refusal_line = new RefusalLine(nullptr, REFUSAL_LINES);
    behavior_grid->addWidget(behavior_refusal_line, 5, 0, 1, 2);
    behavior_grid->setColumnStretch(0, 1);
    behavior_grid->setColumnStretch(1, 1);
    fund_layout->addWidget(behavior_config_container);

    fund_status = make_label(ui_text(QString()), "statusBanner");
    fund_status->setWordWrap(true);
    fund_layout->addWidget(fund_status);

    fund_history_btn = new QPushButton(
        ui_choice(QStringLiteral("📜  Xem lịch sử kết quả thi quỹ"), QStringLiteral("📜  View Challenge Results History")));
    fund_history_btn->setObjectName(QStringLiteral("secondaryButton"));
    fund_history_btn->setCursor(Qt::PointingHandCursor);
    fund_history_btn->setToolTip(
        ui_choice(QStringLiteral("Xem kết quả từng phiên thi quỹ: đạt/trượt, ngày thi và lợi nhuận"),
                  QStringLiteral("View challenge session results: pass/fail, dates and profit")));
    // Opened from the host with this dialog passed along, like the practice report.
    connect(fund_history_btn, &QPushButton::clicked, this, [this] { app.show_fund_challenge_history(this); });
    fund_layout->addWidget(fund_history_btn, 0, Qt::AlignRight);
}

// Holds the dialog's two ways out: Cancel closes it through QDialog::reject without calling
// _apply, so the values in the controls go with the dialog, while Apply hands over to _apply,
// which decides whether it closes.
void TrainingManagerDialog::build_footer(QVBoxLayout* root) {
    auto* footer = new QFrame;
    footer->setObjectName(QStringLiteral("footerBar"));
    auto* footer_layout = new QHBoxLayout(footer);
    footer_layout->setContentsMargins(16, 12, 16, 12);
    footer_layout->setSpacing(10);
    auto* footer_note = make_label(ui_text("Các thay đổi chỉ được áp dụng khi bạn bấm Áp dụng."), "footerHint");
    footer_note->setWordWrap(true);
    footer_layout->addWidget(footer_note, 1);
    cancel_btn = new QPushButton(ui_text("Hủy"));
    cancel_btn->setObjectName(QStringLiteral("secondaryButton"));
    cancel_btn->setMinimumWidth(110);
    apply_btn = new QPushButton(ui_text("Áp dụng"));
    apply_btn->setObjectName(QStringLiteral("primaryButton"));
    apply_btn->setMinimumWidth(126);
    connect(cancel_btn, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_btn, &QPushButton::clicked, this, &TrainingManagerDialog::_apply);
    footer_layout->addWidget(cancel_btn);
    footer_layout->addWidget(apply_btn);
    root->addWidget(footer);
}

// Connects the controls to the refreshes once they hold their initial values, then starts the
// timer and runs the first pass. Qt calls the slots of one signal in the order they were
// connected, so a change of the level switch updates availability first, then the reaction status,
// then the level summary.
void TrainingManagerDialog::wire() {
    connect(level_checkbox, &QCheckBox::toggled, this, &TrainingManagerDialog::_refresh_availability);
    connect(level_checkbox, &QCheckBox::toggled, this, &TrainingManagerDialog::_refresh_reaction_status);
    connect(level_checkbox, &QCheckBox::toggled, this, &TrainingManagerDialog::_refresh_level_summary);
    connect(fund_checkbox, &QCheckBox::toggled, this, &TrainingManagerDialog::_refresh_availability);
    connect(behavior_tracking_checkbox, &QCheckBox::toggled, this, &TrainingManagerDialog::_refresh_fund_fields);
    connect(random_jump_checkbox, &QCheckBox::toggled, this, &TrainingManagerDialog::_refresh_reaction_status);
    connect(duration_combo, &QComboBox::currentIndexChanged, this, &TrainingManagerDialog::_refresh_reaction_status);
    // `toggled` also fires when code changes a button, and in the exclusive group a switch of mode
    // fires it twice, once for the button going off and once for the one coming on. The refreshes
    // connected here have to bear being run in between and more than once for one click.
    for (const auto& [mode, button] : reaction_mode_buttons) {
        connect(button, &QPushButton::toggled, this, &TrainingManagerDialog::_refresh_reaction_status);
        connect(button, &QPushButton::toggled, this, &TrainingManagerDialog::_refresh_availability);
    }
    // Polls for changes that no control of the dialog signals, such as a different state in the
    // host. As a child of the dialog the timer is destroyed with it.
    _status_timer = new QTimer(this);
    connect(_status_timer, &QTimer::timeout, this, &TrainingManagerDialog::_refresh_availability);
    _status_timer->start(STATUS_INTERVAL_MS);
    // The first timeout comes a full second later, so without these calls the hub would open with
    // empty banners and unadjusted controls.
    _refresh_availability();
    _refresh_level_summary();
}

// Range and display name come from the rule of `field`, so field and rule cannot drift apart. The
// text is set before `refused` is connected, so loading a stored value does not reach
// tell_refused.
DecimalLineEdit* TrainingManagerDialog::make_number_field(HubField field, const QString& text) {
    // A stored text stands as stored, even one the field would refuse: Apply refuses it by name.
    auto* edit = new DecimalLineEdit(hub_rule(field).range);
    edit->setText(text);
    edit->set_field_name(QString::fromUtf8(hub_rule(field).name));
    edit->setAlignment(Qt::AlignRight);
    // The field has taken back the text it held before the typing: one the trader did not type.
    connect(edit, &DecimalLineEdit::refused, this, [this, edit](const QString& message) {
        tell_refused(edit, message, RefusalLine::FieldHolds::TakenBack);
    });
    return edit;
}

// Decides by containment, not by a list of fields: a field inside the behaviour sub-card gets that
// card's line, and any other gets the challenge's line. That includes the time before the
// behaviour sub-card exists.
RefusalLine* TrainingManagerDialog::refusal_line_of(const QWidget* field) const {
    return behavior_config_container && behavior_config_container->isAncestorOf(field) ? behavior_refusal_line
                                                                                       : fund_refusal_line;
}

// Shows the refusal in the line of the field's own card, then scrolls to it. `holds` tells the
// line what the field contains now, for instance TakenBack when the typing was undone. The line
// has to exist by then, so this may run only after both sub-cards are built.
void TrainingManagerDialog::tell_refused(DecimalLineEdit* field, const QString& message, RefusalLine::FieldHolds holds) {
    RefusalLine* line = refusal_line_of(field);
    line->tell(message, field, holds);
    // The centre scrolls: the refusal and its field are brought into view, the field last, so a
    // card taller than the view still shows the field the refusal names.
    for (QWidget* p = line; p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            // Zero margins move the view no further than the line needs; the field's call after it
            // uses Qt's default margins and has the last word on the position.
            area->ensureWidgetVisible(line, 0, 0);
            area->ensureWidgetVisible(field);
            break;
        }
}

// A value's position is its meaning: the order has to follow HubField, so a new field goes in at
// the same place in both. An array with too few entries still compiles and would end in null
// pointers.
std::array<DecimalLineEdit*, HUB_FIELD_COUNT> TrainingManagerDialog::number_fields() const {
    return {max_dd_edit,         daily_loss_edit,      consistency_edit,   profit_target_edit,
            min_trading_days_edit, max_challenge_days_edit, revenge_window_edit, risk_after_loss_edit,
            overtrade_max_edit,  overtrade_window_edit};
}

// Const although it may write a log line: `_bad_enabled_told` is mutable and limits that line to
// one for the life of the dialog.
bool TrainingManagerDialog::stored_fund_enabled() const {
    return fund_boolean(*app.config(), FUND_KEY_ENABLED, app.fund_challenge_enabled(), _bad_enabled_told);
}

// A host that knows no level counts as level 1, which is enough for the normal mode and below what
// the other three need.
long long TrainingManagerDialog::current_level() const { return app.user_level().value_or(1); }

// Returns the stored form, such as "30 phút", whatever language the list is shown in. A combo with
// no current entry gives empty data and so the default.
QString TrainingManagerDialog::selected_duration() const {
    const QString data = duration_combo->currentData().toString();
    return data.isEmpty() ? QString::fromUtf8(DEFAULT_DURATION) : data;
}

// A missing and an empty profile are treated alike: with no level either, the chip reads "UNKNOWN
// •  LV1".
QString TrainingManagerDialog::profile_chip_text() const {
    const std::optional<QString> profile = app.user_profile();
    const QString name = profile && !profile->isEmpty() ? *profile : QStringLiteral("UNKNOWN");
    return ui_text(name + QStringLiteral("  •  LV") + QString::number(current_level()));
}

// Builds a new dialog for each opening, so its controls start from the host's and the settings'
// values of that moment. The call blocks until the dialog closes, while events, including the
// status timer's, go on being handled.
void run_training_hub(TrainingHubHost& host, QWidget* parent) {
    {
        // Released right after its modal run, so its status timer ends with it: a closed hub
        // never refreshes again.
        auto hub = std::make_unique<TrainingManagerDialog>(host, parent);
        hub->exec();
    }
    // Runs after Cancel as well as after Apply, since the result of exec() is not looked at, and
    // only once the dialog is destroyed.
    host._update_training_manager_button();
}

}  // namespace tessaro
