#pragma once
// Whether a caption shows the marks Vietnamese stacks over its capitals, read from its pixels: the
// caption is drawn with capitals that carry the highest marks and with the same capitals bare, and
// the rows of ink above the bare capitals are counted, in the window and on a page of their own.

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace tessaro::test {

inline const QString STACKED_MARKS = QStringLiteral("Ỗ Ậ Ẫ Ữ Ỷ");
inline const QString BARE_CAPITALS = QStringLiteral("O A A U Y");

struct MarkRows {
    int shown = 0;  // rows of the marks' ink the window shows above the capitals
    int drawn = 0;  // rows the font draws there when nothing cuts them
};

namespace detail {

// The first row of `image` that differs from `ground` by a good part of the text's own contrast.
inline int first_ink_row(const QImage& image, const QImage& ground) {
    const auto difference = [&](int x, int y) {
        const QRgb a = image.pixel(x, y), b = ground.pixel(x, y);
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    };
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) strongest = std::max(strongest, difference(x, y));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (strongest > 0 && difference(x, y) * 5 >= strongest * 2) return y;
    return image.height();
}

}  // namespace detail

// What a line's width may fall short of its label's by rounding.
inline constexpr double LINE_SLACK_PX = 2.0;

// `show` puts a text into the caption `w` draws (in `font`), whose line is `width` px wide; the
// caption's own text is put back. As many of the marked capitals are put in as the line holds: a
// label clips a text wider than its line to its contents, margins left out.
inline MarkRows mark_rows(QWidget& w, const QFont& font, const std::function<void(const QString&)>& show,
                          const QString& own_text, int width) {
    const QFontMetrics metrics(font);
    QString marks = STACKED_MARKS, capitals = BARE_CAPITALS;
    while (marks.size() > 1 && QFontMetricsF(font).horizontalAdvance(marks) + LINE_SLACK_PX > width) {
        marks.chop(2);
        capitals.chop(2);
    }
    QWidget& window = *w.window();
    const QRect area(w.mapTo(&window, QPoint(0, 0)), w.size());
    const auto grab = [&](const QString& text) {
        show(text);
        return window.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage ground = grab(QString());
    const QImage bare = grab(capitals);
    const QImage marked = grab(marks);
    show(own_text);
    MarkRows rows;
    rows.shown = detail::first_ink_row(bare, ground) - detail::first_ink_row(marked, ground);

    const QSize page_size(metrics.horizontalAdvance(marks) + 20, 3 * metrics.height());
    const auto page = [&](const QString& text) {
        QImage image(page_size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(10, 2 * metrics.height(), text);
        return image;
    };
    const QImage blank = page(QString());
    rows.drawn = detail::first_ink_row(page(capitals), blank) - detail::first_ink_row(page(marks), blank);
    return rows;
}

}  // namespace tessaro::test
