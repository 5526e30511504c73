// The positions panel in the main window and its close confirmation: the dialog's colours,
// choices, note and expected result; the table's look in the window; the row buttons acting on
// the order their row showed; Close All at the confirmed quotes; cancelling; the Auto switch.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"
#include "common/engine_desk.h"

#include "app/positions/close_confirm_dialog.h"
#include "app/positions/positions_action_delegate.h"
#include "chart/chart_fixtures.h"
#include "trading/currency_converter.h"
#include "trading/journal_tags.h"
#include "support/ui_text.h"
#include "widgets/readable_colour.h"

#include <QFileInfo>

#include <cmath>
#include <functional>

#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace tessaro::test {
namespace {

// ---- the dialog's colour tokens ----

TEST(CloseDialogTokens, FollowTheThemeLightnessAndBlendTheDisabledColour) {
    // The expected texts are compared with their letter case. The disabled colour is computed, so
    // it comes out in lower-case hex, while the muted, text and warning colours keep the upper
    // case they were written in.
    const struct {
        const char* theme;
        const char* disabled;
        bool dark;
        const char* muted;  // the grey in its shade that reads on the box and on its P/L card
    } rows[] = {
        {"Midnight", "#151c22", true, "#9AA8B8"},
        {"Mint Minimal", "#e3e8ec", false, "#5A687D"},  // red 227.95 truncates to 227
        {"Sunset Gold", "#2e2722", true, "#9AA8B8"},
        {"Ocean Mist", "#cedfe8", false, "#505D6F"},
    };
    // The disabled and muted colours are expected per theme. The disabled text and the warning
    // ground have one value for dark themes and one for light, so a theme whose lightness is
    // judged wrongly fails on both of them here.
    for (const auto& row : rows) {
        const CloseDialogTokens c = CloseDialogTokens::from_theme(theme_by_name(row.theme));
        EXPECT_EQ(c.disabled, row.disabled) << row.theme;
        EXPECT_EQ(c.muted, row.muted) << row.theme;
        EXPECT_EQ(c.disabled_text, row.dark ? "#657386" : "#94A3B8") << row.theme;
        EXPECT_EQ(c.warning_bg, row.dark ? "#3A2C13" : "#FFF2C7") << row.theme;
    }
    // The weight runs from 0.0, which gives the first colour, to 1.0, which gives the second. The
    // result is written out again in lower case even at the ends: "#FFFFFF" at 1.0 reads
    // "#ffffff".
    EXPECT_EQ(CloseDialogTokens::blend("#102030", "#FFFFFF", 0.0), "#102030");
    EXPECT_EQ(CloseDialogTokens::blend("#102030", "#FFFFFF", 1.0), "#ffffff");
}

// Two depths of the fallback are tried: a known theme with five of its colours emptied, then a
// Theme with nothing set.
TEST(CloseDialogTokens, EmptyThemeColoursFallBackAlongTheirChains) {
    Theme bare = theme_by_name("Midnight");
    bare.popup = bare.combo = bare.table_alt = bare.button = bare.button_hover = "";
    const CloseDialogTokens c = CloseDialogTokens::from_theme(bare);
    EXPECT_EQ(c.surface, "#0F161B");
    EXPECT_EQ(c.input, "#0F161B");
    EXPECT_EQ(c.surface2, "#0F161B");
    EXPECT_EQ(c.button, "#0F161B");
    EXPECT_EQ(c.button_hover, "#0F161B");

    // With nothing set, the grey is the one the dark themes get (#9AA8B8), so an empty theme
    // counts as dark. The disabled colour reads "#0f161b" in lower case because it is still a
    // computed colour and not a passed-on text.
    const CloseDialogTokens empty = CloseDialogTokens::from_theme(Theme{});
    EXPECT_EQ(empty.text, "#D0D8E3");
    EXPECT_EQ(empty.strong, "#D0D8E3");
    EXPECT_EQ(empty.border, "#2F383F");
    EXPECT_EQ(empty.disabled, "#0f161b");
    EXPECT_EQ(empty.muted, "#9AA8B8");
}

// ---- a window with a master chart, positions and quotes ----

class PanelWindow : public VavororeZiz {
public:
    // It is initialised from *this after the base window is built and destroyed before the base
    // goes, so the window it refers to outlives it.
    AnsweredOnboardingBoxes _onboarding_boxes{*this};
    using VavororeZiz::VavororeZiz;
};

// A dialog that answers at once; `during` runs while it "waits", as the replay would.
class FakeCloseDialog final : public CloseOrderDialog {
public:
    // The callback may be empty, and then exec only answers. It usually holds references to locals
    // of the test, so the dialog must not be run after that test's scope ends.
    FakeCloseDialog(int result, QString note, std::function<void()> during)
        : _result(result), _note(std::move(note)), _during(std::move(during)) {}
    // The callback runs before the result is returned, so its changes fall between the moment the
    // window chose what to close and the moment it acts on the answer. That gap is what the
    // closing tests are about.
    int exec() override {
        if (_during) _during();
        return _result;
    }
    // The note is fixed at construction, so a test can look for exactly this text in the trade
    // history, whatever the real dialog would have built.
    QString get_data() const override { return _note; }

private:
    int _result;
    QString _note;
    std::function<void()> _during;
};

// Each test builds its window with make(), fills it through the static helpers and reads the
// outcome from the table, the engine, the popups and the recorded sounds. The fixture owns the
// window. Tests that build several in a loop either reset it at the end of a round or let the next
// make() replace it.
class PositionsWindowTest : public ChartWindowTest {
protected:
    // Files with the names of the two closing sounds are put in the sounds folder after the base
    // has set itself up. Four bytes are enough, since the tests look at which file was started and
    // at what volume, not at what is heard.
    void SetUp() override {
        ChartWindowTest::SetUp();
        for (const char* name : {"close_order.wav", "close_all.wav"}) {
            QFile wav(sounds_dir() + "/" + name);
            ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
            wav.write("RIFF");
        }
    }
    // The window goes first, while what the base fixture set up for it still stands.
    void TearDown() override {
        panel.reset();
        ChartWindowTest::TearDown();
    }
    // The new window is built before the assignment destroys the old one, so two exist for a
    // moment when a loop calls this without resetting first. References taken from the earlier
    // window are dead after the call.
    PanelWindow& make() {
        panel = std::make_unique<PanelWindow>(options());
        add_master_chart(*panel, 2001.0, 2001.5);
        return *panel;
    }
    // The quotes are written in two places, the cursor of the first chart and the desk. Setting
    // just one would let the chart and the valuation of the positions disagree about the price.
    static void quotes(PanelWindow& w, double bid, double ask) {
        w.chart_list().front()->edit_cursor().last_close_price = bid;
        w.chart_list().front()->edit_cursor().current_ask_price = ask;
        w.trading_desk()->set_quote(bid, ask);
    }
    // `finish` completes the record before it is put in.
    static const PositionRecord& add_position(PanelWindow& w, const QString& trade_id, double open_price = 2000.0,
                                              const std::function<void(PositionRecord&)>& finish = {}) {
        // The record goes straight into the engine and not through an order, so the test picks its
        // open price and trade id freely. The returned reference is to the engine's own record.
        return restore_open_position(engine_of(*w.trading_desk()), trade_id, open_price, finish);
    }
    static void add_pending(PanelWindow& w, double price, const QString& oco = {}) {
        PendingOrder o;
        o.type = QStringLiteral("buy_limit");
        o.price = price;
        o.lot_size = 0.02;
        o.time = at(2024, 3, 4, 0, 5);
        // Without a group name the field stays unset, which is different from a group with an
        // empty name.
        if (!oco.isEmpty()) o.oco_id = oco;
        w.chart_list().front()->list_pending_order(o);
    }
    // Button n of a row's Action cell, as the table paints it; a click presses and releases the
    // mouse on it in the shown table.
    struct CellButton {
        // The fields are filled by position in button(), so their order here must match the list
        // there. The face and the rectangle are a snapshot from that moment; a click uses the
        // table, row and n again and works out the place afresh.
        QTableWidget* table = nullptr;
        int row = 0;
        PositionsButtonFace face;
        QRect rect;  // in the table's viewport
        QSize size() const { return face.size; }
        QString text() const { return face.text; }
        QColor colour() const { return face.background; }
        int n = 0;
        // The row must still exist and still have its button n at the time of the click, because n
        // is not checked against the new layout.
        void click() const {
            table->window()->show();
            // Scrolling comes before the layout is read: visualRect is relative to the viewport
            // and moves with it, so a rectangle taken earlier could point at another place.
            table->scrollToItem(table->item(row, 11));
            const QModelIndex index = table->model()->index(row, 11);
            const std::vector<QRect> rects = PositionsActionDelegate::layout(
                table->visualRect(index), PositionsActionDelegate::faces(index), PositionsActionDelegate::row_of(index));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rects[size_t(n)].center());
        }
    };
    // Gives nothing when the row has n buttons or fewer, counting n from 0. The cell is looked up
    // by table row, where row 0 is the Total row and the position at index i stands in row i + 1.
    static std::optional<CellButton> button(QTableWidget* table, int row, int n) {
        const QModelIndex index = table->model()->index(row, 11);
        const std::vector<PositionsButtonFace> faces = PositionsActionDelegate::faces(index);
        if (n >= int(faces.size())) return std::nullopt;
        const std::vector<QRect> rects =
            PositionsActionDelegate::layout(table->visualRect(index), faces, PositionsActionDelegate::row_of(index));
        return CellButton{table, row, faces[size_t(n)], rects[size_t(n)], n};
    }
    std::vector<QString> popups() { return popup_texts(*panel); }
    // An empty text stands for no popup at all, so comparing it with an expected message fails
    // cleanly instead of reading the end of an empty list.
    QString last_popup() {
        const std::vector<QString> all = popups();
        return all.empty() ? QString() : all.back();
    }
    static QString text(QTableWidget* t, int r, int c) { return t->item(r, c) ? t->item(r, c)->text() : QString("<none>"); }

    // The last sound started: its file name and volume.
    std::pair<QString, double> last_play() const {
        // With no sound started the pair is an empty name and volume 0.0. File names and volumes
        // are two lists grown together, so the last entry of each belongs to the same sound.
        if (sounds->started.empty()) return {};
        return {QFileInfo(sounds->started.back()).fileName(), sounds->volumes.back()};
    }
    std::unique_ptr<PanelWindow> panel;
};

// ---- the dialog ----

TEST_F(PositionsWindowTest, DialogStartsUnconfirmableAndBuildsTheCloseNote) {
    // One dialog is taken through its opening state, the enabling of its button and the building
    // of the note. The later steps rely on the choices the earlier ones left in the two boxes.
    PanelWindow& w = make();
    add_position(w, "a1");
    // The first argument is the index of the position to close; the Close All form passes -1
    // together with true.
    CloseConfirmDialog one(0, w.engine(), w.chart_list().front(), &w, false, &w.chart_host());
    EXPECT_EQ(one.windowTitle(), QString::fromUtf8("Xác nhận đóng lệnh"));
    EXPECT_EQ(one.size(), QSize(380, 420));
    EXPECT_TRUE(one.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(one.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(one.pnl_display->text(), w.currency_converter()->format(*engine_of(*w.trading_desk()).calculate_unrealized_profit()[0].net_profit));
    EXPECT_EQ(one.timer->interval(), 200);
    EXPECT_FALSE(one.btn_ok->isEnabled());
    // Each match adds 1, so the sum counts the field labels that end in a coloured star. Two are
    // expected, as many as the choices that must be made before confirming.
    int required = 0;
    for (QLabel* label : one.findChildren<QLabel*>("fieldLabel"))
        required += label->text().contains(QRegularExpression(" <span style='color:#[0-9a-f]{6};'>\\*</span>$"));
    EXPECT_EQ(required, 2);

    // Both choices, and only both, enable the confirmation; a refused one warns on the card.
    one.handle_accept();
    // handle_accept is called directly because the button is disabled here and a click on it would
    // do nothing.
    EXPECT_TRUE(one.pnl_frame->styleSheet().contains("#f59e0b"));
    // Entry 0 of each box is the prompt and counts as no choice. Going back to it must disable the
    // button again, so the state has to be worked out on each change and not just switched on
    // once.
    one.psy_combo->setCurrentIndex(2);
    EXPECT_FALSE(one.btn_ok->isEnabled());
    one.reason_combo->setCurrentIndex(1);
    EXPECT_TRUE(one.btn_ok->isEnabled());
    one.psy_combo->setCurrentIndex(0);
    EXPECT_FALSE(one.btn_ok->isEnabled());
    one.psy_combo->setCurrentIndex(2);

    // The note is "[state] reason", followed by " - " and the typed text if anything is left after
    // trimming. Three blanks therefore add nothing, and "  vào  sớm " loses its outer blanks but
    // keeps the two in the middle.
    const struct {
        const char* typed;
        const char* note;
    } notes[] = {
        {"", "[😐 Bình thản] 🎯 Chạm TP"},
        {"   ", "[😐 Bình thản] 🎯 Chạm TP"},
        {"  vào  sớm ", "[😐 Bình thản] 🎯 Chạm TP - vào  sớm"},
    };
    for (const auto& row : notes) {
        one.extra_note->setText(QString::fromUtf8(row.typed));
        EXPECT_EQ(one.get_data(), QString::fromUtf8(row.note)) << row.typed;
    }

    // In English the items read translated, yet the note keeps the stored Vietnamese texts.
    set_ui_language("en");
    // This dialog has neither chart nor owner, so it must open without them: there is no converter
    // to write the amount and it reads a plain "0.00".
    CloseConfirmDialog all(-1, w.engine(), nullptr, nullptr, true);
    EXPECT_EQ(all.windowTitle(), ui_text("Đóng tất cả vị thế"));
    EXPECT_EQ(all.pnl_display->text(), "0.00");  // no owner, no converter
    EXPECT_EQ(all.psy_combo->itemText(0), ui_text("-- Chọn trạng thái --"));
    // The position in the box is also the position in the JournalTags list, prompt included. The
    // note is looked up by that number and not read from the shown item, which is how it stays in
    // the stored language.
    all.psy_combo->setCurrentIndex(1);
    all.reason_combo->setCurrentIndex(3);
    EXPECT_EQ(all.get_data(), QString("[") + JournalTags::CLOSE_PSYCHOLOGY()[1] + "] " + JournalTags::CLOSE_REASONS()[3]);
}

// The dialog is opened on an index but has to follow the position itself. The positions lie on
// both sides of the quote, so showing the wrong one would change the sign as well as the amount.
TEST_F(PositionsWindowTest, ExpectedResultFollowsTheConfirmedPositionAndColoursByItsSign) {
    PanelWindow& w = make();
    add_position(w, "first", 2010.0);   // a loss at 2001
    add_position(w, "second", 1990.0);  // a gain at 2001
    // The expected amounts are taken once, at the quotes make() set. The quotes don't move in this
    // test, so the same numbers still hold after both positions are dropped and added again.
    const std::vector<UnrealizedRow> rows = engine_of(*w.trading_desk()).calculate_unrealized_profit();
    ASSERT_EQ(rows.size(), 2u);
    const double first = *rows[0].net_profit;
    const double second = *rows[1].net_profit;
    ASSERT_LT(first, 0.0);
    ASSERT_GT(second, 0.0);

    // The box opens on the amount, before its first refresh tick.
    CloseConfirmDialog one(1, w.engine(), w.chart_list().front(), &w, false, &w.chart_host());
    EXPECT_EQ(one.pnl_display->text(), w.currency_converter()->format(second));
    EXPECT_TRUE(one.pnl_display->styleSheet().contains("#27ae60"));
    // The first position closes meanwhile: the card still shows the confirmed one, now at index 0.
    test::drop_position(engine_of(*w.trading_desk()), 0);
    // The refresh is called by hand, so the test does not wait for the 200 ms timer. At this point
    // index 1 no longer exists; a card that read by index would find nothing there.
    one.refresh_pnl();
    EXPECT_EQ(one.pnl_display->text(), w.currency_converter()->format(second));
    // Once it is gone too, nothing is left to show.
    engine_of(*w.trading_desk()).replace_positions({});
    one.refresh_pnl();
    EXPECT_EQ(one.pnl_display->text(), w.currency_converter()->format(0.0));

    add_position(w, "first", 2010.0);
    add_position(w, "second", 1990.0);
    CloseConfirmDialog all(-1, w.engine(), w.chart_list().front(), &w, true, &w.chart_host());
    EXPECT_EQ(all.pnl_display->text(), w.currency_converter()->format(first + second));
    // The sum is close to zero: per unit, 2001 - 2010 = -9 and 2001 - 1990 = +11 leave +2 before
    // costs. Costs can turn its sign, so the colour is derived from the sum instead of being
    // written down.
    const QString colour = first + second >= 0 ? "#27ae60" : "#e74c3c";
    EXPECT_TRUE(all.pnl_frame->styleSheet().contains(colour));

    // Without a replay time the card keeps what it shows.
    const QString shown = all.pnl_display->text();
    // The time is cleared and the gaining position dropped together. A refresh that went ahead
    // would then show a different amount, so an unchanged text proves that it stopped early.
    w.chart_list().front()->edit_cursor().current_time.reset();
    test::drop_position(engine_of(*w.trading_desk()), w.engine()->positions().size() - 1);
    all.refresh_pnl();
    EXPECT_EQ(all.pnl_display->text(), shown);
}

// ---- the table ----

// The contrast ratio of two colours (1 to 21), by their relative luminance.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        // This turns a stored channel value of 0 to 1 back into linear light before the channels
        // are weighted: 0.5 becomes about 0.214. Very dark values use the straight part of the
        // curve.
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // Taking the larger luminance on top makes the order of the arguments irrelevant. White
    // against black gives (1 + 0.05) / (0 + 0.05) = 21, equal colours give 1, and the 0.05 keeps
    // black from dividing by zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(PositionsWindowTest, TotalRowReadsInDarkAndLightThemes) {
    for (const char* theme : {"Midnight", "Mint Minimal"}) {
        PanelWindow& w = make();
        w.apply_theme(QString::fromLatin1(theme));
        QTableWidget* t = w.positions_view()->table();
        // The placeholder row the layout makes, before the first refresh: its text on its grey.
        for (int column : {0, 7}) {
            // Columns 0 and 7 are where the Total row has its label and its amount.
            QTableWidgetItem* item = t->item(0, column);
            ASSERT_TRUE(item) << theme;
            // An item without a foreground brush is painted in the table's own text colour, so
            // that colour is the one to measure. Reading the brush's colour regardless would
            // measure black, whatever the theme.
            const QColor text = item->foreground().style() != Qt::NoBrush ? item->foreground().color()
                                                                           : t->palette().color(QPalette::Text);
            // 4.5 to 1 is the WCAG minimum for text of normal size.
            EXPECT_GE(contrast(text, item->background().color()), 4.5) << theme << " column " << column;
        }
    }
}

TEST_F(PositionsWindowTest, ActionColumnShowsItsButtonsWholeWithTheirLabels) {
    // The language is set before the window is built, and the labels differ in length between the
    // two. Both have to fit the same fixed button sizes.
    for (const char* lang : {"vi", "en"}) {
        set_ui_language(QString::fromLatin1(lang));
        PanelWindow& w = make();
        w.resize(900, 600);  // every other column shares what is left
        w.show();
        add_position(w, "a1", 2000.0, [](PositionRecord& p) { p.trailing_sl_enabled = true; });
        add_pending(w, 1990.0);
        w.positions_view()->update_positions_table();
        QTableWidget* t = w.positions_view()->table();
        // That is 131 px: a 50 px and a 72 px button with 3 px before, between and after them.
        EXPECT_GE(t->columnWidth(11), 3 + 50 + 3 + 72 + 3) << "Close and Trailing SL side by side";
        for (int row = 0; row < t->rowCount(); ++row) {
            const QModelIndex index = t->model()->index(row, 11);
            const QRect cell = t->visualRect(index);
            const std::vector<PositionsButtonFace> faces = PositionsActionDelegate::faces(index);
            const std::vector<QRect> rects = PositionsActionDelegate::layout(cell, faces, PositionsActionDelegate::row_of(index));
            for (size_t i = 0; i < faces.size(); ++i) {
                // Inside the cell with room around it: 2 px above and below, 3 px beside it and
                // between it and its neighbour.
                const std::string what = std::string(lang) + " row " + std::to_string(row) + " " + faces[i].text.toStdString();
                // QRect's bottom and right are the last pixels inside the rectangle, so the
                // difference of two such edges is exactly the number of free pixels between them.
                EXPECT_GE(rects[i].top() - cell.top(), 2) << what;
                EXPECT_GE(cell.bottom() - rects[i].bottom(), 2) << what;
                EXPECT_GE(rects[i].left() - cell.left(), 3) << what;
                EXPECT_GE(cell.right() - rects[i].right(), 3) << what;
                if (i > 0) {
                    // The extra 1 is there because right() is itself a pixel of the button. A 50
                    // px button starting at 3 ends at 52; a neighbour starting at 56 leaves 56 -
                    // 52 - 1 = 3 px.
                    EXPECT_GE(rects[i].left() - rects[i - 1].right() - 1, 3) << what;
                }
                // The label fits its fixed face, at most 11 px bold with its padding.
                const PositionsActionDelegate::Label label = PositionsActionDelegate::fitted_label(faces[i], t->font());
                // The padding counts on both sides, and the width is measured in the font the
                // label was fitted to, which may be smaller than the table's.
                EXPECT_LE(QFontMetrics(label.font).horizontalAdvance(faces[i].text),
                          faces[i].size.width() - 2 * label.padding_px)
                    << lang << " " << faces[i].text.toStdString();
                EXPECT_LE(label.font.pixelSize(), 11);
                EXPECT_TRUE(label.font.bold());
            }
        }
        panel.reset();
    }
}

// What a header section needs, as the header's own style measures it.
struct HeaderAccess : QHeaderView {
    using QHeaderView::sectionSizeFromContents;
};
int header_need_px(QHeaderView* header, int column) {
    // The using-declaration makes the protected function nameable, yet the pointer still has the
    // type of a QHeaderView member. It can therefore be applied to a plain header that is not a
    // HeaderAccess, with no cast. The function is virtual, so a header class that overrides it is
    // measured by its own rule.
    return (header->*(&HeaderAccess::sectionSizeFromContents))(column).width();
}

// Every shown header and every cell text in full: the cell less the delegate's margins and the
// grid holds the text in the cell's own font.
void expect_every_text_whole(QTableWidget* t, const std::string& where) {
    QHeaderView* header = t->horizontalHeader();
    // This is the blank Qt's standard item painting leaves on each side of a cell's text: the
    // style's focus margin plus 1 px.
    const int margin = t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1;
    for (int column = 0; column < t->columnCount(); ++column) {
        // A hidden section has size 0 and would fail the width check for no reason.
        if (t->isColumnHidden(column)) continue;
        EXPECT_GE(header->sectionSize(column), header_need_px(header, column))
            << where << " header " << t->horizontalHeaderItem(column)->text().toStdString();
        for (int row = 0; row < t->rowCount(); ++row) {
            const QTableWidgetItem* item = t->item(row, column);
            if (!item || item->text().isEmpty()) continue;
            // item->font() gives the default font when no font was set on the item, which need not
            // be the table's. Cells with a font of their own, such as a bold one, are measured in
            // it because they need more room.
            const QFont font = item->data(Qt::FontRole).canConvert<QFont>() ? item->font() : t->font();
            EXPECT_LE(QFontMetrics(font).horizontalAdvance(item->text()) + 2 * margin,
                      t->visualRect(t->model()->index(row, column)).width())
                << where << " cell (" << row << ", " << column << ") " << item->text().toStdString();
        }
    }
}

TEST_F(PositionsWindowTest, EveryHeaderAndCellShowsWholeAndANarrowWindowScrollsSideways) {
    // The two sizes stand for the two behaviours: at 1366 px the columns fit and share the spare
    // width, at 1000 px they don't and the table has to scroll.
    const struct {
        QSize window;
        bool scrolls;
    } sizes[] = {{{1366, 768}, false}, {{1000, 700}, true}};
    for (const char* lang : {"vi", "en"}) {
        for (const auto& size : sizes) {
            set_ui_language(QString::fromLatin1(lang));
            PanelWindow& w = make();
            add_position(w, "a1", 2000.0, [](PositionRecord& p) {
                p.stop_loss = 1990.0;
                p.take_profit = 2010.0;
                p.note = QString::fromUtf8("[Bình tĩnh] Phá vỡ");
            });
            add_pending(w, 1995.0, "g1");
            // A window that opened maximised would not take the size asked for, so it is put in
            // its normal state first. The width is checked again below, since the rest means
            // nothing at another size.
            w.showNormal();
            w.resize(size.window);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            w.positions_view()->update_positions_table();
            // The events are run so that pending resizing and layout are done before widths are
            // measured.
            run_events_for(20);
            ASSERT_EQ(w.width(), size.window.width());
            QTableWidget* t = w.positions_view()->table();
            const std::string where = std::string(lang) + " " + std::to_string(size.window.width()) + " px";
            // This makes sure there is text to measure. Empty cells are skipped by the width
            // check, so an unfilled table would pass it.
            ASSERT_EQ(text(t, 1, 2), "2024-03-04 00:00:00") << where;
            expect_every_text_whole(t, where);
            // The Action column keeps the width of the widest set of buttons in both window sizes;
            // it takes no part in sharing the spare room.
            EXPECT_EQ(t->columnWidth(11), PositionsActionDelegate::widest_row_px()) << where;
            // Too narrow: the table scrolls instead of cutting; wide enough: the columns fill it.
            const int columns_px = t->horizontalHeader()->length();
            // A maximum above 0 means the scroll bar has somewhere to go, that is, the columns
            // together are wider than the viewport.
            EXPECT_EQ(t->horizontalScrollBar()->maximum() > 0, size.scrolls) << where;
            if (size.scrolls)
                EXPECT_GT(columns_px, t->viewport()->width()) << where;
            else
                EXPECT_EQ(columns_px, t->viewport()->width()) << where;

            // A profit that gains digits in place widens its column at once.
            quotes(w, 12001.0, 12001.5);
            w.positions_view()->update_positions_table();
            // The count is still 1 from the first refresh, so the price jump went through the
            // in-place path. The wider column must come from there and not from rebuilding the
            // rows.
            EXPECT_EQ(w.positions_view()->counters().rebuilds, 1) << where;
            expect_every_text_whole(t, where + " after the price jumped");

            // A hidden column leaves its width to the others.
            if (!size.scrolls) {
                // This is tried at the wide size alone, because in the narrow one there is no
                // spare width to hand out and the columns overflow the viewport anyway.
                t->setColumnHidden(9, true);
                run_events_for(20);
                EXPECT_EQ(t->horizontalHeader()->length(), t->viewport()->width()) << where;
                expect_every_text_whole(t, where + " without OCO ID");
            }
            panel.reset();
        }
    }
}

// The note the program writes on both legs of an OCO pair reads in the interface language in the
// table, each leg naming the other's type; the orders keep it as written.
TEST_F(PositionsWindowTest, TheNoteOfBothOcoLegsReadsInTheInterfaceLanguage) {
    const struct {
        const char* language;
        QStringList notes;
    } rows[] = {
        {"vi", {QString::fromUtf8("OCO với sell_stop"), QString::fromUtf8("OCO với buy_limit")}},
        {"en", {QStringLiteral("OCO with sell_stop"), QStringLiteral("OCO with buy_limit")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        // The language goes into the settings before the window is built, so the window picks it
        // up from there as it starts.
        write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QLatin1String(row.language)));
        PanelWindow& w = make();
        ChartWidget& chart = *w.chart_list().front();
        // The buy_limit leg comes first, so its note names sell_stop and the second leg's names
        // buy_limit. The expected lists follow that order.
        chart.add_oco_order("buy_limit", "1990", "sell_stop", "1980", "0.02", "", "", false, "0.0", nullptr);
        w.positions_view()->update_positions_table();
        QTableWidget* t = w.positions_view()->table();
        // The column is found by its heading, which is "Note" in both languages, so the test does
        // not depend on its number. If no heading matches, -1 stays and the assertion stops the
        // test.
        int note_column = -1;
        for (int c = 0; c < t->columnCount(); ++c)
            if (t->horizontalHeaderItem(c) && t->horizontalHeaderItem(c)->text() == QLatin1String("Note")) note_column = c;
        ASSERT_GE(note_column, 0);
        QStringList shown;
        for (int r = 0; r < t->rowCount(); ++r)
            if (text(t, r, note_column).startsWith(QLatin1String("OCO"))) shown << text(t, r, note_column);
        EXPECT_EQ(shown, row.notes);
        QStringList stored;
        for (const PendingOrder& order : chart.pending_orders()) stored << order.note.value_or(QString());
        // The stored notes are the Vietnamese ones in both rounds; the translation belongs to the
        // table's cells.
        EXPECT_EQ(stored, QStringList({QString::fromUtf8("OCO với sell_stop"), QString::fromUtf8("OCO với buy_limit")}));
        panel.reset();
    }
    // The language is shared by the whole test program and the last round left it English, so it
    // is put back for the tests that follow.
    set_ui_language(QStringLiteral("vi"));
}

// ---- the row buttons ----

TEST_F(PositionsWindowTest, CloseActsOnThePositionTheDialogShowed) {
    // Three cases in one window: the list shifts while the dialog waits, the confirmed position
    // disappears while it waits, and closing goes ahead with no dialog at all.
    PanelWindow& w = make();
    add_position(w, "keep", 1995.0);
    add_position(w, "target", 1990.0);
    w.positions_view()->update_positions_table();
    // The replay is running at speed 12, which makes the slowing visible: 2 while the dialog is
    // open, and 12 again once it has answered.
    w.chart_list().front()->mark_backtest_running(true);
    w.chart_list().front()->set_speed(12);
    std::optional<int> speed_during;
    const auto confirm_one = [&](int pos_idx, bool is_all) -> std::unique_ptr<CloseOrderDialog> {
        EXPECT_EQ(pos_idx, 1);
        EXPECT_FALSE(is_all);
        return std::make_unique<FakeCloseDialog>(QDialog::Accepted, QString::fromUtf8("[😇 Tự tin] 🎯 Chạm TP"), [&] {
            speed_during = w.chart_list().front()->speed();
            // A stop closes position 0 while the dialog waits.
            test::drop_position(engine_of(*w.trading_desk()), 0);
        });
    };
    w.set_dialog(&WindowDialogs::close_dialog_factory, confirm_one);
    // Row 2 is the position at index 1, "target", since row 0 is the Total. While the dialog waits
    // "keep" is dropped and "target" moves to index 0. Closing by the old index would find nothing
    // there and leave "target" open.
    button(w.positions_view()->table(), 2, 0)->click();
    ASSERT_EQ(w.engine()->positions().size(), 0u) << "the confirmed position is closed, not its neighbour";
    ASSERT_FALSE(w.engine()->trade_history().empty());
    EXPECT_EQ(w.engine()->trade_history().back().trade_id, "target");
    EXPECT_EQ(w.engine()->trade_history().back().close_note, QString::fromUtf8("[😇 Tự tin] 🎯 Chạm TP"));
    EXPECT_EQ(speed_during, 2);
    EXPECT_EQ(w.chart_list().front()->speed(), 12);
    EXPECT_EQ(last_play(), std::make_pair(QString("close_order.wav"), 0.7));

    // The confirmed position closed by itself meanwhile: a message, nothing else closes.
    add_position(w, "other", 1995.0);
    add_position(w, "gone", 1990.0);
    w.set_dialog(&WindowDialogs::close_dialog_factory, [&](int, bool) -> std::unique_ptr<CloseOrderDialog> {
        // The last position is the one being confirmed, "gone". "other" is left at index 0 and
        // must survive.
        return std::make_unique<FakeCloseDialog>(QDialog::Accepted, "x", [&] { test::drop_position(engine_of(*w.trading_desk()), w.engine()->positions().size() - 1); });
    });
    w.close_position_at_index(1);
    EXPECT_EQ(w.engine()->positions().size(), 1u);
    EXPECT_EQ(last_popup(), QString::fromUtf8("Vị thế này đã được đóng."));

    // An index outside the list shows the engine's reason once (one-click, no dialog).
    w.settings()->ensure_section("Settings");
    // With one-click trading on, the factory set above is not used. If its dialog did run, it
    // would drop a position and upset the checks below.
    w.settings()->set("Settings", "one_click_trading", "true");
    w.close_position_at_index(7);
    EXPECT_EQ(last_popup(), QString::fromUtf8("Chỉ số vị thế không tồn tại"));
    // "other" is the one position left from the case before, so index 0 is valid here. A quick
    // close has no dialog to supply a note and writes a fixed one.
    w.close_position_at_index(0);
    EXPECT_TRUE(w.engine()->positions().empty());
    EXPECT_EQ(w.engine()->trade_history().back().close_note, QString::fromUtf8("Đóng lệnh nhanh"));
}

TEST_F(PositionsWindowTest, ManualClosingIsLockedForEarlyLevels) {
    // The lock depends on profile and level together: FOUNDATION is free from level 3, DISCIPLINED
    // from level 2, and PRO already at level 1. The rows take the values on both sides of each
    // limit.
    const struct {
        const char* profile;
        long long level;
        bool locked;
    } rows[] = {{"FOUNDATION", 1, true}, {"FOUNDATION", 2, true}, {"FOUNDATION", 3, false},
                {"DISCIPLINED", 1, true}, {"DISCIPLINED", 2, false}, {"PRO", 1, false}};
    for (const auto& row : rows) {
        PanelWindow& w = make();
        w.settings()->ensure_section("Settings");
        // One-click trading keeps the confirmation out of the way, so whether the position stays
        // open depends on the lock alone.
        w.settings()->set("Settings", "one_click_trading", "true");
        w.level_progress().restore_training_on(true);
        w.level_progress().set_profile(row.profile);
        put_level(w, row.level);
        add_position(w, "p1");
        w.close_all_positions();
        EXPECT_EQ(w.engine()->positions().empty(), !row.locked) << row.profile << row.level;
        if (row.locked) {
            EXPECT_TRUE(last_popup().contains("Nút tạm khóa")) << row.profile;
        }
    }
}

// The dialog changes the market while it is open, and the trades are then checked for the moment
// they were closed at.
TEST_F(PositionsWindowTest, CloseAllTakesTheQuotesOfTheConfirmation) {
    PanelWindow& w = make();
    add_position(w, "p1");
    add_position(w, "p2");
    add_pending(w, 1999.0);
    const auto confirm_all = [&](int pos_idx, bool is_all) -> std::unique_ptr<CloseOrderDialog> {
        EXPECT_EQ(pos_idx, -1);
        EXPECT_TRUE(is_all);
        return std::make_unique<FakeCloseDialog>(QDialog::Accepted, "[n] r", [&] {
            // The quotes and the replay time move while the dialog waits. 00:20 does not exist
            // before that, so finding it as close_time shows the values were read after the
            // confirmation and not when the button was pressed.
            quotes(w, 2005.0, 2005.4);
            w.chart_list().front()->edit_cursor().current_time = at(2024, 3, 4, 0, 20);
        });
    };
    w.set_dialog(&WindowDialogs::close_dialog_factory, confirm_all);
    w.close_all_positions();
    EXPECT_TRUE(w.engine()->positions().empty());
    ASSERT_EQ(w.engine()->trade_history().size(), 2u);
    for (const ClosedTradeRecord& trade : w.engine()->trade_history()) {
        EXPECT_EQ(trade.close_time, at(2024, 3, 4, 0, 20));
        EXPECT_EQ(trade.close_note, "[n] r");
    }
    // Close All is about open positions; the pending order stays in the list.
    EXPECT_EQ(w.chart_list().front()->pending_orders().size(), 1u);
    EXPECT_EQ(last_play(), std::make_pair(QString("close_all.wav"), 0.9));

    // Nothing open: the engine's success, the sound and no message.
    const size_t before = popups().size();
    w.close_all_positions();
    EXPECT_EQ(popups().size(), before);
}

TEST_F(PositionsWindowTest, CancelTakesTheWholeGroupAndIgnoresIndicesOutsideTheList) {
    PanelWindow& w = make();
    add_pending(w, 1990.0);
    add_pending(w, 1991.0, "g1");
    add_pending(w, 1992.0);
    add_pending(w, 1993.0, "g1");
    add_pending(w, 1994.0, "g2");
    ChartWidget& master = *w.chart_list().front();
    // This is a reference to the chart's own list, so the sizes and prices read from it below are
    // the current ones after each cancellation.
    const std::vector<PendingOrder>& orders = master.pending_orders();
    // With five orders the valid indices are 0 to 4, so -1 and 5 are the nearest values outside on
    // either side.
    for (int idx : {-1, 5}) {
        w.cancel_pending_order(idx);
        EXPECT_EQ(orders.size(), 5u) << idx;
    }
    // Index 3 is the order at 1993 in group "g1", so the one at 1991 goes with it. The orders
    // without a group and the one in "g2" stay, in their old order.
    w.cancel_pending_order(3);
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_EQ(*orders[0].price, 1990.0);
    EXPECT_EQ(*orders[1].price, 1992.0);
    EXPECT_EQ(*orders[2].price, 1994.0);

    // A row's button cancels the order it showed.
    w.positions_view()->update_positions_table();
    {
        // Filled meanwhile, before the table heard of it.
        const QSignalBlocker unheard(w.trading_desk());
        // The table still shows 1990, 1992 and 1994 in rows 1 to 3, while the list is now 1992 and
        // 1994. The block ends with this scope, so the click below is announced as usual.
        master.cancel_pending_order(0);
    }
    // Row 2 still shows 1992. Cancelling by place in the list would take index 1, now 1994;
    // cancelling by the order's identity takes 1992 and leaves 1994, as checked below.
    button(w.positions_view()->table(), 2, 0)->click();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(*orders[0].price, 1994.0);
}

// The switch is tried in three settings: on its own, during a fund challenge, and under level
// training. Each part turns the previous setting off again first.
TEST_F(PositionsWindowTest, AutoSwitchKeepsTheFundChallengeChecksOn) {
    PanelWindow& w = make();
    w.auto_trade_button()->setChecked(true);
    EXPECT_TRUE(w.auto_trading_on());
    EXPECT_TRUE(w.level_progress().violation_check_suppressed());
    EXPECT_TRUE(w.chart_list().front()->auto_trading());
    EXPECT_EQ(w.auto_trade_button()->text(), "Pause");
    w.auto_trade_button()->setChecked(false);
    // Outside a challenge the suppression lasts as long as the switch is on. It must be lifted
    // here, otherwise the next check could not tell a challenge that keeps the checks on from a
    // flag left over.
    EXPECT_FALSE(w.level_progress().violation_check_suppressed());

    w.challenge_session()->start(std::nullopt, false, {});
    w.auto_trade_button()->setChecked(true);
    EXPECT_TRUE(w.auto_trading_on());
    EXPECT_FALSE(w.level_progress().violation_check_suppressed());
    w.auto_trade_button()->setChecked(false);
    w.challenge_session()->stop();

    // Level training below level 6 refuses with the lock popup and the button back off.
    w.level_progress().restore_training_on(true);
    // Level 5 is the highest that is still refused.
    put_level(w, 5);
    w.auto_trade_button()->setChecked(true);
    // The handler of the switch undoes the change itself, so the button is already off when
    // setChecked returns.
    EXPECT_FALSE(w.auto_trade_button()->isChecked());
    EXPECT_FALSE(w.auto_trading_on());
    EXPECT_EQ(last_popup(), QString::fromUtf8("Tính năng Auto Trading yêu cầu <b>Level 6</b> trở lên."));
}

TEST_F(PositionsWindowTest, AMarginRefusalSwitchesAutoOffSoPlayDoesNotResumeIt) {
    PanelWindow& w = make();
    ChartWidget* master = w.chart_list().front();
    w.auto_trade_button()->setChecked(true);
    ASSERT_TRUE(master->auto_trading());
    // No prices are given, and the 500.0 is far beyond what the account can carry, so the order is
    // refused for its margin.
    const ActionResult refused = master->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(500.0));
    EXPECT_FALSE(refused.ok);
    ASSERT_FALSE(popups().empty());
    EXPECT_TRUE(last_popup().startsWith(QString::fromUtf8("Không đủ Margin!"))) << last_popup().toStdString();
    // The Auto state lives in the button, the window and the chart, and each has to be off. If the
    // chart's were left on, starting the replay again would carry on trading. The replay itself
    // must not be running either.
    EXPECT_FALSE(w.auto_trade_button()->isChecked());
    EXPECT_EQ(w.auto_trade_button()->text(), "Auto");
    EXPECT_FALSE(w.auto_trading_on());
    EXPECT_FALSE(master->auto_trading());
    EXPECT_FALSE(master->is_backtest_running());
}

}  // namespace
}  // namespace tessaro::test
