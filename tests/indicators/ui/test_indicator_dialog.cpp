// The indicator settings dialog: the built-in forms, colour fields, the record and the filling.

#include "indicators/dialog/indicator_dialog.h"
#include "platform/base/error.h"
#include "support/ui_language.h"
#include "widgets/decimal_field.h"
#include "widgets/prompt_service.h"
#include "widgets/readable_colour.h"
#include "widgets/ui_widget_translation.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace tessaro::indicators {
namespace {

// Reads the labels from the live layouts, form by form and row by row, so the result reflects the
// order on screen. A row whose label is not a QLabel is left out.
QStringList row_labels(const IndicatorDialog& dialog) {
    QStringList out;
    for (QFormLayout* form : dialog.findChildren<QFormLayout*>())
        for (int row = 0; row < form->rowCount(); ++row)
            if (auto* label = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget()))
                out.push_back(label->text());
    return out;
}

struct FormCase {
    const char* name;
    QStringList labels;
    QStringList keys;
};

TEST(IndicatorDialogForm, EachBuiltInTypeHasItsRowsInOrderAndItsRecordKeys) {
    // The order of the record's keys is checked apart from the order of the rows, because the two
    // differ. The RSI's form shows its line colour in the fourth row, while the record has "color"
    // third, after "name" and "period". An unknown type gives an empty form and a record with only
    // its name.
    const FormCase cases[] = {
        {"SMA", {"Chu kỳ:", "Màu đường:"}, {"name", "period", "color"}},
        {"EMA", {"Chu kỳ:", "Màu đường:"}, {"name", "period", "color"}},
        {"RSI",
         {"Chu kỳ:", "RSI trên:", "RSI dưới:", "Màu RSI:", "Màu line trên:", "Màu line dưới:"},
         {"name", "period", "color", "rsi_upper", "rsi_lower", "rsi_upper_color", "rsi_lower_color"}},
        {"ATR", {"Chu kỳ:", "Màu đường:"}, {"name", "period", "color"}},
        {"CCI", {"Chu kỳ:", "Màu đường:"}, {"name", "period", "color"}},
        {"ADX", {"Chu kỳ:", "Màu đường:"}, {"name", "period", "color"}},
        {"BOLLINGER",
         {"Chu kỳ:", "K (Std Dev):", "Màu SMA:", "Màu Upper:", "Màu Lower:"},
         {"name", "period", "k", "sma_color", "upper_color", "lower_color"}},
        {"MACD",
         {"Fast EMA:", "Slow EMA:", "Signal:", "Màu MACD:", "Màu Signal:", "Màu Histogram:"},
         {"name", "fast", "slow", "signal", "macd_color", "signal_color", "hist_color"}},
        {"STOCHASTIC",
         {"%K:", "%D:", "Overbought:", "Oversold:", "Màu %K:", "Màu %D:", "Màu line tham chiếu:"},
         {"name", "k_period", "d_period", "stoch_upper", "stoch_lower", "k_color", "d_color", "ref_color"}},
        {"ICHIMOKU",
         {"Tenkan:", "Kijun:", "Senkou:", "Màu Tenkan:", "Màu Kijun:", "Màu Span A:", "Màu Span B:", "Màu Chikou:",
          "Độ mờ mây (0-1):"},
         {"name", "tenkan", "kijun", "senkou", "tenkan_color", "kijun_color", "span_a_color", "span_b_color",
          "chikou_color", "cloud_opacity"}},
        {"VOLUME_PROFILE",
         {"Số lượng thanh:", "Độ mờ (0-1):", "Màu Histogram:"},
         {"name", "num_bars", "hist_color", "opacity"}},
        {"SUPERTREND",
         {"Chu kỳ ATR:", "Hệ số nhân:", "Màu xu hướng tăng:", "Màu xu hướng giảm:"},
         {"name", "period", "multiplier", "up_color", "down_color"}},
        {"VWAP", {"Màu VWAP:"}, {"name", "color"}},
        {"WILLIAMS_R",
         {"Chu kỳ:", "Màu đường:", "Mức trên (-20):", "Mức dưới (-80):", "Màu line trên:", "Màu line dưới:"},
         {"name", "period", "upper", "lower", "color", "upper_color", "lower_color"}},
        {"OBV", {"Màu OBV:"}, {"name", "color"}},
        {"PIVOT",
         {"Loại Pivot:", "Khung thời gian Pivot:", "Màu PP:", "Màu R1/S1:", "Màu R2/S2:", "Màu R3/S3:"},
         {"name", "type", "timeframe", "pp_color", "r1s1_color", "r2s2_color", "r3s3_color"}},
        {"NOT_A_TYPE", {}, {"name"}},
    };
    for (const FormCase& c : cases) {
        // The name goes in as lower case and must come back from the record in upper case, so a
        // caller may pass either.
        IndicatorDialog dialog(QString::fromUtf8(c.name).toLower());
        EXPECT_EQ(row_labels(dialog), c.labels) << c.name;
        const std::optional<OrderedConfig> config = dialog.get_config();
        ASSERT_TRUE(config) << c.name;
        EXPECT_EQ(config->keys(), c.keys) << c.name;
        EXPECT_EQ(config->value("name"), QString::fromUtf8(c.name));
        EXPECT_EQ(dialog.confirm_button->text(), "Xác nhận");
        EXPECT_EQ(dialog.cancel_button->text(), "Hủy");
    }
}

TEST(IndicatorDialogForm, DefaultsRangesAndTitle) {
    IndicatorDialog boll("Bollinger");
    // The title keeps the name as the caller wrote it, although the record holds it in upper case.
    EXPECT_EQ(boll.windowTitle(), "Thiết lập Bollinger");
    EXPECT_EQ(boll.period_spin->value(), 14);
    EXPECT_EQ(boll.period_spin->maximum(), 10000);
    EXPECT_DOUBLE_EQ(boll.k_spin->value(), 2.0);
    EXPECT_EQ(boll.k_spin->decimals(), 1);
    EXPECT_DOUBLE_EQ(boll.k_spin->maximum(), 10.0);
    // The type is checked as well as the value: a whole 2 stored as an integer would compare equal
    // to 2.0 but would be a different type in the record.
    EXPECT_EQ(boll.get_config()->value("k").typeId(), QMetaType::Double);

    IndicatorDialog st("SUPERTREND");
    EXPECT_EQ(st.period_spin->value(), 10);
    EXPECT_EQ(st.period_spin->maximum(), 100);
    EXPECT_DOUBLE_EQ(st.mult_spin->value(), 3.0);
    EXPECT_DOUBLE_EQ(st.mult_spin->minimum(), 0.1);
    EXPECT_EQ(st.get_config()->value("multiplier").typeId(), QMetaType::Double);

    IndicatorDialog vp("VOLUME_PROFILE");
    EXPECT_EQ(vp.bars_spin->value(), 80);
    EXPECT_EQ(vp.bars_spin->minimum(), 5);
    EXPECT_EQ(vp.bars_spin->maximum(), 200);

    IndicatorDialog wr("WILLIAMS_R");
    // A spin box limits what it is given to its range, so -120 becomes the minimum, -100.
    wr.wr_lower_spin->setValue(-120);
    EXPECT_EQ(wr.wr_lower_spin->value(), -100);

    // The language is a global setting. Both dialogs get their texts while it is English, so it
    // can be set back to Vietnamese before the checks and later tests are not affected.
    set_ui_language(QStringLiteral("en"));
    IndicatorDialog english("sma");
    IndicatorDialog english_rsi("RSI");
    ui_translate_widget_tree(&english_rsi);  // as the English layer does when the dialog shows
    set_ui_language(QStringLiteral("vi"));
    // The two escapes are Unicode's first strong isolate and its closing mark. They keep the
    // name's writing direction from disturbing the words around it, and they are part of the
    // title's text.
    EXPECT_EQ(english.windowTitle(), QString::fromUtf8("Configure \u2068sma\u2069"));  // the name is kept as written
    EXPECT_EQ(english.confirm_button->text(), "Confirm");
    // Both levels of the RSI are named as levels, not word by word.
    EXPECT_EQ(row_labels(english_rsi), QStringList({"Period:", "Upper RSI level:", "Lower RSI level:", "RSI color:",
                                                    "Upper line color:", "Lower line color:"}))
        << row_labels(english_rsi).join(" | ").toStdString();
}

TEST(IndicatorDialogForm, AFormThatCannotBeBuiltShowsWhyWithOnlyClose) {
    // The builder is a global hook. The dialog calls it while it is being constructed, so the hook
    // can be cleared straight afterwards and does not reach the dialogs of other tests.
    set_external_form_builder([](IndicatorDialog&, QWidget*, QVBoxLayout*, QFormLayout*) -> bool {
        throw Error("INDICATOR thiếu 'outputs'");
    });
    IndicatorDialog dialog("BROKEN");
    set_external_form_builder({});
    const auto labels = dialog.findChildren<QLabel*>();
    // Exactly one label means that nothing of a half-built form remains beside the message.
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), "Không thể tạo bảng cấu hình chỉ báo:\nINDICATOR thiếu 'outputs'");
    EXPECT_EQ(labels[0]->styleSheet(), "color: #D32F2F; padding: 8px;");
    const auto boxes = dialog.findChildren<QDialogButtonBox*>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->standardButtons(), QDialogButtonBox::Close);
    // With no confirm button made, code that uses this pointer has to allow for null after a
    // failed build.
    EXPECT_EQ(dialog.confirm_button, nullptr);
    // exec() blocks until the dialog closes, so the click is queued beforehand and runs once
    // exec() has started its event loop. The result 0 is QDialog::Rejected.
    QTimer::singleShot(0, boxes[0]->button(QDialogButtonBox::Close), &QPushButton::click);
    EXPECT_EQ(dialog.exec(), 0);
}

// Replaces the colour chooser so that no window opens. An empty answer stands for a cancelled
// choice, and each starting colour is recorded for the checks.
class ChooserAnswer : public PromptService {
public:
    std::optional<QColor> answer;
    std::vector<QColor> opened_on;
    std::optional<QColor> choose_color(QWidget*, const QColor& initial) override {
        opened_on.push_back(initial);
        return answer;
    }
};

TEST(IndicatorDialogColours, SwatchChooserAndFallback) {
    auto chooser = std::make_shared<ChooserAnswer>();
    set_prompt_service(chooser);
    IndicatorDialog dialog("RSI");
    QPushButton* upper = dialog.color_buttons[1].second;
    EXPECT_EQ(dialog.color_buttons[1].first, "rsi_upper");
    EXPECT_EQ(upper->text(), "Chọn màu");
    // The label is written in black or white, whichever reads on the chosen colour.
    EXPECT_EQ(upper->styleSheet(), "background-color: #bbbbbb; color: #000000");

    // No answer is set yet, so this click acts as a cancel and must leave the stored colour as it
    // was.
    upper->click();  // cancelled
    EXPECT_EQ(dialog._color_cache["rsi_upper"], QColor("#BBBBBB"));
    chooser->answer = QColor(1, 2, 3);
    upper->click();
    upper->click();
    // The service is global, so it is set back after the last click and before the checks.
    set_prompt_service(nullptr);
    EXPECT_EQ(dialog._color_cache["rsi_upper"], QColor(1, 2, 3));
    EXPECT_EQ(upper->styleSheet(), "background-color: #010203; color: #ffffff");
    // The chooser starts on white for all three clicks. That includes the third, when the field
    // already holds (1, 2, 3), so the current colour is not what it opens on.
    EXPECT_EQ(chooser->opened_on, (std::vector<QColor>(3, QColor(Qt::white))));

    // With its entry gone, the line colour falls back to red. The count afterwards shows that
    // reading the record did not put the default into the cache, as a lookup with operator[] would
    // have done.
    dialog._color_cache.erase("rsi_line");
    EXPECT_EQ(dialog.get_config()->value("color").value<QColor>(), QColor("red"));
    EXPECT_EQ(dialog._color_cache.count("rsi_line"), 0u);
}

// Whatever colour the trader chooses, the swatch shows it and its label reads on the ground under
// the label: black or white on the colour itself, or, on the few colours where neither reads
// (mid greys, some full reds), on the colour's nearest shade that it reads on, framed by the
// colour itself.
TEST(IndicatorDialogColours, TheSwatchsLabelReadsOnAnyColour) {
    IndicatorDialog dialog("EMA");
    ASSERT_FALSE(dialog.color_buttons.empty());
    const auto& [key, button] = dialog.color_buttons.front();
    // The groups are the fill, the label colour and an optional border. The border's presence
    // tells the two styles apart: without it the fill must be the chosen colour, with it the
    // border must be.
    const QRegularExpression sheet(
        QStringLiteral("^background-color: (#[0-9a-f]{6}); color: (#[0-9a-f]{6})(?:; border: 2px solid (#[0-9a-f]{6}))?$"));
    int framed = 0;
    // Steps of 15 from 0 to 255 give 18 values per channel, so 18 * 18 * 18 = 5832 colours are
    // tried, pure black and pure white among them.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15) {
                const QColor chosen(r, g, b);
                // Writing the cache and refreshing the buttons gives the state that a choice would
                // leave, without running the chooser thousands of times.
                dialog._color_cache[key] = chosen;
                dialog._update_color_buttons();
                const QRegularExpressionMatch m = sheet.match(button->styleSheet());
                ASSERT_TRUE(m.hasMatch()) << button->styleSheet().toStdString();
                const QColor fill(m.captured(1)), label(m.captured(2));
                EXPECT_GE(contrast_ratio(fill, label), READABLE_TEXT) << chosen.name().toStdString();
                if (m.captured(3).isEmpty()) {
                    EXPECT_EQ(fill, chosen);
                } else {
                    EXPECT_EQ(QColor(m.captured(3)), chosen);
                    ++framed;
                }
            }
    // At least one colour must have needed the frame; otherwise the branch for it would never have
    // been tested.
    EXPECT_GT(framed, 0);
}

TEST(IndicatorDialogFilling, ConvertsNumbersSkipsABadPeriodAndFillsColourBatches) {
    IndicatorDialog sma("SMA");
    // A fraction is cut off, not rounded: 14.9 becomes 14 and not 15.
    sma.load_from_config({{"period", 14.9}});
    EXPECT_EQ(sma.period_spin->value(), 14);
    // A period that cannot be read is passed over without an error, and the colour in the same
    // record is still applied.
    sma.load_from_config({{"period", "abc"}, {"color", QColor(Qt::blue)}});
    EXPECT_EQ(sma.period_spin->value(), 14);
    EXPECT_EQ(sma._color_cache["overlay_color"], QColor(Qt::blue));

    IndicatorDialog rsi("RSI");
    // Only the period is forgiving: an unreadable level throws. The period is filled in before the
    // level is reached and is not rolled back, so 9 stays in the form after the error.
    EXPECT_THROW(rsi.load_from_config({{"period", 9}, {"rsi_upper", "high"}}), Error);
    EXPECT_EQ(rsi.period_spin->value(), 9);

    IndicatorDialog macd("MACD");
    // The green is set first to show that loading overwrites it. The record names no colours, yet
    // the signal colour goes back to its default yellow, so a partial record does not keep colours
    // chosen earlier.
    macd._color_cache["macd_signal"] = QColor(Qt::green);
    macd.load_from_config({{"fast", 5}});
    EXPECT_EQ(macd._color_cache["macd_signal"], QColor("yellow"));
    EXPECT_EQ(macd.fast_spin->value(), 5);

    IndicatorDialog boll("BOLLINGER");
    boll.load_from_config({{"k", 2.5}});
    EXPECT_DOUBLE_EQ(boll.get_config()->value("k").toDouble(), 2.5);

    IndicatorDialog pivot("PIVOT");
    // "Hourly" is not taken over and the field stays on "Daily", while the type in the same record
    // is accepted.
    pivot.load_from_config({{"type", "Camarilla"}, {"timeframe", "Hourly"}});
    EXPECT_EQ(pivot.get_config()->value("type"), "Camarilla");
    EXPECT_EQ(pivot.get_config()->value("timeframe"), "Daily");
}

}  // namespace
}  // namespace tessaro::indicators
