// The window's dialogs as the theme draws them, opened by the window's own roads in every theme:
// the buttons they answer with, each as tall as every dialog's buttons and the one that confirms
// drawn apart from Cancel and from the theme's buttons; the Yes/No questions, which have none that
// confirms; the strategy builder's rule area on the theme's panel.

#include "chart_window_fixtures.h"
#include "data_loading_fixtures.h"
#include "common/desk_seam.h"
#include "common/engine_desk.h"

#include "app/history/history_panel.h"
#include "app/positions/trailing_dialog.h"
#include "app/strategy_library_dialogs.h"
#include "app/training_hub/training_hub_host.h"
#include "app/training_hub/training_manager_dialog.h"
#include "strategy/builder/custom_strategy_dialog.h"
#include "strategy/builder/rule_editor_dialog.h"
#include "settings/settings_dialog.h"
#include "support/themes.h"
#include "widgets/constants.h"
#include "widgets/prompt_service.h"
#include "widgets/readable_colour.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <tuple>

namespace tessaro::test {
namespace {

// A button's resting fill, read beside its left edge, half-way down: where no text lies.
QRgb fill_of(QPushButton* button) { return button->grab().toImage().pixel(4, button->height() / 2); }

int channel_difference(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The dialog's buttons that answer it, while it is shown; `cancel` is null where it has none.
using Answers = std::function<void(QDialog& dialog, QPushButton* confirm, QPushButton* cancel)>;

QPushButton* button_named(QDialog& dialog, const QString& text) {
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// The builder the window opens for a new strategy, with the rule editor it opens for a rule.
struct BuilderDialogs final : StrategyLibraryDialogs {
    std::optional<QString> get_text(QWidget*, const QString&, const QString&, const QString&) override {
        return QStringLiteral("Trend H4");
    }
    std::optional<BuilderResult> run_builder(StrategyBuilderOwner& owner, const json::Value*) override {
        CustomStrategyDialog builder(&owner);
        builder.show();
        QApplication::processEvents();
        if (on_builder) on_builder(builder);
        RuleEditorDialog editor(builder);
        editor.show();
        QApplication::processEvents();
        if (on_rule) on_rule(editor);
        return std::nullopt;
    }
    std::function<void(CustomStrategyDialog&)> on_builder;
    std::function<void(RuleEditorDialog&)> on_rule;
};

class DialogAnswersTest : public ChartWindowTest {
protected:
    ChartsWindow& window() {
        ChartsWindow& w = make_charts_window();
        // The trailing stop's position.
        restore_open_position(engine_of(*w.trading_desk()), QStringLiteral("p1"));
        w.set_dialog(&WindowDialogs::strategy_dialogs, builder_dialogs);
        return w;
    }
    std::shared_ptr<BuilderDialogs> builder_dialogs = std::make_shared<BuilderDialogs>();
};

TEST_F(DialogAnswersTest, TheWindowsDialogsAnswerWithTheDialogsButtons) {
    struct Row {
        const char* name;
        std::function<void(ChartsWindow&, BuilderDialogs&, const Answers&)> open;
    };
    const Row rows[] = {
        {"history export chooser",
         [](ChartsWindow& w, BuilderDialogs&, const Answers& answers) {
             w.history_view()->exec_export_dialog = [&answers](QDialog& d) {
                 d.show();
                 QApplication::processEvents();
                 answers(d, button_named(d, QStringLiteral("OK")), button_named(d, QString::fromUtf8("Hủy")));
                 return int(QDialog::Rejected);
             };
             w.history_view()->export_history();
             w.history_view()->exec_export_dialog = nullptr;
         }},
        {"strategy builder",
         [](ChartsWindow& w, BuilderDialogs& builder, const Answers& answers) {
             builder.on_builder = [&answers](CustomStrategyDialog& d) {
                 answers(d, d.ok_button, d.cancel_button);
             };
             w._create_new_strategy();
             builder.on_builder = nullptr;
         }},
        {"strategy rule editor",
         [](ChartsWindow& w, BuilderDialogs& builder, const Answers& answers) {
             builder.on_rule = [&answers](RuleEditorDialog& d) { answers(d, d.ok_btn, nullptr); };
             w._create_new_strategy();
             builder.on_rule = nullptr;
         }},
        {"trailing stop",
         [](ChartsWindow& w, BuilderDialogs&, const Answers& answers) {
             w.set_dialog(&WindowDialogs::position_dialog_runner, [&answers](QDialog& d) {
                 d.show();
                 QApplication::processEvents();
                 answers(d, static_cast<TrailingSlDialog&>(d).ok_btn, nullptr);
                 return int(QDialog::Rejected);
             });
             w.show_trailing_sl_dialog(0);
             w.set_dialog(&WindowDialogs::position_dialog_runner, nullptr);
         }},
    };
    ChartsWindow& w = window();
    for (const ThemeEntry& theme : THEMES) {
        w.apply_theme(QString::fromLatin1(theme.name.data(), int(theme.name.size())));
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + " in " + std::string(theme.name));
            int opened = 0;
            row.open(w, *builder_dialogs, [&opened, &theme](QDialog&, QPushButton* confirm, QPushButton* cancel) {
                ++opened;
                ASSERT_NE(confirm, nullptr);
                EXPECT_EQ(confirm->height(), widget_constants::DIALOG_BUTTON_HEIGHT_PX);
                // Apart from the theme's buttons, Cancel's look, by lightness or, both saturated, by a
                // hue far round the wheel, and at least as saturated as they are.
                const QColor theme_button(QString::fromLatin1(theme.colours.button.data(), int(theme.colours.button.size())));
                const QColor fill(fill_of(confirm));
                const double hues = std::fabs(fill.hslHueF() - theme_button.hslHueF()) * 360.0;
                const bool by_hue = std::min(hues, 360.0 - hues) >= 60.0 && fill.hslSaturationF() >= 0.5 &&
                                    theme_button.hslSaturationF() >= 0.5;
                EXPECT_TRUE(contrast_ratio(fill, theme_button) >= 3.0 || by_hue)
                    << fill.name().toStdString() << " beside the theme's buttons " << theme_button.name().toStdString();
                EXPECT_GE(fill.hslSaturationF(), theme_button.hslSaturationF()) << fill.name().toStdString();
                if (!cancel) return;
                EXPECT_EQ(cancel->height(), widget_constants::DIALOG_BUTTON_HEIGHT_PX);
                EXPECT_GE(channel_difference(fill_of(confirm), fill_of(cancel)), 96)
                    << QColor(fill_of(confirm)).name().toStdString() << " beside "
                    << QColor(fill_of(cancel)).name().toStdString();
            });
            EXPECT_EQ(opened, 1);
        }
    }
}

// A button's outermost line, read at the middle of its top edge: its border, or the edge it shows
// while it holds the focus.
QRgb edge_of(QPushButton* button) { return button->grab().toImage().pixel(button->width() / 2, 0); }

// The deposit box and Settings, each opened by the window's own road in each theme: Cancel pressed
// and the pointer let go off it, so that Cancel holds the focus and the toolkit makes it the button
// Enter presses. The confirming button keeps its look and Cancel its own, framed by a focus edge;
// Enter then presses Cancel.
TEST_F(DialogAnswersTest, TheConfirmingLookStaysOnItsButtonWhileCancelHoldsTheFocus) {
    const auto role_of = [](QDialog& d, QDialogButtonBox::ButtonRole role) -> QPushButton* {
        auto* box = d.findChild<QDialogButtonBox*>();
        if (!box) return nullptr;
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == role) return qobject_cast<QPushButton*>(b);
        return nullptr;
    };
    struct Row {
        const char* name;
        std::function<void(ChartsWindow&, const std::function<void()>&)> open;
    };
    const Row rows[] = {
        {"deposit box",
         [](ChartsWindow& w, const std::function<void()>& on_shown) {
             w.set_dialog(&WindowDialogs::funding_amount_dialog, nullptr);
             w.set_dialog(&WindowDialogs::funding_result_box, [](bool, const QString&, const QString&) {});
             QTimer::singleShot(0, on_shown);
             w.handle_add_funds();
         }},
        {"settings",
         [](ChartsWindow& w, const std::function<void()>& on_shown) {
             QTimer::singleShot(0, on_shown);
             w.open_settings_dialog();
             // Its Cancel puts the stored theme back a moment later; the dialog and that step go
             // together, before the next theme is put in force.
             w.set_settings_dialog(nullptr);
         }},
    };
    ChartsWindow& w = window();
    for (const ThemeEntry& theme : THEMES) {
        const QString name = QString::fromLatin1(theme.name.data(), int(theme.name.size()));
        // Written, as Settings' Cancel reads the stored settings again and puts their theme back.
        w.settings()->set("Settings", "theme", name);
        w.save_config();
        w.apply_theme(name);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + " in " + std::string(theme.name));
            bool read = false;
            row.open(w, [&] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!dialog) return;
                QPushButton* confirm = role_of(*dialog, QDialogButtonBox::AcceptRole);
                QPushButton* cancel = role_of(*dialog, QDialogButtonBox::RejectRole);
                if (!confirm || !cancel) {
                    dialog->reject();
                    return;
                }
                read = true;
                QApplication::processEvents();
                const QRgb confirm_before = fill_of(confirm), cancel_before = fill_of(cancel);
                const QRgb edge_before = edge_of(cancel);
                const QPoint on_it = cancel->rect().center();
                // Off it, beside it on the dialog: the press is let go there, so Cancel is not clicked.
                const QPoint off_it(on_it.x(), -cancel->height());
                QTest::mousePress(cancel, Qt::LeftButton, {}, on_it);
                EXPECT_TRUE(cancel->isDown());
                QTest::mouseMove(cancel, off_it);
                QTest::mouseRelease(cancel, Qt::LeftButton, {}, off_it);
                QApplication::processEvents();
                ASSERT_TRUE(dialog->isVisible()) << "let go off Cancel, the dialog stays";
                EXPECT_TRUE(cancel->hasFocus());
                EXPECT_TRUE(cancel->isDefault()) << "the toolkit's default follows the focus";
                const QRgb confirm_after = fill_of(confirm), cancel_after = fill_of(cancel);
                EXPECT_LE(channel_difference(confirm_after, confirm_before), 24)
                    << "the confirm " << QColor(confirm_after).name().toStdString() << ", was "
                    << QColor(confirm_before).name().toStdString();
                EXPECT_LE(channel_difference(cancel_after, cancel_before), 24)
                    << "Cancel " << QColor(cancel_after).name().toStdString() << ", was "
                    << QColor(cancel_before).name().toStdString();
                EXPECT_GE(channel_difference(cancel_after, confirm_after), 96)
                    << "Cancel " << QColor(cancel_after).name().toStdString() << " beside the confirm "
                    << QColor(confirm_after).name().toStdString();
                EXPECT_GE(contrast_ratio(QColor(edge_of(cancel)), QColor(edge_before)), 3.0)
                    << "Cancel's edge " << QColor(edge_of(cancel)).name().toStdString() << ", without the focus "
                    << QColor(edge_before).name().toStdString();
                // Enter presses the button that holds the focus.
                QTest::keyClick(cancel, Qt::Key_Return);
                QApplication::processEvents();
                EXPECT_FALSE(dialog->isVisible());
                EXPECT_EQ(dialog->result(), int(QDialog::Rejected));
                if (dialog->isVisible()) dialog->reject();
            });
            EXPECT_TRUE(read);
            take_popups(w);
        }
    }
}

// A Yes/No question as the program shows it, read while it is shown and then answered No.
struct ShownQuestion {
    QString title;
    QColor yes_fill, no_fill;
    int yes_height = 0, no_height = 0;
    double yes_text = 0.0, no_text = 0.0;  // the text's contrast on its button's fill
    QString default_answer;                 // "yes" or "no"
    double default_frame = 0.0;             // the default's two outer lines on its fill, the weaker
    double other_inner_line = 0.0;          // the other's second line in on its fill
};

// The strongest contrast of a pixel inside `button` (its text's) with its fill.
double text_contrast(QPushButton* button) {
    const QImage picture = button->grab().toImage();
    const QColor fill = QColor(fill_of(button));
    double strongest = 1.0;
    for (int y = 4; y < picture.height() - 4; ++y)
        for (int x = 4; x < picture.width() - 4; ++x)
            strongest = std::max(strongest, contrast_ratio(picture.pixelColor(x, y), fill));
    return strongest;
}

ShownQuestion read_question(QMessageBox& box) {
    ShownQuestion q;
    q.title = box.windowTitle();
    auto* yes = qobject_cast<QPushButton*>(box.button(QMessageBox::Yes));
    auto* no = qobject_cast<QPushButton*>(box.button(QMessageBox::No));
    if (!yes || !no) return q;
    q.yes_fill = QColor(fill_of(yes));
    q.no_fill = QColor(fill_of(no));
    q.yes_height = yes->height();
    q.no_height = no->height();
    q.yes_text = text_contrast(yes);
    q.no_text = text_contrast(no);
    QPushButton* framed = box.defaultButton() == yes ? yes : no;
    QPushButton* other = framed == yes ? no : yes;
    q.default_answer = box.defaultButton() == yes ? QStringLiteral("yes") : box.defaultButton() == no ? QStringLiteral("no") : QString();
    const QImage picture = framed->grab().toImage();
    const QColor fill(fill_of(framed));
    q.default_frame = 21.0;
    for (const QPoint at : {QPoint(0, framed->height() / 2), QPoint(1, framed->height() / 2),
                            QPoint(framed->width() / 2, 0), QPoint(framed->width() / 2, 1)})
        q.default_frame = std::min(q.default_frame, contrast_ratio(picture.pixelColor(at), fill));
    q.other_inner_line = contrast_ratio(other->grab().toImage().pixelColor(1, other->height() / 2), QColor(fill_of(other)));
    return q;
}

// Once the next Yes/No box is shown, it is read into `shown` and answered No.
void read_next_question(std::vector<ShownQuestion>& shown, int tries = 0) {
    QTimer::singleShot(0, [&shown, tries] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            // Not shown yet: looked for again on the next turn of the box's own loop.
            if (tries < 1000) read_next_question(shown, tries + 1);
            return;
        }
        shown.push_back(read_question(*box));
        box->button(QMessageBox::No)->click();
    });
}

// The real question boxes, each read as it is shown.
struct ReadingPrompts final : PromptService {
    std::vector<ShownQuestion>* shown = nullptr;
    PromptAnswer question(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                          PromptAnswer default_answer) override {
        read_next_question(*shown);
        return PromptService::question(parent, icon, title, text, default_answer);
    }
};

// The questions a trader answers Yes or No (switching the data file, turning level training off,
// stopping the challenge), opened by the window's own roads in every theme: neither answer takes
// the confirming fill; both are drawn as the theme's buttons with text that reads, and the default
// one is framed.
TEST_F(DialogAnswersTest, YesNoQuestionsAnswerWithTheThemesButtonsTheDefaultFramed) {
    ChartsWindow& w = window();
    const QString first = write_tick_file(working() + "/XAUUSD_a.parquet",
                                          ticks_between(at(2024, 3, 4), at(2024, 3, 4, 2), 30));
    const QString second = write_tick_file(working() + "/XAUUSD_b.parquet",
                                           ticks_between(at(2024, 3, 4), at(2024, 3, 4, 2), 30));
    w.processor()->set_current_file(first);
    std::vector<ShownQuestion> shown;
    auto prompts = std::make_shared<ReadingPrompts>();
    prompts->shown = &shown;
    set_prompt_service(prompts);
    const std::unique_ptr<TrainingHubHost> host = make_window_training_hub_host(w);
    const struct {
        const char* name;
        std::function<void()> ask;
    } roads[] = {
        {"switching the data file",
         [&] {
             read_next_question(shown);
             w._switch_to_data_path(second);
         }},
        {"turning level training off",
         [&] {
             w.level_progress().restore_training_on(true);
             TrainingManagerDialog hub(*host);
             hub.level_checkbox->setChecked(false);
             hub.apply_btn->click();
         }},
        {"stopping the challenge",
         [&] {
             w.level_progress().restore_training_on(false);
             w.challenge_session()->start(std::nullopt, false, {});
             w.settings()->ensure_section(QStringLiteral("FundChallenge"));
             w.settings()->set(QStringLiteral("FundChallenge"), QStringLiteral("enabled"), QStringLiteral("True"));
             TrainingManagerDialog hub(*host);
             hub.fund_checkbox->setChecked(false);
             hub.apply_btn->click();
             w.settings()->set(QStringLiteral("FundChallenge"), QStringLiteral("enabled"), QStringLiteral("False"));
             w.challenge_session()->stop();
         }},
    };
    for (const ThemeEntry& theme : THEMES) {
        w.apply_theme(QString::fromLatin1(theme.name.data(), int(theme.name.size())));
        const QColor button(QString::fromLatin1(theme.colours.button.data(), int(theme.colours.button.size())));
        for (const auto& road : roads) {
            SCOPED_TRACE(std::string(road.name) + " in " + std::string(theme.name));
            shown.clear();
            road.ask();
            ASSERT_EQ(shown.size(), 1u) << "the question was not shown";
            const ShownQuestion& q = shown.front();
            EXPECT_EQ(q.default_answer, QStringLiteral("no"));
            for (const auto& [answer, fill, height, text] :
                 {std::tuple{"yes", q.yes_fill, q.yes_height, q.yes_text}, std::tuple{"no", q.no_fill, q.no_height, q.no_text}}) {
                SCOPED_TRACE(answer);
                EXPECT_LE(channel_difference(fill.rgb(), button.rgb()), 8)
                    << fill.name().toStdString() << ", the theme's buttons " << button.name().toStdString();
                EXPECT_EQ(height, widget_constants::DIALOG_BUTTON_HEIGHT_PX);
                EXPECT_GE(text, 4.5);
            }
            EXPECT_GE(q.default_frame, 3.0) << "the default answer keeps a frame";
            EXPECT_LT(q.other_inner_line, 3.0) << "the other answer has an edge, not the default's frame";
        }
    }
    set_prompt_service(nullptr);
}

// The rules area is a panel of the theme, not a black one in the light themes; its edge reads on
// the dialog's ground.
TEST_F(DialogAnswersTest, TheStrategyBuildersRuleAreaLiesOnTheThemesPanel) {
    ChartsWindow& w = window();
    for (const ThemeEntry& theme : THEMES) {
        SCOPED_TRACE(std::string(theme.name));
        w.apply_theme(QString::fromLatin1(theme.name.data(), int(theme.name.size())));
        int opened = 0;
        builder_dialogs->on_builder = [&](CustomStrategyDialog& d) {
            ++opened;
            QWidget* area = d.rule_map_scroll->viewport();
            // Below the empty map's hint, where nothing but the panel is drawn.
            const QColor ground = area->grab().toImage().pixelColor(area->width() / 2, area->height() - 6);
            EXPECT_EQ(ground, QColor(QString::fromLatin1(theme.colours.combo.data(), int(theme.colours.combo.size()))))
                << ground.name().toStdString();
        };
        w._create_new_strategy();
        builder_dialogs->on_builder = nullptr;
        EXPECT_EQ(opened, 1);
    }
}

// The chooser keeps its width and is as tall as its choices and buttons need: nothing in it is
// squeezed below its own height.
TEST_F(DialogAnswersTest, TheExportChooserHoldsItsChoicesAndButtons) {
    ChartsWindow& w = window();
    w.apply_theme(QStringLiteral("Midnight"));
    w.history_view()->exec_export_dialog = [](QDialog& d) {
        d.show();
        QApplication::processEvents();
        EXPECT_EQ(d.width(), 300);
        EXPECT_GE(d.height(), 150);
        EXPECT_GE(d.height(), d.sizeHint().height());
        for (QWidget* child : d.findChildren<QWidget*>())
            EXPECT_GE(child->height(), child->sizeHint().height()) << child->metaObject()->className();
        return int(QDialog::Rejected);
    };
    w.history_view()->export_history();
}

}  // namespace
}  // namespace tessaro::test
