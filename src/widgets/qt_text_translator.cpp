/*
 * Answers the toolkit's text lookups from a fixed table instead of a loaded translation file. Once
 * installed, the translator is called by Qt for each text it looks up; it checks the interface
 * language, then searches the table by context and source text. A null string means no translation
 * here, and Qt goes on to the other installed translators and finally to the source text itself.
 */
#include "widgets/qt_text_translator.h"

#include "support/ui_language.h"

#include <QCoreApplication>

#include <cstring>

namespace tessaro {

namespace {

// One entry is found by context and source together, since the same word can differ by place:
// "Save" under QPlatformTheme has no mnemonic mark, "&Save" under QFileDialog has one. The
// pointers are to string literals, so nothing is copied or freed.
struct QtText {
    const char* context;
    // Compared byte for byte, marks, colons and line breaks included. A text that differs by one
    // "&" is not found and stays untranslated.
    const char* source;
    // UTF-8 text. Markers such as %1 and %2 must stay in it, because Qt puts the values in after
    // the lookup.
    const char* vietnamese;
};

// The texts as Qt 6 writes them, with their mnemonic marks.
constexpr QtText QT_TEXTS[] = {
    {"QPlatformTheme", "Save", "Lưu"},
    {"QPlatformTheme", "Save All", "Lưu tất cả"},
    {"QPlatformTheme", "Open", "Mở"},
    {"QPlatformTheme", "&Yes", "&Có"},
    {"QPlatformTheme", "Yes to &All", "Có với &tất cả"},
    {"QPlatformTheme", "&No", "&Không"},
    {"QPlatformTheme", "N&o to All", "Không với tất &cả"},
    {"QPlatformTheme", "Abort", "Hủy bỏ"},
    {"QPlatformTheme", "Retry", "Thử lại"},
    {"QPlatformTheme", "Ignore", "Bỏ qua"},
    {"QPlatformTheme", "Close", "Đóng"},
    {"QPlatformTheme", "Cancel", "Hủy"},
    {"QPlatformTheme", "Discard", "Bỏ thay đổi"},
    {"QPlatformTheme", "Help", "Trợ giúp"},
    {"QPlatformTheme", "Apply", "Áp dụng"},
    {"QPlatformTheme", "Reset", "Đặt lại"},
    {"QPlatformTheme", "Restore Defaults", "Khôi phục mặc định"},
    {"QPlatformTheme", "Don't Save", "Không lưu"},
    {"QPlatformTheme", "Close without Saving", "Đóng không lưu"},
    {"QFileDialog", "Look in:", "Tìm trong:"},
    {"QFileDialog", "Directory:", "Thư mục:"},
    {"QFileDialog", "File &name:", "&Tên tệp:"},
    {"QFileDialog", "Files of type:", "Loại tệp:"},
    {"QFileDialog", "&Choose", "&Chọn"},
    {"QFileDialog", "&Open", "&Mở"},
    {"QFileDialog", "&Save", "&Lưu"},
    {"QFileDialog", "Back", "Quay lại"},
    {"QFileDialog", "Forward", "Tiến tới"},
    {"QFileDialog", "Parent Directory", "Thư mục cha"},
    {"QFileDialog", "Create New Folder", "Tạo thư mục mới"},
    {"QFileDialog", "List View", "Dạng danh sách"},
    {"QFileDialog", "Detail View", "Dạng chi tiết"},
    {"QFileDialog", "All Files (*)", "Mọi tệp (*)"},
    {"QFileDialog", "Directories", "Thư mục"},
    {"QFileDialog", "New Folder", "Thư mục mới"},
    {"QFileDialog", "&New Folder", "Thư mục &mới"},
    {"QFileDialog", "&Rename", "Đổi &tên"},
    {"QFileDialog", "&Delete", "&Xóa"},
    {"QFileDialog", "Show &hidden files", "Hiện tệp &ẩn"},
    {"QFileSystemModel", "Name", "Tên"},
    {"QFileSystemModel", "Size", "Kích thước"},
    {"QFileSystemModel", "Type", "Loại"},
    {"QFileSystemModel", "Kind", "Loại"},
    {"QFileSystemModel", "Date Modified", "Ngày sửa"},
    {"QFileSystemModel", "Computer", "Máy tính"},
    {"QFileSystemModel", "My Computer", "Máy tính"},
    {"QColorDialog", "Select Color", "Chọn màu"},
    {"QColorDialog", "Hu&e:", "&Sắc độ:"},
    {"QColorDialog", "&Sat:", "Bão &hòa:"},
    {"QColorDialog", "&Val:", "Độ sán&g:"},
    {"QColorDialog", "&Red:", "&Đỏ:"},
    {"QColorDialog", "&Green:", "&Xanh lá:"},
    {"QColorDialog", "Bl&ue:", "Xanh &dương:"},
    {"QColorDialog", "A&lpha channel:", "Kênh &alpha:"},
    {"QColorDialog", "&HTML:", "&Mã HTML:"},
    {"QColorDialog", "&Basic colors", "Màu &cơ bản"},
    {"QColorDialog", "&Custom colors", "Màu tù&y chỉnh"},
    {"QColorDialog", "&Add to Custom Colors", "&Thêm vào màu tùy chỉnh"},
    {"QColorDialog", "&Pick Screen Color", "&Lấy màu trên màn hình"},
    {"QColorDialog", "Cursor at %1, %2\nPress ESC to cancel", "Con trỏ tại %1, %2\nNhấn ESC để hủy"},
};

}  // namespace

// The language is read at each lookup, so a change of it needs no reinstall, but a text already on
// screen stays until its widget asks again. The disambiguation and the plural count are ignored.
// The search is linear and the first match wins, so a second entry with the same context and
// source would never be reached.
QString QtTextTranslator::translate(const char* context, const char* source_text, const char*, int) const {
    if (!context || !source_text || ui_language() != QLatin1String("vi")) return {};
    for (const QtText& t : QT_TEXTS)
        if (std::strcmp(t.context, context) == 0 && std::strcmp(t.source, source_text) == 0)
            return QString::fromUtf8(t.vietnamese);
    return {};
}

// The application owns the translator through the parent link, so the returned pointer must not be
// deleted by the caller. Qt asks the translator installed last first, so one installed after this
// goes before it.
QtTextTranslator* install_qt_text_translator(QCoreApplication* app) {
    auto* translator = new QtTextTranslator(app);
    QCoreApplication::installTranslator(translator);
    return translator;
}

}  // namespace tessaro
