#include "widgets/colour_emoji_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tessaro {
namespace {

using Runs = std::vector<std::pair<qsizetype, qsizetype>>;

Runs runs_of(const char* text) {
    Runs out;
    for (const EmojiRun& run : emoji_runs(QString::fromUtf8(text))) out.emplace_back(run.start, run.length);
    return out;
}

TEST(ColourEmojiText, FindsTheRunsShownAsEmoji) {
    const struct {
        const char* text;
        Runs runs;  // UTF-16 start and length
    } cases[] = {
        {"😐 Bình thản", {{0, 2}}},
        {"⚠️ Tin tức", {{0, 2}}},           // a text symbol asked for as an emoji
        {"⚠ RESET TOÀN BỘ", {}},            // the same symbol as text
        {"✂ ☁ ⚙ ✓ ● ▲ ①", {}},              // symbols that are text by default
        {"⚪Bình thường", {{0, 1}}},         // an emoji by default inside the basic plane
        {"😐︎ text selector", {}},
        {"[😐 Bình thản] 🎯 Chạm TP", {{1, 2}, {15, 2}}},
        {"🔥😡", {{0, 4}}},                  // neighbours form one run
        {"👍🏽 ok", {{0, 4}}},                 // with its skin tone
        {"👨‍💻 dev", {{0, 5}}},                // joined
        {"1️⃣ 2 #", {{0, 3}}},                // a keycap; plain digits stay text
        {"Lv ⚔️ 2", {{3, 2}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(runs_of(c.text), c.runs) << c.text;
}

TEST(ColourEmojiText, SetsTheColourFontOnTheTextOfHtmlOnly) {
    const QString span = QStringLiteral("<span style=\"font-family:'Noto Color Emoji'\">");
    EXPECT_EQ(colour_emoji_html(QString::fromUtf8("<b title='😐'>⚠️ Vui lòng</b><br>ok 😡")),
              QString::fromUtf8("<b title='😐'>") + span + QString::fromUtf8("⚠️</span> Vui lòng</b><br>ok ") + span +
                  QString::fromUtf8("😡</span>"));
    EXPECT_EQ(colour_emoji_html(QStringLiteral("<i>a &amp; b</i> ⚠ x")), QStringLiteral("<i>a &amp; b</i> ⚠ x"));
}

// Pixels whose channels spread further than anti-aliased grey text on grey ever does.
int coloured_pixels(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) > 60;
        }
    return n;
}

// The application style as the program sets it, for the widgets and the popups they open.
class ColourEmojiStyleTest : public ::testing::Test {
protected:
    void SetUp() override {
        _previous = QApplication::style()->name();
        QApplication::setStyle(new ColourEmojiStyle(QStringLiteral("Fusion")));
    }
    void TearDown() override { QApplication::setStyle(QStyleFactory::create(_previous)); }

private:
    QString _previous;
};

const QString NEUTRAL = QString::fromUtf8("😐 Bình thản");

// The style Qt draws with alone.
QStyle* plain_style() {
    static QStyle* const style = QStyleFactory::create(QStringLiteral("Fusion"));
    return style;
}

QImage shown_picture(QWidget& w) {
    w.resize(w.sizeHint().expandedTo(QSize(160, 24)));
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    return w.grab().toImage();
}

// Each kind of widget the journal's texts appear in: one made with a text, and its picture.
struct Shown {
    const char* kind;
    std::function<std::unique_ptr<QWidget>(const QString&)> make;
    std::function<QImage(QWidget&)> picture = shown_picture;
};

std::unique_ptr<QComboBox> combo_of(const QString& text, int current) {
    auto combo = std::make_unique<QComboBox>();
    combo->addItems({QStringLiteral("--"), text});
    combo->setCurrentIndex(current);
    return combo;
}

const Shown SHOWN[] = {
    {"label", [](const QString& t) { return std::make_unique<QLabel>(t); }},
    {"button", [](const QString& t) { return std::make_unique<QPushButton>(t); }},
    {"check box", [](const QString& t) { return std::make_unique<QCheckBox>(t); }},
    {"list item",
     [](const QString& t) {
         auto list = std::make_unique<QListWidget>();
         list->addItem(t);
         return list;
     }},
    {"combo box", [](const QString& t) { return combo_of(t, 1); }},
    {"combo box popup", [](const QString& t) { return combo_of(t, 0); },
     [](QWidget& w) {
         auto& combo = static_cast<QComboBox&>(w);
         shown_picture(combo);
         combo.showPopup();
         EXPECT_TRUE(QTest::qWaitForWindowExposed(combo.view()->window()));
         // The item's own row: the current item above it is highlighted.
         const QRect row = combo.view()->visualRect(combo.model()->index(1, 0));
         const QImage popup = combo.view()->viewport()->grab(row).toImage();
         combo.hidePopup();
         return popup;
     }},
};

// Pictures of one widget drawn by the application's style and by the plain one, in black on
// white (the styles take a cell's text colour from different groups of the palette).
std::pair<QImage, QImage> both_pictures(const Shown& shown, const QString& text) {
    const std::unique_ptr<QWidget> w = shown.make(text);
    QPalette flat = w->palette();
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        flat.setColor(role, Qt::black);
    w->setPalette(flat);
    const QImage coloured = shown.picture(*w);
    w->setStyle(plain_style());
    return {coloured, shown.picture(*w)};
}

TEST_F(ColourEmojiStyleTest, DrawsTheEmojiInColourInEveryKindOfWidget) {
    for (const Shown& shown : SHOWN) {
        const auto [coloured, plain] = both_pictures(shown, NEUTRAL);
        EXPECT_GT(coloured_pixels(coloured), 20) << shown.kind;
        EXPECT_EQ(coloured_pixels(plain), 0) << shown.kind;
        // Texts without emoji are drawn by the plain style's own hand.
        const auto [text_symbol, plain_symbol] = both_pictures(shown, QString::fromUtf8("⚠ Bình thản"));
        EXPECT_EQ(text_symbol, plain_symbol) << shown.kind;
    }
}

// Where two pictures of one widget differ.
QRect differing_box(const QImage& a, const QImage& b) {
    QRect box;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(ColourEmojiStyleTest, ChangesOnlyTheEmojiAndKeepsTheLettersInPlace) {
    // Each label drawn by the plain style too: the pictures differ in one emoji's box only, so
    // every letter, line break and alignment lands where the interface font puts it.
    const struct {
        const char* text;
        bool wrap;
        Qt::Alignment alignment;
    } cases[] = {
        {"😐 Bình thản", false, Qt::AlignLeft | Qt::AlignVCenter},
        {"Cảm xúc: 😡 Cay cú", false, Qt::AlignRight | Qt::AlignVCenter},
        {"⚠️ VI PHẠM:\nLệnh không có Stop Loss! Lệnh không có Stop Loss!", true, Qt::AlignCenter},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        QLabel label(text);
        label.setWordWrap(c.wrap);
        label.setAlignment(c.alignment);
        label.setFixedSize(c.wrap ? 180 : 220, c.wrap ? 90 : 24);
        const QImage coloured = shown_picture(label);
        label.setStyle(plain_style());
        const QImage plain = shown_picture(label);
        ASSERT_EQ(coloured.size(), plain.size());
        const EmojiRun run = emoji_runs(text).front();
        const QFontMetricsF metrics(label.font());
        const QRect box = differing_box(coloured, plain);
        EXPECT_FALSE(box.isEmpty()) << c.text;
        EXPECT_LE(box.width(), std::ceil(metrics.horizontalAdvance(text.mid(run.start, run.length))) + 2) << c.text;
        EXPECT_LE(box.height(), std::ceil(metrics.height()) + 2) << c.text;
        EXPECT_GT(coloured_pixels(coloured), 20) << c.text;
        EXPECT_EQ(coloured_pixels(plain), 0) << c.text;
    }
}

// The box of the dark ink right of `from`: the letters after an emoji.
QRect ink_box(const QImage& image, int from) {
    constexpr int INK = 160;
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = from; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < INK) box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(ColourEmojiStyleTest, PutsTheLettersOfEveryKindOfWidgetWhereThePlainStyleDoes) {
    // Cells may be drawn a fraction of a pixel apart, which changes their anti-aliasing: the
    // letters' box is compared, to the pixel.
    const QString text = QString::fromUtf8("😇 Tự tin");
    for (const Shown& shown : SHOWN) {
        const auto [coloured, plain] = both_pictures(shown, text);
        ASSERT_EQ(coloured.size(), plain.size()) << shown.kind;
        const QRect emoji = differing_box(coloured, plain);
        ASSERT_FALSE(emoji.isEmpty()) << shown.kind;
        const QRect letters = ink_box(plain, emoji.left() + 16);
        const QRect moved = ink_box(coloured, emoji.left() + 16);
        ASSERT_FALSE(letters.isEmpty()) << shown.kind;
        for (const auto& [edge, was] : {std::pair{moved.left(), letters.left()}, {moved.right(), letters.right()},
                                        {moved.top(), letters.top()}, {moved.bottom(), letters.bottom()}})
            EXPECT_LE(std::abs(edge - was), 1) << shown.kind;
    }
}

}  // namespace
}  // namespace tessaro
