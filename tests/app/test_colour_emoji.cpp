// The journal's emotion and reason lists, as the trader sees them in the real window's close
// dialog: their faces and signs come in colour, in the closed combo box and in its popup.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"

#include "app/positions/close_confirm_dialog.h"
#include "widgets/colour_emoji_text.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

namespace tessaro::test {
namespace {

// Pixels whose channels spread further than grey text on a grey or tinted ground does.
int coloured_pixels(const QImage& picture, const QRect& area) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) > 60;
        }
    return n;
}

int coloured_pixels(const QImage& picture) { return coloured_pixels(picture, picture.rect()); }

class ColourEmojiWindowTest : public ChartWindowTest {};

TEST_F(ColourEmojiWindowTest, TheCloseDialogsJournalListsShowTheirEmojiInColour) {
    ChartsWindow& w = make_charts_window();
    add_master_chart(w, 2001.0, 2001.5);
    PositionRecord p;
    p.trade_id = QStringLiteral("a1");
    p.asset = w.engine()->symbol();
    p.type = QStringLiteral("buy");
    p.open_price = 2000.0;
    p.lot_size = 0.01;
    p.status = QStringLiteral("open");
    p.open_time = at(2024, 3, 4);
    engine_of(*w.trading_desk()).restore_position(p);

    CloseConfirmDialog dialog(0, w.engine(), w.chart_list().front(), &w, false, &w.chart_host());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    int checked = 0;
    for (QComboBox* combo : {dialog.psy_combo, dialog.reason_combo}) {
        combo->setCurrentIndex(0);
        const int ground = coloured_pixels(combo->grab().toImage());
        std::vector<int> with_emoji;
        for (int i = 0; i < combo->count(); ++i) {
            // The shield and the falling chart are grey and white pictures in the colour font too.
            const QString text = combo->itemText(i);
            if (!has_emoji_run(text) || text.startsWith(QString::fromUtf8("🛡")) || text.startsWith(QString::fromUtf8("📉")))
                continue;
            with_emoji.push_back(i);
            combo->setCurrentIndex(i);
            EXPECT_GT(coloured_pixels(combo->grab().toImage()) - ground, 20) << combo->itemText(i).toStdString();
        }
        // The open popup, each emoji row but the highlighted current one.
        combo->setCurrentIndex(0);
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        const QImage popup = view->viewport()->grab().toImage();
        for (const int i : with_emoji) {
            const QRect row = view->visualRect(combo->model()->index(i, 0)) & popup.rect();
            if (row.height() < 4) continue;
            EXPECT_GT(coloured_pixels(popup, row), 20) << combo->itemText(i).toStdString();
            ++checked;
        }
        combo->hidePopup();
    }
    // The six states of mind (the faces among them) and four reasons (⚠️ among them) were seen.
    EXPECT_EQ(checked, 10);
}

}  // namespace
}  // namespace tessaro::test
