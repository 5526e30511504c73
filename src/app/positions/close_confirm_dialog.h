#pragma once
// The modal confirmation of a close: a frameless card in the colours of the current theme that
// keeps the expected result of the close current and will not confirm before the trader names
// a psychology and a reason; the answers become the closed trade's close note.

#include "chart/close_order_dialog.h"
#include "support/themes.h"
#include "widgets/confirm_look.h"

#include <QDialog>
#include <QString>

#include <optional>

class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace tessaro {

class ChartHost;
class ChartWidget;
class TradingSystem;

// The dialog's colours, derived once from a theme table.
struct CloseDialogTokens {
    QString surface;
    QString surface2;
    QString input;
    QString text;
    QString strong;
    QString muted;
    QString border;
    QString button;
    QString button_hover;
    QString button_edge;  // the secondary button's border, readable on the box
    QString focus_edge;   // the frame of the button holding the focus, readable on the box
    QString field_edge;   // the fields' border, readable on the box and on their fill
    QString button_text;  // the secondary button's text, readable on its fill
    QString button_pressed, button_pressed_text;  // the secondary button pressed, and its text
    QString accent;       // the fields' focus edge and the lists' selection
    ConfirmLook confirm;  // the confirm button's, as every dialog's
    QString disabled;
    QString disabled_text;
    QString warning_bg;

    // A theme colour that is empty takes the fallback of its chain.
    static CloseDialogTokens from_theme(const Theme& theme);
    // Each channel a * (1 - ratio) + b * ratio, truncated toward zero; QColor::name() form.
    static QString blend(const QString& a, const QString& b, double ratio);
};

class CloseConfirmDialog final : public QDialog, public CloseOrderDialog {
    Q_OBJECT
public:
    // `pos_idx` -1 confirms closing every open position; otherwise the dialog follows the
    // position that holds `pos_idx` now, by its trade id, wherever the list later moves it.
    // `owner` is where the theme, the settings and the money converter come from; without one
    // the chart's main window is asked.
    CloseConfirmDialog(int pos_idx, const TradingSystem* trading_system, ChartWidget* chart_widget,
                       QWidget* parent = nullptr, bool is_all = false, ChartHost* owner = nullptr);

    int exec() override;
    QString get_data() const override;

    bool validate();
    void handle_accept();
    void refresh_pnl();
    QLabel* create_label(const QString& text, bool required = false);

    const CloseDialogTokens& tokens() const { return _c; }

    int pos_idx;
    const TradingSystem* ts;
    ChartWidget* chart;
    bool is_all;
    // The position the dialog was opened for; absent for all positions or a position without id.
    std::optional<QString> trade_id;

    QVBoxLayout* main_layout = nullptr;
    QFrame* container = nullptr;
    QFrame* pnl_frame = nullptr;
    QLabel* pnl_title = nullptr;
    QLabel* pnl_display = nullptr;
    QComboBox* psy_combo = nullptr;
    QComboBox* reason_combo = nullptr;
    QLineEdit* extra_note = nullptr;
    QHBoxLayout* btn_layout = nullptr;
    QPushButton* btn_cancel = nullptr;
    QPushButton* btn_ok = nullptr;
    QTimer* timer = nullptr;

private:
    void _build_theme_tokens(const Theme& theme);
    void _apply_theme();
    // The amount in USD this refresh shows; absent when the chart gives no replay to value.
    std::optional<double> _expected_amount();

    CloseDialogTokens _c;
    ChartHost* _owner = nullptr;
};

}  // namespace tessaro
