/*
 * Builds a fixed-size survey window whose pages sit in one stack, and turns the clicks and typed
 * dong amounts into a survey record. Construction makes only the first question; its answer
 * appends the beginner or the trader pages, and the click on the last question builds the capital
 * page from the answers so far. Each option button goes through next_step, which stores the letter
 * and then moves the stack. On the capital page each edit regroups the typed digits, refreshes the
 * amount beside the field and then the estimate card, with dong turned into dollars by one rate
 * fixed at construction. Finishing gathers answers, amounts and risk level into the record,
 * accepts the dialog and emits the result.
 */
#include "app/onboarding/user_survey_dialog.h"

#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "widgets/chevron_image.h"
#include "widgets/decimal_field.h"
#include "widgets/readable_colour.h"
#include "widgets/rounded_corners.h"
#include "widgets/marks_room.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

constexpr int SURVEY_WIDTH = 570;
constexpr int SURVEY_FRAME_RADIUS_PX = 20;  // the main frame's border-radius
constexpr int SURVEY_HEIGHT = 630;
constexpr int PROGRESS_START = 10;
// The highest value the questions may reach; the jump to 100 belongs to finalize_survey.
constexpr int PROGRESS_CAP = 95;
// Dong per dollar, used when the converter has no usable VND rate. The header starts
// rate_vnd_to_usd at the same number.
constexpr double DEFAULT_VND_RATE = 26350.0;
// Between the capital page's blocks: at 10 px the income-and-assets page is a few pixels taller
// than the fixed window once its estimate wraps (typed amounts, or the English texts), and the
// layout cuts the hint under the fields.
constexpr int CAPITAL_PAGE_SPACING_PX = 6;

// These exact strings are the combo's item data and go into the risk record; only the text on show
// passes through ui_text. The first one is preselected, because a combo box selects the first item
// it is given.
const char* const RISK_LEVELS[] = {"Thấp", "Trung bình", "Cao"};

const char* const FIELD_EDGE = "#bdc3c7";
// For the field that add_money_row is asked to stress; it is applied once when the row is built
// and has nothing to do with keyboard focus.
const char* const FOCUS_STYLE =
    "QLineEdit { background: #f0f8ff; color: #34495e; border: 1px solid #3498db; border-radius: 6px; padding: 8px; }";
const char* const HINT_STYLE = "font-size: 11.5px; color: #64748b; margin: 1px 0px 3px 0px;";
const char* const LABEL_STYLE = "color: #111827;";

// The survey's pages are white: its grey and red captions, and the blue under the finish button's
// white text, in their nearest shades that read there.
QString on_white(const char* colour) {
    // name() gives the colour as "#rrggbb", so the result can be put straight into a style sheet.
    return readable_on(QColor(Qt::white), QColor(QLatin1String(colour)), READABLE_TEXT).name();
}
QString grey_caption() { return on_white("#7f8c8d"); }

// A white field on the white page is its edge: the edge's grey in its nearest shade that reads
// there as a field's.
QString field_rule(const char* selector) {
    // The selector is a parameter so that the line edits and the risk combo share one look. Both
    // places are filled by one arg call, in the order selector, edge colour.
    return QStringLiteral("%1 { background: #ffffff; color: #34495e; border: 1px solid %2; border-radius: 6px; padding: 8px; }")
        .arg(QLatin1String(selector),
             readable_on(QColor(Qt::white), QColor(QLatin1String(FIELD_EDGE)), READABLE_FIELD_EDGE).name());
}

QLabel* make_label(const QString& text, const QString& style) {
    auto* label = new QLabel(text);
    label->setStyleSheet(style);
    return label;
}
QLabel* make_label(const QString& text, const char* style) { return make_label(text, QString::fromLatin1(style)); }

// The floor is used twice, in the label's style sheet and in show_amount, so both must read this
// constant.
constexpr int AMOUNT_MIN_WIDTH_PX = 74;

QString usd_style() {
    return QStringLiteral("color: %1; font-style: italic; min-width: %2px;").arg(grey_caption()).arg(AMOUNT_MIN_WIDTH_PX);
}

// The converted amount beside a money field: at least 74 px, and never narrower than its text, so
// that a long amount takes the room from the field (which scrolls its text) instead of being cut.
void show_amount(QLabel& label, const QString& text) {
    label.setText(text);
    // The style sheet's font counts in sizeHint only once the label is polished, and a new label
    // is not polished until it is shown. Without this the first width would be measured in the
    // default font.
    label.ensurePolished();
    label.setMinimumWidth(std::max(AMOUNT_MIN_WIDTH_PX, label.sizeHint().width()));
}

// A wrapped caption as narrow as it can be while its lines stay within the height of the field
// beside it; narrower, a third line is cut by the row (the page has a fixed size and no scroll
// area). The narrowest such width leaves the field column, and the hint under it, the most room.
void fit_caption_beside(QLabel& caption, QWidget& field) {
    // Both widgets need their style sheets applied before measuring: the field's padding decides
    // the height allowed, the caption's font decides where its lines break.
    caption.ensurePolished();
    field.ensurePolished();
    const int field_height = field.sizeHint().height();
    int narrow = caption.minimumSizeHint().width();
    // The upper bound is the width of the whole caption on one line, margins included. std::max
    // keeps the range valid when the minimum hint is already wider, and the loop then does not
    // run.
    int wide = std::max(narrow, caption.fontMetrics().horizontalAdvance(caption.text()) +
                                    caption.contentsMargins().left() + caption.contentsMargins().right());
    // A binary search that relies on a wrapped text never growing taller as it gets wider. With
    // bounds 60 and 200 it tries 130: if that fits, the range becomes 60 to 130, otherwise 131 to
    // 200. The + 1 makes the range shrink on every turn, so the loop ends with both bounds equal.
    while (narrow < wide) {
        const int width = (narrow + wide) / 2;
        if (caption.heightForWidth(width) <= field_height) wide = width;
        else narrow = width + 1;
    }
    caption.setMinimumWidth(narrow);
}

}  // namespace

// The rate is read once here, so a later change in a shared converter's rates does not alter how
// this dialog turns dong into dollars, although the converter still formats the results.
UserSurveyDialog::UserSurveyDialog(QWidget* parent, std::shared_ptr<CurrencyConverter> parent_converter,
                                   ini::IniFile* config)
    : QDialog(parent) {
    setWindowFlags(Qt::FramelessWindowHint | Qt::Dialog);
    // The window is a rectangle and the frame inside it is rounded; the translucent background
    // lets the corners outside the curve show what lies behind.
    setAttribute(Qt::WA_TranslucentBackground, true);
    setFixedSize(SURVEY_WIDTH, SURVEY_HEIGHT);
    if (parent_converter) {
        converter = std::move(parent_converter);
    } else {
        converter = std::make_shared<CurrencyConverter>(config);
        converter->display_currency = QStringLiteral("VND");
    }
    const double* rate = converter->rates.find(QStringLiteral("VND"));
    // The value is dong per dollar and is used as a divisor, so a missing, infinite, NaN, zero or
    // negative rate gives way to the default. At 26350, an amount of 26.350.000 dong becomes 1000
    // dollars.
    rate_vnd_to_usd = rate && std::isfinite(*rate) && *rate > 0.0 ? *rate : DEFAULT_VND_RATE;
    init_ui();
}

UserSurveyDialog::~UserSurveyDialog() = default;

void UserSurveyDialog::init_ui() {
    main_frame = new QFrame(this);
    main_frame->setObjectName(QStringLiteral("MainFrame"));
    main_frame->setGeometry(0, 0, SURVEY_WIDTH, SURVEY_HEIGHT);
    // The radius given here and the border-radius written in the style sheet below describe the
    // same curve, so they have to change together.
    keep_rounded_corners(this, main_frame, SURVEY_FRAME_RADIUS_PX);
    main_frame->setStyleSheet(QStringLiteral(
        "QFrame#MainFrame { background-color: white; border: 2px solid #3498db; border-radius: 20px; }"
        "QLabel { color: #2c3e50; }"));
    auto* layout = new QVBoxLayout(main_frame);
    layout->setContentsMargins(40, 30, 40, 30);

    auto* title = new QLabel(ui_text("Cá nhân hóa trải nghiệm"));
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold; color: #2980b9;"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* subtitle = new QLabel(ui_text("Chỉ mất ~2 phút để chúng tôi tối ưu lộ trình cho bạn"));
    subtitle->setStyleSheet(QStringLiteral("font-size: 13px; color: %1;").arg(grey_caption()));
    subtitle->setAlignment(Qt::AlignCenter);
    layout->addWidget(subtitle);

    progress_bar = new QSlider(Qt::Horizontal);
    progress_bar->setRange(0, 100);
    progress_bar->setValue(PROGRESS_START);
    progress_bar->setFixedHeight(8);
    // The slider serves only as a bar: disabled, it takes no mouse or keys, and its handle is 0 px
    // wide, so just the blue part up to the value is seen.
    progress_bar->setEnabled(false);
    progress_bar->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { height: 8px; background: #ecf0f1; border-radius: 4px; }"
        "QSlider::handle:horizontal { width: 0px; }"
        "QSlider::add-page:horizontal { background: #ecf0f1; }"
        "QSlider::sub-page:horizontal { background: #3498db; border-radius: 4px; }"));
    layout->addWidget(progress_bar);

    stack = new QStackedWidget;
    layout->addWidget(stack);
    // The first page added to an empty stack becomes the current one, so the question shows
    // without setCurrentIndex. Pages added later leave the current page alone.
    create_q1();
}

// Appends one page to the end of the stack, which takes ownership of it. Pages are therefore
// walked in the order they were created, and next_step needs no table of what follows what.
void UserSurveyDialog::create_question_page(const char* question, const Options& options, const QString& key) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 20, 0, 10);
    auto* label = new QLabel(ui_text(question));
    label->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600; margin-bottom: 10px;"));
    label->setWordWrap(true);
    layout->addWidget(label);
    for (const auto& [text, letter] : options) {
        auto* button = new QPushButton(ui_text(text));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral(
            "QPushButton { border: 1px solid #dcdde1; border-radius: 10px; padding: 15px; text-align: left; font-size: 14px; }"
            "QPushButton:hover { border: 1px solid #3498db; }"));
        const QString answer = QString::fromLatin1(letter);
        // Key and letter are captured by value because the options list is a temporary that is
        // gone long before the click. The letter is not translated, so the record is the same in
        // every interface language.
        connect(button, &QPushButton::clicked, this, [this, key, answer] { next_step(key, answer); });
        layout->addWidget(button);
    }
    layout->addStretch();
    stack->addWidget(page);
}

void UserSurveyDialog::create_q1() {
    create_question_page("Q1. Bạn đã từng giao dịch tiền thật chưa?",
                         {{"Chưa bao giờ (Beginner)", "A"},
                          {"Có, nhưng < 6 tháng", "B"},
                          {"Có, 6 tháng – 2 năm", "C"},
                          {"Có, > 2 năm (Kinh nghiệm)", "D"}},
                         QStringLiteral("Q1"));
}

void UserSurveyDialog::setup_branch_beginner() {
    // Three questions and the capital page. The count is the divisor for the progress bar, so it
    // must follow if a question is added or removed.
    total_steps_estimate = 4;
    create_question_page("Q2A. Mục tiêu chính của bạn hiện tại?",
                         {{"Học từ đầu", "A"}, {"Xem thị trường vận động", "B"}, {"Chuẩn bị giao dịch thật", "C"}, {"Chưa rõ", "D"}},
                         QStringLiteral("Q2"));
    create_question_page("Q3A. Bạn đã từng học trading ở đâu chưa?",
                         {{"Chưa học gì", "A"}, {"Xem YouTube", "B"}, {"Học khóa cơ bản", "C"}, {"Có mentor", "D"}},
                         QStringLiteral("Q3"));
}

// Q2 and Q3 are the same keys as in the beginner branch but belong to other questions: "A" under
// Q3 means "always sets a stop loss" here and "has learned nothing yet" there. Code that reads
// them has to look at Q1 first.
void UserSurveyDialog::setup_branch_trader() {
    // Five questions and the capital page.
    total_steps_estimate = 6;
    create_question_page("Q2B. Kết quả giao dịch 3–6 tháng gần nhất?",
                         {{"Thua liên tục", "A"}, {"Lỗ nhẹ / Hòa vốn", "B"}, {"Lãi không ổn định", "C"}, {"Lãi ổn định", "D"}},
                         QStringLiteral("Q2"));
    create_question_page("Q3B. Bạn có đặt Stop Loss ngay khi vào lệnh?",
                         {{"Luôn luôn", "A"}, {"Thỉnh thoảng quên", "B"}, {"Hay bỏ SL", "C"}, {"Gần như không", "D"}},
                         QStringLiteral("Q3"));
    create_question_page("Q4B. Khi thua liên tiếp, bạn thường làm gì?",
                         {{"Dừng lại", "A"}, {"Giảm khối lượng", "B"}, {"Giao dịch nhiều hơn", "C"}, {"Gỡ lỗ bằng mọi giá", "D"}},
                         QStringLiteral("Q4"));
    create_question_page("Q5B. Mục đích chính khi dùng ứng dụng này?",
                         {{"Luyện kỷ luật", "A"}, {"Test chiến lược", "B"}, {"Tối ưu hiệu suất", "C"}, {"Đào tạo người khác", "D"}},
                         QStringLiteral("Q5"));
}

// Stores the answer and moves one page on. The answer goes in first, because the capital page is
// built from the profile that the answers give.
void UserSurveyDialog::next_step(const QString& key, const QString& answer) {
    answers.insert_or_assign(key, answer);
    // The branch pages must be appended before the page count is read below. On Q1 the stack holds
    // one page, and counting first would take it for the last question and open the capital page
    // at once.
    if (key == QLatin1String("Q1")) {
        if (answer == QLatin1String("A")) setup_branch_beginner();
        else setup_branch_trader();
    }
    const int current = stack->currentIndex();
    const int count = stack->count();
    if (current < count - 1) {
        stack->setCurrentIndex(current + 1);
        ++current_step_count;
        // The count starts at 1 and is raised before this line, so the beginner branch shows 2/4 =
        // 50 and then 3/4 = 75, and the trader branch 33, 50, 66 and 83. The cast drops the
        // fraction.
        const int progress = static_cast<int>(static_cast<double>(current_step_count) / total_steps_estimate * 100.0);
        progress_bar->setValue(std::min(progress, PROGRESS_CAP));
    } else if (count == current + 1) {
        // Reached from the last question: the page is built only now, since its fields and texts
        // depend on the profile. The bar stays where it was until the survey is finished.
        create_risk_page();
        stack->setCurrentIndex(current + 1);
    }
}

// Builds one caption, field and converted amount, returns the field and hands the amount label
// back through `usd_label`. The caller stores both, and format_vnd_and_update_usd finds the label
// by comparing the sender with those stored fields; text set in here would come before the field
// is stored.
QLineEdit* UserSurveyDialog::add_money_row(QFormLayout* form, const char* label, const char* placeholder, bool focus,
                                           QLabel** usd_label) {
    QLabel* row_label = make_label(ui_text(label), focus ? "color: #111827; font-weight: 700;" : LABEL_STYLE);
    // Wrapped labels leave the field column room for the hint under the fields.
    row_label->setWordWrap(true);
    auto* input = new QLineEdit;
    mark_plain_field(input, PlainField::Survey);
    input->setPlaceholderText(ui_text(placeholder));
    input->setStyleSheet(focus ? QString::fromLatin1(FOCUS_STYLE) : field_rule("QLineEdit"));
    // Slots run in the order they are connected: the field is regrouped first, and the estimate
    // then reads the regrouped text.
    connect(input, &QLineEdit::textChanged, this, &UserSurveyDialog::format_vnd_and_update_usd);
    connect(input, &QLineEdit::textChanged, this, &UserSurveyDialog::update_funding_preview);
    *usd_label = make_label(QString(), usd_style());
    show_amount(**usd_label, ui_text(QStringLiteral("≈ ") + converter->format(0.0)));
    // Has to follow setStyleSheet on the field, whose padding is part of the height the caption
    // may fill.
    fit_caption_beside(*row_label, *input);
    auto* hbox = new QHBoxLayout;
    hbox->addWidget(input);
    hbox->addWidget(*usd_label);
    form->addRow(row_label, hbox);
    return input;
}

// Adds the page to the stack but does not switch to it; the caller does. FOUNDATION gets income
// and assets, the other profiles a single usual deposit.
QWidget* UserSurveyDialog::create_risk_page() {
    auto* page = new QWidget;
    auto* v_layout = new QVBoxLayout(page);
    v_layout->setContentsMargins(0, 16, 0, 8);
    v_layout->setSpacing(CAPITAL_PAGE_SPACING_PX);
    const QString profile = calculate_profile();
    // Kept so that the estimate is worked out for the same profile the fields were chosen for.
    capital_profile = profile;

    QLabel* note_label = make_label(
        ui_text("<b>Lưu ý:</b> Thông tin này chỉ được dùng để cá nhân hóa giới hạn vốn trong môi trường luyện tập. "
                "Ứng dụng không coi đây là khuyến nghị nạp tiền thật."),
        QStringLiteral("font-size: 12.5px; color: %1; margin-bottom: 6px;").arg(on_white("#e74c3c")));
    note_label->setTextFormat(Qt::RichText);
    note_label->setWordWrap(true);
    note_label->setAlignment(Qt::AlignCenter);
    v_layout->addWidget(note_label);

    const char* title = profile == QLatin1String("PRO")           ? "Thiết lập hạn mức nạp vốn theo kinh nghiệm thực tế của bạn"
                        : profile == QLatin1String("DISCIPLINED") ? "Thiết lập mốc vốn tham chiếu cho lộ trình rèn kỷ luật"
                                                                  : "Ước tính mốc vốn luyện tập từ thu nhập và tài sản của bạn";
    QLabel* intro_label = make_label(ui_text(title), "font-size: 16px; font-weight: 700; color: #111827; margin-bottom: 5px;");
    intro_label->setWordWrap(true);
    v_layout->addWidget(intro_label);

    auto* form_layout = new QFormLayout;
    form_layout->setVerticalSpacing(10);
    form_layout->setHorizontalSpacing(12);
    // The fields this profile does not use stay null, and _capital_values_usd reads a null field
    // as 0.
    income_input = assets_input = real_deposit_input = nullptr;
    income_usd_label = assets_usd_label = real_usd_label = nullptr;
    // The limits in the hints are dollar figures put through the converter, so they appear in the
    // same currency as the estimate.
    const auto A = [this](double usd) { return converter->format(usd); };
    QLabel* hint = nullptr;
    if (profile == QLatin1String("FOUNDATION")) {
        income_input = add_money_row(form_layout, "Thu nhập hàng tháng (VND):", "Ví dụ: 50.000.000", false, &income_usd_label);
        assets_input =
            add_money_row(form_layout, "Tài sản hiện có / tiết kiệm (VND):", "Ví dụ: 200.000.000", false, &assets_usd_label);
        hint = new QLabel(ui_text(
            QStringLiteral("Nếu có cả thu nhập và tài sản: mốc full = 20% thu nhập tháng + 8% tài sản/tiết kiệm. Nếu chỉ có "
                           "thu nhập: dùng 10% thu nhập; nếu chỉ có tài sản: dùng 8% tài sản. FOUNDATION điều chỉnh theo "
                           "Level: LV1 -20%, LV2 -10%, LV3 giữ nguyên, LV4 +10%, LV5 +20%, LV6 +30%. Hạn mức tối thiểu ") +
            A(100.0) + QStringLiteral("/chu kỳ. Để trống cả hai → mốc mặc định ") + A(1000.0) + QStringLiteral(".")));
    } else {
        real_deposit_input = add_money_row(form_layout, "Số tiền bạn thường nạp mỗi lần khi giao dịch thực tế (VND):",
                                           "Ví dụ: 100.000.000", true, &real_usd_label);
        const QString text =
            profile == QLatin1String("PRO")
                ? QStringLiteral("Mức này được dùng trực tiếp làm hạn mức của một chu kỳ nạp vốn. Để trống → mặc định ")
                : QStringLiteral("Đây là mốc vốn tham chiếu; hạn mức mỗi chu kỳ nạp sẽ được giảm theo Level luyện tập. "
                                 "Để trống → mốc mặc định ");
        hint = new QLabel(ui_text(text + A(2000.0) + QStringLiteral(".")));
    }
    hint->setWordWrap(true);
    hint->setStyleSheet(QString::fromLatin1(HINT_STYLE));
    form_layout->addRow(new QLabel, hint);

    risk_combo = new QComboBox;
    // The shown text may be translated; the item data keeps the original string, and
    // get_risk_responses reads the data.
    for (const char* level : RISK_LEVELS) risk_combo->addItem(ui_text(level), QString::fromUtf8(level));
    // The chevron in the box's own text colour: the theme's is drawn for the theme's fields, and
    // a dark theme's light chevron hardly shows on this white box.
    QString risk_style = field_rule("QComboBox");
    // Without an image the rule is left out, so the style sheet never holds an empty url.
    if (const QString chevron = chevron_image(QColor(QStringLiteral("#34495e"))); !chevron.isEmpty())
        risk_style += QStringLiteral("QComboBox::down-arrow { image: url(%1); }").arg(chevron);
    risk_combo->setStyleSheet(risk_style);
    form_layout->addRow(make_label(ui_text("Mức chấp nhận rủi ro:"), LABEL_STYLE), risk_combo);
    v_layout->addLayout(form_layout);

    auto* preview = new QFrame;
    preview->setObjectName(QStringLiteral("FundingPreview"));
    preview->setStyleSheet(QStringLiteral(
        "QFrame#FundingPreview { background: #f8fbff; border: 1px solid #bfdbfe; border-radius: 12px; }"));
    auto* preview_layout = new QVBoxLayout(preview);
    preview_layout->setContentsMargins(14, 10, 14, 10);
    preview_layout->setSpacing(2);
    QLabel* preview_caption =
        make_label(ui_text("HẠN MỨC CHU KỲ NẠP · TẠM TÍNH"), "font-size: 10.5px; font-weight: 800; color: #2563eb;");
    keep_marks_room(preview_caption);
    preview_layout->addWidget(preview_caption);
    funding_preview_amount = make_label(ui_text("—"), "font-size: 21px; font-weight: 900; color: #0f172a;");
    preview_layout->addWidget(funding_preview_amount);
    funding_preview_detail = make_label(QString(), "font-size: 11.5px; color: #64748b;");
    funding_preview_detail->setWordWrap(true);
    preview_layout->addWidget(funding_preview_detail);
    v_layout->addWidget(preview);
    v_layout->addStretch();

    auto* finish_btn = new QPushButton(ui_text("Hoàn thành khảo sát"));
    finish_btn->setObjectName(QStringLiteral("SurveyFinish"));
    finish_btn->setStyleSheet(
        QStringLiteral("background: %1; color: white; padding: 8px 18px; font-size: 16px; border-radius: 10px;")
            .arg(on_white("#3498db")));
    connect(finish_btn, &QPushButton::clicked, this, &UserSurveyDialog::finalize_survey);
    v_layout->addWidget(finish_btn, 0, Qt::AlignCenter);

    stack->addWidget(page);
    // Replaces the dash with the estimate for empty fields. It must come after both card labels
    // exist, since update_funding_preview writes to them.
    update_funding_preview();
    return page;
}

// Runs as a slot of a money field's textChanged and learns which field from sender(). A direct
// call has no sender and returns without doing anything.
void UserSurveyDialog::format_vnd_and_update_usd() {
    auto* field = qobject_cast<QLineEdit*>(sender());
    if (!field) return;
    const double raw = _parse_vnd_text(field->text());
    // The amount shown when the text is empty, zero or not a number; such text is left in the
    // field as typed.
    QString label_text = QStringLiteral("≈ ") + converter->format(0.0);
    if (raw > 0.0) {
        const double value = std::floor(raw);
        // setText would emit textChanged again and re-enter this slot, so signals are held back
        // and then restored to their earlier state. The preview slot still runs, once, from the
        // edit that started this.
        const bool blocked = field->blockSignals(true);
        // Typing 1500000 turns the field into "1.500.000". Dots are only group marks to the
        // parser, so reading it again gives the same number.
        field->setText(ui_text(group_vnd_digits(value)));
        // Signals are still blocked here, and the cursor goes to the end because regrouping shifts
        // the digits, so an old position would not point at the same place.
        field->setCursorPosition(static_cast<int>(field->text().size()));
        field->blockSignals(blocked);
        label_text = QStringLiteral("≈ ") + converter->format(value / rate_vnd_to_usd);
    }
    QLabel* label = nullptr;
    if (field == income_input && income_usd_label) label = income_usd_label;
    else if (field == assets_input && assets_usd_label) label = assets_usd_label;
    else if (field == real_deposit_input && real_usd_label) label = real_usd_label;
    if (label) show_amount(*label, ui_text(label_text));
}

std::tuple<double, double, double> UserSurveyDialog::_capital_values_usd() const {
    // Parses the text on every call, so there is no stored amount to keep in step with the fields.
    // At a rate of 26350, "52.700.000" gives 2000 dollars; an empty or absent field gives 0.
    const auto read = [this](const QLineEdit* field) { return field ? _parse_vnd_text(field->text()) / rate_vnd_to_usd : 0.0; };
    return {read(income_input), read(assets_input), read(real_deposit_input)};
}

void UserSurveyDialog::update_funding_preview() {
    // The card's labels exist only once the capital page is being built; a call before that has
    // nothing to fill.
    if (!funding_preview_amount) return;
    const QString profile = capital_profile.isEmpty() ? calculate_profile() : capital_profile;
    const auto [income, assets, real] = _capital_values_usd();
    const FundingPreview card = funding_preview(profile, income, assets, real, *converter);
    funding_preview_amount->setText(card.amount);
    funding_preview_detail->setText(card.detail);
}

ProfileResponses UserSurveyDialog::get_risk_responses() const {
    const auto [income, assets, real] = _capital_values_usd();
    // The level is an empty string until the capital page has made the combo.
    const QString level = risk_combo ? risk_combo->currentData().toString() : QString();
    // The qualifier is needed: inside the class the plain name finds this member, which hides the
    // free function.
    return tessaro::get_risk_responses(answers, income, assets, real, level);
}

void UserSurveyDialog::finalize_survey() {
    progress_bar->setValue(100);
    const QString profile = calculate_profile();
    ProfileResponses responses = get_risk_responses();
    // Takes `responses` by reference and adds keys to it, so it has to run before the record is
    // assembled and the responses are moved away.
    ProfileResponses recommendations = calculate_recommendations(responses);
    _result = UserSurveyResult{answers, std::move(responses), std::move(recommendations)};
    // The record is stored before this, so whoever accept() notifies can already read
    // survey_result(). When the dialog runs through exec(), that call returns only after this
    // method has ended, so directly connected survey_completed slots have run by then.
    accept();
    emit survey_completed(profile, _result);
}

}  // namespace tessaro
