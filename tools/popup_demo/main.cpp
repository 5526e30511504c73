// Shows CustomPopup in each theme and each interface language, with every kind of icon and of
// message, and saves one PNG sheet per language and theme into the folder given.
#include "support/themes.h"
#include "support/ui_language.h"
#include "widgets/custom_popup.h"
#include "widgets/ui_widget_translation.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>

#include <cstdio>
#include <vector>

namespace {

// The two texts use different encodings: `title` is decoded as UTF-8 and `message` as
// null-terminated UTF-16, while `icon` is read as Latin-1. A new row has to keep to this.
struct Sample {
    const char* title;
    const char16_t* message;
    const char* icon;
    Qt::TextFormat format;
};

// Besides the ordinary icons, the rows cover an unknown icon name and an empty one. The error row
// has angle brackets in plain text, which must show as typed, while the success row has real
// markup and so needs Qt::RichText.
const Sample SAMPLES[] = {
    {"Thông báo", u"Tải thành công: XAUUSD_2024.parquet · 1.250.000 ticks", "info", Qt::PlainText},
    {"Cảnh báo",
     u"Mã tài sản 'BTCUSD' chưa được cấu hình trong hệ thống.\nBạn có thể thêm vào file asset_configs.ini (thư mục "
     u"user).",
     "warning", Qt::PlainText},
    {"Lỗi", u"File không tồn tại: C:/Dữ liệu/<XAUUSD>.parquet", "error", Qt::PlainText},
    {"Thông báo", u"<b>Chúc mừng! Bạn đạt LV 3</b>", "success", Qt::RichText},
    {"Thông báo", u"Chưa có dữ liệu", "no-such-icon", Qt::PlainText},
    {"Thông báo", u"Lỗi xử lý dữ liệu: KeyError", "", Qt::PlainText},
};

// The popup has no parent and lives only for this call. Events are processed between show() and
// grab() so that it is laid out first, and the returned pixmap does not depend on the popup.
QPixmap render(const Sample& sample, const tessaro::Theme& theme) {
    tessaro::CustomPopup popup(QString::fromUtf8(sample.title), QString::fromUtf16(sample.message), theme, nullptr,
                               QString::fromLatin1(sample.icon), sample.format);
    popup.show();
    QApplication::processEvents();
    QPixmap shot = popup.grab();
    popup.close();
    return shot;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Installed on the application before the first popup exists, so it is in place for all of
    // them.
    tessaro::install_ui_language_safety_filter(&app);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("popup_shots");
    QDir().mkpath(out);
    constexpr int COLUMNS = 3;
    constexpr int GAP_PX = 16;
    for (const char* language : {"vi", "en"}) {
        // Comes before the popups of this pass are built, since each one is made afresh in
        // render().
        tessaro::set_ui_language(QString::fromLatin1(language));
        for (const tessaro::ThemeEntry& entry : tessaro::THEMES) {
            std::vector<QPixmap> shots;
            for (const Sample& sample : SAMPLES) shots.push_back(render(sample, entry.colours));
            // The cell takes the widest width and the tallest height among the shots, which need
            // not come from the same popup; smaller ones sit at the top left of their cell.
            int cell_w = 0, cell_h = 0;
            for (const QPixmap& s : shots) {
                cell_w = std::max(cell_w, s.width());
                cell_h = std::max(cell_h, s.height());
            }
            // Division rounded up: 6 shots give (6 + 2) / 3 = 2 rows, and a seventh would open a
            // third row.
            const int rows = int((shots.size() + COLUMNS - 1) / COLUMNS);
            // One gap follows each cell and one more leads the row, so cells 400 px wide give 3 *
            // 416 + 16 = 1264 px.
            QPixmap sheet(COLUMNS * (cell_w + GAP_PX) + GAP_PX, rows * (cell_h + GAP_PX) + GAP_PX);
            sheet.fill(QColor(0x80, 0x80, 0x80));
            QPainter painter(&sheet);
            // Fills row by row: shot 4 lands in column 4 % 3 = 1 and row 4 / 3 = 1.
            for (size_t i = 0; i < shots.size(); ++i)
                painter.drawPixmap(GAP_PX + int(i % COLUMNS) * (cell_w + GAP_PX),
                                   GAP_PX + int(i / COLUMNS) * (cell_h + GAP_PX), shots[i]);
            // Ends painting before the sheet is saved and before it is destroyed, which must not
            // happen under an active painter.
            painter.end();
            // Built from pointer and length, so the name need not end in a null. A theme called
            // "Mint Minimal" gives popup_vi_mint_minimal.png.
            QString name = QString::fromLatin1(entry.name.data(), qsizetype(entry.name.size())).toLower();
            name.replace(QLatin1Char(' '), QLatin1Char('_'));
            const QString file = out + QStringLiteral("/popup_%1_%2.png").arg(QString::fromLatin1(language), name);
            // The first failed save ends the run with code 1; sheets already written stay in the
            // folder.
            if (!sheet.save(file)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                return 1;
            }
            std::printf("%s\n", qPrintable(file));
        }
    }
    return 0;
}
