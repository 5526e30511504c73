#include "ui_check.h"

#include "widgets/colour_emoji_text.h"
#include "widgets/constants.h"
#include "widgets/custom_popup.h"
#include "widgets/dialog_buttons.h"
#include "widgets/level_start_guided_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGraphicsEffect>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QItemDelegate>
#include <QStyledItemDelegate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QPaintEngine>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <typeinfo>

namespace tessaro::uicheck {

namespace {

// Protected members of Qt's widgets, reached through pointers to them (a derived class may name
// them; the pointer's type is the base class's).
struct PushAccess : QPushButton {
    using QPushButton::initStyleOption;
};
struct CheckAccess : QCheckBox {
    using QCheckBox::initStyleOption;
};
struct RadioAccess : QRadioButton {
    using QRadioButton::initStyleOption;
};
struct GroupAccess : QGroupBox {
    using QGroupBox::initStyleOption;
};
struct ComboAccess : QComboBox {
    using QComboBox::initStyleOption;
};
struct LineEditAccess : QLineEdit {
    using QLineEdit::cursorRect;
    using QLineEdit::initStyleOption;
};
struct HeaderAccess : QHeaderView {
    using QHeaderView::initStyleOptionForIndex;
};
struct TabAccess : QTabBar {
    using QTabBar::tabSizeHint;
};

// A horizontal or vertical shortfall of less than this is rounding, not a cut.
constexpr int SLACK_PX = 1;
// Summed channel difference from which a pixel belongs to the text (or icon) that was taken away.
constexpr int INK_THRESHOLD = 40;
// Capitals whose marks stand highest: a tone mark over a circumflex or a breve, a hook, a tilde
// over a horn.
constexpr const char* STACKED_MARKS = "Ỗ Ậ Ẫ Ữ Ỷ";
// A grey of this depth (of 255) is where a mark's glyph, not its faint anti-aliased fringe, is.
constexpr int MARK_INK = 96;
// Fewer ink pixels than this: nothing was drawn.
constexpr int MIN_INK_PIXELS = 4;
constexpr double TEXT_MIN_RATIO = 4.5;
// Small anti-aliased glyphs never reach their full colour: a ratio this close to a threshold is
// within the measuring error.
constexpr double TEXT_MEASURING_ERROR = 0.15;
constexpr double BOLD_OR_LARGE_MIN_RATIO = 3.0;
constexpr double ICON_MIN_RATIO = 3.0;
// A field's selection is a shape on the field (the part the next key types over): 3:1, as any
// part of a control that must be seen.
constexpr double SELECTION_MIN_RATIO = 3.0;
// A selection's fill changes at least this share of its rectangle (its words may keep their
// colour on it); words alone change far less.
constexpr double MIN_SELECTION_FILL_SHARE = 0.5;
constexpr int LARGE_TEXT_PX = 24;   // 18 pt at 96 dpi
// Bold text counts as large from 14 pt (18.66 px at 96 dpi): smaller bold letters need the
// ratio of plain text.
constexpr double LARGE_BOLD_TEXT_PX = 18.66;
constexpr int BOLD_WEIGHT = 600;    // semibold and heavier reads as bold
// A button stands out from its ground by its fill or by its border; below this ratio for both it
// reads as a label.
constexpr double BUTTON_SHAPE_MIN_RATIO = 1.5;
// The strip of a button's edge read as its border, and the ring around it read as its ground.
constexpr int BUTTON_BORDER_PX = 2;
constexpr int BUTTON_GROUND_GAP_PX = 1;
constexpr int BUTTON_GROUND_PX = 2;
// A dialog's confirming button and its Cancel differ in fill by at least this summed channel
// difference, or the trader reads them as one kind of button.
constexpr int DISTINCT_FILL_DIFFERENCE = 96;
// The share of an indicator's pixels that its outline, fill or mark covers at the least: the
// indicator reads by the contrast of that strongest share with its ground.
constexpr int INDICATOR_MARK_SHARE = 10;  // one pixel in ten
// A confirming button's fill stands apart from the theme's buttons by at least this ratio, or by
// a hue this far round the colour wheel with both fills at least this saturated (HSL).
constexpr double CONFIRM_APART_RATIO = 3.0;
constexpr double CONFIRM_APART_HUE_DEGREES = 60.0;
constexpr double CONFIRM_APART_SATURATION = 0.5;
// A fill lighter than this (HSL) is a tint: it reads as a button that cannot be pressed, whatever
// stands beside it, so a tinted confirm stands apart neither by lightness nor by hue (nor does a
// tinted Cancel by hue).
constexpr double CONFIRM_TINT_LIGHTNESS = 0.8;
// Under the pointer and pressed a button differs from its look before, by its fill or its edge, at
// least this ratio.
constexpr double POINTER_LOOK_RATIO = 1.1;
// A button holding the focus shows it by an edge this far from its edge without the focus.
constexpr double FOCUS_EDGE_RATIO = 3.0;
// A pixel inside a button changes with the focus from this summed channel difference (the
// toolkit's focus rectangle tints what it encloses faintly).
constexpr int FOCUS_MARK_DIFFERENCE = 16;
// The answers of a Yes/No question are drawn alike: their fills differ by at most this summed
// channel difference.
constexpr int ALIKE_FILL_DIFFERENCE = 24;
// The frame that tells a Yes/No question's default answer reads at this ratio on its fill, in
// both of its outer lines: an answer's one-pixel edge is not one.
constexpr double DEFAULT_FRAME_RATIO = 3.0;
constexpr int DEFAULT_FRAME_PX = 2;
// A locked button's fill stands out from its ground at most this share of what its live fill does.
constexpr double LOCKED_FILL_SHARE = 0.5;
// A combo box drawing its text cut with "…" differs from that rendering in fewer pixels than this.
constexpr int ELIDED_SAME_PIXELS = 8;
constexpr int NAME_CHARS = 28;
// The frame a window manager puts round a window on a trader's desktop, as the window-manager
// tests meet openbox's: a 20 px title bar, 1 px sides and a 5 px lower edge. Where nothing has
// framed the window (offscreen), the window with this frame must fit the screen's available area.
constexpr QMargins WINDOW_MANAGER_FRAME(1, 20, 1, 5);
// From this window width up, every control of a bar (a strip that scrolls only sideways) shows
// without scrolling: a laptop's screen.
constexpr int BAR_FITS_FROM_PX = 1366;
// A window whose ground is darker than this (relative luminance) is a dark window, where the
// platform's white fields stand out as holes.
constexpr double DARK_WINDOW_LUMINANCE = 0.18;
// Every channel at least this high: the system's white, which no dark theme chose.
constexpr int SYSTEM_WHITE_FROM = 240;
// A selected tab differs from its unselected look in its ground, or along a line across it (an
// underline, an outline) that covers at least this share of the tab's width or height.
constexpr double TAB_MARK_SHARE = 0.6;
// Words in a frame faded while the pointer is elsewhere (the replay controls at rest) read at
// this ratio: the frame may stay faded, its words still read.
constexpr double FADED_MIN_RATIO = 3.0;
// A field (a text input, a number box, a combo box) stands out from its ground by its fill at the
// ratio a button's does, or by an edge that reads as a line.
// The edge is a line of a pixel or two round a fill much like the ground (the toolkit's own
// field edge stands at 2.02:1 on its window).
constexpr double FIELD_FILL_MIN_RATIO = 1.5;
constexpr double FIELD_EDGE_MIN_RATIO = 2.0;
// A disabled field's fill stands out from its ground no more than a live one's does, within the
// measuring error of a median colour.
constexpr double FIELD_FILL_MEASURING_ERROR = 0.05;

QString shown_text(const QString& text) {
    // Mnemonic marks as the widget draws them: "&&" is one "&", a single "&" disappears.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
            out += text[i];
            continue;
        }
        out += text[i];
    }
    return out;
}

bool has_single_ampersand_before_space(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        if (text[i + 1].isSpace()) return true;
    }
    return false;
}

QString plain_of(const QString& text, Qt::TextFormat format) {
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

QString short_text(QString text) {
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text = text.simplified();
    if (text.size() > NAME_CHARS) text = text.left(NAME_CHARS - 1) + QChar(0x2026);
    return text;
}

QString object_name(const QObject* object, const QString& text) {
    if (!object->objectName().isEmpty()) return object->objectName();
    const QString cls = QString::fromLatin1(object->metaObject()->className());
    const QString shown = short_text(text);
    return shown.isEmpty() ? cls : QStringLiteral("%1 \"%2\"").arg(cls, shown);
}

// How many rows above its baseline the ink of `text` reaches, as the painter draws it in `font`.
int ink_rows_above_baseline(const QFont& font, const QString& text) {
    const QFontMetrics fm(font);
    const int pad = fm.height();
    const int baseline = pad + fm.ascent();
    QImage image(fm.horizontalAdvance(text) + 2 * pad, fm.height() + 2 * pad, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(pad, baseline, text);
    }
    for (int y = 0; y < baseline; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (255 - qGray(image.pixel(x, y)) >= MARK_INK) return baseline - y;
    return 0;
}

QString quoted(const QString& text) { return QStringLiteral("\"%1\"").arg(short_text(text)); }

// ---- colours ----

double channel_luminance(int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb rgb) {
    return 0.2126 * channel_luminance(qRed(rgb)) + 0.7152 * channel_luminance(qGreen(rgb)) +
           0.0722 * channel_luminance(qBlue(rgb));
}

int distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

QRgb median_colour(const std::vector<QRgb>& pixels) {
    std::array<std::array<int, 256>, 3> histogram{};
    for (const QRgb p : pixels) {
        ++histogram[0][qRed(p)];
        ++histogram[1][qGreen(p)];
        ++histogram[2][qBlue(p)];
    }
    std::array<int, 3> median{};
    const size_t half = pixels.size() / 2;
    for (int c = 0; c < 3; ++c) {
        size_t seen = 0;
        for (int v = 0; v < 256; ++v) {
            seen += size_t(histogram[c][v]);
            if (seen > half) {
                median[c] = v;
                break;
            }
        }
    }
    return qRgb(median[0], median[1], median[2]);
}

QString hex(QRgb rgb) { return QColor(rgb).name(); }

// The median colour of `r` in `image` (black where they do not meet).
QRgb median_of(const QImage& image, const QRect& r) {
    const QRect in = r & image.rect();
    std::vector<QRgb> pixels;
    pixels.reserve(size_t(std::max(0, in.width())) * size_t(std::max(0, in.height())));
    for (int y = in.top(); y <= in.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = in.left(); x <= in.right(); ++x) pixels.push_back(line[x]);
    }
    return pixels.empty() ? qRgb(0, 0, 0) : median_colour(pixels);
}

bool system_white(QRgb rgb) {
    return qRed(rgb) >= SYSTEM_WHITE_FROM && qGreen(rgb) >= SYSTEM_WHITE_FROM && qBlue(rgb) >= SYSTEM_WHITE_FROM;
}

// Whether two renderings of one tab look the same to a person: the same ground, and no line
// across the tab (an underline, an outline, a side bar) that one has and the other has not.
// Bolder letters alone are easily missed.
bool tab_looks_alike(const QImage& a, const QImage& b) {
    const int w = std::min(a.width(), b.width());
    const int h = std::min(a.height(), b.height());
    if (w <= 0 || h <= 0) return true;
    if (distance(median_of(a, a.rect()), median_of(b, b.rect())) > INK_THRESHOLD) return false;
    std::vector<int> rows(size_t(h), 0), columns(size_t(w), 0);
    for (int y = 0; y < h; ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (distance(pa[x], pb[x]) <= INK_THRESHOLD) continue;
            ++rows[size_t(y)];
            ++columns[size_t(x)];
        }
    }
    const auto marked = [](const std::vector<int>& counts, int across) {
        return std::any_of(counts.begin(), counts.end(), [across](int n) { return n >= TAB_MARK_SHARE * across; });
    };
    return !marked(rows, w) && !marked(columns, h);
}

struct InkSample {
    bool drawn = false;
    QRgb ink = 0;
    QRgb background = 0;
    double ratio = 1.0;
};

// The colour of the strongest ink pixels against the median of the other pixels.
InkSample sample_ink(const std::vector<QRgb>& ink_pixels, const std::vector<QRgb>& other_pixels) {
    InkSample s;
    if (ink_pixels.size() < size_t(MIN_INK_PIXELS) || other_pixels.empty()) return s;
    s.drawn = true;
    s.background = median_colour(other_pixels);
    std::vector<QRgb> sorted = ink_pixels;
    std::sort(sorted.begin(), sorted.end(),
              [bg = s.background](QRgb a, QRgb b) { return distance(a, bg) > distance(b, bg); });
    // The strongest hundredth: the glyphs' fully covered pixels, not their anti-aliased edges.
    sorted.resize(std::max<size_t>(1, sorted.size() / 100));
    s.ink = median_colour(sorted);
    s.ratio = contrast_ratio(s.ink, s.background);
    return s;
}

// Ink from two renderings of one rectangle, with and without the text or icon.
// How far `p` lies from the line between two colours: anti-aliased text stays on it, a colour
// glyph leaves it.
double off_line(QRgb p, QRgb a, QRgb b) {
    const double d[3] = {double(qRed(b) - qRed(a)), double(qGreen(b) - qGreen(a)), double(qBlue(b) - qBlue(a))};
    const double v[3] = {double(qRed(p) - qRed(a)), double(qGreen(p) - qGreen(a)), double(qBlue(p) - qBlue(a))};
    const double len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const double t = len2 > 0 ? std::clamp((v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) / len2, 0.0, 1.0) : 0.0;
    const double e[3] = {v[0] - t * d[0], v[1] - t * d[1], v[2] - t * d[2]};
    return std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
}

// Whether the colour emoji font is installed: without it no emoji can be drawn in colour.
bool colour_font_installed() {
    static const bool installed = QFontDatabase::families().contains(QString::fromLatin1(COLOUR_EMOJI_FAMILY));
    return installed;
}

// Pictographs shown as emoji: those drawn as colour pictures by default and those asked for as
// emoji by U+FE0F (the older symbols such as ✂ and a bare ⚠ are text).
bool has_emoji(const QString& text) { return colour_font_installed() && has_emoji_run(text); }

bool is_pictograph(uint c) {
    return (c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || c == 0xFE0F || c == 0x200D;
}

// The text with its pictographs taken out: what is left is drawn in the text's own colour.
QString without_emoji(const QString& text) {
    QString rest;
    for (const uint c : text.toUcs4())
        if (!is_pictograph(c)) rest += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
    return rest;
}

bool only_emoji(const QString& text) { return without_emoji(text).trimmed().isEmpty() && has_emoji(text); }

// Whether the pictographs of `text`, drawn in `font` (through the application's style, as a
// widget's text is, or in the colour font itself) black on white, show any colour. A glyph whose
// colours happen to fall between the widget's ink and ground looks monochrome in the widget's own
// picture; this rendering tells the two apart. Some emoji are grey pictures in the colour font
// too (🛡️, ➕, ⚪): what the colour font itself draws without colour is no fault.
bool emoji_in_colour(const QFont& font, const QString& text, bool in_colour_font = false) {
    QString emoji;
    for (const EmojiRun& run : emoji_runs(text)) emoji += text.mid(run.start, run.length);
    QFont drawn = font;
    if (in_colour_font) drawn.setFamilies({QString::fromLatin1(COLOUR_EMOJI_FAMILY)});
    const QFontMetrics fm(drawn);
    QImage image(fm.horizontalAdvance(emoji) + 8, fm.height() + 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(drawn);
        painter.setPen(Qt::black);
        if (in_colour_font)
            painter.drawText(4, 4 + fm.ascent(), emoji);
        else
            QApplication::style()->drawItemText(&painter, image.rect().adjusted(4, 4, -4, -4),
                                                Qt::AlignLeft | Qt::AlignTop, QPalette(), true, emoji);
    }
    // In the colour font, an emoji counts as coloured where a good part of its picture is: the
    // shield's few bluish pixels do not make it a colour picture.
    constexpr int COLOUR_SPREAD = 60;
    constexpr double COLOURED_SHARE = 0.25;
    int inked = 0;
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            inked += p != qRgb(255, 255, 255);
            coloured +=
                std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) > COLOUR_SPREAD;
        }
    }
    return in_colour_font ? coloured > 0 && coloured >= COLOURED_SHARE * inked : coloured > 0;
}

InkSample compare_renderings(const QImage& with, const QImage& without, std::vector<QRgb>* ink_out = nullptr) {
    std::vector<QRgb> ink, other;
    const int w = std::min(with.width(), without.width());
    const int h = std::min(with.height(), without.height());
    for (int y = 0; y < h; ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(with.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(without.constScanLine(y));
        for (int x = 0; x < w; ++x) (distance(a[x], b[x]) > INK_THRESHOLD ? ink : other).push_back(a[x]);
    }
    if (ink_out) *ink_out = ink;
    return sample_ink(ink, other);
}

// Ink from one rendering: the pixels far from the median are the text (cells, headers).
InkSample cluster_rendering(const QImage& image) {
    std::vector<QRgb> all;
    all.reserve(size_t(image.width() * image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) all.push_back(a[x]);
    }
    if (all.empty()) return {};
    const QRgb bg = median_colour(all);
    std::vector<QRgb> ink, other;
    for (const QRgb p : all) (distance(p, bg) > INK_THRESHOLD ? ink : other).push_back(p);
    return sample_ink(ink, other);
}

// ---- rendering a part again ----

// Where a part of the window cannot be rendered on its own: a graphics view (the charts) drawn
// into a part rounds its items' edges otherwise than in the whole picture, and a widget under a
// graphics effect (the replay controls' fade) is not always drawn the same in a part. A candle's
// edge under a label would count as the label's ink.
std::vector<QRect> drawn_whole_only(QWidget& window) {
    std::vector<QRect> areas;
    for (QWidget* w : window.findChildren<QWidget*>())
        if (w->isVisible() && w->window() == &window && (qobject_cast<QGraphicsView*>(w) || w->graphicsEffect()))
            areas.emplace_back(w->mapTo(&window, QPoint(0, 0)), w->size());
    return areas;
}

QImage render_part_of(QWidget& window, const QRect& r, const std::vector<QRect>& whole_only) {
    const bool whole = std::any_of(whole_only.begin(), whole_only.end(),
                                   [&r](const QRect& area) { return area.intersects(r); });
    if (whole) return window.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(r);
    return window.grab(r).toImage().convertToFormat(QImage::Format_RGB32);
}

// ---- what a delegate paints ----

// A paint engine that draws on an image through a painter of its own, as the painter driving it
// asks, and notes each text drawn (its words, font and place on the image), leaving out the one
// numbered `drop` (none where it is negative).
class TextNotingEngine final : public QPaintEngine {
public:
    struct Text {
        QString text;
        QFont font;
        QRect rect;
    };
    TextNotingEngine(QImage& image, int drop) : QPaintEngine(QPaintEngine::AllFeatures), _image(image), _drop(drop) {}
    bool begin(QPaintDevice*) override { return _inner.begin(&_image); }
    bool end() override { return _inner.end(); }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& state) override {
        const QPaintEngine::DirtyFlags f = state.state();
        if (f & DirtyPen) _inner.setPen(state.pen());
        if (f & DirtyBrush) _inner.setBrush(state.brush());
        if (f & DirtyBrushOrigin) _inner.setBrushOrigin(state.brushOrigin());
        if (f & DirtyFont) _inner.setFont(state.font());
        if (f & DirtyBackground) _inner.setBackground(state.backgroundBrush());
        if (f & DirtyBackgroundMode) _inner.setBackgroundMode(state.backgroundMode());
        if (f & DirtyTransform) _inner.setTransform(state.transform());
        if (f & DirtyClipRegion) _inner.setClipRegion(state.clipRegion(), state.clipOperation());
        if (f & DirtyClipPath) _inner.setClipPath(state.clipPath(), state.clipOperation());
        if (f & DirtyClipEnabled) _inner.setClipping(state.isClipEnabled());
        if (f & DirtyHints) _inner.setRenderHints(state.renderHints());
        if (f & DirtyCompositionMode) _inner.setCompositionMode(state.compositionMode());
        if (f & DirtyOpacity) _inner.setOpacity(state.opacity());
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override { _inner.drawPixmap(r, pm, sr); }
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags flags) override {
        _inner.drawImage(r, image, sr, flags);
    }
    void drawTiledPixmap(const QRectF& r, const QPixmap& pm, const QPointF& p) override { _inner.drawTiledPixmap(r, pm, p); }
    void drawPath(const QPainterPath& path) override { _inner.drawPath(path); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        if (mode == PolylineMode)
            _inner.drawPolyline(points, count);
        else
            _inner.drawPolygon(points, count, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    }
    void drawRects(const QRectF* rects, int count) override { _inner.drawRects(rects, count); }
    void drawLines(const QLineF* lines, int count) override { _inner.drawLines(lines, count); }
    void drawEllipse(const QRectF& r) override { _inner.drawEllipse(r); }
    void drawPoints(const QPointF* points, int count) override { _inner.drawPoints(points, count); }
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        const QRectF box(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        const bool dropped = int(texts.size()) == _drop;
        texts.push_back({item.text(), item.font(), _inner.transform().mapRect(box).toAlignedRect()});
        if (dropped) return;
        _inner.setFont(item.font());
        _inner.drawText(p, item.text());
    }
    std::vector<Text> texts;

private:
    QImage& _image;
    int _drop;
    QPainter _inner;
};

class TextNotingDevice final : public QPaintDevice {
public:
    TextNotingDevice(QImage& image, int drop) : _image(image), _engine(image, drop) {}
    QPaintEngine* paintEngine() const override { return &_engine; }
    const std::vector<TextNotingEngine::Text>& texts() const { return _engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth: return _image.width();
            case PdmHeight: return _image.height();
            case PdmWidthMM: return _image.widthMM();
            case PdmHeightMM: return _image.heightMM();
            case PdmNumColors: return _image.colorCount();
            case PdmDepth: return _image.depth();
            case PdmDpiX: return _image.logicalDpiX();
            case PdmDpiY: return _image.logicalDpiY();
            case PdmPhysicalDpiX: return _image.physicalDpiX();
            case PdmPhysicalDpiY: return _image.physicalDpiY();
            case PdmDevicePixelRatio: return int(_image.devicePixelRatio());
            case PdmDevicePixelRatioScaled: return int(_image.devicePixelRatio() * devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QImage& _image;
    mutable TextNotingEngine _engine;
};

// Stands in for a view's delegate while one cell is read: every other cell is painted by the
// delegate itself; that cell is painted by it on an image of its own, which notes the texts it
// draws and leaves out the one numbered `drop`, and the image is then put where the cell lies.
class TextNotingDelegate final : public QAbstractItemDelegate {
public:
    TextNotingDelegate(QAbstractItemDelegate& delegate, const QModelIndex& cell, int drop)
        : _delegate(delegate), _cell(cell), _drop(drop) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index != _cell) return _delegate.paint(painter, option, index);
        QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        TextNotingDevice device(image, _drop);
        {
            QPainter on_image(&device);
            on_image.translate(-option.rect.topLeft());
            _delegate.paint(&on_image, option, index);
        }
        texts = device.texts();
        cell_rect = option.rect;
        painter->drawImage(option.rect.topLeft(), image);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return _delegate.sizeHint(option, index);
    }
    // What the last painting of the cell drew, on the cell's image, and where the cell lay.
    mutable std::vector<TextNotingEngine::Text> texts;
    mutable QRect cell_rect;

private:
    QAbstractItemDelegate& _delegate;
    QPersistentModelIndex _cell;
    int _drop;
};

// A delegate of the program's own (Qt's are named "Q…") may paint more than the cell's text. A
// subclass without a meta-object of its own carries the name of Qt's class it derives from.
bool paints_its_own(const QAbstractItemDelegate* delegate) {
    if (!delegate) return false;
    const QString name = QString::fromLatin1(delegate->metaObject()->className());
    if (name == QLatin1String("QStyledItemDelegate")) return typeid(*delegate) != typeid(QStyledItemDelegate);
    if (name == QLatin1String("QItemDelegate")) return typeid(*delegate) != typeid(QItemDelegate);
    return !name.startsWith(QLatin1Char('Q'));
}

// ---- the walk ----

class Checker {
public:
    Checker(QWidget& window, const CheckContext& context, QWidget* part)
        : _window(window), _part(part ? part : &window), _context(context) {
        _picture = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        _drawn_whole_only = drawn_whole_only(window);
        _dark = !_picture.isNull() && luminance(median_of(_picture, _picture.rect())) < DARK_WINDOW_LUMINANCE;
    }

    std::vector<Finding> run() {
        if (_part == &_window) {
            check_window_geometry();
            check_notice_scrolls();
            check_title();
            check_window_icon(&_window);
            check_corners();
            check_dialog_buttons();
            check_lone_answer();
            check_focus_keeps_looks();
        }
        check_toolbar_choices();
        std::vector<QWidget*> widgets{_part};
        for (QWidget* w : _part->findChildren<QWidget*>()) widgets.push_back(w);
        for (QWidget* w : widgets) {
            if (!shown(w)) continue;
            check_widget(w);
            check_system_white(w);
            check_unread_texts(w);
            if (auto* view = qobject_cast<QGraphicsView*>(w)) check_painted_items(view);
            if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) check_bar_fits(area);
        }
        for (const QString& name : _context.locked_buttons) check_locked(name);
        if (_part == &_window) check_disabled_stand_back();
        return std::move(_findings);
    }

private:
    void add(const QObject* object, const QString& text, const QString& what) {
        const QString name = object_name(object, text);
        const QString key = name + QLatin1Char('|') + what;
        if (!_seen.insert(key).second) return;
        _findings.push_back({_context.window, name, _context.theme, _context.language, _context.size, what});
    }

    bool shown(QWidget* w) const {
        if (!w->isVisible() || w->window() != &_window) return false;
        if (w->width() <= 0 || w->height() <= 0) return false;
        return true;
    }

    QRect in_window(QWidget* w) const { return QRect(w->mapTo(&_window, QPoint(0, 0)), w->size()); }

    // The part of `w` its ancestors let through; a scroll area's viewport lets its content scroll.
    QRect visible_part(QWidget* w, QWidget** cut_by) const {
        QRect r = in_window(w);
        *cut_by = nullptr;
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            // Inside a scroll area the rest is reached by scrolling.
            auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget());
            if (area && area->viewport() == p) break;
            const QRect clipped = r & in_window(p);
            if (clipped != r && !*cut_by) *cut_by = p;
            r = clipped;
            if (p == &_window) break;
        }
        return r;
    }

    // Where `w` really draws: a scroll area's viewport clips the content scrolled out of it, and
    // what lies there is another widget's ink, not this one's.
    QRect drawn_part(QWidget* w) const {
        QRect r = in_window(w);
        if (w == &_window) return r;
        for (QWidget* p = w->parentWidget(); p && p != &_window; p = p->parentWidget()) r &= in_window(p);
        return r;
    }

    // Whether every scroll area holding `w` shows the whole of `r` (in the window). What one
    // scrolls partly out of view is read where the trader scrolls to it: the strip its viewport
    // shows now may hold none of the text, or only its edges.
    bool scrolled_into_view(QWidget* w, const QRect& r) const {
        for (QWidget* p = w->parentWidget(); p && p != &_window; p = p->parentWidget()) {
            auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget());
            if (area && area->viewport() == p && !in_window(p).contains(r)) return false;
        }
        return true;
    }

    QImage crop(const QRect& r) const { return _picture.copy(r); }

    QImage render_again(const QRect& r) const { return render_part_of(_window, r, _drawn_whole_only); }

    // ---- a dialog's buttons ----

    enum class Answer { None, Confirm, Cancel, Other };

    // How a trader reads a button of a dialog: one that confirms it, one that cancels it, another
    // of its answers (Close, a button of its button box), or none of them (a tool of the dialog,
    // a colour swatch, a preset). A button box says it by its roles, a dialog's own buttons by
    // their mark (widgets/dialog_buttons.h), and any button by its words.
    static Answer answer_of(QPushButton* button) {
        static const QStringList confirm_words{QStringLiteral("ok"), QStringLiteral("xác nhận"), QStringLiteral("confirm"),
                                               QStringLiteral("áp dụng"), QStringLiteral("apply")};
        static const QStringList cancel_words{QStringLiteral("hủy"), QStringLiteral("huỷ"), QStringLiteral("cancel")};
        static const QStringList other_words{QStringLiteral("đóng"), QStringLiteral("close")};
        const QString words = without_emoji(shown_text(button->text())).simplified().toLower();
        const auto says = [&words](const QStringList& list) {
            return std::any_of(list.begin(), list.end(), [&words](const QString& w) {
                return words == w || words.startsWith(w + QLatin1Char(' '));
            });
        };
        if (says(cancel_words)) return Answer::Cancel;
        const QString mark = button->property(DIALOG_BUTTON_PROPERTY).toString();
        if (mark == QLatin1String(DIALOG_BUTTON_CONFIRM)) return Answer::Confirm;
        if (auto* box = qobject_cast<QDialogButtonBox*>(button->parentWidget())) {
            const QDialogButtonBox::ButtonRole role = box->buttonRole(button);
            if (role == QDialogButtonBox::RejectRole || role == QDialogButtonBox::NoRole) return Answer::Cancel;
            if (button->isDefault()) return Answer::Confirm;
            return Answer::Other;
        }
        if (says(confirm_words)) return Answer::Confirm;
        if (mark == QLatin1String(DIALOG_BUTTON_OTHER) || says(other_words)) return Answer::Other;
        return Answer::None;
    }

    // Whether `button` is the Yes or the No of a question its button box asks with both.
    static bool yes_no_answer(QPushButton* button) {
        auto* box = qobject_cast<QDialogButtonBox*>(button->parentWidget());
        if (!box) return false;
        const QDialogButtonBox::StandardButton which = box->standardButton(button);
        return (which == QDialogButtonBox::Yes || which == QDialogButtonBox::No) && box->button(QDialogButtonBox::Yes) &&
               box->button(QDialogButtonBox::No);
    }

    // A dialog's answers are buttons of one height, and the one that confirms stands apart from
    // Cancel and from the theme's buttons at a glance; a Yes/No question has none that confirms
    // (its answers are alike, the default framed). Buttons inside a list or table (a row's own
    // buttons) are the row's.
    void check_dialog_buttons() {
        if (!qobject_cast<QDialog*>(&_window)) return;
        std::vector<QPushButton*> confirming, cancelling, yes_no;
        for (QPushButton* button : _window.findChildren<QPushButton*>()) {
            if (!shown(button) || shown_text(button->text()).trimmed().isEmpty()) continue;
            bool in_view = false;
            for (QWidget* p = button->parentWidget(); p && p != &_window && !in_view; p = p->parentWidget())
                in_view = qobject_cast<QAbstractItemView*>(p) != nullptr;
            if (in_view) continue;
            const Answer answer = answer_of(button);
            if (answer == Answer::None) continue;
            const QString text = shown_text(button->text());
            if (std::abs(button->height() - widget_constants::DIALOG_BUTTON_HEIGHT_PX) > SLACK_PX)
                add(button, text, QStringLiteral("dialog button %1 is %2 px tall; a dialog's buttons are %3 px")
                                      .arg(quoted(text)).arg(button->height())
                                      .arg(widget_constants::DIALOG_BUTTON_HEIGHT_PX));
            // A button that cannot be pressed yet is drawn as such on purpose.
            if (!button->isEnabled()) continue;
            if (yes_no_answer(button)) {
                yes_no.push_back(button);
                continue;
            }
            if (answer == Answer::Confirm) confirming.push_back(button);
            if (answer == Answer::Cancel) cancelling.push_back(button);
        }
        // A lone answer (a notice's OK) has nothing to be told from.
        for (QPushButton* confirm : confirming) {
            bool told_apart = true;
            for (QPushButton* cancel : cancelling) {
                const QRgb a = resting_fill(confirm), b = resting_fill(cancel);
                if (distance(a, b) < DISTINCT_FILL_DIFFERENCE) {
                    told_apart = false;
                    add(confirm, shown_text(confirm->text()),
                        QStringLiteral("confirming button %1 looks like %2: fills %3 and %4")
                            .arg(quoted(shown_text(confirm->text())), quoted(shown_text(cancel->text())), hex(a), hex(b)));
                }
            }
            if (!cancelling.empty() && told_apart) check_confirming_look(confirm, cancelling);
        }
        check_yes_no_answers(yes_no);
    }

    enum class ButtonState { Resting, UnderPointer, Pressed };

    static QString state_name(ButtonState state) {
        switch (state) {
        case ButtonState::Resting: return QStringLiteral("at rest");
        case ButtonState::UnderPointer: return QStringLiteral("under the pointer");
        case ButtonState::Pressed: return QStringLiteral("pressed");
        }
        return {};
    }

    // How `button` is drawn in `state`: its fill, and the ink of its words (without pictographs) on
    // it. At rest it is read in the window's picture (its words are read there by the text check);
    // under the pointer and pressed it is drawn again so, and left as the window showed it.
    struct StateLook {
        QRgb fill = 0;
        std::optional<InkSample> words;
    };
    StateLook drawn_in(QPushButton* button, ButtonState state) {
        if (state == ButtonState::Resting) return {resting_fill(button), std::nullopt};
        const QRect r = in_window(button);
        const bool was_under = button->testAttribute(Qt::WA_UnderMouse);
        const bool was_down = button->isDown();
        // A button is under the pointer once the pointer has moved over it: the move tells it so.
        const auto move_pointer = [button](const QPointF& at) {
            QMouseEvent move(QEvent::MouseMove, at, button->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(button, &move);
        };
        button->setAttribute(Qt::WA_UnderMouse, true);
        move_pointer(QRectF(button->rect()).center());
        button->setDown(state == ButtonState::Pressed);
        const QString text = button->text();
        button->setText(without_emoji(text));
        const QImage with = render_again(r);
        button->setText(QString());
        const QImage without = render_again(r);
        button->setText(text);
        button->setDown(was_down);
        if (!was_under) move_pointer(QPointF(-1.0, -1.0));
        button->setAttribute(Qt::WA_UnderMouse, was_under);
        const QRect inside = button_inside(r) & drawn_part(button);
        return {median_of(without, inside.translated(-r.topLeft())), compare_renderings(with, without)};
    }

    // Whether a confirming fill `a` is told apart from a theme button's `b` at a glance: by
    // lightness, or by hue where both are saturated enough to show one and neither is a tint; a
    // tinted confirm never is.
    static bool fills_apart(QRgb a, QRgb b) {
        const QColor ca(a), cb(b);
        if (ca.lightnessF() > CONFIRM_TINT_LIGHTNESS) return false;
        if (contrast_ratio(a, b) >= CONFIRM_APART_RATIO) return true;
        if (ca.hslSaturationF() < CONFIRM_APART_SATURATION || cb.hslSaturationF() < CONFIRM_APART_SATURATION) return false;
        if (ca.lightnessF() > CONFIRM_TINT_LIGHTNESS || cb.lightnessF() > CONFIRM_TINT_LIGHTNESS) return false;
        return hue_distance(a, b) >= CONFIRM_APART_HUE_DEGREES;
    }

    static double hue_distance(QRgb a, QRgb b) {
        const double d = std::fabs(QColor(a).hslHueF() - QColor(b).hslHueF()) * 360.0;
        return std::min(d, 360.0 - d);
    }

    // The looks of a button (at rest, under the pointer, pressed) that break one rule, and what
    // the first of them measured.
    struct BrokenLooks {
        QStringList states;
        QString detail;
        void note(ButtonState state, const QString& what) {
            if (states.isEmpty()) detail = what;
            states << state_name(state);
        }
    };

    // The button that confirms is the most live of its dialog in each of its looks (at rest, under
    // the pointer, pressed): at least as saturated as the theme's buttons (its Cancel as drawn),
    // apart from them by lightness or by hue, still a shape on its ground, its words readable. A
    // pale tint beside a strong Cancel reads as a button that cannot be pressed.
    void check_confirming_look(QPushButton* confirm, const std::vector<QPushButton*>& cancels) {
        const QString text = shown_text(confirm->text());
        std::vector<QRgb> theme_buttons;
        for (QPushButton* cancel : cancels) theme_buttons.push_back(resting_fill(cancel));
        const std::optional<QRgb> ground = ground_around(confirm, in_window(confirm), true);
        // Each rule once, naming the looks that break it and the first such look's colours.
        BrokenLooks pale, near, shapeless, unreadable;
        for (const ButtonState state : {ButtonState::Resting, ButtonState::UnderPointer, ButtonState::Pressed}) {
            const StateLook look = drawn_in(confirm, state);
            const double saturation = QColor(look.fill).hslSaturationF();
            for (const QRgb theme_button : theme_buttons) {
                if (const double theirs = QColor(theme_button).hslSaturationF(); saturation < theirs)
                    pale.note(state, QStringLiteral("fill %1 at saturation %2 beside buttons %3 at %4")
                                         .arg(hex(look.fill)).arg(saturation, 0, 'f', 2)
                                         .arg(hex(theme_button)).arg(theirs, 0, 'f', 2));
                if (!fills_apart(look.fill, theme_button))
                    near.note(state, QStringLiteral("fill %1 on buttons %2 (%3:1, hues %4° apart), needs %5:1, or hues "
                                                    "%6° apart at saturation %7")
                                         .arg(hex(look.fill), hex(theme_button))
                                         .arg(contrast_ratio(look.fill, theme_button), 0, 'f', 2)
                                         .arg(hue_distance(look.fill, theme_button), 0, 'f', 0)
                                         .arg(CONFIRM_APART_RATIO, 0, 'f', 1)
                                         .arg(CONFIRM_APART_HUE_DEGREES, 0, 'f', 0)
                                         .arg(CONFIRM_APART_SATURATION, 0, 'f', 1));
            }
            if (ground && contrast_ratio(look.fill, *ground) < BUTTON_SHAPE_MIN_RATIO)
                shapeless.note(state, QStringLiteral("fill %1 on %2 (%3:1), needs %4:1")
                                          .arg(hex(look.fill), hex(*ground))
                                          .arg(contrast_ratio(look.fill, *ground), 0, 'f', 2)
                                          .arg(BUTTON_SHAPE_MIN_RATIO, 0, 'f', 1));
            if (const std::optional<QString> faded = unreadable_words(confirm, look)) unreadable.note(state, *faded);
        }
        const auto report = [&](const BrokenLooks& broken, const QString& what) {
            if (broken.states.isEmpty()) return;
            add(confirm, text, QStringLiteral("confirming button %1 %2 (%3): %4")
                                   .arg(quoted(text), what, broken.states.join(QStringLiteral(", ")), broken.detail));
        };
        report(pale, QStringLiteral("is less saturated than the theme's buttons"));
        report(near, QStringLiteral("does not stand apart from the theme's buttons"));
        report(shapeless, QStringLiteral("is no shape on its ground"));
        report(unreadable, QStringLiteral("has words that do not read"));
    }

    // What the words of `button` drawn in `look` measure where they do not read; nothing where
    // they read, or where it has none (at rest the text check reads them).
    std::optional<QString> unreadable_words(QPushButton* button, const StateLook& look) const {
        if (!look.words || without_emoji(shown_text(button->text())).trimmed().isEmpty()) return std::nullopt;
        const double need = std::min(TEXT_MIN_RATIO, required_ratio(button->font()));
        if (look.words->drawn && look.words->ratio + TEXT_MEASURING_ERROR >= need) return std::nullopt;
        return QStringLiteral("text contrast %1:1 (%2 on %3), needs %4:1")
            .arg(look.words->ratio, 0, 'f', 2)
            .arg(hex(look.words->ink), hex(look.words->background))
            .arg(need, 0, 'f', 1);
    }

    // The answers of a Yes/No question: drawn alike, none in a confirming fill; the default one
    // (the one Enter presses) framed in both of its outer lines on every side; the words of each
    // readable under the pointer and pressed as well as at rest.
    void check_yes_no_answers(const std::vector<QPushButton*>& answers) {
        for (QPushButton* answer : answers) {
            BrokenLooks unreadable;
            for (const ButtonState state : {ButtonState::UnderPointer, ButtonState::Pressed})
                if (const std::optional<QString> faded = unreadable_words(answer, drawn_in(answer, state)))
                    unreadable.note(state, *faded);
            if (!unreadable.states.isEmpty())
                add(answer, shown_text(answer->text()),
                    QStringLiteral("answer %1 of a Yes/No question has words that do not read (%2): %3")
                        .arg(quoted(shown_text(answer->text())), unreadable.states.join(QStringLiteral(", ")),
                             unreadable.detail));
        }
        for (size_t i = 0; i < answers.size(); ++i)
            for (size_t j = i + 1; j < answers.size(); ++j) {
                const QRgb a = resting_fill(answers[i]), b = resting_fill(answers[j]);
                if (distance(a, b) <= ALIKE_FILL_DIFFERENCE) continue;
                QPushButton* apart = answers[i]->isDefault() ? answers[i] : answers[j];
                add(apart, shown_text(apart->text()),
                    QStringLiteral("answers %1 and %2 of a Yes/No question are drawn apart: fills %3 and %4")
                        .arg(quoted(shown_text(answers[i]->text())), quoted(shown_text(answers[j]->text())), hex(a), hex(b)));
                return;
            }
        for (QPushButton* answer : answers) {
            if (!answer->isDefault()) continue;
            const QRect r = in_window(answer);
            const QRgb fill = resting_fill(answer);
            double weakest = 21.0;
            for (int inset = 0; inset < DEFAULT_FRAME_PX; ++inset) {
                const QRect sides[] = {
                    QRect(r.left(), r.top() + inset, r.width(), 1),
                    QRect(r.left(), r.bottom() - inset, r.width(), 1),
                    QRect(r.left() + inset, r.top(), 1, r.height()),
                    QRect(r.right() - inset, r.top(), 1, r.height()),
                };
                for (const QRect& side : sides) weakest = std::min(weakest, contrast_ratio(median_of(_picture, side), fill));
            }
            if (weakest < DEFAULT_FRAME_RATIO)
                add(answer, shown_text(answer->text()),
                    QStringLiteral("default answer %1 of a Yes/No question shows no frame: its edge reads %2:1 on its "
                                   "fill %3, needs %4:1 in its outer %5 px")
                        .arg(quoted(shown_text(answer->text())))
                        .arg(weakest, 0, 'f', 2)
                        .arg(hex(fill))
                        .arg(DEFAULT_FRAME_RATIO, 0, 'f', 1)
                        .arg(DEFAULT_FRAME_PX));
        }
    }

    // A button's fill as drawn, inside its border and where its text is not: the median of its
    // inner part.
    QRgb resting_fill(QPushButton* button) const {
        const QRect r = in_window(button).adjusted(BUTTON_BORDER_PX + 1, BUTTON_BORDER_PX + 1, -BUTTON_BORDER_PX - 1,
                                                   -BUTTON_BORDER_PX - 1);
        return median_of(_picture, r & drawn_part(button));
    }

    // A radio button's circle and a check box's box read on the ground they stand on (3:1, as an
    // icon): unchecked, the indicator is nothing but its outline and fill. The ground is read in
    // a ring around it where neither the button's text nor another widget lies.
    void check_indicator(QAbstractButton* button) {
        if (!button->isEnabled()) return;
        QStyleOptionButton opt;
        QStyle::SubElement indicator_element = QStyle::SE_CheckBoxIndicator;
        QStyle::SubElement contents_element = QStyle::SE_CheckBoxContents;
        if (auto* radio = qobject_cast<QRadioButton*>(button)) {
            (radio->*(&RadioAccess::initStyleOption))(&opt);
            indicator_element = QStyle::SE_RadioButtonIndicator;
            contents_element = QStyle::SE_RadioButtonContents;
        } else {
            (static_cast<QCheckBox*>(button)->*(&CheckAccess::initStyleOption))(&opt);
        }
        const QPoint origin = button->mapTo(&_window, QPoint(0, 0));
        const QRect indicator = button->style()->subElementRect(indicator_element, &opt, button).translated(origin);
        const QRect contents = button->style()->subElementRect(contents_element, &opt, button).translated(origin);
        if (indicator.width() < 4 || !scrolled_into_view(button, indicator)) return;
        const QRect shown_part = drawn_part(button) & _picture.rect();
        if (!shown_part.contains(indicator)) return;
        // The ring around it, where neither the button's text nor another widget lies.
        const std::optional<QRgb> ground_read = ground_around(button, indicator, false, contents);
        if (!ground_read) return;  // too little of it in view
        const QRgb ground = *ground_read;
        std::vector<std::pair<double, QRgb>> marks;
        for (int y = indicator.top(); y <= indicator.bottom(); ++y)
            for (int x = indicator.left(); x <= indicator.right(); ++x) {
                const QRgb p = _picture.pixel(x, y);
                marks.emplace_back(contrast_ratio(p, ground), p);
            }
        std::sort(marks.begin(), marks.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        const auto& [ratio, colour] = marks[marks.size() / INDICATOR_MARK_SHARE];
        if (ratio + 1e-9 < ICON_MIN_RATIO) {
            const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
            add(button, shown_text(button->text()),
                QStringLiteral("%1 indicator %2 on %3 reads %4:1, needs %5:1")
                    .arg(radio ? QStringLiteral("radio button") : QStringLiteral("check box"), hex(colour), hex(ground))
                    .arg(ratio, 0, 'f', 2).arg(ICON_MIN_RATIO, 0, 'f', 1));
        }
    }

    // ---- looks under the pointer and with the focus ----

    // How a button is drawn in one look: its fill (inside its edge, where its words are not), its
    // edge (the outermost line around it) and the ink of its words (without pictographs) or, where
    // it has none, of its icon.
    struct ButtonLook {
        QRgb fill = 0;
        QRgb edge = 0;
        std::optional<InkSample> ink;
    };

    // The median of the outermost line of `r` in `image` (at `r`'s place in the window).
    static QRgb outer_line(const QImage& image, const QRect& r) {
        std::vector<QRgb> pixels;
        for (int x = r.left(); x <= r.right(); ++x) {
            pixels.push_back(image.pixel(x, r.top()));
            pixels.push_back(image.pixel(x, r.bottom()));
        }
        for (int y = r.top() + 1; y < r.bottom(); ++y) {
            pixels.push_back(image.pixel(r.left(), y));
            pixels.push_back(image.pixel(r.right(), y));
        }
        return median_colour(pixels);
    }

    // `button` drawn again in `state`, and left as the window showed it.
    ButtonLook drawn_look(QAbstractButton* button, ButtonState state) {
        const QRect r = in_window(button) & _picture.rect();
        const bool was_under = button->testAttribute(Qt::WA_UnderMouse);
        const bool was_down = button->isDown();
        const auto move_pointer = [button](const QPointF& at) {
            QMouseEvent move(QEvent::MouseMove, at, button->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(button, &move);
        };
        const bool under = state != ButtonState::Resting;
        button->setAttribute(Qt::WA_UnderMouse, under);
        move_pointer(under ? QRectF(button->rect()).center() : QPointF(-1.0, -1.0));
        button->setDown(state == ButtonState::Pressed);
        const QString text = button->text();
        const QIcon icon = button->icon();
        const bool words = !without_emoji(shown_text(text)).trimmed().isEmpty();
        if (words) {
            button->setIcon(QIcon());
            button->setText(without_emoji(text));
        }
        const QImage with = render_again(r);
        button->setText(QString());
        button->setIcon(QIcon());
        const QImage without = render_again(r);
        button->setText(text);
        button->setIcon(icon);
        button->setDown(was_down);
        move_pointer(was_under ? QRectF(button->rect()).center() : QPointF(-1.0, -1.0));
        button->setAttribute(Qt::WA_UnderMouse, was_under);
        ButtonLook look;
        const QRect local = r.translated(-r.topLeft());
        look.fill = median_of(without, button_inside(r).translated(-r.topLeft()));
        look.edge = outer_line(without, local);
        if (words || !icon.isNull()) look.ink = compare_renderings(with, without);
        return look;
    }

    // What the ink of `button` in `look` measures where it does not read (its words at the text's
    // ratio, an icon at 3:1); nothing where it reads.
    std::optional<QString> unreadable_ink(QAbstractButton* button, const ButtonLook& look) const {
        if (!look.ink) return std::nullopt;
        const bool words = !without_emoji(shown_text(button->text())).trimmed().isEmpty();
        const double need = words ? std::min(TEXT_MIN_RATIO, required_ratio(button->font())) : ICON_MIN_RATIO;
        const double error = words ? TEXT_MEASURING_ERROR : 1e-9;
        if (look.ink->drawn && look.ink->ratio + error >= need) return std::nullopt;
        const QString what = words ? QStringLiteral("text") : QStringLiteral("icon");
        if (!look.ink->drawn) return QStringLiteral("%1 is not drawn (its colour is its fill's)").arg(what);
        return QStringLiteral("%1 contrast %2:1 (%3 on %4), needs %5:1")
            .arg(what)
            .arg(look.ink->ratio, 0, 'f', 2)
            .arg(hex(look.ink->ink), hex(look.ink->background))
            .arg(need, 0, 'f', 1);
    }

    // Under the pointer a button differs from its look at rest, and pressed from both, by its fill
    // or its edge; its words (or its icon) read in each look (unless `read_ink` is off: a rule of
    // its own reads them). `as` names the button's state (its check state) in the findings.
    void check_pointer_looks(QAbstractButton* button, const QString& as = QString(), bool read_ink = true) {
        if (!button->isEnabled() || !scrolled_into_view(button, in_window(button))) return;
        const QRect r = in_window(button);
        if (r.width() < 4 * BUTTON_BORDER_PX || r.height() < 4 * BUTTON_BORDER_PX || !_picture.rect().contains(r)) return;
        const QString text = shown_text(button->text()).trimmed().isEmpty() ? button->toolTip() : shown_text(button->text());
        const QString name = as.isEmpty() ? quoted(text) : QStringLiteral("%1 (%2)").arg(quoted(text), as);
        const ButtonState states[] = {ButtonState::Resting, ButtonState::UnderPointer, ButtonState::Pressed};
        ButtonLook looks[3];
        BrokenLooks unreadable;
        for (int i = 0; i < 3; ++i) {
            looks[i] = drawn_look(button, states[i]);
            if (!read_ink) continue;
            if (const std::optional<QString> faded = unreadable_ink(button, looks[i])) unreadable.note(states[i], *faded);
        }
        if (!unreadable.states.isEmpty())
            add(button, text, QStringLiteral("button %1 has %2 (%3): %4")
                                  .arg(name, shown_text(button->text()).trimmed().isEmpty()
                                                 ? QStringLiteral("an icon that does not read")
                                                 : QStringLiteral("words that do not read"),
                                       unreadable.states.join(QStringLiteral(", ")), unreadable.detail));
        // An edge tells a look apart only where it shows on the ground around the button: a white
        // line on a white box leaves the button as it was.
        const std::optional<QRgb> ground = ground_around(button, r, true);
        const std::pair<int, int> pairs[] = {{1, 0}, {2, 1}, {2, 0}};
        for (const auto& [now, before] : pairs) {
            const ButtonLook& a = looks[now];
            const ButtonLook& b = looks[before];
            const double fills = contrast_ratio(a.fill, b.fill);
            const double edges = !ground || contrast_ratio(a.edge, *ground) >= BUTTON_SHAPE_MIN_RATIO
                                     ? contrast_ratio(a.edge, b.edge)
                                     : 1.0;
            if (fills >= POINTER_LOOK_RATIO || edges >= POINTER_LOOK_RATIO) continue;
            add(button, text, QStringLiteral("button %1 looks %2 as %3: fills %4 and %5 (%6:1), edges %7 and %8 (%9:1), "
                                             "needs %10:1 for one")
                                  .arg(name, state_name(states[now]), state_name(states[before]), hex(a.fill), hex(b.fill))
                                  .arg(fills, 0, 'f', 2)
                                  .arg(hex(a.edge), hex(b.edge))
                                  .arg(edges, 0, 'f', 2)
                                  .arg(POINTER_LOOK_RATIO, 0, 'f', 1));
        }
    }

    // The toolbar's choices (its timeframe and chart-type buttons), read as shown and in their other
    // check state: a trader points at a chosen one as well as at the others.
    void check_toolbar_choices() {
        for (const char* holder_name : {"timeframeButtons", "chartTypeButtons"}) {
            auto* holder = _part->objectName() == QLatin1String(holder_name)
                               ? _part
                               : _part->findChild<QWidget*>(QString::fromLatin1(holder_name));
            if (!holder || !shown(holder)) continue;
            for (QAbstractButton* button : holder->findChildren<QAbstractButton*>()) {
                if (!shown(button)) continue;
                const auto check_state = [button] {
                    return button->isCheckable() ? (button->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked"))
                                                 : QString();
                };
                check_pointer_looks(button, check_state());
                if (!button->isCheckable()) continue;
                QButtonGroup* group = button->group();
                const QSignalBlocker quiet_group(group);
                std::vector<std::unique_ptr<QSignalBlocker>> quiet;
                const QList<QAbstractButton*> members = group ? group->buttons() : QList<QAbstractButton*>{button};
                QAbstractButton* chosen = group ? group->checkedButton() : nullptr;
                for (QAbstractButton* b : members) quiet.push_back(std::make_unique<QSignalBlocker>(b));
                const bool exclusive = group && group->exclusive();
                if (group) group->setExclusive(false);
                const bool was = button->isChecked();
                button->setChecked(!was);
                check_pointer_looks(button, check_state());
                button->setChecked(was);
                if (chosen) chosen->setChecked(true);
                if (group) group->setExclusive(exclusive);
            }
        }
    }

    // A dialog's shown, enabled answers that a trader can press (outside its lists and tables).
    std::vector<std::pair<QPushButton*, Answer>> live_answers() const {
        std::vector<std::pair<QPushButton*, Answer>> out;
        for (QPushButton* button : _window.findChildren<QPushButton*>()) {
            if (!shown(button) || !button->isEnabled() || shown_text(button->text()).trimmed().isEmpty()) continue;
            bool in_view = false;
            for (QWidget* p = button->parentWidget(); p && p != &_window && !in_view; p = p->parentWidget())
                in_view = qobject_cast<QAbstractItemView*>(p) != nullptr;
            if (in_view) continue;
            if (const Answer answer = answer_of(button); answer != Answer::None) out.emplace_back(button, answer);
        }
        return out;
    }

    // A notice answered by its one button (its OK) shows that button as one: it changes under the
    // pointer and pressed, its words reading in each look.
    void check_lone_answer() {
        if (!qobject_cast<QDialog*>(&_window)) return;
        const auto answers = live_answers();
        if (answers.size() == 1) check_pointer_looks(answers.front().first);
    }

    // The button that confirms keeps its look whatever holds the focus: Cancel pressed (or reached
    // by Tab) holds the focus, and the toolkit makes it the button Enter presses; it never takes the
    // confirming fill, and the confirm stays as it was. A box's Cancel, which the toolkit makes the
    // default as it takes the focus, shows the focus by an edge of its own.
    void check_focus_keeps_looks() {
        if (!qobject_cast<QDialog*>(&_window)) return;
        std::vector<QPushButton*> confirming, cancelling;
        for (const auto& [button, answer] : live_answers()) {
            if (yes_no_answer(button)) continue;
            if (answer == Answer::Confirm) confirming.push_back(button);
            if (answer == Answer::Cancel) cancelling.push_back(button);
        }
        if (confirming.size() != 1) return;
        QPushButton* confirm = confirming.front();
        // Each answer changes under the pointer and pressed, as every other button does.
        check_pointer_looks(confirm, QString(), false);
        for (QPushButton* cancel : cancelling) check_pointer_looks(cancel);
        if (cancelling.empty()) return;
        // A window not active takes no focus: it is made the active one while its answers' focus
        // is read, as the trader's click into it makes it (the order dialog stands behind the
        // main window as it opens), and the one active before is made so again.
        const ActiveWhileRead active(_window);
        if (!_window.isActiveWindow()) return;
        check_focus_marks_inside(confirm);
        const QRect rc = in_window(confirm) & _picture.rect();
        for (QPushButton* cancel : cancelling) {
            if (cancel->hasFocus() || cancel->focusPolicy() == Qt::NoFocus) continue;
            const QRect rk = in_window(cancel) & _picture.rect();
            if (rk.width() < 4 * BUTTON_BORDER_PX || rk.height() < 4 * BUTTON_BORDER_PX) continue;
            const QRgb confirm_before = resting_fill(confirm), cancel_before = resting_fill(cancel);
            const QRgb edge_before = outer_line(_picture, rk);
            const QPointer<QWidget> focused_before = QApplication::focusWidget();
            // Reached by Tab: the keyboard's focus is the one the toolkit marks the most (it marks
            // it once the window's focus has moved by a key).
            const bool keyboard_before = _window.testAttribute(Qt::WA_KeyboardFocusChange);
            _window.setAttribute(Qt::WA_KeyboardFocusChange, true);
            cancel->setFocus(Qt::TabFocusReason);
            if (!cancel->hasFocus()) {  // a window not active takes no focus
                _window.setAttribute(Qt::WA_KeyboardFocusChange, keyboard_before);
                continue;
            }
            const QImage confirm_now = render_again(rc), cancel_now = render_again(rk);
            _window.setAttribute(Qt::WA_KeyboardFocusChange, keyboard_before);
            if (focused_before)
                focused_before->setFocus(Qt::OtherFocusReason);
            else
                cancel->clearFocus();
            const QRgb confirm_after = median_of(confirm_now, button_inside(rc).translated(-rc.topLeft()));
            const QRgb cancel_after = median_of(cancel_now, button_inside(rk).translated(-rk.topLeft()));
            const QRgb edge_after = outer_line(cancel_now, rk.translated(-rk.topLeft()));
            const QString ok = shown_text(confirm->text()), no = shown_text(cancel->text());
            if (distance(confirm_after, confirm_before) > ALIKE_FILL_DIFFERENCE)
                add(confirm, ok, QStringLiteral("confirming button %1 loses its look while %2 holds the focus: fill %3, "
                                                "was %4")
                                     .arg(quoted(ok), quoted(no), hex(confirm_after), hex(confirm_before)));
            // Where the two are drawn alike at rest, that is told of already.
            if (distance(confirm_before, cancel_before) < DISTINCT_FILL_DIFFERENCE) continue;
            if (distance(cancel_after, confirm_before) < DISTINCT_FILL_DIFFERENCE) {
                add(cancel, no, QStringLiteral("%1 takes the confirming look while it holds the focus: fill %2, was %3, "
                                               "beside confirming %4")
                                    .arg(quoted(no), hex(cancel_after), hex(cancel_before), hex(confirm_before)));
                continue;
            }
            if (const double edges = contrast_ratio(edge_after, edge_before); edges < FOCUS_EDGE_RATIO)
                add(cancel, no, QStringLiteral("%1 shows no edge while it holds the focus: edge %2, without the focus %3 "
                                               "(%4:1), needs %5:1")
                                    .arg(quoted(no), hex(edge_after), hex(edge_before))
                                    .arg(edges, 0, 'f', 2)
                                    .arg(FOCUS_EDGE_RATIO, 0, 'f', 1));
            // The edge alone shows the focus: a mark inside it (the toolkit's own focus rectangle)
            // frames the button twice, or, without the edge, shows the focus by a faint tint only.
            if (const int marked = changed_inside(cancel_now, rk); marked >= focus_mark_pixels(rk))
                tell_focus_mark(cancel, marked);
        }
    }

    // Makes `window` the active window while it lives, and the window active before so again.
    class ActiveWhileRead {
    public:
        explicit ActiveWhileRead(QWidget& window) : _window(window), _before(QApplication::activeWindow()) {
            if (_before != &_window) QApplication::setActiveWindow(&_window);
        }
        ~ActiveWhileRead() {
            if (_before != &_window) QApplication::setActiveWindow(_before);
        }
        ActiveWhileRead(const ActiveWhileRead&) = delete;
        ActiveWhileRead& operator=(const ActiveWhileRead&) = delete;

    private:
        QWidget& _window;
        QPointer<QWidget> _before;
    };

    // The edge alone shows the focus of `button`: the toolkit's own focus rectangle, which it draws
    // inside once the focus has moved by a key, frames the button twice. The button holding the
    // focus is drawn as after a click into it and as after a Tab, and the two are compared inside
    // its edge: the rules of its sheet (its frame, a default look) are the same in both.
    void check_focus_marks_inside(QPushButton* button) {
        if (!button->isEnabled() || button->focusPolicy() == Qt::NoFocus) return;
        const QRect r = in_window(button) & _picture.rect();
        if (r.width() < 4 * BUTTON_BORDER_PX || r.height() < 4 * BUTTON_BORDER_PX) return;
        const QPointer<QWidget> focused_before = QApplication::focusWidget();
        const bool keyboard_before = _window.testAttribute(Qt::WA_KeyboardFocusChange);
        button->setFocus(Qt::TabFocusReason);
        const bool took = button->hasFocus();
        _window.setAttribute(Qt::WA_KeyboardFocusChange, false);
        const QImage clicked = render_again(r);
        _window.setAttribute(Qt::WA_KeyboardFocusChange, true);
        const QImage tabbed = render_again(r);
        _window.setAttribute(Qt::WA_KeyboardFocusChange, keyboard_before);
        if (focused_before)
            focused_before->setFocus(Qt::OtherFocusReason);
        else
            button->clearFocus();
        if (!took) return;
        const QRect inside = button_inside(r).translated(-r.topLeft());
        int marked = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (distance(tabbed.pixel(x, y), clicked.pixel(x, y)) > FOCUS_MARK_DIFFERENCE) ++marked;
        if (marked >= focus_mark_pixels(r)) tell_focus_mark(button, marked);
    }

    void tell_focus_mark(QPushButton* button, int marked) {
        const QString text = shown_text(button->text());
        add(button, text, QStringLiteral("%1 marks the focus inside its edge while it holds the focus: %2 px inside it change")
                              .arg(quoted(text))
                              .arg(marked));
    }

    // The pixels inside a button's edge (at `r` in the window) that differ between `now` (a picture
    // of `r`) and the window as first shown.
    int changed_inside(const QImage& now, const QRect& r) const {
        const QRect inside = button_inside(r);
        int changed = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (distance(now.pixel(x - r.left(), y - r.top()), _picture.pixel(x, y)) > FOCUS_MARK_DIFFERENCE) ++changed;
        return changed;
    }

    // A mark inside a button from this many changed pixels up: a quarter of a line round its inside.
    static int focus_mark_pixels(const QRect& r) {
        const QRect inside = button_inside(r);
        return std::max(1, (inside.width() + inside.height()) / 2);
    }

    // ---- geometry ----

    void check_window_geometry() {
        QScreen* screen = _window.screen();
        if (!screen) return;
        const QRect area = screen->availableGeometry();
        const QRect frame = _window.frameGeometry();
        if (!area.contains(frame)) {
            add(&_window, _window.windowTitle(),
                QStringLiteral("the window (%1x%2 at %3,%4) lies partly outside the %5x%6 screen")
                    .arg(frame.width()).arg(frame.height()).arg(frame.x()).arg(frame.y())
                    .arg(area.width()).arg(area.height()));
            return;
        }
        // A window a window manager framed was read with its frame above; the offscreen
        // platform's frame is a stand-in of a few pixels.
        const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
        if ((!offscreen && frame != _window.geometry()) || !framed_on_a_desktop(_window)) return;
        const QSize framed = _window.size().grownBy(WINDOW_MANAGER_FRAME);
        if (framed.width() > area.width() || framed.height() > area.height())
            add(&_window, _window.windowTitle(),
                QStringLiteral("the window with a window manager's frame (%1x%2) does not fit the %3x%4 screen")
                    .arg(framed.width()).arg(framed.height()).arg(area.width()).arg(area.height()));
    }

    // Whether a window manager frames `w` on a trader's desktop: a window or a dialog with a title
    // bar. A maximised or full-screen window's frame the manager fits into the screen itself.
    static bool framed_on_a_desktop(const QWidget& w) {
        if (w.isMaximized() || w.isFullScreen()) return false;
        if (w.windowFlags() & (Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)) return false;
        const Qt::WindowType type = w.windowType();
        return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool;
    }

    // A notice's message scrolls only where the screen cannot hold it whole: scrolled with room to
    // spare, a part of what it tells is out of sight, and out of this check's reading too (what a
    // scroll area shows only in part is not read).
    void check_notice_scrolls() {
        if (!qobject_cast<CustomPopup*>(&_window)) return;
        QScreen* screen = _window.screen();
        auto* message = _window.findChild<QLabel*>(QStringLiteral("msg"));
        if (!screen || !message) return;
        auto* area = qobject_cast<QAbstractScrollArea*>(message->parentWidget() ? message->parentWidget()->parentWidget() : nullptr);
        if (!area || area->viewport() != message->parentWidget()) return;
        const int hidden = message->height() - area->viewport()->height();
        const int room = screen->availableGeometry().height() - _window.frameGeometry().height();
        if (hidden > SLACK_PX && hidden <= room)
            add(message, plain_of(message->text(), message->textFormat()),
                QStringLiteral("the message scrolls %1 px of its lines out of sight, which the screen has room for")
                    .arg(hidden));
    }

    // True when `w` is partly hidden (and reported): its colours are then not read.
    bool check_outside(QWidget* w, const QString& text) {
        QWidget* cut_by = nullptr;
        const QRect full = in_window(w);
        const QRect seen = visible_part(w, &cut_by);
        if (full.width() - seen.width() <= SLACK_PX && full.height() - seen.height() <= SLACK_PX) return false;
        const QString by = cut_by == &_window || !cut_by
                               ? QStringLiteral("its window")
                               : object_name(cut_by, QString());
        add(w, text, QStringLiteral("lies partly outside %1 (%2x%3 of %4x%5 shown)")
                         .arg(by).arg(seen.width()).arg(seen.height()).arg(full.width()).arg(full.height()));
        return true;
    }

    void report_cut(QWidget* w, const QString& text, int need_w, int have_w, int need_h, int have_h) {
        if (need_w > have_w + SLACK_PX)
            add(w, text, QStringLiteral("text %1 is cut: needs %2 px wide, has %3").arg(quoted(text)).arg(need_w).arg(have_w));
        else if (need_h > have_h + SLACK_PX)
            add(w, text, QStringLiteral("text %1 is cut: needs %2 px high, has %3").arg(quoted(text)).arg(need_h).arg(have_h));
    }

    // ---- per widget ----

    void check_widget(QWidget* w) {
        if (auto* label = qobject_cast<QLabel*>(w)) return check_label(label);
        if (auto* button = qobject_cast<QAbstractButton*>(w)) return check_button(button);
        if (auto* box = qobject_cast<QGroupBox*>(w)) return check_group(box);
        if (auto* bar = qobject_cast<QTabBar*>(w)) return check_tabs(bar);
        if (auto* header = qobject_cast<QHeaderView*>(w)) return check_header(header);
        if (auto* combo = qobject_cast<QComboBox*>(w)) return check_combo(combo);
        if (auto* edit = qobject_cast<QLineEdit*>(w)) return check_line_edit(edit);
        if (auto* view = qobject_cast<QAbstractItemView*>(w)) return check_cells(view);
        if (auto* text = qobject_cast<QTextEdit*>(w)) return check_text_input(text);
        if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return check_text_input(plain);
        if (auto* bar = qobject_cast<QMenuBar*>(w)) return check_actions(bar, bar->actions());
        if (auto* menu = qobject_cast<QMenu*>(w)) return check_actions(menu, menu->actions());
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return check_window_icon(sub);
    }

    // A window with a title bar shows the program's icon, not the toolkit's.
    void check_window_icon(QWidget* w) {
        const Qt::WindowType type = w->windowType();
        const bool titled = qobject_cast<QMdiSubWindow*>(w) || type == Qt::Window || type == Qt::Dialog;
        if (!titled || (w->windowFlags() & Qt::FramelessWindowHint)) return;
        if (w->windowIcon().isNull())
            add(w, w->windowTitle(), QStringLiteral("shows the toolkit's default window icon"));
    }

    // Corners left transparent are drawn black where no compositor blends them; a mask cuts them.
    void check_corners() {
        if (!_window.testAttribute(Qt::WA_TranslucentBackground) || !_window.mask().isEmpty()) return;
        const QImage argb = _window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        if (argb.isNull()) return;
        const QPoint corners[] = {{0, 0}, {argb.width() - 1, 0}, {0, argb.height() - 1},
                                  {argb.width() - 1, argb.height() - 1}};
        for (const QPoint& p : corners)
            if (qAlpha(argb.pixel(p)) < 128) {
                add(&_window, _window.windowTitle(),
                    QStringLiteral("transparent corners without a mask show black where no compositor runs"));
                return;
            }
    }

    // ---- bars and grounds ----

    static bool is_control(QWidget* w) {
        if (auto* label = qobject_cast<QLabel*>(w)) return !label->text().trimmed().isEmpty() || !label->pixmap().isNull();
        return qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
               qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSlider*>(w);
    }

    static QString control_text(QWidget* w) {
        if (auto* label = qobject_cast<QLabel*>(w)) return plain_of(label->text(), label->textFormat());
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            return button->text().trimmed().isEmpty() ? button->toolTip() : shown_text(button->text());
        if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
        return w->toolTip();
    }

    // A bar (a strip that scrolls only sideways) shows every control it holds from a laptop's
    // width up: what lies past its edge there is found only by a trader who thinks to scroll.
    void check_bar_fits(QAbstractScrollArea* area) {
        // The window with its frame: a window filling a 1366 px screen is a little narrower.
        const int window_px = _window.frameGeometry().width();
        if (window_px < BAR_FITS_FROM_PX) return;
        if (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff ||
            area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            return;
        QWidget* viewport = area->viewport();
        const QRect view = in_window(viewport);
        for (QWidget* w : viewport->findChildren<QWidget*>()) {
            if (!shown(w) || !is_control(w)) continue;
            const QRect r = in_window(w);
            if (view.contains(r)) continue;
            const int past = std::max(r.right() - view.right(), view.left() - r.left());
            if (past > 0)
                add(w, control_text(w),
                    QStringLiteral("reachable only by scrolling its bar sideways: %1 px past the bar's edge in a %2 px window")
                        .arg(past).arg(window_px));
            else
                add(w, control_text(w), QStringLiteral("cut by the lower or upper edge of its bar"));
        }
    }

    // In a dark window a field or check box that the theme does not reach keeps the platform's
    // white, a glaring hole in the window.
    void check_system_white(QWidget* w) {
        if (!_dark) return;
        QRect field;
        QString what;
        if (auto* check = qobject_cast<QCheckBox*>(w)) {
            QStyleOptionButton opt;
            (check->*(&CheckAccess::initStyleOption))(&opt);
            field = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, check);
            field.translate(check->mapTo(&_window, QPoint(0, 0)));
            what = QStringLiteral("check box");
        } else if (auto* edit = qobject_cast<QTextEdit*>(w); edit && !edit->isReadOnly()) {
            field = in_window(edit->viewport());
            what = QStringLiteral("text input");
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w); plain && !plain->isReadOnly()) {
            field = in_window(plain->viewport());
            what = QStringLiteral("text input");
        } else if (qobject_cast<QAbstractSpinBox*>(w) ||
                   (qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractSpinBox*>(w->parentWidget()) &&
                    !qobject_cast<QComboBox*>(w->parentWidget()))) {
            // Inside the field's border.
            field = in_window(w).adjusted(3, 3, -3, -3);
            what = QStringLiteral("text input");
        } else {
            return;
        }
        if (!scrolled_into_view(w, field)) return;
        const QRect r = field & drawn_part(w) & _picture.rect();
        if (r.width() < 3 || r.height() < 3) return;
        const QRgb ground = median_of(_picture, r);
        if (system_white(ground))
            add(w, control_text(w), QStringLiteral("%1 painted in the system's white (%2) in a dark window").arg(what, hex(ground)));
    }

    // The open tab stands out from the others, or a trader cannot tell which page is shown.
    void check_selected_tab(QTabBar* bar) {
        const int current = bar->currentIndex();
        if (current < 0 || !bar->isTabVisible(current)) return;
        int other = -1;
        for (int i = 0; i < bar->count() && other < 0; ++i)
            if (i != current && bar->isTabVisible(i) && bar->isTabEnabled(i)) other = i;
        if (other < 0) return;
        const QRect rect = bar->tabRect(current).translated(bar->mapTo(&_window, QPoint(0, 0)));
        if (!scrolled_into_view(bar, rect)) return;
        const QRect r = rect & drawn_part(bar) & _picture.rect();
        if (r.width() < 4 || r.height() < 4) return;
        QImage unselected;
        {
            // The page stays as it is: only the bar draws the other tab as the open one.
            const QSignalBlocker quiet(bar);
            bar->setCurrentIndex(other);
            unselected = render_again(r);
            bar->setCurrentIndex(current);
        }
        if (tab_looks_alike(crop(r), unselected))
            add(bar, shown_text(bar->tabText(current)),
                QStringLiteral("selected tab %1 is drawn like an unselected one").arg(quoted(shown_text(bar->tabText(current)))));
    }

    void check_title() {
        if (!_window.windowTitle().isEmpty()) check_language(&_window, _window.windowTitle());
    }

    void check_label(QLabel* label) {
        const QString text = label->text();
        if (text.isEmpty() || !label->pixmap().isNull()) return;
        const QString plain = plain_of(text, label->textFormat());
        if (plain.trimmed().isEmpty()) return;
        check_language(label, plain);
        if (label->buddy()) check_mnemonic(label, text);
        const bool hidden = check_outside(label, plain);
        const int margin = label->margin();
        QRect cr = label->contentsRect().adjusted(margin, margin, -margin, -margin);
        if (label->indent() > 0) cr.setWidth(cr.width() - label->indent());
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        QSize need;
        if (rich) {
            QTextDocument doc;
            doc.setDefaultFont(label->font());
            doc.setDocumentMargin(0);
            doc.setHtml(text);
            if (label->wordWrap()) {
                doc.setTextWidth(cr.width());
                need = QSize(int(std::ceil(std::min<qreal>(doc.idealWidth(), doc.size().width()))),
                             int(std::ceil(doc.size().height())));
                // A word longer than the line still overflows it.
                if (doc.idealWidth() > cr.width() + SLACK_PX) need.setWidth(int(std::ceil(doc.idealWidth())));
            } else {
                doc.setTextWidth(-1);
                need = QSize(int(std::ceil(doc.idealWidth())), int(std::ceil(doc.size().height())));
            }
        } else {
            int flags = int(label->alignment()) | Qt::TextExpandTabs;
            if (label->wordWrap()) flags |= Qt::TextWordWrap;
            // A label with a buddy draws its mnemonic mark as the underline of the next letter.
            if (label->buddy()) flags |= Qt::TextShowMnemonic;
            need = label->fontMetrics().boundingRect(cr, flags, text).size();
        }
        report_cut(label, plain, need.width(), cr.width(), need.height(), cr.height());
        if (!rich && !label->wordWrap())
            check_marks_room(label, plain, label->font(), cr, label->alignment() & Qt::AlignVertical_Mask);
        if (hidden) return;
        check_text_contrast(label, plain, [label, text](bool words_stay) {
            label->setText(words_stay ? without_emoji(text) : QString());
            return [label, text] { label->setText(text); };
        });
    }

    // The marks over a capital (a tone mark on a circumflex or a breve, a hook, a tilde) rise above
    // the font's ascent, and a line of text is given only its ascent and descent: a label no
    // taller than its line cuts them off at its top edge, and "VỐN GỐC" reads "VON GOC". `box`
    // is where `w` sets the line of `text` (in `w`), with its vertical alignment. A caption of
    // Vietnamese capitals is read with the highest of them, so that its style holds any caption.
    void check_marks_room(QWidget* w, const QString& text, const QFont& font, const QRect& box, Qt::Alignment vertical) {
        if (text.contains(QLatin1Char('\n'))) return;
        const bool caption = has_vietnamese_letter(text) && std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLower(); });
        const QString measured = caption ? QString::fromUtf8(STACKED_MARKS) : text;
        const QFontMetricsF fm(font);
        const int above_baseline = ink_rows_above_baseline(font, measured);
        if (above_baseline <= fm.ascent()) return;
        double line_top = box.top() + (box.height() - fm.height()) / 2.0;
        if (vertical & Qt::AlignTop) line_top = box.top();
        else if (vertical & Qt::AlignBottom) line_top = box.top() + box.height() - fm.height();
        QWidget* cut_by = nullptr;
        const int seen_top = visible_part(w, &cut_by).top() - in_window(w).top();
        const int baseline = int(std::lround(line_top + fm.ascent()));
        if (baseline - above_baseline >= seen_top) return;
        add(w, text, QStringLiteral("the marks over the letters of %1 are cut at its top: %2 rises %3 px above its line, "
                                    "which has %4 px above it")
                         .arg(quoted(text), caption ? quoted(measured) : QStringLiteral("its ink"))
                         .arg(above_baseline - (baseline - int(std::floor(line_top))))
                         .arg(int(std::floor(line_top)) - seen_top));
    }

    // A push or tool button without text whose look is its icon; a tab's close button and a tool
    // button's arrow are drawn by the style.
    static bool shows_only_an_icon(QAbstractButton* button) {
        if (qobject_cast<QTabBar*>(button->parentWidget())) return false;
        if (auto* tool = qobject_cast<QToolButton*>(button)) return tool->arrowType() == Qt::NoArrow;
        return qobject_cast<QPushButton*>(button) != nullptr;
    }

    QRect button_contents(QAbstractButton* button, QStyle::SubElement* element) const {
        if (auto* push = qobject_cast<QPushButton*>(button)) {
            QStyleOptionButton opt;
            (push->*(&PushAccess::initStyleOption))(&opt);
            *element = QStyle::SE_PushButtonContents;
            return push->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, push);
        }
        if (auto* check = qobject_cast<QCheckBox*>(button)) {
            QStyleOptionButton opt;
            (check->*(&CheckAccess::initStyleOption))(&opt);
            *element = QStyle::SE_CheckBoxContents;
            return check->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, check);
        }
        if (auto* radio = qobject_cast<QRadioButton*>(button)) {
            QStyleOptionButton opt;
            (radio->*(&RadioAccess::initStyleOption))(&opt);
            *element = QStyle::SE_RadioButtonContents;
            return radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, radio);
        }
        return {};
    }

    void check_button(QAbstractButton* button) {
        if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) check_indicator(button);
        // The scroll arrows of tab bars and the like carry no text of their own.
        const QString text = button->text();
        const QString shown = shown_text(text);
        if (shown.trimmed().isEmpty()) {
            if (!button->icon().isNull())
                check_icon_contrast(button);
            else if (shows_only_an_icon(button))
                add(button, button->toolTip(), QStringLiteral("icon-only button shows no icon (its picture is missing)"));
            return;
        }
        check_language(button, shown);
        check_mnemonic(button, text);
        check_qt_english(button, shown);
        if (auto* push = qobject_cast<QPushButton*>(button); push && push->menu())
            check_actions(push, push->menu()->actions());
        check_locale_names(button, shown);
        const bool hidden = check_outside(button, shown);
        const QFontMetrics fm = button->fontMetrics();
        int text_w = 0;
        for (const QString& line : shown.split(QLatin1Char('\n'))) text_w = std::max(text_w, fm.horizontalAdvance(line));
        if (auto* tool = qobject_cast<QToolButton*>(button)) {
            if (tool->toolButtonStyle() != Qt::ToolButtonIconOnly || tool->icon().isNull()) {
                // The frame and padding the style puts around the contents.
                QStyleOptionToolButton opt;
                opt.initFrom(tool);
                opt.text = tool->text();
                opt.toolButtonStyle = tool->toolButtonStyle();
                opt.features = tool->menu() ? QStyleOptionToolButton::Menu : QStyleOptionToolButton::None;
                const QSize frame = tool->style()->sizeFromContents(QStyle::CT_ToolButton, &opt, QSize(0, 0), tool);
                int need = text_w;
                const bool beside = tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !tool->icon().isNull();
                if (beside) need += tool->iconSize().width() + 4;
                report_cut(button, shown, need, tool->width() - frame.width(), fm.height(), tool->height());
            }
        } else {
            QStyle::SubElement element{};
            const QRect contents = button_contents(button, &element);
            if (contents.isValid()) {
                int need = text_w;
                if (!button->icon().isNull()) need += button->iconSize().width() + 4;
                if (auto* push = qobject_cast<QPushButton*>(button); push && push->menu())
                    need += push->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, push);
                const int lines = int(shown.count(QLatin1Char('\n'))) + 1;
                report_cut(button, shown, need, contents.width(), fm.height() * lines, button->height());
            }
        }
        if (hidden) return;
        check_button_shape(button, shown);
        check_text_contrast(button, shown, [button, text](bool words_stay) {
            const QIcon icon = button->icon();
            button->setText(words_stay ? without_emoji(text) : QString());
            button->setIcon(QIcon());
            return [button, text, icon] {
                button->setIcon(icon);
                button->setText(text);
            };
        });
    }

    void check_group(QGroupBox* box) {
        const QString title = shown_text(box->title());
        if (title.trimmed().isEmpty()) return;
        check_language(box, title);
        check_mnemonic(box, box->title());
        QStyleOptionGroupBox opt;
        (box->*(&GroupAccess::initStyleOption))(&opt);
        const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
        const int need = box->fontMetrics().horizontalAdvance(title);
        if (label.right() > box->rect().right() + SLACK_PX || label.left() < -SLACK_PX ||
            need > label.width() + SLACK_PX)
            add(box, title, QStringLiteral("title %1 is cut: needs %2 px wide, has %3")
                                .arg(quoted(title)).arg(need).arg(std::min(label.width(), box->width())));
        check_marks_room(box, title, box->font(), label, Qt::AlignVCenter);
        const QRect title_rect = label.translated(box->mapTo(&_window, QPoint(0, 0)));
        if (!scrolled_into_view(box, title_rect)) return;
        const QRect r = title_rect & drawn_part(box) & _picture.rect();
        if (r.isEmpty()) return;
        check_contrast_in(box, title, box->font(), r, [box](bool words_stay) {
            const QString old = box->title();
            box->setTitle(words_stay ? without_emoji(old) : QString());
            return [box, old] { box->setTitle(old); };
        });
    }

    void check_tabs(QTabBar* bar) {
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->isTabVisible(i)) continue;
            const QString text = shown_text(bar->tabText(i));
            if (text.trimmed().isEmpty()) continue;
            check_language(bar, text);
            check_mnemonic(bar, bar->tabText(i));
            const QRect rect = bar->tabRect(i);
            const QSize hint = (bar->*(&TabAccess::tabSizeHint))(i);
            const QString name = object_name(bar, text);
            if (!bar->rect().contains(rect))
                add(bar, text, QStringLiteral("tab %1 lies partly outside its tab bar").arg(quoted(text)));
            else if (bar->elideMode() != Qt::ElideNone && rect.width() + SLACK_PX < hint.width())
                add(bar, text, QStringLiteral("tab %1 is cut: needs %2 px wide, has %3")
                                   .arg(quoted(text)).arg(hint.width()).arg(rect.width()));
            else if (rect.width() + SLACK_PX < bar->fontMetrics().horizontalAdvance(text))
                add(bar, text, QStringLiteral("tab %1 is cut: needs %2 px wide, has %3")
                                   .arg(quoted(text)).arg(bar->fontMetrics().horizontalAdvance(text)).arg(rect.width()));
            // A tab sizes itself by its text, so taking the text away would move the others:
            // its ink is read from the one rendering.
            const QRect inner = rect.adjusted(4, 3, -4, -3) & bar->rect();
            const QRect tab_rect = inner.translated(bar->mapTo(&_window, QPoint(0, 0)));
            if (!scrolled_into_view(bar, tab_rect)) continue;
            const QRect r = tab_rect & drawn_part(bar) & _picture.rect();
            if (r.width() < 4 || r.height() < 4 || !bar->isTabEnabled(i)) continue;
            report_ink(bar, text, bar->font(), cluster_rendering(crop(r)), TEXT_MIN_RATIO,
                       QStringLiteral("tab %1: ").arg(i + 1));
        }
        check_selected_tab(bar);
    }

    void check_header(QHeaderView* header) {
        QAbstractItemModel* model = header->model();
        if (!model) return;
        const QRect viewport = header->viewport()->rect();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (header->isSectionHidden(logical)) continue;
            const QString text = model->headerData(logical, header->orientation(), Qt::DisplayRole).toString();
            if (text.trimmed().isEmpty()) continue;
            const int pos = header->sectionViewportPosition(logical);
            const int size = header->sectionSize(logical);
            QRect section = header->orientation() == Qt::Horizontal ? QRect(pos, 0, size, viewport.height())
                                                                     : QRect(0, pos, viewport.width(), size);
            if (!viewport.intersects(section)) continue;
            // A horizontal header's cut words are read as it paints them (check_header_drawn_cut).
            check_language(header, text);
            section = section.adjusted(2, 2, -2, -2) & viewport;
            const QRect in_view = section.translated(header->viewport()->mapTo(&_window, QPoint(0, 0)));
            if (!scrolled_into_view(header->viewport(), in_view)) continue;
            const QRect r = in_view & drawn_part(header->viewport()) & _picture.rect();
            if (r.width() < 4 || r.height() < 4) continue;
            report_ink(header, text, header->font(), cluster_rendering(crop(r)), TEXT_MIN_RATIO);
        }
    }

    // The popup's rows are drawn by the combo box's delegate, out of sight until it opens: each
    // item with an emoji is drawn by that delegate, with and without its text.
    void check_popup_emoji(QComboBox* combo) {
        QAbstractItemView* view = combo->view();
        QAbstractItemDelegate* delegate = view ? view->itemDelegate() : nullptr;
        if (!delegate) return;
        for (int i = 0; i < combo->count(); ++i) {
            const QString text = combo->itemText(i);
            if (!has_emoji(text)) continue;
            const QModelIndex index = combo->model()->index(i, combo->modelColumn(), combo->rootModelIndex());
            QStyleOptionViewItem option;
            option.initFrom(view);
            option.font = view->font();
            option.state = QStyle::State_Enabled | QStyle::State_Active;
            option.widget = view;
            option.rect = QRect(QPoint(0, 0), delegate->sizeHint(option, index).expandedTo(QSize(combo->width(), 1)));
            const auto row = [&](const QString& shown) {
                const QSignalBlocker quiet(combo);
                combo->setItemText(i, shown);
                QImage image(option.rect.size(), QImage::Format_RGB32);
                image.fill(view->palette().color(QPalette::Base));
                QPainter painter(&image);
                delegate->paint(&painter, option, index);
                return image;
            };
            const QImage with = row(text);
            const QImage without = row(QString());
            {
                const QSignalBlocker quiet(combo);
                combo->setItemText(i, text);
            }
            std::vector<QRgb> ink;
            const InkSample sample = compare_renderings(with, without, &ink);
            if (sample.drawn && !any_off_line(sample, ink) && emoji_in_colour(option.font, text, true))
                add(combo, text, QStringLiteral("emoji in %1 are drawn without colour in the popup").arg(quoted(text)));
        }
    }

    void check_combo(QComboBox* combo) {
        if (combo->isEditable()) return;  // its line edit is checked on its own
        check_popup_emoji(combo);
        const QString text = combo->currentText();
        if (text.trimmed().isEmpty()) {
            if (const QString hint = combo->placeholderText(); combo->currentIndex() < 0 && !hint.trimmed().isEmpty())
                check_placeholder(combo, hint, [combo, hint] {
                    combo->setPlaceholderText(QString());
                    return [combo, hint] { combo->setPlaceholderText(hint); };
                });
            return;
        }
        check_language(combo, text);
        if (check_outside(combo, text)) return;
        QStyleOptionComboBox opt;
        (combo->*(&ComboAccess::initStyleOption))(&opt);
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
        int need = combo->fontMetrics().horizontalAdvance(text);
        int room = field.width();
        if (!combo->itemIcon(combo->currentIndex()).isNull()) {
            need += combo->iconSize().width() + 4;
            room -= combo->iconSize().width() + 4;
        }
        const int index = combo->currentIndex();
        if (need > field.width() + SLACK_PX && !(index >= 0 && draws_elided(combo, index, text, room)))
            report_cut(combo, text, need, field.width(), 0, 0);
        if (index < 0) return;
        check_text_contrast(combo, text, [combo, index, text](bool words_stay) {
            const QSignalBlocker quiet(combo);
            combo->setItemText(index, words_stay ? without_emoji(text) : QString());
            return [combo, index, text] {
                const QSignalBlocker again(combo);
                combo->setItemText(index, text);
            };
        });
    }

    // Whether the box draws its text cut with "…" where the text does not fit: it looks the same
    // as with that shortened text in its place. A box that slices the text shows more letters.
    bool draws_elided(QComboBox* combo, int index, const QString& text, int room) {
        const QRect r = in_window(combo) & drawn_part(combo) & _picture.rect();
        if (r.width() < 4 || r.height() < 4) return false;
        const QString elided = combo->fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, room));
        QImage with_elided;
        {
            const QSignalBlocker quiet(combo);
            combo->setItemText(index, elided);
            with_elided = render_again(r);
            combo->setItemText(index, text);
        }
        const QImage shown = crop(r);
        int differing = 0;
        for (int y = 0; y < std::min(shown.height(), with_elided.height()); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(with_elided.constScanLine(y));
            for (int x = 0; x < std::min(shown.width(), with_elided.width()); ++x)
                differing += distance(a[x], b[x]) > INK_THRESHOLD;
        }
        return differing < ELIDED_SAME_PIXELS;
    }

    // A button reads as one by a fill or a border that stands out from what lies around it. The
    // ground is read in a ring just outside the button where no other widget lies (only the
    // button's ancestors paint there); the border in the strip along each edge.
    void check_button_shape(QAbstractButton* button, const QString& text) {
        if (!button->isEnabled() || qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) return;
        if (qobject_cast<QTabBar*>(button->parentWidget())) return;
        const QRect r = in_window(button);
        if (!scrolled_into_view(button, r) || r.width() < 4 * BUTTON_BORDER_PX || r.height() < 4 * BUTTON_BORDER_PX)
            return;
        const std::optional<QRgb> ground_read = ground_around(button, r);
        if (!ground_read) return;
        const QRgb ground = *ground_read;
        const QRgb fill = median_of(_picture, button_inside(r));
        // Each of the outermost lines along each side on its own: a 1 px border is one of them.
        double border_ratio = 1.0;
        QRgb border = ground;
        for (int inset = 0; inset < BUTTON_BORDER_PX; ++inset) {
            const QRect sides[] = {
                QRect(r.left(), r.top() + inset, r.width(), 1),
                QRect(r.left(), r.bottom() - inset, r.width(), 1),
                QRect(r.left() + inset, r.top(), 1, r.height()),
                QRect(r.right() - inset, r.top(), 1, r.height()),
            };
            for (const QRect& side : sides) {
                const QRgb c = median_of(_picture, side);
                if (const double ratio = contrast_ratio(c, ground); ratio > border_ratio) {
                    border_ratio = ratio;
                    border = c;
                }
            }
        }
        const double fill_ratio = contrast_ratio(fill, ground);
        if (fill_ratio < BUTTON_SHAPE_MIN_RATIO && border_ratio < BUTTON_SHAPE_MIN_RATIO)
            add(button, text, QStringLiteral("button %1 does not stand out: fill %2 and border %3 on %4 (%5:1 and %6:1), "
                                             "needs %7:1 for one")
                                  .arg(quoted(text), hex(fill), hex(border), hex(ground))
                                  .arg(fill_ratio, 0, 'f', 2).arg(border_ratio, 0, 'f', 2)
                                  .arg(BUTTON_SHAPE_MIN_RATIO, 0, 'f', 1));
    }

    // A button's fill, read inside its border.
    static QRect button_inside(const QRect& r) {
        return r.adjusted(BUTTON_BORDER_PX + 1, BUTTON_BORDER_PX + 1, -BUTTON_BORDER_PX - 1, -BUTTON_BORDER_PX - 1);
    }

    // The ground `button` (at `r` in the window) stands on, read in a ring just outside it where no
    // other widget lies (only its ancestors paint there); none when too little of it is in view.
    // The ring is read inside the button's holder, or with `widen` inside the first of its holders
    // that holds the whole ring (a holder drawn tight around its buttons shows little of it), and
    // outside `leave_out` (a check box's own text).
    std::optional<QRgb> ground_around(QWidget* button, const QRect& r, bool widen = false,
                                      const QRect& leave_out = QRect()) const {
        std::vector<QRect> others;
        for (QWidget* w : _window.findChildren<QWidget*>()) {
            if (w == button || !shown(w) || w->isAncestorOf(button) || button->isAncestorOf(w)) continue;
            others.push_back(drawn_part(w));
        }
        const QRect inner_ring = r.adjusted(-BUTTON_GROUND_GAP_PX, -BUTTON_GROUND_GAP_PX, BUTTON_GROUND_GAP_PX,
                                            BUTTON_GROUND_GAP_PX);
        const QRect outer_ring = inner_ring.adjusted(-BUTTON_GROUND_PX, -BUTTON_GROUND_PX, BUTTON_GROUND_PX,
                                                     BUTTON_GROUND_PX);
        QWidget* holder = button->parentWidget();
        while (widen && holder && holder != &_window && !in_window(holder).contains(outer_ring)) holder = holder->parentWidget();
        if (!holder || (holder != &_window && !_window.isAncestorOf(holder))) return std::nullopt;
        const QRect allowed = drawn_part(holder) & _picture.rect();
        std::vector<QRgb> ground_pixels;
        for (int y = outer_ring.top(); y <= outer_ring.bottom(); ++y) {
            for (int x = outer_ring.left(); x <= outer_ring.right(); ++x) {
                const QPoint p(x, y);
                if (inner_ring.contains(p) || leave_out.contains(p) || !allowed.contains(p)) continue;
                if (std::any_of(others.begin(), others.end(), [&p](const QRect& o) { return o.contains(p); })) continue;
                ground_pixels.push_back(_picture.pixel(p));
            }
        }
        if (ground_pixels.size() < size_t(r.width() + r.height())) return std::nullopt;  // too little in view
        return median_colour(ground_pixels);
    }

    // A button the window shows locked: disabled, its fill drawn back towards its ground against
    // the fill it has live (the button drawn again enabled), its text readable on that fill.
    void check_locked(const QString& object_name) {
        QAbstractButton* button = _part->findChild<QAbstractButton*>(object_name);
        if (!button || !shown(button)) {
            add(_part, object_name, QStringLiteral("no button %1 is shown, which the window shows locked").arg(object_name));
            return;
        }
        // Its first line names it: the lines below (a quote) change from one look to the next.
        const QString text = shown_text(button->text().section(QLatin1Char('\n'), 0, 0));
        // A lock's button the level's start guide keeps enabled is marked as held by the lock.
        const bool held = button->isEnabled() && button->property(HELD_BY_LOCK_PROPERTY).toBool();
        if (button->isEnabled() && !held) {
            add(button, text, QStringLiteral("button %1 is shown locked but is enabled").arg(quoted(text)));
            return;
        }
        const auto look_live = [button, held](bool live) {
            if (!held) {
                button->setEnabled(live);
                return;
            }
            button->setProperty(HELD_BY_LOCK_PROPERTY, !live);
            button->style()->unpolish(button);
            button->style()->polish(button);
        };
        const QRect r = in_window(button);
        if (!scrolled_into_view(button, r) || r.width() < 4 * BUTTON_BORDER_PX || r.height() < 4 * BUTTON_BORDER_PX)
            return;
        const std::optional<QRgb> ground = ground_around(button, r, true);
        if (!ground) return;
        const QRect inside = button_inside(r);
        const QRgb locked_fill = median_of(_picture, inside);
        look_live(true);
        const QImage live = render_again(r);
        look_live(false);
        const QRgb live_fill = median_of(live, inside.translated(-r.topLeft()));
        const double locked_ratio = contrast_ratio(locked_fill, *ground);
        const double live_ratio = contrast_ratio(live_fill, *ground);
        if (locked_ratio > live_ratio * LOCKED_FILL_SHARE)
            add(button, text, QStringLiteral("locked button %1 is drawn like a live one: fill %2 on %3 at %4:1, live fill %5 "
                                             "at %6:1, needs at most %7:1")
                                  .arg(quoted(text), hex(locked_fill), hex(*ground))
                                  .arg(locked_ratio, 0, 'f', 2)
                                  .arg(hex(live_fill))
                                  .arg(live_ratio, 0, 'f', 2)
                                  .arg(live_ratio * LOCKED_FILL_SHARE, 0, 'f', 2));
        const QImage with = crop(r);
        const QString original = button->text();
        button->setText(QString());
        const QImage without = render_again(r);
        button->setText(original);
        report_ink(button, text, button->font(), compare_renderings(with, without), BOLD_OR_LARGE_MIN_RATIO,
                   QStringLiteral("locked button's "), true);
    }

    // The texts a chart paints over its candles (price tags, line labels, the position and
    // pending labels) are items of its scene, not widgets: each is read as the view shows it,
    // with and without its text.
    void check_painted_items(QGraphicsView* view) {
        QGraphicsScene* scene = view->scene();
        if (!scene) return;
        QWidget* viewport = view->viewport();
        const QRect viewport_in_window = in_window(viewport) & drawn_part(viewport) & _picture.rect();
        if (viewport_in_window.isEmpty() || !scrolled_into_view(viewport, viewport_in_window)) return;
        const QPoint origin = viewport->mapTo(&_window, QPoint(0, 0));
        const QString owner = view->objectName().isEmpty() ? QString::fromLatin1(view->metaObject()->className())
                                                           : view->objectName();
        for (QGraphicsItem* item : scene->items()) {
            auto* text_item = dynamic_cast<QGraphicsTextItem*>(item);
            if (!text_item || !text_item->isVisible() || text_item->effectiveOpacity() < 1.0) continue;
            const QString text = text_item->toPlainText();
            if (text.trimmed().isEmpty()) continue;
            const QRect in_view = view->mapFromScene(text_item->sceneBoundingRect()).boundingRect();
            const QRect r = in_view.translated(origin) & viewport_in_window;
            // Half hidden by the view's edge: read where the trader scrolls it into view.
            if (r.width() < in_view.width() - SLACK_PX || r.height() < in_view.height() - SLACK_PX) continue;
            if (r.width() < 4 || r.height() < 4) continue;
            const QImage with = _window.grab(r).toImage().convertToFormat(QImage::Format_RGB32);
            text_item->setVisible(false);
            const QImage without = _window.grab(r).toImage().convertToFormat(QImage::Format_RGB32);
            text_item->setVisible(true);
            const QString name = QStringLiteral("%1 item %2").arg(owner, quoted(text));
            report_painted_ink(name, text, text_item->font(), compare_renderings(with, without));
        }
    }

    void report_painted_ink(const QString& name, const QString& text, const QFont& font, const InkSample& s) {
        const double need = required_ratio(font);
        // As for widgets' text, a ratio within the measuring error of the threshold passes.
        QString what;
        if (!s.drawn)
            what = QStringLiteral("painted text %1 is not drawn (same colour as its background)").arg(quoted(text));
        else if (s.ratio + TEXT_MEASURING_ERROR < need)
            what = QStringLiteral("painted text %1 contrast %2:1 (%3 on %4), needs %5:1")
                       .arg(quoted(text)).arg(s.ratio, 0, 'f', 2).arg(hex(s.ink), hex(s.background)).arg(need, 0, 'f', 1);
        if (what.isEmpty()) return;
        if (!_seen.insert(name + QLatin1Char('|') + what).second) return;
        _findings.push_back({_context.window, name, _context.theme, _context.language, _context.size, what});
    }

    void check_line_edit(QLineEdit* edit) {
        const QString text = edit->displayText();
        const bool placeholder = text.isEmpty();
        const QString shown = placeholder ? edit->placeholderText() : text;
        if (shown.trimmed().isEmpty()) return;
        check_language(edit, shown);
        QStyleOptionFrame opt;
        (edit->*(&LineEditAccess::initStyleOption))(&opt);
        QRect r = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
        const QMargins m = edit->textMargins();
        r = r.marginsRemoved(m);
        // QLineEdit keeps two pixels free on each side of its text.
        const int have = r.width() - 4;
        const int need = edit->fontMetrics().horizontalAdvance(shown);
        if (need > have + SLACK_PX)
            add(edit, shown, QStringLiteral("%1 %2 is cut: needs %3 px wide, has %4")
                                 .arg(placeholder ? QStringLiteral("placeholder") : QStringLiteral("text"), quoted(shown))
                                 .arg(need).arg(have));
        if (placeholder) {
            check_placeholder(
                edit, shown,
                [edit, shown] {
                    edit->setPlaceholderText(QString());
                    return [edit, shown] { edit->setPlaceholderText(shown); };
                },
                (edit->*(&LineEditAccess::cursorRect))());
            return;
        }
        if (edit->echoMode() != QLineEdit::Normal) return;
        if (edit->hasSelectedText()) {
            check_selection(edit);
            return;
        }
        check_text_contrast(edit, shown, [edit, text = edit->text()](bool words_stay) {
            const QSignalBlocker quiet(edit);
            edit->setText(words_stay ? without_emoji(text) : QString());
            return [edit, text] {
                const QSignalBlocker again(edit);
                edit->setText(text);
            };
        });
    }

    // A selected field (a field a dialog gives the keyboard to with its proposal selected, a
    // refused field given back): its selection stands out from the field at 3:1, and the words on
    // it read as any text does. Read from the field drawn again without its selection: what
    // differs is the selection, its fill and its words.
    void check_selection(QLineEdit* edit) {
        if (!edit->isEnabled() || !scrolled_into_view(edit, in_window(edit))) return;
        QWidget* cut_by = nullptr;
        const QRect r = visible_part(edit, &cut_by) & drawn_part(edit) & _picture.rect();
        if (r.width() < 4 || r.height() < 4) return;
        const QString selected = edit->selectedText();
        const int start = edit->selectionStart();
        const bool cursor_at_start = edit->cursorPosition() == start;
        const QImage with = crop(r);
        edit->deselect();
        const QImage without = render_again(r);
        if (cursor_at_start)
            edit->setSelection(start + int(selected.size()), -int(selected.size()));
        else
            edit->setSelection(start, int(selected.size()));
        // The text cursor is drawn inverting what lies under it: no colour of the selection's.
        const QRect cursor = (edit->*(&LineEditAccess::cursorRect))()
                                 .translated(in_window(edit).topLeft() - r.topLeft())
                                 .adjusted(-1, -1, 1, 1);
        std::vector<QRgb> on_selection, under_it;
        QRect selection;
        const int w = std::min(with.width(), without.width());
        const int h = std::min(with.height(), without.height());
        for (int y = 0; y < h; ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(with.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(without.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                if (distance(a[x], b[x]) <= INK_THRESHOLD || cursor.contains(x, y)) continue;
                on_selection.push_back(a[x]);
                under_it.push_back(b[x]);
                selection |= QRect(x, y, 1, 1);
            }
        }
        // A number box's or date field's own line edit is named by the field that holds it.
        QWidget* field_shown = qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) ? edit->parentWidget() : edit;
        if (on_selection.size() < size_t(MIN_INK_PIXELS)) {
            add(field_shown, selected,
                QStringLiteral("selection of %1 is not drawn (the field's own colour)").arg(quoted(selected)));
            return;
        }
        // A fill changes most of the selection's rectangle; where only the words change colour
        // (the selection drawn in the field's own colour) the rest of it is as it was, and what
        // differs is no fill to measure.
        const double changed_share = double(on_selection.size()) / double(selection.width() * selection.height());
        if (changed_share < MIN_SELECTION_FILL_SHARE) {
            add(field_shown, selected,
                QStringLiteral("selection of %1 has no fill of its own: only its words change (%2% of its part)")
                    .arg(quoted(selected))
                    .arg(changed_share * 100, 0, 'f', 0));
            return;
        }
        // Most of what differs is the selection's fill; the field's is what lay under it.
        const QRgb fill = median_colour(on_selection);
        const QRgb field = median_colour(under_it);
        // The words on it: every pixel of the selection's rectangle far from its fill, those drawn
        // in the colour they have without the selection too.
        on_selection.clear();
        for (int y = selection.top(); y <= selection.bottom(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(with.constScanLine(y));
            for (int x = selection.left(); x <= selection.right(); ++x)
                if (!cursor.contains(x, y)) on_selection.push_back(a[x]);
        }
        if (const double ratio = contrast_ratio(fill, field); ratio + 1e-9 < SELECTION_MIN_RATIO)
            add(field_shown, selected, QStringLiteral("selection of %1 contrast %2:1 (%3 on the field's %4), needs %5:1")
                                    .arg(quoted(selected)).arg(ratio, 0, 'f', 2).arg(hex(fill), hex(field))
                                    .arg(SELECTION_MIN_RATIO, 0, 'f', 1));
        std::vector<QRgb> ink, other;
        for (const QRgb p : on_selection) (distance(p, fill) > INK_THRESHOLD ? ink : other).push_back(p);
        report_ink(field_shown, selected, edit->font(), sample_ink(ink, other), TEXT_MIN_RATIO, QStringLiteral("selected "));
    }

    void check_cells(QAbstractItemView* view) {
        QAbstractItemModel* model = view->model();
        if (!model) return;
        const QRect viewport = view->viewport()->rect();
        const QPoint origin = view->viewport()->mapTo(&_window, QPoint(0, 0));
        const int rows = std::min(model->rowCount(view->rootIndex()), 200);
        const int columns = model->columnCount(view->rootIndex());
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const QModelIndex index = model->index(row, column, view->rootIndex());
                const QRect cell = view->visualRect(index);
                if (!cell.isValid() || !viewport.intersects(cell)) continue;
                if (view->indexWidget(index)) continue;  // a widget of its own, checked as such
                if (auto* table = qobject_cast<QTableView*>(view);
                    table && (table->isRowHidden(row) || table->isColumnHidden(column)))
                    continue;
                const QString text = index.data(Qt::DisplayRole).toString();
                if (paints_its_own(view->itemDelegateForIndex(index)) && index.flags() & Qt::ItemIsEnabled)
                    check_delegate_texts(view, index, text);
                if (text.trimmed().isEmpty()) continue;
                check_language(view, text);
                check_locale_names(view, text);
                check_cell_cut(view, index, cell, text);
                const QRect inner = cell.adjusted(2, 2, -2, -2) & viewport;
                if (!scrolled_into_view(view->viewport(), inner.translated(origin))) continue;
                const QRect r = inner.translated(origin) & drawn_part(view->viewport()) & _picture.rect();
                if (r.width() < 4 || r.height() < 4) continue;
                // A day outside the allowed dates, like a disabled control, may be faint; a
                // caption row is read.
                if (!(index.flags() & Qt::ItemIsEnabled) && !is_caption_row(view, index)) continue;
                QFont font = view->font();
                if (const QVariant f = index.data(Qt::FontRole); f.canConvert<QFont>()) font = f.value<QFont>();
                report_ink(view, text, font, cluster_rendering(crop(r)), TEXT_MIN_RATIO,
                           QStringLiteral("cell (%1, %2) ").arg(row).arg(column));
            }
        }
    }

    // What a delegate of the program's own paints in a cell beyond the cell's text (the buttons
    // of a row, say) is read text by text: the cell drawn again without one of them.
    void check_delegate_texts(QAbstractItemView* view, const QModelIndex& index, const QString& cell_text) {
        QAbstractItemDelegate* delegate = view->itemDelegateForIndex(index);
        const int column = index.column();
        const QPointer<QAbstractItemDelegate> column_delegate = view->itemDelegateForColumn(column);
        const QRect cell = view->visualRect(index);
        const QPoint origin = view->viewport()->mapTo(&_window, QPoint(0, 0));
        const QRect cell_in_window = (cell & view->viewport()->rect()).translated(origin);
        if (!scrolled_into_view(view->viewport(), cell_in_window)) return;
        const QRect drawn = cell_in_window & drawn_part(view->viewport()) & _picture.rect();
        if (drawn.width() < 4 || drawn.height() < 4) return;
        const auto painted = [&](int drop, QImage* out, const QRect& r) {
            TextNotingDelegate noting(*delegate, index, drop);
            view->setItemDelegateForColumn(column, &noting);
            const QImage image = render_again(r);
            view->setItemDelegateForColumn(column, column_delegate.data());
            if (out) *out = image;
            return std::pair{noting.texts, noting.cell_rect};
        };
        const auto [texts, cell_rect] = painted(-1, nullptr, drawn);
        for (int i = 0; i < int(texts.size()); ++i) {
            const TextNotingEngine::Text& t = texts[size_t(i)];
            if (t.text.trimmed().isEmpty() || cell_text.contains(t.text)) continue;
            const QRect r = t.rect.translated(cell_rect.topLeft() + origin) & drawn;
            if (r.width() < 2 || r.height() < 2) continue;
            QImage without;
            painted(i, &without, r);
            report_ink(view, t.text, t.font, compare_renderings(crop(r), without), TEXT_MIN_RATIO,
                       QStringLiteral("cell (%1, %2) painted ").arg(index.row()).arg(column));
        }
    }

    // A one-line cell is cut when its text is wider than the cell less the delegate's margins
    // and a wrap cannot help (no space to break at, or no room for a second line).
    void check_cell_cut(QAbstractItemView* view, const QModelIndex& index, const QRect& cell, const QString& text) {
        if (text.contains(QLatin1Char('\n'))) return;
        QFont font = view->font();
        if (const QVariant f = index.data(Qt::FontRole); f.canConvert<QFont>()) font = f.value<QFont>();
        const QFontMetrics fm(font);
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        int need = fm.horizontalAdvance(text) + 2 * margin;
        if (!index.data(Qt::DecorationRole).isNull()) need += view->iconSize().isValid() ? view->iconSize().width() + 4 : 20;
        if (need <= cell.width() + SLACK_PX) return;
        // Qt's calendar elides its weekday names whatever its view's wrap setting says.
        bool in_calendar = false;
        for (QWidget* p = view->parentWidget(); p && !in_calendar; p = p->parentWidget())
            in_calendar = qobject_cast<QCalendarWidget*>(p) != nullptr;
        auto* table = qobject_cast<QTableView*>(view);
        const bool wraps = table && !in_calendar && table->wordWrap() && text.contains(QLatin1Char(' ')) &&
                           cell.height() >= 2 * fm.lineSpacing();
        if (wraps) return;
        add(view, text, QStringLiteral("cell (%1, %2) text %3 is cut: needs %4 px wide, has %5")
                            .arg(index.row()).arg(index.column()).arg(quoted(text)).arg(need).arg(cell.width()));
    }

    // Month and weekday names in English where the interface is Vietnamese (Qt's own calendar).
    void check_locale_names(QObject* object, const QString& text) {
        if (_context.language != QLatin1String("vi")) return;
        static const std::set<QString> names = [] {
            std::set<QString> all;
            const QLocale english(QLocale::English, QLocale::UnitedStates);
            for (int m = 1; m <= 12; ++m) {
                all.insert(english.monthName(m, QLocale::LongFormat));
                all.insert(english.monthName(m, QLocale::ShortFormat));
                all.insert(english.standaloneMonthName(m, QLocale::LongFormat));
            }
            for (int d = 1; d <= 7; ++d) {
                all.insert(english.dayName(d, QLocale::LongFormat));
                all.insert(english.dayName(d, QLocale::ShortFormat));
            }
            return all;
        }();
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (names.count(word)) {
                add(object, text, QStringLiteral("Qt's untranslated English in Vietnamese: %1").arg(quoted(text)));
                return;
            }
    }

    void check_actions(QWidget* owner, const QList<QAction*>& actions) {
        for (QAction* action : actions) {
            if (!action->isVisible() || action->isSeparator()) continue;
            check_mnemonic(owner, action->text());
            check_language(owner, shown_text(action->text()));
            if (action->menu()) check_actions(owner, action->menu()->actions());
        }
    }

    // ---- language ----

    void check_language(QObject* object, const QString& text) {
        check_qt_dialog_english(object, text);
        if (_context.language == QLatin1String("en")) {
            static const QRegularExpression user_data(
                QStringLiteral(R"([^\s]*[/\\][^\s]*|[^\s]+\.(parquet|csv|ksdt|json|ini|py|html|ico|png|wav)\b)"),
                QRegularExpression::CaseInsensitiveOption);
            QString rest = text;
            rest.remove(user_data);
            if (has_vietnamese_letter(rest))
                add(object, text, QStringLiteral("Vietnamese text in English: %1").arg(quoted(text)));
        }
    }

    void check_qt_english(QAbstractButton* button, const QString& shown) {
        if (_context.language != QLatin1String("vi")) return;
        static const std::set<QString> qt_words{
            QStringLiteral("Yes"),     QStringLiteral("No"),        QStringLiteral("Cancel"),
            QStringLiteral("Close"),   QStringLiteral("Open"),      QStringLiteral("Save"),
            QStringLiteral("Apply"),   QStringLiteral("Discard"),   QStringLiteral("Reset"),
            QStringLiteral("Help"),    QStringLiteral("Abort"),     QStringLiteral("Retry"),
            QStringLiteral("Ignore"),  QStringLiteral("Yes to All"), QStringLiteral("No to All"),
            QStringLiteral("Save All"), QStringLiteral("Don't Save"), QStringLiteral("Restore Defaults"),
            QStringLiteral("Choose"),
        };
        const bool in_box = qobject_cast<QDialogButtonBox*>(button->parentWidget()) != nullptr;
        const bool in_file_dialog = qobject_cast<QFileDialog*>(button->window()) != nullptr;
        if ((in_box || in_file_dialog) && qt_words.count(shown.trimmed()))
            add(button, shown, QStringLiteral("Qt's untranslated English in Vietnamese: %1").arg(quoted(shown)));
    }

    // The texts Qt's own dialogs write in English, by dialog; none for any other window.
    static const std::set<QString>* qt_dialog_words(const QWidget& window) {
        static const std::set<QString> file_words{
            QStringLiteral("Look in:"), QStringLiteral("File name:"), QStringLiteral("Files of type:"),
            QStringLiteral("Directory:"), QStringLiteral("Folder:"), QStringLiteral("Name"),
            QStringLiteral("Size"), QStringLiteral("Type"), QStringLiteral("Kind"),
            QStringLiteral("Date Modified"), QStringLiteral("Computer"),
        };
        static const std::set<QString> colour_words{
            QStringLiteral("Select Color"),  QStringLiteral("Hue:"),          QStringLiteral("Sat:"),
            QStringLiteral("Val:"),          QStringLiteral("Red:"),          QStringLiteral("Green:"),
            QStringLiteral("Blue:"),         QStringLiteral("Alpha channel:"), QStringLiteral("HTML:"),
            QStringLiteral("Basic colors"),  QStringLiteral("Custom colors"), QStringLiteral("Add to Custom Colors"),
            QStringLiteral("Pick Screen Color"),
        };
        if (qobject_cast<const QFileDialog*>(&window)) return &file_words;
        if (qobject_cast<const QColorDialog*>(&window)) return &colour_words;
        return nullptr;
    }

    // Qt's own dialogs (the file chooser, the colour chooser) in a Vietnamese window show none of
    // Qt's English: a text of theirs as Qt writes it is a finding.
    void check_qt_dialog_english(QObject* object, const QString& text) {
        if (_context.language != QLatin1String("vi")) return;
        const std::set<QString>* words = qt_dialog_words(_window);
        if (!words) return;
        const QString shown = shown_text(text).trimmed();
        // The colour chooser's line while it picks a colour off the screen.
        static const QRegularExpression picking(QStringLiteral(R"(^Cursor at -?\d+, -?\d+\nPress ESC to cancel$)"));
        if (words->count(shown) || picking.match(shown).hasMatch())
            add(object, text, QStringLiteral("Qt's untranslated English in Vietnamese: %1").arg(quoted(shown)));
    }

    void check_mnemonic(QObject* object, const QString& text) {
        if (has_single_ampersand_before_space(text))
            add(object, shown_text(text),
                QStringLiteral("a single & in %1 is read as a shortcut mark").arg(quoted(text)));
    }

    // ---- colour ----

    double required_ratio(const QFont& font) const {
        const QFontInfo info(font);
        const bool large = info.pixelSize() >= LARGE_TEXT_PX ||
                           (info.weight() >= BOLD_WEIGHT && info.pixelSize() >= LARGE_BOLD_TEXT_PX);
        return large ? BOLD_OR_LARGE_MIN_RATIO : TEXT_MIN_RATIO;
    }

    // A disabled widget's text is read only when `disabled_too` (a locked button's).
    void report_ink(QObject* object, const QString& text, const QFont& font, const InkSample& s, double min_ratio,
                    const QString& where = QString(), bool disabled_too = false) {
        auto* w = qobject_cast<QWidget*>(object);
        if (w && !w->isEnabled() && !disabled_too && !read_when_disabled(w)) return;
        double need = std::min(min_ratio, required_ratio(font));
        if (w && faded_at_rest(w)) need = std::min(need, FADED_MIN_RATIO);
        if (!s.drawn) {
            add(object, text, QStringLiteral("%1text %2 is not drawn (same colour as its background, or covered)")
                                  .arg(where, quoted(text)));
            return;
        }
        if (s.ratio + TEXT_MEASURING_ERROR < need)
            add(object, text, QStringLiteral("%1text %2 contrast %3:1 (%4 on %5), needs %6:1")
                                  .arg(where, quoted(text)).arg(s.ratio, 0, 'f', 2)
                                  .arg(hex(s.ink), hex(s.background)).arg(need, 0, 'f', 1));
    }

    // `strip` takes the text away (with `words_stay`, only its pictographs) and returns what puts it
    // back.
    using Strip = std::function<std::function<void()>(bool words_stay)>;

    void check_contrast_in(QWidget* w, const QString& text, const QFont& font, const QRect& r, const Strip& strip) {
        if (!w->isEnabled() && !read_when_disabled(w)) {
            check_qt_dialog_english(w, text);
            if (stands_back_when_disabled(w)) _disabled_reads.push_back({w, text, text_ink(r, strip)});
            return;
        }
        check_qt_dialog_english(w, text);
        const QImage with = crop(r);
        std::function<void()> restore = strip(false);
        const QImage without = render_again(r);
        restore();
        std::vector<QRgb> ink;
        const InkSample sample = compare_renderings(with, without, &ink);
        if (sample.drawn && has_emoji(text)) check_emoji_colour(w, text, font, sample, ink);
        // A picture made of emoji has no text colour of its own.
        if (only_emoji(text)) return;
        // Symbols without words (✂, ✓) are text in their own right.
        if (const QString words = without_emoji(text); words == text || words.trimmed().isEmpty()) {
            if (stands_back_when_disabled(w)) _enabled_reads.push_back({w, text, sample});
            report_ink(w, text, font, sample, TEXT_MIN_RATIO);
            return;
        }
        // The colour pictures' pixels are no ink of the text: it is measured without them.
        restore = strip(true);
        const QImage text_alone = render_again(r);
        restore();
        const InkSample words = compare_renderings(text_alone, without);
        if (stands_back_when_disabled(w)) _enabled_reads.push_back({w, text, words});
        report_ink(w, text, font, words, TEXT_MIN_RATIO);
    }

    // Emoji come from the colour emoji font; a monochrome fallback draws them as outlines.
    // Whether some ink leaves the line between the text's colour and its ground, as only a colour
    // glyph's does.
    static bool any_off_line(const InkSample& s, const std::vector<QRgb>& ink) {
        constexpr double COLOUR_GLYPH_OFF_LINE = 60.0;
        return std::any_of(ink.begin(), ink.end(),
                           [&](QRgb p) { return off_line(p, s.background, s.ink) > COLOUR_GLYPH_OFF_LINE; });
    }

    void check_emoji_colour(QWidget* w, const QString& text, const QFont& font, const InkSample& s,
                            const std::vector<QRgb>& ink) {
        if (any_off_line(s, ink) || !emoji_in_colour(font, text, true)) return;
        if (emoji_in_colour(font, text)) return;
        add(w, text, QStringLiteral("emoji in %1 are drawn without colour").arg(quoted(text)));
    }

    void check_text_contrast(QWidget* w, const QString& text, const Strip& strip) {
        if (!scrolled_into_view(w, in_window(w))) return;
        QWidget* cut_by = nullptr;
        const QRect r = visible_part(w, &cut_by) & drawn_part(w) & _picture.rect();
        if (r.width() < 2 || r.height() < 2) return;
        check_contrast_in(w, text, w->font(), r, strip);
    }

    void check_icon_contrast(QAbstractButton* button) {
        if (!button->isEnabled() || !scrolled_into_view(button, in_window(button))) return;
        // A frame faded at rest (the replay controls) has its words read there; its icons are
        // read where it is revealed.
        if (faded_at_rest(button)) return;
        QWidget* cut_by = nullptr;
        const QRect r = visible_part(button, &cut_by) & drawn_part(button) & _picture.rect();
        if (r.width() < 2 || r.height() < 2) return;
        const QImage with = crop(r);
        const QIcon icon = button->icon();
        button->setIcon(QIcon());
        const QImage without = render_again(r);
        button->setIcon(icon);
        const InkSample s = compare_renderings(with, without);
        const QString name = button->toolTip().isEmpty() ? QString() : button->toolTip();
        if (!s.drawn) {
            add(button, name, QStringLiteral("icon is not drawn"));
        } else if (s.ratio + 1e-9 < ICON_MIN_RATIO) {
            add(button, name, QStringLiteral("icon contrast %1:1 (%2 on %3), needs %4:1")
                                  .arg(s.ratio, 0, 'f', 2).arg(hex(s.ink), hex(s.background)).arg(ICON_MIN_RATIO, 0, 'f', 1));
        }
    }

    // ---- what a plain reading of a widget's text misses ----
    // Placeholders, caption rows of a list, the words of a rich text in a colour of their own,
    // texts a widget of the program paints itself, header words painted past their section, the
    // shape of a field on its ground, and a disabled control standing back from the live ones.

    // A row with no flags at all is a list's caption (a group's title in the data selector): it
    // can be neither picked nor chosen, and it is there to be read.
    // A calendar's days out of its range have no flags either: they are faint on purpose.
    static bool is_caption_row(const QAbstractItemView* view, const QModelIndex& index) {
        for (const QWidget* p = view; p; p = p->parentWidget())
            if (qobject_cast<const QCalendarWidget*>(p)) return false;
        return index.flags() == Qt::NoItemFlags;
    }

    // A disabled widget whose own style sheet gives its words one colour in every state (bare
    // declarations, no rule for the disabled state) shows them to be read, as a colour swatch
    // names its colour; a control drawn back when disabled has a rule of its own for that.
    static bool read_when_disabled(const QWidget* w) {
        static const QRegularExpression text_colour(QStringLiteral(R"((^|[;\s])color\s*:)"));
        const QString sheet = w->styleSheet();
        return !w->isEnabled() && !sheet.contains(QLatin1Char('{')) && text_colour.match(sheet).hasMatch();
    }

    // Whether `w` lies in a frame faded while the pointer is elsewhere (an opacity under 1).
    bool faded_at_rest(const QWidget* w) const {
        for (const QWidget* p = w; p; p = p->parentWidget()) {
            if (const QGraphicsEffect* effect = p->graphicsEffect()) {
                const QVariant opacity = effect->property("opacity");
                if (opacity.isValid() && opacity.toDouble() < 1.0) return true;
            }
            if (p == &_window) break;
        }
        return false;
    }

    // The kinds of control whose words a disabled one draws back: its words read weaker than those
    // of a live one of its kind in the same window.
    static bool stands_back_when_disabled(const QWidget* w) {
        return qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w) || qobject_cast<const QLabel*>(w);
    }

    struct TextRead {
        QWidget* widget = nullptr;
        QString text;
        InkSample ink;
    };

    // The ink of the words `strip` takes away in `r`, as the window shows them.
    InkSample text_ink(const QRect& r, const Strip& strip) {
        const QImage with = crop(r);
        const std::function<void()> restore = strip(false);
        const QImage without = render_again(r);
        restore();
        return compare_renderings(with, without);
    }

    void check_unread_texts(QWidget* w) {
        if (auto* label = qobject_cast<QLabel*>(w)) return check_rich_colours(label);
        if (auto* header = qobject_cast<QHeaderView*>(w)) return check_header_drawn_cut(header);
        if (is_field(w)) return check_field_shape(w);
        check_own_painted_texts(w);
    }

    // A placeholder is the words a field shows until it is filled in: read as any text is. `strip`
    // takes it away and gives what puts it back; `cursor` (in `w`) is where a focused field's
    // blinking cursor stands, which is no ink of the placeholder.
    void check_placeholder(QWidget* w, const QString& hint, const std::function<std::function<void()>()>& strip,
                           const QRect& cursor = QRect()) {
        if (!w->isEnabled() || !scrolled_into_view(w, in_window(w))) return;
        QWidget* cut_by = nullptr;
        const QRect r = visible_part(w, &cut_by) & drawn_part(w) & _picture.rect();
        if (r.width() < 2 || r.height() < 2) return;
        const QRect blink = cursor.adjusted(-1, -1, 1, 1).translated(w->mapTo(&_window, QPoint(0, 0)) - r.topLeft());
        // Read at rest, then under the pointer, where a field takes its hover fill: one fault is
        // one finding, so a placeholder that does not read at rest is not read again.
        const std::size_t before = _findings.size();
        for (const bool under : {false, true}) {
            if (under && _findings.size() != before) break;
            const bool was_under = w->testAttribute(Qt::WA_UnderMouse);
            if (under) pointer_over(w, true);
            QImage with = render_again(r);
            const std::function<void()> restore = strip();
            const QImage without = render_again(r);
            restore();
            if (under) pointer_over(w, was_under);
            for (int y = std::max(0, blink.top()); y <= std::min(with.height() - 1, blink.bottom()); ++y)
                for (int x = std::max(0, blink.left()); x <= std::min(with.width() - 1, blink.right()); ++x)
                    if (x < without.width() && y < without.height()) with.setPixel(x, y, without.pixel(x, y));
            report_ink(w, hint, w->font(), compare_renderings(with, without), TEXT_MIN_RATIO,
                       under ? QStringLiteral("placeholder under the pointer ") : QStringLiteral("placeholder "));
        }
    }

    // Puts the pointer over `w` (and the field that holds it, as over a combo box's line edit) or
    // takes it away, as a move of the pointer tells them.
    static void pointer_over(QWidget* w, bool over) {
        QWidget* holder = qobject_cast<QComboBox*>(w->parentWidget()) ? w->parentWidget() : nullptr;
        for (QWidget* each : {w, holder}) {
            if (!each) continue;
            each->setAttribute(Qt::WA_UnderMouse, over);
            const QPointF at = over ? QRectF(each->rect()).center() : QPointF(-1.0, -1.0);
            QMouseEvent move(QEvent::MouseMove, at, each->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(each, &move);
        }
    }

    // A text input of several lines: its language, and its placeholder while it is empty.
    template <typename Edit>
    void check_text_input(Edit* edit) {
        check_language(edit, edit->toPlainText());
        const QString hint = edit->placeholderText();
        if (!edit->toPlainText().isEmpty() || hint.trimmed().isEmpty() || edit->isReadOnly()) return;
        check_language(edit, hint);
        check_placeholder(
            edit, hint,
            [edit, hint] {
                edit->setPlaceholderText(QString());
                return [edit, hint] { edit->setPlaceholderText(hint); };
            },
            edit->cursorRect().translated(edit->viewport()->pos()));
    }

    // The words of a rich text in a colour of their own (a figure in red, a word in the accent)
    // are read on their own: the ink of the text as a whole is that of its strongest words.
    void check_rich_colours(QLabel* label) {
        const QString html = label->text();
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(html));
        if (!rich || !label->isEnabled() || !label->pixmap().isNull()) return;
        if (!scrolled_into_view(label, in_window(label))) return;
        QWidget* cut_by = nullptr;
        const QRect full = in_window(label);
        const QRect r = visible_part(label, &cut_by) & drawn_part(label) & _picture.rect();
        if (r != (full & _picture.rect()) || r.width() < 2 || r.height() < 2) return;  // cut: reported as such
        struct Run {
            int start = 0, length = 0;
            QString colour;  // empty: the label's own text colour
            QString text;
            QFont font;
        };
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        doc.setHtml(html);
        std::vector<Run> runs;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                if (!f.isValid()) continue;
                const QTextCharFormat format = f.charFormat();
                const QString colour = format.hasProperty(QTextFormat::ForegroundBrush)
                                           ? format.foreground().color().name(QColor::HexArgb)
                                           : QString();
                runs.push_back({f.position(), f.length(), colour, f.text(), format.font().resolve(label->font())});
            }
        std::vector<QString> colours;
        for (const Run& run : runs)
            if (!without_emoji(run.text).trimmed().isEmpty() &&
                std::find(colours.begin(), colours.end(), run.colour) == colours.end())
                colours.push_back(run.colour);
        if (colours.size() < 2) return;
        // The text with every run not in `kept` drawn transparent: laid out as it stands.
        const auto only = [&](const std::optional<QString>& kept) {
            QTextDocument copy;
            copy.setDefaultFont(label->font());
            copy.setHtml(html);
            QTextCursor cursor(&copy);
            for (const Run& run : runs) {
                const bool keep = kept && run.colour == *kept && !has_emoji(run.text);
                if (keep) continue;
                cursor.setPosition(run.start);
                cursor.setPosition(run.start + run.length, QTextCursor::KeepAnchor);
                QTextCharFormat clear;
                clear.setForeground(QColor(Qt::transparent));
                cursor.mergeCharFormat(clear);
            }
            return copy.toHtml();
        };
        const QString none = only(std::nullopt);
        label->setText(none);
        const QImage without = render_again(r);
        for (const QString& colour : colours) {
            QString words;
            QFont font = label->font();
            double need = 0.0;
            for (const Run& run : runs) {
                if (run.colour != colour || without_emoji(run.text).trimmed().isEmpty()) continue;
                words += run.text;
                if (const double n = required_ratio(run.font); n > need) {
                    need = n;
                    font = run.font;
                }
            }
            label->setText(only(colour));
            const QImage with = render_again(r);
            const QString shade = colour.isEmpty() ? QStringLiteral("the text's colour") : colour;
            report_ink(label, words.simplified(), font, compare_renderings(with, without), TEXT_MIN_RATIO,
                       QStringLiteral("words in %1 of a rich text: ").arg(shade));
        }
        label->setText(html);
    }

    // What a widget of the program paints itself, beyond what the toolkit's widgets draw (a
    // table's "no records" line, a badge's figure): each text it draws, read with the widget
    // painted again without it. Item views are read in their viewport, outside their cells.
    static bool is_programs_own(const QWidget* w) {
        return std::string(typeid(*w).name()).find("tessaro") != std::string::npos;
    }

    static bool draws_its_text_as_a_widget(const QWidget* w) {
        return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
               qobject_cast<const QGroupBox*>(w) || qobject_cast<const QTabBar*>(w) ||
               qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
               qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QMenu*>(w) ||
               qobject_cast<const QMenuBar*>(w);
    }

    // `target`'s own paint (no background, no children) on a picture of its size, through a
    // device that notes each text drawn and leaves out the one numbered `drop`.
    static QImage own_paint(QWidget* target, int drop, std::vector<TextNotingEngine::Text>* texts) {
        QImage image(target->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        TextNotingDevice device(image, drop);
        target->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
        if (texts) *texts = device.texts();
        return image;
    }

    // While it lives, `target` paints `picture` in place of its own paint; its background and
    // children are drawn as ever.
    class PaintedInstead final : public QObject {
    public:
        PaintedInstead(QWidget* target, QImage picture) : _target(target), _picture(std::move(picture)) {
            target->installEventFilter(this);
        }
        ~PaintedInstead() override {
            if (_target) _target->removeEventFilter(this);
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (watched != _target || event->type() != QEvent::Paint) return false;
            QPainter painter(_target);
            painter.drawImage(0, 0, _picture);
            return true;
        }

    private:
        QPointer<QWidget> _target;
        QImage _picture;
    };

    void check_own_painted_texts(QWidget* w) {
        if (!is_programs_own(w) || draws_its_text_as_a_widget(w) || !w->isEnabled()) return;
        auto* view = qobject_cast<QAbstractItemView*>(w);
        if (!view && qobject_cast<QAbstractScrollArea*>(w)) return;  // a chart's view: its items are read
        QWidget* target = view ? view->viewport() : w;
        if (!shown(target)) return;
        const QRect target_in_window = in_window(target);
        if (target != &_window && !scrolled_into_view(target, target_in_window)) return;
        const QRect drawn = target_in_window & drawn_part(target) & _picture.rect();
        if (drawn.width() < 4 || drawn.height() < 4) return;
        std::vector<TextNotingEngine::Text> texts;
        own_paint(target, -1, &texts);
        for (int i = 0; i < int(texts.size()); ++i) {
            const TextNotingEngine::Text& t = texts[size_t(i)];
            if (t.text.trimmed().isEmpty() || (view && in_a_cell(view, t.rect))) continue;
            const QRect r = t.rect.translated(target_in_window.topLeft()) & drawn;
            if (r.width() < 2 || r.height() < 2) continue;
            QImage without;
            {
                const PaintedInstead instead(target, own_paint(target, i, nullptr));
                without = render_again(r);
            }
            report_ink(w, t.text, t.font, compare_renderings(crop(r), without), TEXT_MIN_RATIO,
                       QStringLiteral("painted "));
        }
    }

    // Whether `r` (in the viewport) meets a shown cell of `view`: the cells' texts are read as cells.
    static bool in_a_cell(QAbstractItemView* view, const QRect& r) { return view->indexAt(r.center()).isValid(); }

    // A header's words drawn wider than the room its section's style leaves them are cut there,
    // whatever size the style measured for the section; words drawn shortened are cut too.
    void check_header_drawn_cut(QHeaderView* header) {
        QAbstractItemModel* model = header->model();
        if (!model || header->orientation() != Qt::Horizontal || !shown(header->viewport())) return;
        std::vector<TextNotingEngine::Text> texts;
        own_paint(header->viewport(), -1, &texts);
        const int view_width = header->viewport()->width();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (header->isSectionHidden(logical)) continue;
            const QString text = model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
            const int left = header->sectionViewportPosition(logical);
            const int size = header->sectionSize(logical);
            if (text.trimmed().isEmpty() || left + size <= 0 || left >= view_width) continue;
            QString drawn;
            QRect words;
            for (const TextNotingEngine::Text& t : texts) {
                const int centre = t.rect.center().x();
                if (centre < left || centre >= left + size) continue;
                drawn += t.text;
                words |= t.rect;
            }
            if (drawn.trimmed().isEmpty()) continue;
            QStyleOptionHeader opt;
            (header->*(&HeaderAccess::initStyleOptionForIndex))(&opt, logical);
            opt.rect = QRect(left, 0, size, header->viewport()->height());
            const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &opt, header);
            if (drawn.simplified() != text.simplified())
                add(header, text, QStringLiteral("header %1 is cut: drawn as %2").arg(quoted(text), quoted(drawn)));
            else if (words.width() > label.width() + SLACK_PX)
                add(header, text, QStringLiteral("header %1 is cut: its words take %2 px, its section leaves them %3")
                                      .arg(quoted(text)).arg(words.width()).arg(label.width()));
        }
    }

    // ---- fields ----

    // A text input, number box or combo box (a line edit inside one of the latter is the box's).
    static bool is_field(const QWidget* w) {
        if (qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w)) return true;
        if (qobject_cast<const QLineEdit*>(w))
            return !qobject_cast<const QAbstractSpinBox*>(w->parentWidget()) &&
                   !qobject_cast<const QComboBox*>(w->parentWidget());
        if (auto* text = qobject_cast<const QTextEdit*>(w)) return !text->isReadOnly() && text->frameShape() != QFrame::NoFrame;
        if (auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return !plain->isReadOnly();
        return false;
    }

    static QString field_kind(const QWidget* w) {
        if (qobject_cast<const QAbstractSpinBox*>(w)) return QStringLiteral("number box");
        if (qobject_cast<const QComboBox*>(w)) return QStringLiteral("combo box");
        return QStringLiteral("text input");
    }

    struct FieldRead {
        QWidget* widget = nullptr;
        QRgb fill = 0, ground = 0;
        double ratio = 1.0;
    };

    // The lines `inset` pixels inside each side of `r`: top, bottom, left, right.
    static std::array<QRect, 4> outer_lines(const QRect& r, int inset) {
        return {QRect(r.left(), r.top() + inset, r.width(), 1), QRect(r.left(), r.bottom() - inset, r.width(), 1),
                QRect(r.left() + inset, r.top(), 1, r.height()), QRect(r.right() - inset, r.top(), 1, r.height())};
    }

    struct ShapeRead {
        QRgb fill = 0, ground = 0, edge = 0;
        double fill_ratio = 1.0, edge_ratio = 1.0;
    };

    // The fill (inside the edge) and the edge of `w` against the ground in a ring just outside
    // it; the edge by its strongest outer line, as a button's (a field may be a line beneath).
    // With `widen`, the ring is read inside the first holder that holds it whole (a holder drawn
    // tight around the field's own holder).
    std::optional<ShapeRead> read_shape(QWidget* w, bool widen = false) const {
        const QRect r = in_window(w);
        if (!scrolled_into_view(w, r) || r.width() < 4 * BUTTON_BORDER_PX || r.height() < 4 * BUTTON_BORDER_PX)
            return std::nullopt;
        const std::optional<QRgb> ground = ground_around(w, r, widen);
        if (!ground) return std::nullopt;
        ShapeRead read;
        read.ground = read.edge = *ground;
        read.fill = median_of(_picture, button_inside(r) & drawn_part(w));
        read.fill_ratio = contrast_ratio(read.fill, *ground);
        for (int inset = 0; inset < BUTTON_BORDER_PX; ++inset)
            for (const QRect& side : outer_lines(r, inset)) {
                const QRgb c = median_of(_picture, side & drawn_part(w));
                if (const double ratio = contrast_ratio(c, *ground); ratio > read.edge_ratio) {
                    read.edge_ratio = ratio;
                    read.edge = c;
                }
            }
        return read;
    }

    // A field reads as one by a fill that stands out from its ground, or an edge that reads there
    // as a line. One drawn flat inside a holder of its height (the top strip's data box, the lot
    // box between its steps) takes its shape from the holder, which is read instead. Inside an
    // item view (a cell's editor) or a calendar a field is the view's.
    void check_field_shape(QWidget* w) {
        constexpr double FLAT_RATIO = 1.05;
        constexpr int HOLDER_EXTRA_HEIGHT_PX = 16;
        for (QWidget* p = w->parentWidget(); p && p != &_window; p = p->parentWidget())
            if (qobject_cast<QAbstractItemView*>(p) || qobject_cast<QCalendarWidget*>(p)) return;
        const std::optional<ShapeRead> own = read_shape(w);
        if (!own) return;
        (w->isEnabled() ? _live_fields : _disabled_fields).push_back({w, own->fill, own->ground, own->fill_ratio});
        if (!w->isEnabled()) return;
        ShapeRead shape = *own;
        QString holder_name;
        QWidget* holder = w->parentWidget();
        if (own->fill_ratio < FLAT_RATIO && own->edge_ratio < FLAT_RATIO && holder && holder != &_window &&
            holder->height() <= w->height() + HOLDER_EXTRA_HEIGHT_PX) {
            if (const std::optional<ShapeRead> held = read_shape(holder, true)) {
                shape = *held;
                holder_name = QStringLiteral(" (its holder %1)").arg(object_name(holder, QString()));
            }
        }
        if (shape.fill_ratio >= FIELD_FILL_MIN_RATIO || shape.edge_ratio >= FIELD_EDGE_MIN_RATIO) return;
        add(w, control_text(w),
            QStringLiteral("%1 is no shape on its ground%2: fill %3 (%4:1) and edge %5 (%6:1) on %7, needs %8:1 for "
                           "its fill or %9:1 for its edge")
                .arg(field_kind(w), holder_name, hex(shape.fill)).arg(shape.fill_ratio, 0, 'f', 2)
                .arg(hex(shape.edge)).arg(shape.edge_ratio, 0, 'f', 2).arg(hex(shape.ground))
                .arg(FIELD_FILL_MIN_RATIO, 0, 'f', 1).arg(FIELD_EDGE_MIN_RATIO, 0, 'f', 1));
    }

    // A disabled control stands closer to its ground than a live one in the same window: its
    // words read weaker than the weakest live words of its kind, a disabled field's fill stands
    // out no more than the faintest live field's. Otherwise it reads as the livelier one.
    void check_disabled_stand_back() {
        const auto kind_of_text = [](const QWidget* w) {
            if (qobject_cast<const QCheckBox*>(w)) return QStringLiteral("check box");
            if (qobject_cast<const QRadioButton*>(w)) return QStringLiteral("radio button");
            return QStringLiteral("label");
        };
        for (const TextRead& off : _disabled_reads) {
            if (!off.ink.drawn) continue;
            const TextRead* weakest = nullptr;
            for (const TextRead& live : _enabled_reads)
                if (live.ink.drawn && kind_of_text(live.widget) == kind_of_text(off.widget) &&
                    (!weakest || live.ink.ratio < weakest->ink.ratio))
                    weakest = &live;
            if (!weakest || off.ink.ratio < weakest->ink.ratio) continue;
            add(off.widget, off.text,
                QStringLiteral("disabled %1 %2 reads %3:1 (%4 on %5), no weaker than the live %1 %6 at %7:1: a disabled "
                               "control stands closer to its ground")
                    .arg(kind_of_text(off.widget), quoted(off.text)).arg(off.ink.ratio, 0, 'f', 2)
                    .arg(hex(off.ink.ink), hex(off.ink.background))
                    .arg(quoted(weakest->text)).arg(weakest->ink.ratio, 0, 'f', 2));
        }
        // Fields of every kind: a disabled text input beside a live list is drawn back from it too.
        for (const FieldRead& off : _disabled_fields) {
            const FieldRead* faintest = nullptr;
            for (const FieldRead& live : _live_fields)
                if (!faintest || live.ratio < faintest->ratio) faintest = &live;
            if (!faintest || off.ratio <= faintest->ratio + FIELD_FILL_MEASURING_ERROR) continue;
            add(off.widget, control_text(off.widget),
                QStringLiteral("disabled %1 stands out more than a live field: fill %2 on %3 at %4:1, the live %5's %6 "
                               "at %7:1")
                    .arg(field_kind(off.widget), hex(off.fill), hex(off.ground)).arg(off.ratio, 0, 'f', 2)
                    .arg(object_name(faintest->widget, control_text(faintest->widget)), hex(faintest->fill))
                    .arg(faintest->ratio, 0, 'f', 2));
        }
    }

    std::vector<TextRead> _enabled_reads, _disabled_reads;
    std::vector<FieldRead> _live_fields, _disabled_fields;

    QWidget& _window;
    QWidget* _part;
    CheckContext _context;
    QImage _picture;
    bool _dark = false;
    std::vector<QRect> _drawn_whole_only;
    std::vector<Finding> _findings;
    std::set<QString> _seen;
};

}  // namespace

QString Finding::line() const {
    return QStringList{window, object, theme, language, size, what}.join(QStringLiteral(" / "));
}

double contrast_ratio(unsigned rgb_a, unsigned rgb_b) {
    const double a = luminance(rgb_a);
    const double b = luminance(rgb_b);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

bool has_vietnamese_letter(const QString& text) {
    for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
        switch (c.unicode()) {
        case 0x0110:  // Đ
        case 0x0111:  // đ
        case 0x0300:  // grave
        case 0x0301:  // acute
        case 0x0302:  // circumflex
        case 0x0303:  // tilde
        case 0x0306:  // breve
        case 0x0309:  // hook above
        case 0x031B:  // horn
        case 0x0323:  // dot below
            return true;
        default: break;
        }
    }
    return false;
}

QImage render_part(QWidget& window, const QRect& r) { return render_part_of(window, r, drawn_whole_only(window)); }

std::vector<Finding> check_window(QWidget& window, const CheckContext& context, QWidget* part) {
    return Checker(window, context, part).run();
}

// ---- allow-list ----

namespace {

// "*" stands for any run of characters; everything else is itself.
bool field_matches(const QString& pattern, const QString& value) {
    if (pattern == QLatin1String("*")) return true;
    if (!pattern.contains(QLatin1Char('*'))) return pattern == value;
    QStringList parts = pattern.split(QLatin1Char('*'));
    for (QString& part : parts) part = QRegularExpression::escape(part);
    const QString expression = parts.join(QStringLiteral(".*"));
    return QRegularExpression(QRegularExpression::anchoredPattern(expression),
                              QRegularExpression::DotMatchesEverythingOption)
        .match(value)
        .hasMatch();
}

}  // namespace

bool AllowRule::matches(const Finding& f) const {
    return field_matches(window, f.window) && field_matches(object, f.object) && field_matches(theme, f.theme) &&
           field_matches(language, f.language) && field_matches(size, f.size) && field_matches(what, f.what);
}

const AllowRule* AllowList::find(const Finding& finding) const {
    for (const AllowRule& rule : rules)
        if (rule.matches(finding)) return &rule;
    return nullptr;
}

AllowList read_allow_list(const QString& text) {
    AllowList list;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype hash = line.indexOf(QStringLiteral(" # "));
        const QString reason = hash < 0 ? QString() : line.mid(hash + 3).trimmed();
        const QStringList fields = (hash < 0 ? line : line.left(hash)).split(QStringLiteral(" | "));
        if (fields.size() != 6) {
            list.errors << QStringLiteral("line %1: six fields separated by \" | \" expected: %2").arg(i + 1).arg(line);
            continue;
        }
        if (reason.isEmpty()) {
            list.errors << QStringLiteral("line %1 gives no reason: %2").arg(i + 1).arg(line);
            continue;
        }
        AllowRule rule{fields[0].trimmed(), fields[1].trimmed(), fields[2].trimmed(), fields[3].trimmed(),
                       fields[4].trimmed(), fields[5].trimmed(), reason, i + 1};
        list.rules.push_back(rule);
    }
    return list;
}

}  // namespace tessaro::uicheck
