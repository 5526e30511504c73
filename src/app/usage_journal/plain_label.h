#pragma once
// A label of the start-up mission and the exit review: its text is plain (texts may quote
// settings.ini) and its look is its own style sheet.

#include <QLabel>

namespace tessaro::detail {

inline QLabel* plain_label(const QString& text, const char* style, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setStyleSheet(QString::fromLatin1(style));
    return label;
}

}  // namespace tessaro::detail
