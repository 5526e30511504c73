// The scenes: each opens one window of the program by the road a trader takes to it.

#include "demo_scenes.h"

#include "app/account_bar/account_bar.h"
#include "app/funding/amount_dialog.h"
#include "app/guide/guide_tooltip.h"
#include "app/positions/close_confirm_dialog.h"
#include "app/positions/positions_panel.h"
#include "app/positions/sl_tp_dialog.h"
#include "app/positions/trailing_dialog.h"
#include "app/history/history_panel.h"
#include "app/statistics/stats_panel.h"
#include "app/onboarding/user_survey_dialog.h"
#include "app/training_hub/training_hub_host.h"
#include "app/training_hub/training_manager_dialog.h"
#include "settings/settings_dialog.h"
#include "chart/chart_widget.h"
#include "drawing/chart_drawing_manager.h"
#include "drawing/object_manager_dialog.h"
#include "drawing/object_properties_dialog.h"
#include "indicators/dialog/indicator_dialog.h"
#include "orders/order_dialog.h"
#include "strategy/builder/custom_strategy_dialog.h"
#include "strategy/builder/rule_editor_dialog.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/view_box.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "support/folders.h"
#include "support/ui_language.h"
#include "trading/capital_discipline.h"
#include "trading/records.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "updates/app_release.h"
#include "widgets/decimal_field.h"
#include "widgets/working_dir_dialogs.h"
#include "widgets/custom_popup.h"
#include "widgets/replay_controls_overlay.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCursor>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QUrl>
#include <QAbstractSpinBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QAbstractSpinBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

namespace tessaro::demo {

namespace {

// The replay controls as the trader sees them with the mouse over them: dimmed, they are drawn
// faint over the chart on purpose, and a box closing over them dims them on a timer of its own
// unless the cursor is inside them. The window settles first (what a box's closing or a chart's
// rebuild queued, a fade check among it, runs, and the frame stands where it will be drawn); then
// the cursor is put on the frame's edge, clear of its controls, and the frame is shown revealed.
// The caller visits right after, with nothing run in between.
void reveal_replay_controls(DemoWindow& window) {
    settle();
    auto* overlay = qobject_cast<ReplayControlsOverlay*>(window.replay_controls_overlay());
    if (!overlay) return;
    QCursor::setPos(overlay->mapToGlobal(QPoint(1, 1)));
    overlay->set_revealed(true, false);
}

void main_tab(DemoWindow& window, const Visit& visit, int index, const QString& name) {
    window.bottom_tabs()->setCurrentIndex(index);
    reveal_replay_controls(window);
    visit(window, name);
    window.bottom_tabs()->setCurrentIndex(0);
}

// The statistics tab once a report is written: the line below the report button tells where, in
// view. The report is not opened in a browser, and the file goes after the visit.
void statistics_report(DemoWindow& window, const Visit& visit) {
    StatsPanel& panel = *window.stats_view();
    window.bottom_tabs()->setCurrentIndex(window.bottom_tabs()->indexOf(&panel));
    settle();
    panel.open_report_url = [](const QUrl&) { return true; };
    panel.report_chart_library = QString();
    panel.diagnosis_btn()->click();
    reveal_replay_controls(window);
    visit(window, QStringLiteral("main-statistics-report"));
    if (panel.last_report_path()) QFile::remove(*panel.last_report_path());
    panel.open_report_url = nullptr;
    panel.report_chart_library.reset();
    window.bottom_tabs()->setCurrentIndex(0);
}

// Types `text` into `field` key by key over what it holds, as a trader does.
void type_keys(QWidget* field, const QString& text) {
    field->setFocus(Qt::MouseFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->selectAll();
    else if (auto* box = qobject_cast<QAbstractSpinBox*>(field))
        box->selectAll();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &release);
    }
    settle();
}

// The same, then presses `confirm`: the refusal the dialog tells stands in it.
void type_and_confirm(QWidget* field, const QString& text, QAbstractButton* confirm) {
    if (!field || !confirm) return;
    type_keys(field, text);
    confirm->click();
    settle();
}

// What the order dialog shows when its picture is taken.
enum class OrderLook { AtRest, RiskRefused, MiniLotHint };

void order_dialog(DemoWindow& window, const Visit& visit, const QString& side, OrderLook look = OrderLook::AtRest) {
    window.open_order_with_sl_tp(side);
    settle();
    OrderDialog* dialog = nullptr;
    for (const QPointer<QObject>& open : window.open_order_dialogs())
        if (auto* d = qobject_cast<OrderDialog*>(open.data()); d && d->isVisible()) dialog = d;
    if (!dialog) return;
    QString name = QStringLiteral("order-") + side;
    switch (look) {
    case OrderLook::AtRest: break;
    case OrderLook::RiskRefused:
        // A target risk that may hold a thousands mark, refused at OK beside its field.
        type_and_confirm(dialog->risk_currency_input, QStringLiteral("1.000"), dialog->btns->button(QDialogButtonBox::Ok));
        name += QStringLiteral("-refused");
        break;
    case OrderLook::MiniLotHint:
        // A 0.01 lot whose target risk puts the stop close to the entry: the mini-lot advice.
        type_keys(dialog->lot_input, QStringLiteral("0.01"));
        type_keys(dialog->risk_currency_input, QStringLiteral("1"));
        name += QStringLiteral("-mini-lot");
        break;
    }
    visit(*dialog, name);
    dialog->reject();
    settle(50);
}

void modal_scene(const QString& name, const Visit& visit, const std::function<void()>& trigger) {
    on_modal([&](QWidget& w) { visit(w, name); }, trigger);
}

// The close confirmation as it opens, its confirm waiting for the trader's two choices; then with
// both made, its confirm live.
void close_confirmation(const QString& name, const Visit& visit, const std::function<void()>& trigger) {
    on_modal(
        [&](QWidget& w) {
            visit(w, name);
            auto* dialog = qobject_cast<CloseConfirmDialog*>(&w);
            if (!dialog) return;
            dialog->psy_combo->setCurrentIndex(1);
            dialog->reason_combo->setCurrentIndex(1);
            settle();
            visit(w, name + QStringLiteral("-chosen"));
        },
        trigger);
}

void survey(DemoWindow& window, const Visit& visit) {
    window.set_dialog(&WindowDialogs::exec_survey, [&visit](UserSurveyDialog& dialog) {
        dialog.show();
        settle();
        // The first answer of each question, page after page, up to the capital page.
        for (int page = 1; page < 12; ++page) {
            visit(dialog, QStringLiteral("survey-%1").arg(page));
            if (dialog.funding_preview_amount) break;
            const auto options = dialog.stack->currentWidget()->findChildren<QPushButton*>();
            if (options.isEmpty()) break;
            options.first()->click();
            settle();
        }
        dialog.reject();
        return int(QDialog::Rejected);
    });
    window.init_onboarding_survey();
    window.set_dialog(&WindowDialogs::exec_survey, nullptr);
}

// Visits each popup shown over the window as `name`, and closes it.
void visit_shown_popups(DemoWindow& window, const Visit& visit, const QString& name) {
    settle();
    for (CustomPopup* p : window.findChildren<CustomPopup*>()) {
        if (!p->isVisible()) continue;
        visit(*p, name);
        p->close();
    }
    settle(50);
}

void popup(DemoWindow& window, const Visit& visit) {
    window.show_popup(QStringLiteral("Chưa có biểu đồ nào để chạy backtest."), QStringLiteral("Thông báo"),
                      QStringLiteral("warning"));
    visit_shown_popups(window, visit, QStringLiteral("popup"));
}

void calendar(DemoWindow& window, const Visit& visit) {
    QDateTimeEdit* edit = window.start_date_field();
    if (!edit || !edit->calendarPopup()) return;
    // A press on the drop-down arrow at the right end of the field.
    const QPointF arrow(edit->width() - 6, edit->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, arrow, edit->mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, arrow, edit->mapToGlobal(arrow), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(edit, &release);
    settle();
    QCalendarWidget* cal = edit->calendarWidget();
    if (!cal || !cal->window()->isVisible()) return;
    visit(*cal->window(), QStringLiteral("calendar"));
    cal->window()->hide();
    settle(50);
}

void data_selector(DemoWindow& window, const Visit& visit) {
    window.data_selector()->showPopup();
    settle();
    QWidget* list = window.data_selector()->view()->window();
    if (list->isVisible()) visit(*list, QStringLiteral("data-selector"));
    window.data_selector()->hidePopup();
    settle(50);
}


QList<QWidget*> shown_windows() {
    QList<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) shown << w;
    return shown;
}

void menu_scene(const QString& name, const Visit& visit, const std::function<void()>& open) {
    const QList<QWidget*> before = shown_windows();
    open();
    settle();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible() && !before.contains(w)) {
            visit(*menu, name);
            menu->hide();
        }
    settle(50);
}

// A modal seam's stand-in: the dialog is shown, visited under `name` and answered Rejected.
std::function<int(QDialog&)> visiting_runner(const Visit& visit, const QString& name) {
    return [&visit, name](QDialog& dialog) {
        dialog.show();
        settle();
        visit(dialog, name);
        return int(QDialog::Rejected);
    };
}

// The same for a message box seam, which gives no result.
std::function<void(QMessageBox&)> visiting_box(const Visit& visit, const QString& name) {
    return [&visit, name](QMessageBox& box) {
        box.show();
        settle();
        visit(box, name);
    };
}

// The window's runner that shows a dialog, lets `refuse` give it a refusal to tell, and visits it.
std::function<int(QDialog&)> refusing_runner(const Visit& visit, const QString& name,
                                             const std::function<void(QDialog&)>& refuse) {
    return [&visit, name, refuse](QDialog& dialog) {
        dialog.show();
        settle();
        refuse(dialog);
        visit(dialog, name);
        return int(QDialog::Rejected);
    };
}

// The editors of a position with a refusal standing: a price with a decimal comma, a distance
// that may hold a thousands mark.
void refused_position_dialogs(DemoWindow& window, const Visit& visit) {
    QTableWidget* table = window.positions_view()->table();
    QTableWidgetItem* item = table ? table->item(1, 4) : nullptr;
    if (!item) return;
    window.set_dialog(&WindowDialogs::position_dialog_runner,
                      refusing_runner(visit, QStringLiteral("sl-dialog-refused"), [](QDialog& d) {
                          auto& editor = static_cast<SlTpDialog&>(d);
                          auto* buttons = editor.findChild<QDialogButtonBox*>();
                          type_and_confirm(editor.price_input, QStringLiteral("1990,50"),
                                           buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr);
                      }));
    window.show_sl_tp_context_menu(table->visualItemRect(item).center());
    // A percentage over the field's range refused, then a price typed, whose percentage the
    // editor writes there: the refusal goes with the text it was told over.
    window.set_dialog(&WindowDialogs::position_dialog_runner,
                      refusing_runner(visit, QStringLiteral("sl-dialog-percent-cleared"), [&visit](QDialog& d) {
                          auto& editor = static_cast<SlTpDialog&>(d);
                          auto* buttons = editor.findChild<QDialogButtonBox*>();
                          type_and_confirm(editor.pct_input, QStringLiteral("150"),
                                           buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr);
                          visit(d, QStringLiteral("sl-dialog-percent-refused"));
                          type_keys(editor.price_input, QStringLiteral("1990.5"));
                      }));
    window.show_sl_tp_context_menu(table->visualItemRect(item).center());
    // A buy's stop-loss above the bid: the projection and the refusal both say which side it
    // must stand.
    const QString above_bid = QString::number(window.chart_list().front()->last_close_price().value_or(2000.0) + 1.0, 'f', 2);
    window.set_dialog(&WindowDialogs::position_dialog_runner,
                      refusing_runner(visit, QStringLiteral("sl-dialog-wrong-side"), [above_bid](QDialog& d) {
                          auto& editor = static_cast<SlTpDialog&>(d);
                          auto* buttons = editor.findChild<QDialogButtonBox*>();
                          type_and_confirm(editor.price_input, above_bid,
                                           buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr);
                      }));
    window.show_sl_tp_context_menu(table->visualItemRect(item).center());
    window.set_dialog(&WindowDialogs::position_dialog_runner,
                      refusing_runner(visit, QStringLiteral("trailing-refused"), [](QDialog& d) {
                          auto& trailing = static_cast<TrailingSlDialog&>(d);
                          type_and_confirm(trailing.trailing_distance_input, QStringLiteral("1.000"), trailing.ok_btn);
                      }));
    window.show_trailing_sl_dialog(0);
    window.set_dialog(&WindowDialogs::position_dialog_runner, nullptr);
}

void sl_tp_dialog(DemoWindow& window, const Visit& visit, int column, const QString& name) {
    QTableWidget* table = window.positions_view()->table();
    QTableWidgetItem* item = table ? table->item(1, column) : nullptr;
    if (!item) return;
    window.set_dialog(&WindowDialogs::position_dialog_runner, visiting_runner(visit, name));
    window.show_sl_tp_context_menu(table->visualItemRect(item).center());
    window.set_dialog(&WindowDialogs::position_dialog_runner, nullptr);
}

void trailing_dialog(DemoWindow& window, const Visit& visit) {
    window.set_dialog(&WindowDialogs::position_dialog_runner, visiting_runner(visit, QStringLiteral("trailing")));
    window.show_trailing_sl_dialog(0);
    window.set_dialog(&WindowDialogs::position_dialog_runner, nullptr);
}

void welcome(DemoWindow& window, const Visit& visit) {
    window.set_dialog(&WindowDialogs::exec_welcome_box, visiting_box(visit, QStringLiteral("welcome")));
    window.show_initial_welcome();
    window.set_dialog(&WindowDialogs::exec_welcome_box, [](QMessageBox&) {});
}

void guide_tour(DemoWindow& window, const Visit& visit) {
    window.start_new_user_guide();
    settle();
    for (int step = 1; step <= 3 && window.guide_card(); ++step) {
        QWidget* card = window.guide_card()->window();
        visit(step == 1 && card == &window ? window : *card, QStringLiteral("guide-%1").arg(step));
        window.guide_card()->read_check->setChecked(true);
        window.guide_card()->next_btn->click();
        settle();
    }
    if (window.guide_card()) window.guide_card()->close();
    window.remove_highlight();
    settle(50);
}

void startup_mission(DemoWindow& window, const Visit& visit, const QString& name) {
    window.allow_startup_mission_again();
    window.set_dialog(&WindowDialogs::exec_startup_mission, visiting_runner(visit, name));
    on_modal([&visit, name](QWidget& w) { visit(w, name); }, [&window] { window.show_startup_mission_popup(); });
    window.set_dialog(&WindowDialogs::exec_startup_mission, [](QDialog&) { return int(QDialog::Accepted); });
}

void exit_review(DemoWindow& window, const Visit& visit) {
    window.set_dialog(&WindowDialogs::exec_exit_review, visiting_runner(visit, QStringLiteral("exit-review")));
    window._show_exit_quick_review(false);
    window.set_dialog(&WindowDialogs::exec_exit_review, [](QDialog&) { return int(QDialog::Accepted); });
}

void export_dialog(DemoWindow& window, const Visit& visit) {
    HistoryPanel& history = *window.history_view();
    history.exec_export_dialog = nullptr;
    modal_scene("export", visit, [&history] { history.export_history(); });
}

void training_report(DemoWindow& window, const Visit& visit) {
    window.set_dialog(&WindowDialogs::exec_training_report_box, visiting_box(visit, QStringLiteral("training-report")));
    window.show_training_report();
    window.set_dialog(&WindowDialogs::exec_training_report_box, nullptr);
}

void object_manager(DemoWindow& window, const Visit& visit) {
    if (!window.drawing_palette_buttons()) return;
    for (const auto& [name, button] : *window.drawing_palette_buttons())
        if (name == QLatin1String("Objects")) button->click();
    settle();
    for (auto* dialog : window.findChildren<drawing::ObjectManagerDialog*>()) {
        if (!dialog->isVisible()) continue;
        visit(*dialog, QStringLiteral("object-manager"));
        dialog->close();
    }
    settle(50);
}

// The colour chooser of an indicator's first colour field, as it opens and while it picks a
// colour off the screen (its line tells where the cursor is; Escape ends the picking).
void indicator_colour(DemoWindow& window, const Visit& visit) {
    on_modal(
        [&visit](QWidget& shown) {
            auto* dialog = dynamic_cast<indicators::IndicatorDialog*>(&shown);
            if (!dialog || dialog->color_buttons.empty()) return;
            QPushButton* field = dialog->color_buttons.front().second;
            on_modal(
                [&visit](QWidget& chooser) {
                    visit(chooser, QStringLiteral("indicator-colour"));
                    for (QPushButton* button : chooser.findChildren<QPushButton*>()) {
                        if (button->text() != QCoreApplication::translate("QColorDialog", "&Pick Screen Color")) continue;
                        button->click();
                        settle();
                        visit(chooser, QStringLiteral("indicator-colour-picking"));
                        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                        QApplication::sendEvent(&chooser, &escape);
                        settle();
                    }
                },
                [field] { field->click(); });
        },
        [&window] { window.on_select_indicator(QStringLiteral("EMA")); });
}

void pending_dialog(DemoWindow& window, const Visit& visit, PendingOrderDialog::Kind kind, const QString& name,
                    const QString& refused_lot = {}) {
    ChartWidget* chart = window.chart_list().front();
    chart->set_order_dialog_runner([&visit, name, refused_lot](QDialog& dialog) {
        dialog.show();
        settle();
        if (!refused_lot.isEmpty()) {
            auto& pending = static_cast<PendingOrderDialog&>(dialog);
            type_and_confirm(pending.lot_input, refused_lot, pending.confirm_btn);
        }
        visit(dialog, name);
    });
    const double price = chart->last_close_price().value_or(2000.0) - 2.0;
    if (kind == PendingOrderDialog::Kind::StopLimit)
        chart->show_stop_limit_dialog(QStringLiteral("buy_stop_limit"), price);
    else if (kind == PendingOrderDialog::Kind::Oco)
        chart->show_oco_dialog(price);
    else
        chart->show_order_dialog(QStringLiteral("buy_limit"), price);
    chart->set_order_dialog_runner(nullptr);
}

void version_centre(DemoWindow& window, const Visit& visit) {
    std::vector<AppRelease> releases(2);
    releases[0].version = QStringLiteral("1.4.0");
    releases[0].notes = QStringLiteral("- Nhanh hơn khi mở dữ liệu lớn\n- Sửa lỗi nhỏ");
    releases[0].published_at = QStringLiteral("2024-05-02");
    releases[0].size = 48 * 1024 * 1024;
    releases[1].version = QStringLiteral("1.3.2");
    releases[1].notes = QStringLiteral("- Sửa lỗi hiển thị");
    releases[1].published_at = QStringLiteral("2024-03-11");
    modal_scene("version-centre", visit, [&window, &releases] { window._show_version_center(releases); });
}

void deposit(DemoWindow& window, const Visit& visit) {
    window.set_dialog(&WindowDialogs::funding_amount_dialog, nullptr);
    modal_scene("deposit", visit, [&window] { window.handle_add_funds(); });
}

// Types `text` into the amount dialog's box key by key, as a trader does, and presses Enter.
void type_amount(QWidget& dialog, const QString& text) {
    auto* amount = qobject_cast<AmountDialog*>(&dialog);
    if (!amount) return;
    QLineEdit* box = amount->amount_input;
    box->setFocus();
    box->selectAll();
    const auto key = [box](int code, const QString& typed) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, typed);
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, typed);
        QApplication::sendEvent(box, &release);
    };
    key(Qt::Key_Delete, QString());
    for (const QChar c : text) key(c == QLatin1Char('.') ? int(Qt::Key_Period) : int(Qt::Key_0) + c.digitValue(), QString(c));
    key(Qt::Key_Return, QStringLiteral("\r"));
    settle();
}

// An amount above what the box books, typed and confirmed: the dialog stays open and names the
// limit. The deposit's limit has a part of a cent beyond the cents the box takes.
void amount_over_limit(DemoWindow& window, const Visit& visit) {
    constexpr double LEFT_USD = 277.036;
    const double left = window.trading_desk()->get_remaining_limit();
    if (left > LEFT_USD) {
        window.set_dialog(&WindowDialogs::funding_amount_dialog,
                          [left](const AmountPromptRequest&) { return std::optional<double>(left - LEFT_USD); });
        window.set_dialog(&WindowDialogs::funding_result_box, [](bool, const QString&, const QString&) {});
        window.handle_add_funds();
        window.set_dialog(&WindowDialogs::funding_result_box, nullptr);
    }
    window.set_dialog(&WindowDialogs::funding_amount_dialog, nullptr);
    on_modal(
        [&visit](QWidget& dialog) {
            type_amount(dialog, QStringLiteral("300"));
            visit(dialog, QStringLiteral("deposit-over-limit"));
        },
        [&window] { window.handle_add_funds(); });
    on_modal(
        [&visit](QWidget& dialog) {
            type_amount(dialog, QStringLiteral("99999"));
            visit(dialog, QStringLiteral("withdrawal-over-limit"));
        },
        [&window] { window.withdraw_funds(); });
    // The withdrawal's cancel is told in a popup, a notice with its one OK.
    visit_shown_popups(window, visit, QStringLiteral("withdrawal-cancelled"));
    settle(50);
}

void working_folder(const Visit& visit) {
    // The first start's questions, on folders of their own.
    QTemporaryDir settings, documents;
    detail::WorkingDirSetup setup{settings.path(), documents.path() + QStringLiteral("/TESSARO PRO"),
                          [](const QString&) { return true; }, {}};
    WorkingDirDialogs dialogs;
    std::optional<QString> cache;
    on_each_modal([&visit](QWidget& w, int n) { visit(w, QStringLiteral("working-folder-%1").arg(n)); },
                  [&] { detail::load_or_ask_working_dir(cache, setup, &dialogs); });
}

void import_file(DemoWindow& window, const Visit& visit) {
    window.set_dialog(&WindowDialogs::choose_import_file, nullptr);
    modal_scene("import-file", visit, [&window] { window.download_file(); });
}

void help_menu(DemoWindow& window, const Visit& visit) {
    QToolButton* help = window.help_button();
    if (!help || !help->menu()) return;
    menu_scene(QStringLiteral("help-menu"), visit,
               [help] { help->menu()->popup(help->mapToGlobal(QPoint(0, help->height()))); });
}

// The scroll area holding `shown` moved as little as shows it whole, and the window settled.
void scroll_into_view(QWidget* shown) {
    for (QWidget* p = shown; p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            area->ensureWidgetVisible(shown, 0, 0);
            break;
        }
    settle();
}

// The practice centre opened, `setup` run on it, its choices applied; every box on the way is
// visited (as "<name>-N") and answered Yes.
void apply_in_hub(DemoWindow& window, const Visit& visit, const QString& name,
                  const std::function<void(TrainingManagerDialog&)>& setup) {
    on_modal(
        [&](QWidget& w) {
            auto* hub = qobject_cast<TrainingManagerDialog*>(&w);
            if (!hub) return;
            setup(*hub);
            settle();
            visit(*hub, name);
            on_each_modal(
                [&visit, name](QWidget& box, int n) {
                    visit(box, QStringLiteral("%1-%2").arg(name).arg(n));
                    answer_yes(box);
                },
                [hub] { hub->apply_btn->click(); });
        },
        [&window] { window.show_training_manager(); });
    settle();
}

void level_training(DemoWindow& window, const Visit& visit) {
    apply_in_hub(window, visit, QStringLiteral("hub-level"),
                 [](TrainingManagerDialog& hub) { hub.level_checkbox->setChecked(true); });
    on_each_modal([&visit](QWidget& w, int n) { visit(w, QStringLiteral("level-start-%1").arg(n)); },
                  [] { settle(600); });
    reveal_replay_controls(window);
    visit(window, QStringLiteral("main-level"));
    modal_scene("level-story", visit, [&window] { window._show_level_story_dialog(QStringLiteral("FOUNDATION"), 1); });
    startup_mission(window, visit, QStringLiteral("mission-level"));
    // The practice centre while level training holds the challenge back until its level, scrolled
    // to the challenge's card: its lock note, its switch and its fields drawn back.
    on_modal(
        [&visit](QWidget& w) {
            if (auto* hub = qobject_cast<TrainingManagerDialog*>(&w)) scroll_into_view(hub->fund_lock_banner);
            visit(w, QStringLiteral("training-hub-level"));
        },
        [&window] { window.show_training_manager(); });
    apply_in_hub(window, visit, QStringLiteral("hub-level-off"),
                 [](TrainingManagerDialog& hub) { hub.level_checkbox->setChecked(false); });
}

void fund_challenge(DemoWindow& window, const Visit& visit) {
    apply_in_hub(window, visit, QStringLiteral("hub-fund"),
                 [](TrainingManagerDialog& hub) { hub.fund_checkbox->setChecked(true); });
    on_each_modal([&visit](QWidget& w, int n) { visit(w, QStringLiteral("fund-start-%1").arg(n)); },
                  [] { settle(600); });
    reveal_replay_controls(window);
    visit(window, QStringLiteral("main-fund"));
    window.set_dialog(&WindowDialogs::fund_info_dialog_runner, [&visit](QDialog& dialog) {
        dialog.show();
        settle();
        visit_each_tab(dialog, QStringLiteral("fund-info"), visit);
    });
    modal_scene("fund-info-refused", visit, [&window] { window.show_fund_challenge_info(); });
    window.set_dialog(&WindowDialogs::fund_info_dialog_runner, nullptr);
    startup_mission(window, visit, QStringLiteral("mission-challenge"));
    window.set_dialog(&WindowDialogs::exec_fund_outcome_box, [&visit](QMessageBox& box) -> QAbstractButton* {
        box.show();
        settle();
        visit(box, QStringLiteral("fund-failed"));
        return nullptr;
    });
    modal_scene("fund-failed-more", visit,
                [&window] { window._handle_fund_failure(QStringLiteral("Max Loss (12.00% > 10.0%)")); });
    window.set_dialog(&WindowDialogs::exec_fund_outcome_box, nullptr);
    apply_in_hub(window, visit, QStringLiteral("hub-fund-off"),
                 [](TrainingManagerDialog& hub) { hub.fund_checkbox->setChecked(false); });
}

// A fund challenge started from the practice centre, and the notices it leaves to read in turn
// (the start in strict mode tells what is locked).
void fund_start_notices(DemoWindow& window, const Visit& visit) {
    const Visit unseen = [](QWidget&, const QString&) {};
    apply_in_hub(window, unseen, QStringLiteral("hub-fund"),
                 [](TrainingManagerDialog& hub) { hub.fund_checkbox->setChecked(true); });
    on_each_modal([](QWidget&, int) {}, [] { settle(600); });
    constexpr int MOST_NOTICES = 5;
    for (int n = 0; n < MOST_NOTICES; ++n) {
        CustomPopup* shown = nullptr;
        for (CustomPopup* p : window.findChildren<CustomPopup*>())
            if (p->isVisible()) shown = p;
        if (!shown) break;
        visit(*shown, QStringLiteral("fund-start-notice"));
        shown->close();
        settle(100);
    }
    apply_in_hub(window, unseen, QStringLiteral("hub-fund-off"),
                 [](TrainingManagerDialog& hub) { hub.fund_checkbox->setChecked(false); });
}

void reaction_wait(DemoWindow& window, const Visit& visit) {
    window.begin_reaction_session(QString::fromUtf8("Trung bình"));
    window.set_training_minutes(30);
    window.start_psycho_mode(15, 30, 30, true);
    settle();
    reveal_replay_controls(window);
    visit(window, QStringLiteral("main-reaction"));
    window.stop_psycho_mode();
    window.end_reaction_session();
    settle();
}

void strategy_builder(DemoWindow& window, const Visit& visit) {
    // The name asked first, then the builder on a new strategy.
    on_each_modal(
        [&visit, &window](QWidget& w, int n) {
            if (auto* prompt = qobject_cast<QInputDialog*>(&w)) {
                visit(w, QStringLiteral("strategy-name"));
                prompt->setTextValue(QStringLiteral("Trend H4"));
                prompt->accept();
                return;
            }
            if (auto* builder = qobject_cast<CustomStrategyDialog*>(&w)) {
                visit(w, QStringLiteral("strategy-builder"));
                // The strategy row of the window beneath, while the builder is open.
                visit(window, QStringLiteral("strategy-builder-main"));
                // The first rule's editor, as "Thêm Rule" opens it, confirmed with what it shows;
                // then the builder with that rule on its map.
                on_modal(
                    [&visit](QWidget& editor) {
                        visit(editor, QStringLiteral("strategy-rule"));
                        if (auto* rule = qobject_cast<RuleEditorDialog*>(&editor)) rule->on_confirm();
                    },
                    [builder] { builder->add_rule_btn->click(); });
                settle();
                visit(w, QStringLiteral("strategy-builder-rule"));
                // Its guide, as the builder's help opens it.
                modal_scene("strategy-builder-help", visit, [builder] { builder->show_help(); });
                return;
            }
            visit(w, QStringLiteral("strategy-%1").arg(n));
        },
        // Picked in the strategy list, as the trader opens it: the list shows the entry meanwhile.
        [&window] {
            QComboBox* list = window.strategy_selector();
            list->setCurrentIndex(list->count() - 1);
            settle();
        });
}

void narrow_window(DemoWindow& window, const Visit& visit) {
    const QRect old = window.geometry();
    // A window made narrower is no longer maximised.
    window.setWindowState(window.windowState() & ~Qt::WindowMaximized);
    // Its least size: 1000 x 700, lower where the screen is (a 720 px one with the title bar).
    window.setGeometry(QRect(old.topLeft(), window.minimumSize()));
    settle();
    reveal_replay_controls(window);
    visit(window, QStringLiteral("main-1000"));
    fill_screen(window);
    settle();
}

void restore_overlay(DemoWindow& window, const Visit& visit) {
    window._show_restore_overlay(QStringLiteral("Đang khôi phục phiên làm việc trước…"));
    window._on_restore_file_progress(70);
    settle();
    // The overlay dims the window under it on purpose: only the overlay is read.
    if (QWidget* overlay = window._ensure_restore_overlay()) visit(*overlay, QStringLiteral("restore"));
    window._finish_restore_overlay();
    settle();
}

// A saved strategy put in force by picking it in the strategy list, as the trader does: its edit
// button shows beside the list.
void put_strategy_in_force(DemoWindow& window) {
    QFile library(window.working_folder() + QStringLiteral("/user/strategies.json"));
    if (library.open(QIODevice::WriteOnly))
        library.write(R"({"version": 1, "strategies": {"Trend H1": {"config": {"rules": [
            {"type": "entry", "action": "sell", "indicator": "RSI", "params": [14], "condition": ">", "value": 70.0}]},
            "realtime_ui_update": true, "updated_at": ""}}})");
    library.close();
    // The list rests on "None" first, so that the pick is a change the window hears.
    window._refresh_strategy_dropdown(QStringLiteral("None"));
    window.strategy_selector()->setCurrentIndex(window.strategy_selector()->findData(QStringLiteral("Trend H1")));
    settle();
}

void saved_strategy(DemoWindow& window, const Visit& visit) {
    put_strategy_in_force(window);
    reveal_replay_controls(window);
    visit(window, QStringLiteral("main-strategy"));
    window.strategy_selector()->setCurrentIndex(0);
    settle();
}

// The strategy in force could not place an entry that fired: the line under its row tells why, as
// the master chart announces it (a stop-loss the spread has already crossed, the longest message).
void strategy_refused(DemoWindow& window, const Visit& visit) {
    put_strategy_in_force(window);
    reveal_replay_controls(window);
    if (!window.chart_list().empty())
        emit window.chart_list().front()->strategy_entry_refused(
            QString::fromUtf8("Entry [default]: lệnh SELL không được đặt vì Stop Loss 2081.30 đã bị vượt ngay khi "
                              "khớp (giá Bid 2081.00, Ask 2081.41)."));
    settle();
    visit(window, QStringLiteral("main-strategy-refused"));
    window.strategy_selector()->setCurrentIndex(0);
    settle();
}

// A deposit of the whole funding cycle, as a trader's first one often is: the cooldown badge
// counts down beside the wallet.
void deposit_lock(DemoWindow& window, const Visit& visit) {
    window.set_dialog(&WindowDialogs::funding_amount_dialog,
                      [](const AmountPromptRequest& request) { return std::optional<double>(request.maximum); });
    window.set_dialog(&WindowDialogs::funding_result_box, [](bool, const QString&, const QString&) {});
    window.handle_add_funds();
    window.set_dialog(&WindowDialogs::funding_amount_dialog, nullptr);
    window.set_dialog(&WindowDialogs::funding_result_box, nullptr);
    window.update_lock_countdown();
    reveal_replay_controls(window);
    visit(window, QStringLiteral("main-deposit-lock"));
}

// Everything the bars show at their widest: the day's fifth margin call locks deposits and new
// orders until tomorrow, a trading lock of two hours counts down in the top strip, and a
// strategy is in force.
// Margin calls enough to lock deposits until tomorrow, and a trading lock of two hours.
void lock_by_margin_calls(DemoWindow& window) {
    TradingDesk& desk = *window.trading_desk();
    for (int call = 0; call < 5; ++call) desk.register_margin_call();
    desk.lock_trading(program_clock().now().add_seconds(2 * 3600 + 65), QStringLiteral("loss_streak"));
}

void margin_call_lock(DemoWindow& window, const Visit& visit) {
    lock_by_margin_calls(window);
    put_strategy_in_force(window);
    window.update_lock_countdown();
    reveal_replay_controls(window);
    visit(window, QStringLiteral("main-margin-call"));
}

// Level training turned on while the margin call's lock holds: the level waits for its start, so
// BUY and SELL stay enabled for its start guide, drawn locked; then level training goes off again.
void level_wait_under_lock(DemoWindow& window, const Visit& visit) {
    // Opened on its own, the scene puts the lock in place itself.
    if (!window.trading_desk()->is_trading_entry_locked(program_clock().now())) lock_by_margin_calls(window);
    apply_in_hub(window, visit, QStringLiteral("hub-level-lock"),
                 [](TrainingManagerDialog& hub) { hub.level_checkbox->setChecked(true); });
    on_each_modal([&visit](QWidget& w, int n) { visit(w, QStringLiteral("level-lock-start-%1").arg(n)); },
                  [] { settle(600); });
    window.update_lock_countdown();
    reveal_replay_controls(window);
    visit(window, QStringLiteral("main-level-lock"));
    apply_in_hub(window, visit, QStringLiteral("hub-level-lock-off"),
                 [](TrainingManagerDialog& hub) { hub.level_checkbox->setChecked(false); });
}

// A saved position whose loss takes the equity under the stop-out floor: the next tick of the replay
// closes every position and, once its step has ended, reports the liquidation in its box.
void stop_out(DemoWindow& window, const Visit& visit) {
    TradingDesk& desk = *window.trading_desk();
    const double bid = window.chart_list().front()->last_close_price().value_or(2000.0);
    PositionRecord losing;
    losing.trade_id = QStringLiteral("stop-out-demo");
    losing.asset = desk.engine().symbol();
    losing.type = QStringLiteral("buy");
    losing.open_price = bid + 500.0;
    losing.lot_size = 1.0;
    losing.status = QStringLiteral("open");
    losing.open_time = program_clock().now();
    desk.restore_position(losing);
    modal_scene("stop-out", visit, [&desk, bid] {
        desk.judge_stop_out(desk.bid().value_or(bid), desk.ask().value_or(bid), desk.quote_time().value_or(program_clock().now()));
    });
    settle();
}

// The roadmap as a trader of `profile` sees it (the workspace's trader is PRO); the profile is
// given back afterwards, so the scenes after it see the workspace's trader.
void roadmap_of(DemoWindow& window, const Visit& visit, const QString& profile) {
    const QString before = window.level_progress().profile();
    window.level_progress().set_profile(profile);
    modal_scene(QStringLiteral("roadmap-") + profile.toLower(), visit, [&window] { window.show_progress_dialog(); });
    window.level_progress().set_profile(before);
}

// The replay controls as they rest while the pointer is elsewhere: faded over the chart.
void replay_controls_at_rest(DemoWindow& window, const Visit& visit) {
    settle();
    auto* overlay = qobject_cast<ReplayControlsOverlay*>(window.replay_controls_overlay());
    if (!overlay) return;
    QCursor::setPos(window.mapToGlobal(QPoint(window.width() / 2, 4)));
    overlay->set_revealed(false, false);
    visit(window, QStringLiteral("main-replay-rest"));
}

// The REPLAY date field as the trader selects it: clicked, then Ctrl+A, its whole date selected
// in the top strip; the field gives the keyboard back afterwards.
void replay_date_selected(DemoWindow& window, const Visit& visit) {
    QDateTimeEdit* edit = window.start_date_field();
    if (!edit || !edit->isVisible()) return;
    reveal_replay_controls(window);
    const QPointF middle(edit->width() / 3.0, edit->height() / 2.0);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, middle, edit->mapToGlobal(middle), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &click);
    }
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent select_all(type, Qt::Key_A, Qt::ControlModifier);
        QApplication::sendEvent(edit, &select_all);
    }
    settle();
    visit(window, QStringLiteral("main-replay-date"));
    edit->clearFocus();
    settle(50);
}

drawing::ChartDrawingManager* drawing_manager_of(DemoWindow& window) {
    if (window.chart_list().empty()) return nullptr;
    return dynamic_cast<drawing::ChartDrawingManager*>(window.chart_list().front()->drawing_manager());
}

// A drawing of `type` placed on the first chart, in the middle of its view (a position tool from
// its entry down to its stop); none without a chart.
drawing::DrawingObjectPtr place_drawing(DemoWindow& window, const QString& type, const drawing::PropertyRecord& options = {}) {
    drawing::ChartDrawingManager* manager = drawing_manager_of(window);
    plot::PlotItem* plot = window.chart_list().empty() ? nullptr : window.chart_list().front()->candle_plot();
    if (!manager || !plot || !plot->getViewBox()) return nullptr;
    const QRectF view = plot->getViewBox()->viewRect().normalized();
    const QPointF at(view.left() + view.width() * 0.3, view.center().y());
    const QPointF end(view.left() + view.width() * 0.45, view.center().y() - view.height() * 0.1);
    std::vector<drawing::DrawingInputPoint> points{QVariant(at)};
    if (type != QLatin1String("note")) points.push_back(QVariant(end));
    drawing::DrawingObjectPtr obj = manager->add_object(type, points, std::nullopt, std::nullopt, options);
    if (!obj && !manager->objects.empty()) obj = manager->objects.back();
    settle();
    return obj;
}

// A drawing's properties dialog, opened as the object list's "⚙" opens it; the drawing goes
// again afterwards.
void drawing_properties(DemoWindow& window, const Visit& visit, const QString& type, const QString& name) {
    drawing::DrawingObjectPtr obj = place_drawing(window, type);
    drawing::ChartDrawingManager* manager = drawing_manager_of(window);
    if (!obj || !manager) return;
    modal_scene(name, visit, [manager, obj] { manager->edit_object_properties(obj); });
    manager->remove_object(obj);
    settle();
}

// The one-line editor over a note, with a note longer than the editor's first width, and over a
// new note, which shows the editor's placeholder.
void note_editor(DemoWindow& window, const Visit& visit) {
    drawing::ChartDrawingManager* manager = drawing_manager_of(window);
    if (!manager) return;
    // The trader's own words, in the interface's language.
    const char* long_note = ui_is_english() ? "Wait for the candle to confirm before entering at the resistance zone here"
                                            : "Chờ nến xác nhận rồi mới vào lệnh khi giá chạm vùng kháng cự ở đây";
    const std::pair<const char*, const char*> notes[] = {{"note-editor", long_note}, {"note-editor-new", "Text"}};
    for (const auto& [name, content] : notes) {
        drawing::DrawingObjectPtr note =
            place_drawing(window, QStringLiteral("note"), {{QStringLiteral("content"), QString::fromUtf8(content)}});
        if (!note) continue;
        manager->_start_note_inline_edit(note, false);
        settle();
        reveal_replay_controls(window);
        visit(window, QString::fromLatin1(name));
        manager->_close_note_editor(false);
        manager->remove_object(note);
        settle();
    }
}

// ---- the forms with a refusal standing beside its field ----

void send_key(QWidget* to, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &release);
}

// Types `text` into `field` key by key over what it held, as a trader does, and leaves it with Tab:
// the field refuses it, and its form tells the refusal beside it.
void leave_refused(QWidget* field, const QString& text) {
    if (!field) return;
    field->setFocus(Qt::TabFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->selectAll();
    else if (auto* box = qobject_cast<QAbstractSpinBox*>(field))
        box->selectAll();
    for (const QChar c : text) send_key(field, 0, QString(c));
    send_key(field, Qt::Key_Tab);
    settle();
}

void training_hub_refused(DemoWindow& window, const Visit& visit) {
    on_modal(
        [&visit](QWidget& d) {
            auto* hub = qobject_cast<TrainingManagerDialog*>(&d);
            if (!hub) return;
            hub->fund_checkbox->setChecked(true);
            settle();
            scroll_into_view(hub->profit_target_edit);
            leave_refused(hub->profit_target_edit, QStringLiteral("1.000"));
            visit(d, QStringLiteral("training-hub-refused"));
        },
        [&window] { window.show_training_manager(); });
}

void indicator_refused(DemoWindow& window, const Visit& visit) {
    on_modal(
        [&visit](QWidget& d) {
            auto* dialog = dynamic_cast<indicators::IndicatorDialog*>(&d);
            if (!dialog) return;
            leave_refused(dialog->period_spin, QStringLiteral("1.5"));
            visit(d, QStringLiteral("indicator-refused"));
        },
        [&window] { window.on_select_indicator(QStringLiteral("BOLLINGER")); });
}

void note_properties_refused(DemoWindow& window, const Visit& visit) {
    drawing::DrawingObjectPtr note = place_drawing(window, QStringLiteral("note"));
    drawing::ChartDrawingManager* manager = drawing_manager_of(window);
    if (!note || !manager) return;
    on_modal(
        [&visit](QWidget& d) {
            auto* dialog = qobject_cast<drawing::ObjectPropertiesDialog*>(&d);
            if (!dialog) return;
            leave_refused(dialog->font_size_spin, QStringLiteral("12,5"));
            visit(d, QStringLiteral("properties-note-refused"));
        },
        [manager, note] { manager->edit_object_properties(note); });
    manager->remove_object(note);
    settle();
}

// The rate of the dong, which reads a possible thousand ("26.350") either way: refused.
void settings_rate_refused(DemoWindow& window, const Visit& visit) {
    on_modal(
        [&visit](QWidget& d) {
            auto* dialog = qobject_cast<SettingsDialog*>(&d);
            if (!dialog) return;
            auto* tabs = dialog->findChild<QTabWidget*>();
            for (int i = 0; tabs && i < tabs->count(); ++i)
                if (tabs->widget(i)->isAncestorOf(dialog->rate_input)) tabs->setCurrentIndex(i);
            dialog->currency_combo->setCurrentText(QStringLiteral("VND"));
            leave_refused(dialog->rate_input, QStringLiteral("26.350"));
            visit(d, QStringLiteral("settings-refused"));
        },
        [&window] { window.open_settings_dialog(); });
}

// The builder with its lot refused, its rule editor with a value refused, and a rule's value cell
// that may be a thousand refused in its table.
void strategy_builder_refused(DemoWindow& window, const Visit& visit) {
    on_each_modal(
        [&visit](QWidget& w, int) {
            if (auto* prompt = qobject_cast<QInputDialog*>(&w)) {
                prompt->setTextValue(QStringLiteral("Trend H4"));
                prompt->accept();
                return;
            }
            auto* builder = qobject_cast<CustomStrategyDialog*>(&w);
            if (!builder) return;
            leave_refused(builder->lot_size_input, QStringLiteral("1.000"));
            visit(w, QStringLiteral("strategy-builder-refused"));
            on_modal(
                [&visit](QWidget& shown) {
                    auto* editor = qobject_cast<RuleEditorDialog*>(&shown);
                    if (!editor) return;
                    leave_refused(editor->val0, QStringLiteral("30,125"));
                    visit(shown, QStringLiteral("strategy-rule-refused"));
                },
                [builder] { builder->add_rule_btn->click(); });
            StrategyRule rule;
            rule.indicator = QStringLiteral("RSI");
            rule.params = RuleParams{"14"};
            rule.condition = QStringLiteral("<");
            rule.value = 30.0;
            rule.action = QStringLiteral("buy");
            builder->_append_rule_row(rule);
            builder->rule_view_toggle->setChecked(true);
            builder->rules_table->item(0, 7)->setText(QStringLiteral("1,000"));
            settle();
            visit(w, QStringLiteral("strategy-builder-cell-refused"));
        },
        [&window] {
            QComboBox* list = window.strategy_selector();
            list->setCurrentIndex(list->count() - 1);
            settle();
        });
}

std::vector<Scene> make_scenes() {
    std::vector<Scene> s;
    const auto add = [&s](const char* name, const char* about, std::function<void(DemoWindow&, const Visit&)> run) {
        s.push_back({QString::fromLatin1(name), QString::fromLatin1(about), std::move(run), false});
    };
    s.push_back({QStringLiteral("start"), QStringLiteral("the main window before any data is loaded"),
                 [](DemoWindow& w, const Visit& v) { main_tab(w, v, 0, QStringLiteral("start")); }, true});
    // The greeting the sample file's first load leaves open (level training off): read first,
    // before anything is opened over it.
    add("load-greeting", "the greeting after a file's first load",
        [](DemoWindow& w, const Visit& v) { visit_shown_popups(w, v, QStringLiteral("load-greeting")); });
    add("main", "the main window on its open positions", [](DemoWindow& w, const Visit& v) { main_tab(w, v, 0, "main"); });
    add("main-replay-rest", "the main window with the replay controls at rest", replay_controls_at_rest);
    add("main-replay-date", "the main window with the REPLAY date field's date selected", replay_date_selected);
    add("main-history", "the trade history tab",
        [](DemoWindow& w, const Visit& v) { main_tab(w, v, w.bottom_tabs()->indexOf(w.history_view()->history_table()), "main-history"); });
    add("main-fund-history", "the challenge history tab",
        [](DemoWindow& w, const Visit& v) { main_tab(w, v, 2, "main-fund-history"); });
    add("main-statistics", "the statistics tab",
        [](DemoWindow& w, const Visit& v) { main_tab(w, v, w.bottom_tabs()->count() - 1, "main-statistics"); });
    add("main-statistics-report", "the statistics tab telling where the report it wrote is", statistics_report);
    add("order-buy", "the order dialog of BUY", [](DemoWindow& w, const Visit& v) { order_dialog(w, v, "buy"); });
    add("order-sell", "the order dialog of SELL", [](DemoWindow& w, const Visit& v) { order_dialog(w, v, "sell"); });
    add("order-buy-refused", "the order dialog of BUY with a target risk refused",
        [](DemoWindow& w, const Visit& v) { order_dialog(w, v, "buy", OrderLook::RiskRefused); });
    add("order-buy-mini-lot", "the order dialog of BUY with the mini-lot advice of a target risk",
        [](DemoWindow& w, const Visit& v) { order_dialog(w, v, "buy", OrderLook::MiniLotHint); });
    add("close-one", "the close confirmation of one position, as it opens and with its choices made",
        [](DemoWindow& w, const Visit& v) { close_confirmation("close-one", v, [&w] { w.close_position_at_index(0); }); });
    add("close-all", "the close confirmation of every position, as it opens and with its choices made",
        [](DemoWindow& w, const Visit& v) { close_confirmation("close-all", v, [&w] { w.close_all_positions(); }); });
    add("settings", "the settings dialog, tab by tab", [](DemoWindow& w, const Visit& v) {
        on_modal([&v](QWidget& d) { visit_each_tab(d, QStringLiteral("settings"), v); },
                 [&w] { w.open_settings_dialog(); });
    });
    add("training-hub", "the practice centre, at its top and at the challenge's fields", [](DemoWindow& w, const Visit& v) {
        on_modal(
            [&v](QWidget& d) {
                v(d, QStringLiteral("training-hub"));
                auto* hub = qobject_cast<TrainingManagerDialog*>(&d);
                if (!hub) return;
                // Scrolled as far as the challenge's first field: disabled until the challenge is
                // switched on, below the reaction card's live list.
                scroll_into_view(hub->fund_package_combo);
                v(d, QStringLiteral("training-hub-fields"));
            },
            [&w] { w.show_training_manager(); });
    });
    add("roadmap", "the level roadmap",
        [](DemoWindow& w, const Visit& v) { modal_scene("roadmap", v, [&w] { w.show_progress_dialog(); }); });
    add("roadmap-foundation", "the level roadmap of a FOUNDATION trader",
        [](DemoWindow& w, const Visit& v) { roadmap_of(w, v, QStringLiteral("FOUNDATION")); });
    add("help-centre", "the help centre",
        [](DemoWindow& w, const Visit& v) { modal_scene("help-centre", v, [&w] { w.show_app_help_center(); }); });
    add("data-centre", "the data centre", [](DemoWindow& w, const Visit& v) {
        // Nothing answers there, so the window's own fetch ends as offline.
        w.datasets()->set_manifest_url(QStringLiteral("https://127.0.0.1:9/manifest.json"));
        on_modal([&v](QWidget& d) { visit_each_tab(d, QStringLiteral("data-centre"), v); },
                 [&w] { w.show_tessaro_data_center(); });
    });
    add("survey", "the onboarding survey, page by page", survey);
    add("popup", "a notice popup", popup);
    add("calendar", "the start date's calendar", calendar);
    add("data-selector", "the data selector's list", data_selector);
    add("columns-menu", "the positions table's column menu", [](DemoWindow& w, const Visit& v) {
        menu_scene(QStringLiteral("columns-menu"), v, [&w] { w.positions_view()->show_columns_context_menu(QPoint(40, 10)); });
    });
    add("sl-dialog", "the stop-loss editor of a position",
        [](DemoWindow& w, const Visit& v) { sl_tp_dialog(w, v, 4, QStringLiteral("sl-dialog")); });
    add("tp-dialog", "the take-profit editor of a position",
        [](DemoWindow& w, const Visit& v) { sl_tp_dialog(w, v, 5, QStringLiteral("tp-dialog")); });
    add("trailing", "the trailing-stop dialog", trailing_dialog);
    add("position-dialogs-refused", "the stop-loss editor and the trailing-stop dialog with a refusal standing",
        refused_position_dialogs);
    add("pending-limit", "the pending order dialog", [](DemoWindow& w, const Visit& v) {
        pending_dialog(w, v, PendingOrderDialog::Kind::LimitStop, QStringLiteral("pending-limit"));
    });
    add("pending-limit-refused", "the pending order dialog with its lot refused", [](DemoWindow& w, const Visit& v) {
        pending_dialog(w, v, PendingOrderDialog::Kind::LimitStop, QStringLiteral("pending-limit-refused"),
                       QStringLiteral("1.000"));
    });
    add("pending-stop-limit", "the stop-limit order dialog", [](DemoWindow& w, const Visit& v) {
        pending_dialog(w, v, PendingOrderDialog::Kind::StopLimit, QStringLiteral("pending-stop-limit"));
    });
    add("pending-oco", "the one-cancels-other dialog", [](DemoWindow& w, const Visit& v) {
        pending_dialog(w, v, PendingOrderDialog::Kind::Oco, QStringLiteral("pending-oco"));
    });
    add("history-columns", "the history table's column menu", [](DemoWindow& w, const Visit& v) {
        w.bottom_tabs()->setCurrentIndex(w.bottom_tabs()->indexOf(w.history_view()->history_table()));
        settle();
        menu_scene(QStringLiteral("history-columns"), v, [&w] { w.history_view()->show_history_columns_menu(QPoint(300, 5)); });
        w.bottom_tabs()->setCurrentIndex(0);
    });
    add("export", "the history export choice", export_dialog);
    add("deposit", "the wallet's deposit amount", deposit);
    add("amount-over-limit", "a deposit and a withdrawal typed above their limits", amount_over_limit);
    add("indicator", "an indicator's settings", [](DemoWindow& w, const Visit& v) {
        modal_scene("indicator", v, [&w] { w.on_select_indicator(QStringLiteral("EMA")); });
    });
    add("indicator-colour", "the colour chooser of an indicator's colour field", indicator_colour);
    add("plugin-manager", "the plug-in indicator manager", [](DemoWindow& w, const Visit& v) {
        modal_scene("plugin-manager", v, [&w] { w.open_external_indicator_manager(); });
    });
    add("object-manager", "the chart object manager", object_manager);
    add("properties-note", "a note's properties dialog", [](DemoWindow& w, const Visit& v) {
        drawing_properties(w, v, QStringLiteral("note"), QStringLiteral("properties-note"));
    });
    add("properties-position", "a long position's properties dialog", [](DemoWindow& w, const Visit& v) {
        drawing_properties(w, v, QStringLiteral("long_position"), QStringLiteral("properties-position"));
    });
    add("note-editor", "the one-line editor over a note on the chart", note_editor);
    add("help-menu", "the help button's menu", help_menu);
    add("welcome", "the first start's welcome", welcome);
    add("guide", "the guided tour's first steps", guide_tour);
    add("mission", "the start-up mission", [](DemoWindow& w, const Visit& v) { startup_mission(w, v, "mission"); });
    add("exit-review", "the exit review", exit_review);
    add("training-report", "the practice sessions' report", training_report);
    add("version-centre", "the version centre", version_centre);
    add("import-file", "the file chooser of a data import", import_file);
    add("working-folder", "the first start's working-folder questions",
        [](DemoWindow&, const Visit& v) { working_folder(v); });
    add("restore", "the restore overlay over the charts", restore_overlay);
    add("main-strategy", "the strategy row with a saved strategy in use", saved_strategy);
    add("main-strategy-refused", "the strategy row telling an entry its strategy could not place",
        strategy_refused);
    add("strategy-builder", "the new strategy's name and the strategy builder", strategy_builder);
    add("strategy-builder-refused", "the strategy builder, its rule editor and its rules table, each with a refusal",
        strategy_builder_refused);
    add("training-hub-refused", "the practice centre with a challenge field's refusal", training_hub_refused);
    add("indicator-refused", "an indicator's settings with a period's refusal", indicator_refused);
    add("properties-note-refused", "a note's properties with a font size's refusal", note_properties_refused);
    add("settings-refused", "the settings dialog with the rate's refusal", settings_rate_refused);
    add("main-reaction", "a reaction-training wait", reaction_wait);
    // The wait holds the orders back.
    s.back().locked_buttons = {QStringLiteral("buy"), QStringLiteral("sell")};
    add("main-1000", "the main window at 1000 px wide", narrow_window);
    add("level", "level training: the main window, its story and mission", level_training);
    add("fund", "the fund challenge: the main window, its info, mission and failure", fund_challenge);
    add("fund-notices", "the notices of a fund challenge's start, read in turn", fund_start_notices);
    // The locks stay for the rest of the session: these come last.
    add("main-deposit-lock", "the trading bar after a deposit of the whole funding cycle", deposit_lock);
    add("main-margin-call", "a margin call locking until tomorrow, a trading lock and a strategy in force",
        margin_call_lock);
    s.back().locked_buttons = {QStringLiteral("buy"), QStringLiteral("sell")};
    add("main-level-lock", "level training waiting for its start under the margin call's lock", level_wait_under_lock);
    s.back().locked_buttons = {QStringLiteral("buy"), QStringLiteral("sell")};
    // The stop-out closes every position: last of all.
    add("stop-out", "the liquidation report of a stop-out", stop_out);
    return s;
}

}  // namespace

const std::vector<Scene>& scenes() {
    static const std::vector<Scene> table = make_scenes();
    return table;
}

const Scene* find_scene(const QString& name) {
    for (const Scene& scene : scenes())
        if (scene.name == name) return &scene;
    return nullptr;
}

}  // namespace tessaro::demo
