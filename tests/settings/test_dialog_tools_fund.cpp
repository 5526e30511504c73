// The tools tab, the fund-challenge tab with its package labels and lock countdown, the closing
// sequence and the small control reactions.

#include "settings/dialog_fixtures.h"
#include "support/ui_text.h"

#include "common/window_system_input.h"
#include "widgets/readable_colour.h"
#include "widgets/refusal_line.h"

#include <QScopeGuard>
#include <QPalette>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace tessaro::test {
namespace {

// Builds the settings dialog through the fixture's make() and checks what its tools tab,
// fund-challenge tab and small controls show and do. Each test sets the host's stored settings,
// folder, level or lock first, because the dialog takes its starting state from them while it is
// being built. The test then clicks, types or calls the dialog directly and compares widget texts
// and styles with the calls and prompts that were recorded. Buttons are looked up by their visible
// label, with the doubled "&&" turned back into "&", and a label that matches nothing gives null.
// Tests that loop over rows share one host, so they reset whatever an earlier row could have left
// behind.
QPushButton* button_named(SettingsDialog& d, const char* label) {
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text().replace("&&", "&") == QString::fromUtf8(label)) return b;
    return nullptr;
}

using ToolsTab = DialogTest;

// On a dark ground the reset zone's red title takes its nearest shade that reads there and its
// frame the red half blended into the ground, not the light frame that glares there.
TEST_F(ToolsTab, TheResetZoneReadsOnADarkGround) {
    const QPalette light = QApplication::palette();
    // The palette belongs to the whole application, so the guard puts it back even when an ASSERT
    // leaves the test early; otherwise later tests would run on the dark ground.
    const auto restore = qScopeGuard([&light] { QApplication::setPalette(light); });
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor("#0F161B"));
    // Set before make(), so that the dialog is built on the dark ground.
    QApplication::setPalette(dark);
    SettingsDialog& d = make();
    auto* reset_group = qobject_cast<QGroupBox*>(d.reset_full_btn->parentWidget());
    ASSERT_NE(reset_group, nullptr);
    const QString title = readable_on(QColor("#0F161B"), QColor("#d32f2f"), READABLE_TEXT).name();
    // Proves that the plain red does not read on this ground. Without it, a helper that returned
    // its input unchanged would let the style comparison below pass.
    EXPECT_NE(title, "#d32f2f");
    // The frame is the same red written in decimal: d3 is 211 and 2f is 47, at an opacity of 0.55.
    EXPECT_EQ(reset_group->styleSheet(),
              "QGroupBox { border: 1px solid rgba(211, 47, 47, 0.55); color: " + title +
                  "; font-weight: bold; padding-top: 25px; padding-bottom: 10px; margin-top: 10px; }");
}

TEST_F(ToolsTab, GridAndResetZone) {
    SettingsDialog& d = make();
    // The leading space is part of the button's text, and button_named compares the whole text, so
    // it has to be written here too.
    QPushButton* download = button_named(d, " Thêm File Từ Máy");
    QPushButton* data = button_named(d, " Tessaro Data");
    QPushButton* export_ = button_named(d, " Xuất Lịch Sử (Excel)");
    ASSERT_TRUE(download && data && export_);
    auto* grid = qobject_cast<QGridLayout*>(download->parentWidget()->layout());
    ASSERT_NE(grid, nullptr);
    // Formats a widget's place as "row,column rowsxcolumns", so "1,0 1x2" is the second row across
    // both columns. A widget that is not in the grid has index -1, which leaves the four zeros as
    // they are and gives "0,0 0x0".
    const auto cell = [&](QWidget* w) {
        int row = 0, col = 0, rows = 0, cols = 0;
        grid->getItemPosition(grid->indexOf(w), &row, &col, &rows, &cols);
        return QString("%1,%2 %3x%4").arg(row).arg(col).arg(rows).arg(cols);
    };
    EXPECT_EQ(cell(download), "0,0 1x1");
    EXPECT_EQ(cell(data), "0,1 1x1");
    EXPECT_EQ(cell(export_), "1,0 1x2");
    // The folder label is found by its place in the grid, because its text depends on the working
    // folder.
    auto* folder = qobject_cast<QLabel*>(grid->itemAtPosition(2, 0)->widget());
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(cell(folder), "2,0 1x2");
    EXPECT_EQ(download->minimumHeight(), 30);
    EXPECT_EQ(export_->maximumHeight(), 25);
    EXPECT_EQ(download->minimumWidth(), 180);
    EXPECT_EQ(download->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_NE(d.reset_full_btn->cursor().shape(), Qt::PointingHandCursor);
    auto* reset_group = qobject_cast<QGroupBox*>(d.reset_full_btn->parentWidget());
    ASSERT_NE(reset_group, nullptr);
    EXPECT_EQ(reset_group->title(), QString::fromUtf8("Vùng dữ liệu (Thao tác thận trọng)"));
    // The title's red, or its nearest shade that reads on the dialog's ground.
    const QString title = readable_on(d.palette().color(QPalette::Window), QColor("#d32f2f"), READABLE_TEXT).name();
    // The whole style sheet is compared as one string, so spacing and the order of the properties
    // count. On a light ground the frame is the pale #ffcccc, unlike the blended red of the dark
    // case.
    EXPECT_EQ(reset_group->styleSheet(), "QGroupBox { border: 1px solid #ffcccc; color: " + title +
                                             "; font-weight: bold; padding-top: 25px; "
                                             "padding-bottom: 10px; margin-top: 10px; }");
    EXPECT_EQ(d.reset_full_btn->styleSheet(), d.reset_survey_btn->styleSheet());
    // An "&" in a title or a button text shows as written, not as a shortcut marker.
    EXPECT_EQ(d.reset_survey_btn->text(), QString::fromUtf8("⚠ Reset && Trả lời lại Khảo sát"));
    EXPECT_EQ(d.sound_checkbox->text(), QString::fromUtf8("Âm thanh hệ thống (Hiệu ứng && Cảnh báo)"));
}

TEST_F(ToolsTab, WorkingFolderIsShownAsWritten) {
    // The folder holds the three characters that mean something in rich text. The label wraps the
    // path in bold tags, so an unescaped "<b>" inside it would be taken for a tag and vanish from
    // the path shown.
    host.folder = "/home/a<b>&c/TESSARO";
    for (const char* language : {"vi", "en"}) {
        set_ui_language(language);
        SettingsDialog& d = make();
        const QLabel* label = nullptr;
        // The label is searched by a piece of the path, since the words before it change with the
        // language. The loop does not stop at a match, so the last matching label is the one
        // checked.
        for (QLabel* l : d.findChildren<QLabel*>())
            if (l->text().contains("TESSARO")) label = l;
        ASSERT_NE(label, nullptr);
        const bool english = QString(language) == "en";
        const QString prefix = english ? "Data folder: " : QString::fromUtf8("Thư mục dữ liệu: ");
        const QString folder = "/home/a&lt;b&gt;&amp;c/TESSARO";
        // The path is the user's: marked as such in English, so no later pass translates it.
        EXPECT_EQ(label->text(), prefix + "<b>" + (english ? ui_data(folder) : folder) + "</b>");
        EXPECT_TRUE(label->wordWrap());
    }
}

TEST_F(ToolsTab, ToolsRunBeforeTheDialogAccepts) {
    // One button with the host calls its click must leave and the dialog result that must follow.
    // A result of 0 is what a dialog that has not been accepted reports.
    struct Row {
        const char* label;
        QStringList host_calls;
        int result;
    };
    const Row rows[] = {
        {" Thêm File Từ Máy", {"download_file:0"}, QDialog::Accepted},
        {" Xuất Lịch Sử (Excel)", {"export_history:0"}, QDialog::Accepted},
        // The wipe refuses (no open file) and the profile reset is declined: the OK still follows.
        {"⚠ RESET TOÀN BỘ DỮ LIỆU FILE NÀY", {}, QDialog::Accepted},
        {"⚠ Reset & Trả lời lại Khảo sát", {}, QDialog::Accepted},
        // Backing out of the full reset keeps the dialog open.
        {"🧹 RESET TOÀN BỘ CONFIG ỨNG DỤNG", {}, 0},
    };
    for (const Row& row : rows) {
        // The host keeps its calls from row to row, so they are emptied before each click.
        host.calls.clear();
        SettingsDialog& d = make();
        QPushButton* button = button_named(d, row.label);
        ASSERT_NE(button, nullptr) << row.label;
        button->click();
        // Read straight after the click, before the event loop turns: the tool itself has to run
        // inside the click, and only the accepting may come later.
        EXPECT_EQ(host.calls, row.host_calls) << row.label;
        // The commit closes the dialog from the event loop.
        if (row.result == QDialog::Accepted)
            EXPECT_TRUE(QTest::qWaitFor([&] { return d.result() == QDialog::Accepted; }, 2000)) << row.label;
        else
            QTest::qWait(20);
        EXPECT_EQ(d.result(), row.result) << row.label;
    }
}

TEST_F(ToolsTab, DataCentreOpensAfterTheDialogIsAccepted) {
    SettingsDialog& d = make();
    button_named(d, " Tessaro Data")->click();
    // Nothing has reached the host when the click returns. The call appears only once the pending
    // events are processed, which is where the order against accepting is settled.
    EXPECT_TRUE(host.calls.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(host.calls, QStringList({"show_tessaro_data_center:1"}));
}

using FundTab = DialogTest;

TEST_F(FundTab, ControlsAsBuilt) {
    SettingsDialog& d = make();
    QStringList data;
    // Reads the item data and not the visible text: the text is rewritten for the chosen currency,
    // while the data stays the package in USD.
    for (int i = 0; i < d.fund_package_combo->count(); ++i) data << d.fund_package_combo->itemData(i).toString();
    EXPECT_EQ(data, QStringList({"5000 USD", "10000 USD", "15000 USD", "20000 USD", "50000 USD", "100000 USD", "400000 USD"}));
    EXPECT_EQ(d.fund_package_combo->currentIndex(), 0);
    EXPECT_EQ(d.fund_package_combo->itemText(0), "5,000.00 $");
    QStringList texts;
    // The order of these six fields is the order of the expected values below and of the initial_
    // values compared with the same list afterwards.
    for (QLineEdit* e : {d.max_dd_edit, d.daily_loss_edit, d.consistency_edit, d.profit_target_edit,
                         d.min_trading_days_edit, d.max_challenge_days_edit}) {
        texts << e->text();
        EXPECT_EQ(e->alignment(), Qt::AlignRight);
    }
    EXPECT_EQ(texts, QStringList({"10", "5", "40", "10", "4", "30"}));
    EXPECT_FALSE(d.fund_mode_checkbox->isChecked());
    // The snapshot holds what loading left (no section: the built values).
    EXPECT_FALSE(d.initial_fund_enabled);
    // The snapshot is compared with the texts read from the fields, so a value that was shown but
    // not captured, or the reverse, fails here.
    EXPECT_EQ(d.initial_fund_package, "5000 USD");
    EXPECT_EQ(QStringList({d.initial_max_dd, d.initial_daily_loss, d.initial_consistency, d.initial_profit_target,
                           d.initial_min_trading_days, d.initial_max_challenge_days}),
              texts);

    // The language is switched before a second dialog is built, and only labels under the fund tab
    // are collected, so a match elsewhere in the dialog does not count.
    set_ui_language("en");
    SettingsDialog& english = make();
    QStringList labels;
    for (QLabel* l : english.tab_fund->findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(labels.contains("Minimum Trading Days:"));
    EXPECT_TRUE(labels.contains("Challenge Deadline (days):"));
}

// Each field keeps every key typed and refuses by name, when the typing ends, what it cannot
// store: a per cent outside 0 to 100 or with a third decimal, a count of days with a mark in it.
TEST_F(FundTab, TypedLimitsAreRefusedByNameWhenTheyCannotBeStored) {
    struct Row {
        int field;  // 0-3 per cent, 4-5 days
        const char* typed;
        const char* kept;  // null: refused, the field back at its value before
        const char* warning;
    };
    // The rows sit on the edges. "12.55" has exactly two decimals and stays, "12.5551" has too
    // many; 3650 is the last day count accepted and 3651 the first refused. "12,5" keeps its comma
    // as typed. "5.000" lies within 0 to 100 but is refused, because the dot before three digits
    // could be a thousands mark.
    const Row rows[] = {
        {0, "-1", nullptr, "Max Loss (%): -1 nằm ngoài khoảng 0 – 100."},
        {0, "12,5", "12,5", nullptr},
        {0, "12.55", "12.55", nullptr},
        {0, "12.5551", nullptr, "Max Loss (%): \"12.5551\" có hơn 2 chữ số thập phân."},
        {1, "5.000", nullptr, "Daily Loss Limit (%): \"5.000\" có thể có dấu phân cách hàng nghìn."},
        {3, "100.5", nullptr, "Profit Target (%): 100.5 nằm ngoài khoảng 0 – 100."},
        {4, "4.5", nullptr, "Số ngày giao dịch tối thiểu: \"4.5\" không phải là số nguyên. Ô này chỉ nhận số nguyên, "
                            "không có dấu \".\" hay \",\"."},
        {5, "3650", "3650", nullptr},
        {5, "3651", nullptr, "Thời hạn Challenge (ngày): 3651 nằm ngoài khoảng 1 – 3650."},
    };
    SettingsDialog& d = make();
    // With no stored challenge the fields are built disabled, and a disabled widget ignores key
    // presses, so they are opened first.
    d.toggle_fund_challenge_ui(true);
    // Row::field indexes this array, so the order here has to match the numbers in the rows.
    DecimalLineEdit* fields[] = {d.max_dd_edit,        d.daily_loss_edit,       d.consistency_edit,
                                 d.profit_target_edit, d.min_trading_days_edit, d.max_challenge_days_edit};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        DecimalLineEdit* field = fields[row.field];
        const QString before = field->text();
        prompts->warnings.clear();
        // The line would otherwise still show the refusal of an earlier row, and told() could not
        // speak for this one.
        d.refusal_line->clear_refusal();
        // Selecting everything makes the first key replace the old value; without it "-1" would be
        // typed onto the "10" already there.
        field->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(row.typed));
        EXPECT_EQ(field->text(), QString::fromUtf8(row.typed)) << "every key stays while typed";
        const std::optional<QString> refusal = field->finish_typing();
        test::settle();
        // finish_typing gives back a refusal exactly for the rows without a kept text. In those
        // the field also falls back: typing "12.5551" over "10" ends at "10" again.
        EXPECT_EQ(refusal.has_value(), row.kept == nullptr);
        EXPECT_EQ(field->text(), row.kept ? QString::fromUtf8(row.kept) : before);
        // Told in the dialog's refusal line, the field framed; never in a box.
        EXPECT_TRUE(prompts->warnings.isEmpty());
        if (row.warning) {
            // Only the beginning is compared, so the line may go on after the reason.
            EXPECT_TRUE(d.refusal_line->text().startsWith(QString::fromUtf8(row.warning)))
                << d.refusal_line->text().toStdString();
            EXPECT_EQ(d.refusal_line->refused_field(), field);
        } else {
            EXPECT_FALSE(d.refusal_line->told());
        }
        // Several rows use the same field. Putting the value back lets each start from the built
        // one, so an accepted "12,5" does not become the fallback of a later refusal.
        field->setText(before);
    }
}

TEST_F(FundTab, PackageLabelsPreviewTheChosenCurrency) {
    struct Row {
        const char* currency;
        const char* rate;  // typed after the currency; null: as update_rate_input left it
        const char* first;
        const char* last;
    };
    // Each label is the package times the rate. For EUR at 0.92, 5000 gives 4,600.00 and 400000
    // gives 368,000.00; a typed "0,5" gives 2,500.00. "1,234.5" and "0" are not taken as rates, so
    // the labels return to 0.92. VND is grouped with dots, and VND and JPY show no decimals.
    const Row rows[] = {
        {"VND", nullptr, "131.750.000 ₫", "10.540.000.000 ₫"},
        {"EUR", nullptr, "4,600.00 €", "368,000.00 €"},
        {"CNY", nullptr, "36,250.00 ¥", "2,900,000.00 ¥"},
        {"JPY", nullptr, "750,000 ¥", "60,000,000 ¥"},
        {"EUR", "0,5", "2,500.00 €", "200,000.00 €"},
        {"EUR", "1,234.5", "4,600.00 €", "368,000.00 €"},
        {"EUR", "0", "4,600.00 €", "368,000.00 €"},
        {"USD", nullptr, "5,000.00 $", "400,000.00 $"},
    };
    SettingsDialog& d = make();
    // A choice other than the first, so a relabelling that rebuilt the list and lost the selection
    // would show up in the index check below.
    d.fund_package_combo->setCurrentIndex(3);
    for (const Row& row : rows) {
        d.currency_combo->setCurrentText(row.currency);
        // Typed after the currency is set, because changing the currency puts that currency's own
        // rate in the field and would overwrite it.
        if (row.rate) d.rate_input->setText(row.rate);
        EXPECT_EQ(d.fund_package_combo->itemText(0), QString::fromUtf8(row.first)) << row.currency << row.rate;
        EXPECT_EQ(d.fund_package_combo->itemText(6), QString::fromUtf8(row.last)) << row.currency << row.rate;
        EXPECT_EQ(d.fund_package_combo->currentIndex(), 3);
        // The label may be in any currency, but the data has to remain the USD package.
        EXPECT_EQ(d.fund_package_combo->itemData(6).toString(), "400000 USD");
    }
    // The rate field is ignored for USD; nothing was written anywhere.
    d.rate_input->setText("3");
    EXPECT_EQ(d.fund_package_combo->itemText(0), "5,000.00 $");
    // Previewing must not store anything: the settings are still empty after all the currency and
    // rate changes.
    EXPECT_TRUE(host.ini.all_sections().empty());
}

TEST_F(FundTab, ASavedRateStaysWhenTheTypedOneDoesNotRead) {
    // With 0.8 stored, 5000 becomes 4,000.00. When the typed "1,234.5" is not accepted, the labels
    // stay at this stored rate and do not fall to the 0.92 used when none is stored.
    host.set("Settings", "usd_to_eur", "0.8");
    SettingsDialog& d = make();
    d.currency_combo->setCurrentText("EUR");
    EXPECT_EQ(d.fund_package_combo->itemText(0), "4,000.00 €");
    d.rate_input->setText("1,234.5");
    EXPECT_EQ(d.fund_package_combo->itemText(0), "4,000.00 €");
    d.fund_package_combo->setItemData(2, QString());
    // The entry is relabelled by hand, and the next rate change must leave it alone while it
    // rewrites the first entry.
    d.fund_package_combo->setItemText(2, "kept");
    // The comma is read as a decimal mark: 5000 times 0.92 is 4,600.00.
    d.rate_input->setText("0,92");
    EXPECT_EQ(d.fund_package_combo->itemText(0), "4,600.00 €");
    EXPECT_EQ(d.fund_package_combo->itemText(2), "kept");
}

TEST_F(FundTab, LoadingTheStoredChallenge) {
    // One stored state and what the dialog must show. The package and limit are checked in the
    // snapshot, while the switch, the enabled inputs and the warnings are checked on the dialog
    // and the prompts.
    struct Row {
        const char* name;
        const char* enabled;  // null: no [FundChallenge] section
        const char* package;
        bool training;
        long long level;
        bool shown;
        bool checked;
        const char* package_data;
        const char* max_dd;
        bool inputs_enabled;
        int warnings;
    };
    // Two ways of ending unchecked differ here. A section that is "False" or unreadable is not
    // loaded, so the built "5000 USD" and "10" remain although others are stored. Level 4 loads
    // the stored package and limit and only then has its switch turned off, so "20000 USD" and
    // "7.5" stay behind it.
    const Row rows[] = {
        {"no section", nullptr, nullptr, false, 1, true, false, "5000 USD", "10", false, 0},
        {"enabled", "True", "20000 USD", false, 1, true, true, "20000 USD", "7.5", true, 0},
        {"unknown package", "True", "7 USD", false, 1, true, true, "5000 USD", "7.5", true, 0},
        {"disabled", "False", "20000 USD", false, 1, true, false, "5000 USD", "10", false, 0},
        {"bad word", "perhaps", "20000 USD", false, 1, true, false, "5000 USD", "10", false, 0},
        {"level 4", "True", "20000 USD", true, 4, true, false, "20000 USD", "7.5", false, 1},
        {"level 4, never shown", "True", "20000 USD", true, 4, false, false, "20000 USD", "7.5", false, 0},
        {"level 5", "True", "20000 USD", true, 5, true, true, "20000 USD", "7.5", true, 0},
    };
    for (const Row& row : rows) {
        host.ini.clear();
        prompts->warnings.clear();
        // The first row leaves the whole section out. In the others the limit is 7.5 and not the
        // built 10, so the two sources can be told apart.
        if (row.enabled) {
            host.set("FundChallenge", "enabled", row.enabled);
            host.set("FundChallenge", "package", row.package);
            host.set("FundChallenge", "max_drawdown", "7.5");
        }
        host.training = row.training;
        host.progress = UserProgress{row.level, 0, 0, 0};
        // What the build prints to standard error is collected and dropped. The capture has to be
        // ended before the next row starts one, as only one can be open at a time.
        testing::internal::CaptureStderr();
        SettingsDialog& d = make(row.shown);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(d.fund_mode_checkbox->isChecked(), row.checked) << row.name;
        // The snapshot must agree with the switch after the level gate has acted: at level 4 the
        // stored "True" ends as false in both.
        EXPECT_EQ(d.initial_fund_enabled, row.checked) << row.name;
        EXPECT_EQ(d.initial_fund_package, row.package_data) << row.name;
        EXPECT_EQ(d.initial_max_dd, row.max_dd) << row.name;
        EXPECT_EQ(d.max_challenge_days_edit->isEnabled(), row.inputs_enabled) << row.name;
        EXPECT_EQ(d.fund_package_combo->isEnabled(), row.inputs_enabled) << row.name;
        // The gate works on a dialog that is never shown too, but without a warning; only the
        // shown one tells the user.
        EXPECT_EQ(prompts->warnings.size(), row.warnings) << row.name;
    }
}

TEST_F(FundTab, TheLevelGateWarnsWithTheLevel) {
    host.set("FundChallenge", "enabled", "True");
    host.training = true;
    // One level below the limit of 5, the closest case that is still refused.
    host.progress = UserProgress{4, 0, 0, 0};
    make();
    ASSERT_EQ(prompts->warnings.size(), 1);
    // Warnings are recorded as the title, a bar and the text, so one comparison covers both.
    EXPECT_EQ(prompts->warnings[0], QString::fromUtf8("Chưa đủ điều kiện|Chế độ luyện thi quỹ chỉ áp dụng cho **Level 5** "
                                                      "trở lên.\n\nHiện tại bạn đang ở Level 4."));
    // Switching off is never refused; training off lets level 1 in.
    SettingsDialog& d = *dialog;
    d.level_training_checkbox->setChecked(false);
    d.fund_mode_checkbox->setChecked(true);
    EXPECT_TRUE(d.fund_mode_checkbox->isChecked());
    EXPECT_TRUE(d.max_dd_edit->isEnabled());
    // Still the single warning from the build: switching on with level training unchecked added
    // none.
    EXPECT_EQ(prompts->warnings.size(), 1);
}

TEST_F(FundTab, ALockRefreshWhileTheWarningIsOpenDoesNotWarnAgain) {
    // The 10 ms refresh can fire inside the warning's own event loop.
    struct ReentrantPrompts : ScriptedPrompts {
        SettingsDialog* dialog = nullptr;
        void warning(QWidget* parent, const QString& title, const QString& text) override {
            ScriptedPrompts::warning(parent, title, text);
            if (dialog && warnings.size() < 3) dialog->update_fund_lock_status();
        }
    };
    auto reentrant = std::make_shared<ReentrantPrompts>();
    // Installed before make(), because the build already warns at level 2. From here on the counts
    // are read from this object.
    set_prompt_service(reentrant);
    host.set("FundChallenge", "enabled", "True");
    host.training = true;
    host.progress = UserProgress{2, 0, 0, 0};
    SettingsDialog& d = make();
    // The pointer stays null during the build, so the first warning does not re-enter; only the
    // one raised by the change below does.
    reentrant->dialog = &d;
    d.fund_mode_checkbox->setChecked(true);
    // The build leaves one warning. The change makes it two, and the refresh called from within
    // that one must not add a third.
    EXPECT_EQ(reentrant->warnings.size(), 2);  // one at the build, one for this change
    EXPECT_FALSE(d.fund_mode_checkbox->isChecked());
}

TEST_F(FundTab, LockCountdownOnTheSwitch) {
    struct Row {
        int seconds_left;
        const char* text;
    };
    // 75 seconds are 01:15. A lock already past its end shows 00:00 and not a negative time. 6001
    // seconds are 100 minutes and 1 second, shown as 100:01, since minutes do not roll over into
    // hours.
    const Row rows[] = {{75, "Bật chế độ luyện thi quỹ (ĐANG KHÓA - 01:15)"},
                        {-5, "Bật chế độ luyện thi quỹ (ĐANG KHÓA - 00:00)"},
                        {6001, "Bật chế độ luyện thi quỹ (ĐANG KHÓA - 100:01)"}};
    host.set("FundChallenge", "enabled", "True");
    host.locked = true;
    for (const Row& row : rows) {
        // The end is counted from the fixture's clock, so the expected seconds are exact however
        // long the test runs.
        host.until = clock.now().add_seconds(row.seconds_left);
        SettingsDialog& d = make();
        EXPECT_EQ(d.fund_mode_checkbox->text(), QString::fromUtf8(row.text));
        EXPECT_FALSE(d.fund_mode_checkbox->isEnabled());
        // A lock keeps the running challenge as it is: the switch stays on but cannot be used, and
        // the package is closed even though the mode is on.
        EXPECT_TRUE(d.fund_mode_checkbox->isChecked());
        EXPECT_FALSE(d.fund_package_combo->isEnabled());
    }
    set_ui_language("en");
    host.until = clock.now().add_seconds(75);
    EXPECT_EQ(make().fund_mode_checkbox->text(), "Enable fund challenge mode (LOCKED - 01:15)");
}

TEST_F(FundTab, TheDeferredLockRefreshRunsWithoutASection) {
    host.locked = true;
    host.until = clock.now().add_seconds(75);
    SettingsDialog& d = make();
    // Loading without a section leaves the lock display to the 10 ms refresh.
    EXPECT_EQ(d.fund_mode_checkbox->text(), QString::fromUtf8("Bật chế độ luyện thi quỹ"));
    // Waits for the switch to become disabled and not for a fixed time, since the refresh comes
    // from the event loop. The text still reads 01:15 afterwards, because the wait does not move
    // the fixture's clock.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !d.fund_mode_checkbox->isEnabled(); }, 5000));
    EXPECT_EQ(d.fund_mode_checkbox->text(), QString::fromUtf8("Bật chế độ luyện thi quỹ (ĐANG KHÓA - 01:15)"));
    host.locked = false;
    // Called directly, so the release of the lock is checked without waiting for a timer.
    d.update_fund_lock_status();
    EXPECT_EQ(d.fund_mode_checkbox->text(), QString::fromUtf8("Bật chế độ luyện thi quỹ"));
    EXPECT_TRUE(d.fund_mode_checkbox->isEnabled());
    EXPECT_FALSE(d.max_dd_edit->isEnabled());  // follows the unchecked switch
}

using SmallControls = DialogTest;

TEST_F(SmallControls, ColourFilterFollowsTradeHistory) {
    host.set("Settings", "show_trade_history", "False");
    // The stored filter is on while the history it depends on is off. The dialog has to drop it,
    // not merely hide it.
    host.set("Settings", "show_color_filter", "True");
    SettingsDialog& d = make();
    // isHidden() reports the widget's own hidden state; isVisible() would also be false merely
    // because the window is not on screen.
    EXPECT_TRUE(d.color_filter_checkbox->isHidden());
    EXPECT_FALSE(d.color_filter_checkbox->isChecked());
    d.trade_history_checkbox->setChecked(true);
    EXPECT_FALSE(d.color_filter_checkbox->isHidden());
    // Showing the history brings the filter box back unchecked, so turning the filter on again is
    // a choice of its own.
    EXPECT_FALSE(d.color_filter_checkbox->isChecked());
    d.color_filter_checkbox->setChecked(true);
    d.trade_history_checkbox->setChecked(false);
    EXPECT_TRUE(d.color_filter_checkbox->isHidden());
    EXPECT_FALSE(d.color_filter_checkbox->isChecked());
}

TEST_F(SmallControls, RandomJumpsWithADemandingModeHideTheAxes) {
    // The mode is held as a pointer to member, because the table exists before the dialogs whose
    // box it selects.
    struct Row {
        bool random_jump;
        QCheckBox* SettingsDialog::*mode;
        bool hidden;
    };
    const Row rows[] = {
        {true, &SettingsDialog::training_medium, true}, {true, &SettingsDialog::training_hard, true},
        {true, &SettingsDialog::training_easy, false},  {true, &SettingsDialog::training_normal, false},
        {false, &SettingsDialog::training_hard, false},
    };
    const QString reason = QString::fromUtf8("Tự động bật vì: Nhảy thời gian ngẫu nhiên + chế độ luyện tập trung bình/khó");
    // Level training would disable the harder modes at low levels, and click() on a disabled box
    // does nothing.
    host.training = false;
    for (const Row& row : rows) {
        host.set("Settings", "random_jump_enabled", row.random_jump ? "True" : "False");
        SettingsDialog& d = make();
        // Attached after the build, so it counts only what the mode click causes. A count of 0
        // while the box changes means that it is checked without announcing it.
        QSignalSpy toggled(d.hide_labels_axes_checkbox, &QCheckBox::toggled);
        (d.*row.mode)->click();
        EXPECT_EQ(d.hide_labels_axes_checkbox->isChecked(), row.hidden);
        EXPECT_EQ(d.hide_labels_axes_checkbox->toolTip(), row.hidden ? reason : QString());
        EXPECT_EQ(toggled.count(), 0);
    }
    // Built with both already on, the box stays off until a box changes; then it never goes off.
    host.set("Settings", "random_jump_enabled", "True");
    // The mode is set on the host and the jumps in the settings, so both conditions hold before
    // any box has been touched.
    host.mode = QString::fromUtf8("Trung bình");
    SettingsDialog& d = make();
    EXPECT_FALSE(d.hide_labels_axes_checkbox->isChecked());
    // Switching the jumps off and on produces the change that the rule waits for; the second step
    // is the one that checks the axes box.
    d.random_jump_checkbox->setChecked(false);
    d.random_jump_checkbox->setChecked(true);
    EXPECT_TRUE(d.hide_labels_axes_checkbox->isChecked());
    d.random_jump_checkbox->setChecked(false);
    d.training_normal->click();
    EXPECT_TRUE(d.hide_labels_axes_checkbox->isChecked());
    // Already checked by the user: neither the box nor its tooltip changes.
    SettingsDialog& again = make();
    again.hide_labels_axes_checkbox->setChecked(true);
    again.training_hard->click();
    EXPECT_EQ(again.hide_labels_axes_checkbox->toolTip(), QString());
}

TEST_F(SmallControls, CandleColourPickers) {
    SettingsDialog& d = make();
    // The answers are taken in order: the first picker gets a colour, the second is closed without
    // one.
    prompts->colours = {QColor("#123456"), std::nullopt};
    d.choose_candle_up_color();
    EXPECT_EQ(d.candle_up_color, QColor("#123456"));
    EXPECT_EQ(d.candle_up_button->styleSheet(), "background-color: #123456");
    const QString before = d.candle_down_button->styleSheet();
    d.choose_candle_down_color();
    EXPECT_EQ(d.candle_down_color, QColor("red"));  // the charts' own, nothing being stored
    // A cancelled picker must leave the button's look untouched, so its style is compared with the
    // one read just before.
    EXPECT_EQ(d.candle_down_button->styleSheet(), before);
}

}  // namespace
}  // namespace tessaro::test
