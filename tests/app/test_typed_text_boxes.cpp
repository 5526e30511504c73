// A box that quotes a name or a note the trader typed shows it as it stands: a strategy named with
// markup is refused in the real window by a box that reads the name as text, and every other box
// service that quotes typed text (the strategy builder's, its question included, the order
// dialog's, the settings screens', the first run's) does the same.

#include "app/strategy_library_dialogs.h"
#include "orders/order_dialog.h"
#include "strategy/builder/strategy_builder_prompts.h"
#include "widgets/prompt_service.h"
#include "widgets/working_dir_dialogs.h"
#include "window_fixtures.h"

#include <QComboBox>
#include <QMessageBox>

#include <functional>

namespace tessaro::test {
namespace {

// The order dialog's host with its real boxes.
struct BoxesOnlyOrderHost final : NullOrderDialogHost {
    ActionResult place_order(const OrderRequest&) override { return ActionResult::failure(QString()); }
};

const QString TYPED = QStringLiteral("<b>BOLD</b><a href='https://example.invalid/'>link</a>");

struct SeenBox {
    QString text;
    Qt::TextFormat format = Qt::AutoText;
};

// Opens a box through `open`, and records and closes the modal box it shows.
std::optional<SeenBox> box_of(const std::function<void()>& open) {
    std::optional<SeenBox> seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        seen = SeenBox{box->text(), box->textFormat()};
        box->done(QMessageBox::Ok);
    });
    watch.start(10);
    open();
    return seen;
}

class StrategyRefusal : public WindowTest {};

TEST_F(StrategyRefusal, AStrategyNamedWithMarkupIsRefusedByABoxThatShowsTheNameAsText) {
    QDir().mkpath(working() + "/user");
    write_file(working() + "/user/strategies.json",
               (QStringLiteral(R"({"version": 1, "strategies": {")") + QString(TYPED).replace("\"", "\\\"") +
                QStringLiteral(R"(": {"config": {}, "realtime_ui_update": true}}})"))
                   .toStdString());
    RecordingWindow& w = make_window();
    w._refresh_strategy_dropdown(QStringLiteral("None"));
    QComboBox& strategies = *w.strategy_selector();
    ASSERT_GE(strategies.findData(TYPED), 0);
    const std::optional<SeenBox> box = box_of([&] { strategies.setCurrentIndex(strategies.findData(TYPED)); });
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, QString::fromUtf8("Chiến lược \"%1\" không hợp lệ.").arg(TYPED));
    EXPECT_EQ(box->format, Qt::PlainText);
}

TEST(TypedTextBoxes, EveryBoxServiceShowsItsTextAsItStands) {
    QWidget parent;
    WorkingDirDialogs first_run(&parent);
    BoxesOnlyOrderHost order_host;
    StrategyLibraryDialogs library;
    PromptService prompts;
    const QString text = QString::fromUtf8("Tên: ") + TYPED;
    const std::pair<const char*, std::function<void()>> services[] = {
        {"library warning", [&] { library.warning(&parent, "T", text); }},
        {"library information", [&] { library.information(&parent, "T", text); }},
        {"builder information", [&] { strategy_builder_prompts().information(&parent, "T", text); }},
        {"builder warning", [&] { strategy_builder_prompts().warning(&parent, "T", text); }},
        {"builder critical", [&] { strategy_builder_prompts().critical(&parent, "T", text); }},
        {"builder choice", [&] { (void)strategy_builder_prompts().choice(&parent, "T", text, "A", "B"); }},
        // A refusal at OK: its box opens over the shown form once the click has ended.
        {"order dialog warning",
         [&] {
             parent.show();
             order_host.warn(&parent, "T", text);
             QCoreApplication::processEvents();
             parent.hide();
         }},
        {"order dialog critical", [&] { order_host.critical(&parent, "T", text); }},
        {"settings warning", [&] { prompts.warning(&parent, "T", text); }},
        {"first run information", [&] { first_run.information("T", text); }},
        {"first run warning", [&] { first_run.warning("T", text); }},
        {"first run retry", [&] { (void)first_run.retry("T", text, "Again", "Other"); }},
    };
    for (const auto& [name, open] : services) {
        SCOPED_TRACE(name);
        const std::optional<SeenBox> box = box_of(open);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text, text);
        EXPECT_EQ(box->format, Qt::PlainText);
    }
}

}  // namespace
}  // namespace tessaro::test
