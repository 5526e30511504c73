// The window's dialogs as the theme draws them, opened by the window's own roads in every theme:
// the buttons they answer with, each as tall as every dialog's buttons and the one that confirms
// drawn apart from Cancel; the strategy builder's rule area on the theme's panel.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"
#include "common/engine_desk.h"

#include "app/history/history_panel.h"
#include "app/positions/trailing_dialog.h"
#include "app/strategy_library_dialogs.h"
#include "strategy/builder/custom_strategy_dialog.h"
#include "strategy/builder/rule_editor_dialog.h"
#include "support/themes.h"
#include "widgets/constants.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScrollArea>

#include <cstdlib>
#include <functional>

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
            row.open(w, *builder_dialogs, [&opened](QDialog&, QPushButton* confirm, QPushButton* cancel) {
                ++opened;
                ASSERT_NE(confirm, nullptr);
                EXPECT_EQ(confirm->height(), widget_constants::DIALOG_BUTTON_HEIGHT_PX);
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
