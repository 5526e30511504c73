/*
 * Serves the journal's four fixed tag lists, builds the open note from a chosen emotion and free
 * text, and decides how a refused order is reported. Each list is built on its first call and then
 * shared by reference for the rest of the run. The note builder recognises "nothing chosen" by
 * comparing with the front of the emotion list, so that item's text and place both matter. Of the
 * two refusal helpers, one tells a null message from an empty one and the other treats both alike.
 */
#include "trading/journal_tags.h"

#include "support/action_result.h"

namespace tessaro {

namespace {
// The literals hold accented letters and emoji, so each is decoded as UTF-8; a Latin-1 conversion
// would split such a character into several wrong ones.
QStringList utf8_list(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* item : items) out << QString::fromUtf8(item);
    return out;
}
}  // namespace

const QStringList& JournalTags::EMOTIONS() {
    static const QStringList list = utf8_list({"-- Chọn cảm xúc --", "😇 Tự tin", "😐 Bình thản", "😨 Lo lắng",
                                               "🔥 FOMO", "😡 Cay cú"});
    return list;
}

const QStringList& JournalTags::PRESETS() {
    static const QStringList list = utf8_list({"-- Lý do vào lệnh --",
                                               "Phá vỡ (Breakout)",
                                               "Phá vỡ giả",
                                               "Hồi về hỗ trợ/kháng cự",
                                               "Từ chối giá tại hỗ trợ/kháng cự",
                                               "Vùng cung/cầu",
                                               "Khối lệnh (Order Block)",
                                               "Quét thanh khoản",
                                               "Săn Stoploss",
                                               "Tiếp diễn xu hướng",
                                               "Đảo chiều xu hướng",
                                               "Hồi giá (Pullback)",
                                               "Thoái lui Fibonacci",
                                               "Mở rộng Fibonacci",
                                               "Phân kỳ",
                                               "Phân kỳ ẩn",
                                               "Hành động giá",
                                               "Nến nhấn chìm",
                                               "Nến rút chân",
                                               "Nến trong",
                                               "Bật lại EMA",
                                               "Giao cắt MA",
                                               "Giao dịch trong vùng giá",
                                               "Phá vỡ theo phiên",
                                               "Biến động do tin tức"});
    return list;
}

// The emotions plus one more, behind a placeholder of its own. open_note compares with the
// placeholder of EMOTIONS only, not with this one.
const QStringList& JournalTags::CLOSE_PSYCHOLOGY() {
    static const QStringList list = utf8_list({"-- Chọn trạng thái --", "😇 Tự tin", "😐 Bình thản", "😨 Lo lắng",
                                               "🔥 FOMO", "😡 Cay cú", "💎 Kiên nhẫn"});
    return list;
}

const QStringList& JournalTags::CLOSE_REASONS() {
    static const QStringList list = utf8_list({"-- Chọn lý do --", "🎯 Chạm TP", "🛡️ Chạm SL", "📉 Đảo chiều",
                                               "⚠️ Tin tức", "🙋 Đóng non", "💔 Cắt lỗ tay"});
    return list;
}

QString JournalTags::open_note(const std::optional<QString>& emotion, const QString& journal) {
    const QString text = journal.trimmed();
    // The optional is tested before it is dereferenced, so the order of these conditions matters.
    // With "😡 Cay cú" and " late exit " the result is "[😡 Cay cú] late exit"; an empty journal
    // still gives the tag, followed by a space.
    if (!emotion || emotion->isEmpty() || *emotion == EMOTIONS().front()) return text;
    return QStringLiteral("[") + *emotion + QStringLiteral("] ") + text;
}

bool engine_told_trader(const ActionResult& result) {
    if (result.ok) return false;
    const QString& m = result.message;
    // Null and empty differ here: a null QString counts as told, while an empty but non-null one
    // matches none of the texts below and returns false.
    if (m.isNull()) return true;
    static const QString level_vi = QString::fromUtf8("Đang khóa giao dịch do vi phạm Level");
    static const QString level_en = QStringLiteral("Trading is locked due to a Level violation");
    static const QString lock_prefix = QString::fromUtf8("Đang khóa ");
    static const QString violation = QString::fromUtf8("Vi phạm lock (giảm level)");
    // Whole texts are compared exactly, accents and case included, so a reworded engine message
    // would no longer be recognised. Only the lock prefix leaves the ending open.
    return m == level_vi || m == level_en || m == QStringLiteral("Capital discipline lock") || m == violation ||
           m.startsWith(lock_prefix);
}

QString refusal_message(const ActionResult& result) {
    // isEmpty() also holds for a null message, so both get the fallback text.
    return result.message.isEmpty() ? QString::fromUtf8("Không xác định") : result.message;
}

}  // namespace tessaro
