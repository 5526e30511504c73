#pragma once
// Typing into a table's cell in place, as the trader does: the cell double-clicked open as the
// window system delivers it, its text typed over key by key, Enter.

#include "common/unasked_boxes.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace tessaro::test {

// The editor open on a cell of `table`, with the keyboard; null when none is.
inline QLineEdit* open_cell_editor(QTableWidget& table) {
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return editor && table.viewport()->isAncestorOf(editor) ? editor : nullptr;
}

// Double-clicks the cell open (the second press comes before the double click itself), types
// `text` over what it holds and presses Enter; the edit is committed once this returns.
inline void type_into_cell(QTableWidget& table, int row, int column, const QString& text) {
    const QPoint at = table.visualItemRect(table.item(row, column)).center();
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mousePress(table.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(table.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QLineEdit* editor = open_cell_editor(table);
    ASSERT_NE(editor, nullptr) << "no editor opened on the cell";
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(editor, c.toLatin1());
        } else {
            // A letter no key of the test's keyboard names (an accented one) comes as its text.
            QTest::sendKeyEvent(QTest::Press, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits the edit from the event loop.
    const UnaskedBoxWatch watch("a cell's edit was committed");
    ASSERT_TRUE(QTest::qWaitFor([&] { return table.item(row, column)->text() == text; }));
}

}  // namespace tessaro::test
