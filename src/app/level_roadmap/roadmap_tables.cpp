/*
 * Turns a profile and a level into the roadmap's wording: one focus line, a list of goals and a
 * list of unlocks. Three constant tables hold the Vietnamese and English texts side by side, and a
 * single lookup scans whichever table it is handed and picks the language at each call. A profile
 * the tables do not know is read as DISCIPLINED, and a level without a row gets one general line,
 * so the lists handed out are not empty. No state is kept, so the functions can be called in any
 * order. Rows come back in table order, which is also their order on screen.
 */
#include "app/level_roadmap/roadmap_tables.h"

#include "support/ui_text.h"

#include <iterator>

namespace tessaro::roadmap {

namespace {

// The profile and level together are the key, and several rows may share it, one for each line
// shown. The pointers refer to string literals, which live as long as the program, so nothing here
// owns or frees text. Both languages sit in one row so that a translation cannot drift away from
// its counterpart.
struct Entry {
    const char* profile;
    int level;
    const char* vi;
    const char* en;
};

// One row for each key: focus_line uses just the first match, so a second row for the same profile
// and level would go unseen. PRO has a row at level 6 alone; at any other level it gets the
// general line.
constexpr Entry FOCUS[] = {
    {"FOUNDATION", 1, "Quan sát giá · Kiên nhẫn · Tránh giao dịch vội", "Observe price · Stay patient · Avoid impulsive trades"},
    {"FOUNDATION", 2, "Một vị thế · Lập kế hoạch rủi ro", "Single position · Plan risk"},
    {"FOUNDATION", 3, "Xác suất · Số lượng lệnh đủ lớn", "Probability · Build a meaningful sample"},
    {"FOUNDATION", 4, "Bảo toàn vốn · Kiểm soát sụt giảm", "Protect capital · Control drawdown"},
    {"FOUNDATION", 5, "Tăng quy mô · Giữ chất lượng quyết định", "Scale up · Preserve decision quality"},
    {"FOUNDATION", 6, "Tự do hơn · Kỷ luật vẫn giữ nguyên", "More freedom · Same discipline"},
    {"DISCIPLINED", 1, "Số lượng lệnh đủ lớn · Kiểm soát sụt giảm", "Meaningful sample · Drawdown control"},
    {"DISCIPLINED", 2, "Tăng nhịp giao dịch · Giữ hiệu suất ổn định", "Increase pace · Keep performance stable"},
    {"DISCIPLINED", 3, "Lọc cơ hội chất lượng · Kiên nhẫn", "Filter high-quality setups · Stay patient"},
    {"DISCIPLINED", 4, "Quản lý nhiều vị thế · Giữ rủi ro có kiểm soát", "Manage multiple positions · Keep risk controlled"},
    {"DISCIPLINED", 5, "Kiểm chứng phương pháp trên số lượng lệnh lớn", "Validate a trading edge on a large sample"},
    {"DISCIPLINED", 6, "Duy trì kết quả trong môi trường tự do", "Maintain the edge with more freedom"},
    {"PRO", 6, "Tối ưu hiệu suất · Đánh giá chuyên sâu", "Optimize performance · Deep review"},
};

// Rows with the same key form one list, shown in the order written here; a goal is added by adding
// a row. The header's goals panel puts these texts into a rich-text label, so a "<" or "&" in a
// text would be read as markup and has to be written as an entity.
constexpr Entry GOALS[] = {
    {"FOUNDATION", 1, "Quan sát đủ lâu trước khi hành động", "Observe long enough before acting"},
    {"FOUNDATION", 1, "Nhận biết nhịp tăng, giảm và hồi của giá", "Recognize rises, declines and pullbacks"},
    {"FOUNDATION", 1, "Không giao dịch chỉ vì sợ bỏ lỡ cơ hội", "Do not trade just because you fear missing out"},
    {"FOUNDATION", 2, "Mỗi lần chỉ giữ một vị thế", "Hold only one position at a time"},
    {"FOUNDATION", 2, "Xác định điểm dừng lỗ và mức rủi ro trước khi vào lệnh", "Define the stop loss and risk before entry"},
    {"FOUNDATION", 2, "Thực hiện đủ số lệnh mà vẫn giữ đúng quy trình", "Complete enough trades without abandoning the process"},
    {"FOUNDATION", 3, "Hoàn thành đủ số lệnh để kết quả có ý nghĩa hơn", "Build enough trades for the results to become meaningful"},
    {"FOUNDATION", 3, "Đưa hệ số lợi nhuận về mức yêu cầu", "Bring Profit Factor up to the required level"},
    {"FOUNDATION", 3, "Đánh giá cả chuỗi lệnh thay vì vài lệnh riêng lẻ", "Judge the full sample instead of a few isolated trades"},
    {"FOUNDATION", 4, "Giữ mức sụt giảm vốn dưới giới hạn", "Keep drawdown below the limit"},
    {"FOUNDATION", 4, "Không tăng rủi ro để cố gỡ lỗ", "Do not increase risk to recover losses"},
    {"FOUNDATION", 4, "Chấp nhận tạm dừng khi vi phạm giới hạn", "Accept a pause when a limit is breached"},
    {"FOUNDATION", 5, "Tăng số vị thế nhưng vẫn giữ cùng quy trình", "Increase position count without changing the process"},
    {"FOUNDATION", 5, "Giữ hệ số lợi nhuận và sụt giảm vốn trong giới hạn", "Keep Profit Factor and drawdown within limits"},
    {"FOUNDATION", 5, "Không tăng quy mô chỉ vì vừa có chuỗi thắng", "Do not scale up just because of a recent winning streak"},
    {"FOUNDATION", 6, "Duy trì chất lượng quyết định khi ít bị giới hạn hơn", "Maintain your trading edge with fewer restrictions"},
    {"FOUNDATION", 6, "Giữ mức sụt giảm vốn trong ngưỡng an toàn", "Keep drawdown within the safe range"},
    {"FOUNDATION", 6, "Biến quy trình tốt thành thói quen", "Turn a sound process into a habit"},
    {"DISCIPLINED", 1, "Hoàn thành đủ số lệnh để đánh giá ổn định hơn", "Build enough trades for a more reliable evaluation"},
    {"DISCIPLINED", 1, "Giữ mức sụt giảm vốn và rủi ro mỗi lệnh trong giới hạn", "Keep drawdown and per-trade risk within limits"},
    {"DISCIPLINED", 1, "Không tăng rủi ro sau chuỗi thắng hoặc thua", "Do not increase risk after a winning or losing streak"},
    {"DISCIPLINED", 2, "Tăng số lệnh nhưng không làm chất lượng giảm", "Increase trade count without reducing quality"},
    {"DISCIPLINED", 2, "Đưa hệ số lợi nhuận đạt mức yêu cầu", "Bring Profit Factor up to the required level"},
    {"DISCIPLINED", 2, "Giữ mức sụt giảm vốn trong giới hạn", "Keep drawdown within the limit"},
    {"DISCIPLINED", 3, "Chỉ giao dịch khi điều kiện vào lệnh rõ ràng", "Trade only when the entry conditions are clear"},
    {"DISCIPLINED", 3, "Kiên nhẫn khi thị trường đi ngang", "Stay patient in sideways markets"},
    {"DISCIPLINED", 3, "Giữ hệ số lợi nhuận và chuỗi thua trong giới hạn", "Keep Profit Factor and the losing streak within limits"},
    {"DISCIPLINED", 4, "Quản lý nhiều vị thế mà vẫn tuân thủ rủi ro từng lệnh", "Manage multiple positions while respecting per-trade risk"},
    {"DISCIPLINED", 4, "Theo dõi tác động của các vị thế đang mở lên tài khoản", "Watch how open positions affect the account together"},
    {"DISCIPLINED", 4, "Giữ kỷ luật khi số vị thế tăng", "Stay disciplined as position count increases"},
    {"DISCIPLINED", 5, "Kiểm chứng phương pháp trên số lượng lệnh lớn", "Validate the trading edge over a large sample"},
    {"DISCIPLINED", 5, "Giữ sụt giảm vốn trong giới hạn chặt hơn", "Keep drawdown within a tighter limit"},
    {"DISCIPLINED", 5, "Duy trì kết quả ổn định khi dùng nhiều công cụ hơn", "Maintain stable results with more tools available"},
    {"DISCIPLINED", 6, "Duy trì chất lượng quyết định khi ít bị giới hạn hơn", "Maintain the trading edge with fewer restrictions"},
    {"DISCIPLINED", 6, "Giữ sụt giảm vốn dưới ngưỡng an toàn", "Keep drawdown below the safe threshold"},
    {"DISCIPLINED", 6, "Tập trung vào tính ổn định dài hạn", "Focus on long-term consistency"},
    {"PRO", 6, "Đánh giá chiến lược trên số lượng lệnh đủ lớn", "Evaluate the strategy over a meaningful sample"},
    {"PRO", 6, "Theo dõi hệ số lợi nhuận, sụt giảm vốn và tính ổn định", "Track Profit Factor, drawdown and consistency"},
    {"PRO", 6, "Duy trì hiệu suất có thể lặp lại", "Maintain repeatable performance"},
};

// A row stands under the level being worked on, not the level at which the feature is already
// open: FOUNDATION level 3 lists the three simultaneous positions that come next. Level 6 has a
// single row saying that everything is open. The speeds, leverages and position counts are display
// text; changing one here does not change the limit itself, so the two have to be kept in step.
constexpr Entry UNLOCKS[] = {
    {"FOUNDATION", 1, "Mở nạp vốn", "Enable deposits"},
    {"FOUNDATION", 1, "Mở luyện tập mức Dễ", "Unlock Easy practice"},
    {"FOUNDATION", 1, "Tốc độ phát lại tối đa x25", "Maximum replay speed x25"},
    {"FOUNDATION", 2, "Hiện trục giá và thời gian", "Show price and time axes"},
    {"FOUNDATION", 2, "Tốc độ phát lại tối đa x30", "Maximum replay speed x30"},
    {"FOUNDATION", 2, "Đòn bẩy tối đa x500", "Maximum leverage x500"},
    {"FOUNDATION", 2, "Mở đóng lệnh thủ công", "Unlock manual close"},
    {"FOUNDATION", 3, "Mở giao dịch một chạm", "Unlock one-click trading"},
    {"FOUNDATION", 3, "Tối đa 3 vị thế đồng thời", "Up to 3 simultaneous positions"},
    {"FOUNDATION", 4, "Đòn bẩy tối đa x1000", "Maximum leverage x1000"},
    {"FOUNDATION", 4, "Mở luyện tập mức Trung bình", "Unlock Medium practice"},
    {"FOUNDATION", 4, "Tối đa 5 vị thế đồng thời", "Up to 5 simultaneous positions"},
    {"FOUNDATION", 5, "Mở toàn bộ mức đòn bẩy", "Unlock full leverage range"},
    {"FOUNDATION", 5, "Mở giao dịch tự động", "Unlock auto trading"},
    {"FOUNDATION", 5, "Tự do quản lý hạn mức nạp", "Manage deposit limits freely"},
    {"FOUNDATION", 5, "Không giới hạn vị thế", "Unlimited positions"},
    {"FOUNDATION", 5, "Mở dịch biểu đồ", "Unlock chart offset"},
    {"FOUNDATION", 5, "Cho phép cập nhật ngày bất kỳ", "Allow updates from any date"},
    {"FOUNDATION", 6, "Đã mở toàn bộ chức năng luyện tập theo cấp", "All Level Training features unlocked"},
    {"DISCIPLINED", 1, "Mở đóng lệnh thủ công", "Unlock manual close"},
    {"DISCIPLINED", 1, "Mở luyện tập mức Dễ", "Unlock Easy practice"},
    {"DISCIPLINED", 1, "Tốc độ phát lại tối đa x30", "Maximum replay speed x30"},
    {"DISCIPLINED", 2, "Mở giao dịch một chạm", "Unlock one-click trading"},
    {"DISCIPLINED", 2, "Hiện trục giá và thời gian", "Show price and time axes"},
    {"DISCIPLINED", 2, "Đòn bẩy tối đa x500", "Maximum leverage x500"},
    {"DISCIPLINED", 3, "Tối đa 3 vị thế đồng thời", "Up to 3 simultaneous positions"},
    {"DISCIPLINED", 4, "Đòn bẩy tối đa x1000", "Maximum leverage x1000"},
    {"DISCIPLINED", 4, "Mở luyện tập mức Trung bình", "Unlock Medium practice"},
    {"DISCIPLINED", 4, "Tối đa 10 vị thế đồng thời", "Up to 10 simultaneous positions"},
    {"DISCIPLINED", 5, "Mở toàn bộ mức đòn bẩy", "Unlock full leverage range"},
    {"DISCIPLINED", 5, "Mở giao dịch tự động", "Unlock auto trading"},
    {"DISCIPLINED", 5, "Tự do quản lý hạn mức nạp", "Manage deposit limits freely"},
    {"DISCIPLINED", 5, "Không giới hạn vị thế", "Unlimited positions"},
    {"DISCIPLINED", 5, "Mở dịch biểu đồ", "Unlock chart offset"},
    {"DISCIPLINED", 5, "Cho phép cập nhật ngày bất kỳ", "Allow updates from any date"},
    {"DISCIPLINED", 6, "Đã mở toàn bộ chức năng luyện tập theo cấp", "All Level Training features unlocked"},
    {"PRO", 6, "Đã mở toàn bộ chức năng luyện tập theo cấp", "All Level Training features unlocked"},
};

// The table's own profile code for `profile`; "DISCIPLINED" for any other text.
QString table_profile(const QString& profile) {
    // The comparison is exact and case-sensitive, so "pro" and an empty profile both end up with
    // the DISCIPLINED texts. This affects the wording alone: the header's badge still shows the
    // profile as it was stored, with the general accent colour.
    if (profile == QLatin1String("FOUNDATION") || profile == QLatin1String("DISCIPLINED") ||
        profile == QLatin1String("PRO"))
        return profile;
    return QStringLiteral("DISCIPLINED");
}

// Collects the rows of one table that match the profile and level, and may return an empty list;
// each caller supplies its own general line for that. The array is taken by reference so that its
// length N is deduced, and a table can grow without a count to update.
template <std::size_t N>
QStringList pick(const Entry (&table)[N], const QString& profile, long long level) {
    // The profile is mapped once before the scan, so every row is compared with the same known
    // code.
    const QString code = table_profile(profile);
    QStringList out;
    // The scan runs to the end instead of stopping at the first match, because a key can have
    // several rows. FOUNDATION level 3 in UNLOCKS gives two texts, DISCIPLINED level 3 gives one.
    // `e.level` is widened to long long for the comparison, so a very large level is not cut down
    // to a valid one; it matches nothing.
    for (const Entry& e : table)
        if (code == QLatin1String(e.profile) && e.level == level) out << ui_choice(e.vi, e.en);
    return out;
}

}  // namespace

// Takes the first match, and tests for an empty list beforehand because front on one is undefined.
// An unknown profile at level 2 gets the DISCIPLINED line for that level, while PRO at level 3
// finds no row and gets the general line.
QString focus_line(const QString& profile, long long level) {
    const QStringList found = pick(FOCUS, profile, level);
    return found.isEmpty() ? ui_choice("Rèn luyện có cấu trúc", "Structured practice") : found.front();
}

// Level 0, level 7 and PRO below level 6 have no rows and get a list of one general goal. Callers
// can therefore loop over the result without handling an empty list.
QStringList goal_items(const QString& profile, long long level) {
    const QStringList found = pick(GOALS, profile, level);
    if (!found.isEmpty()) return found;
    return {ui_choice("Tiếp tục hoàn thành các điều kiện của cấp hiện tại", "Keep working on the current Level requirements")};
}

// Follows the same pattern as goal_items with its own general line: FOUNDATION level 5 returns six
// texts, DISCIPLINED level 7 just the one. Returning `found` is cheap, as QStringList shares its
// data between copies.
QStringList unlock_items(const QString& profile, long long level) {
    const QStringList found = pick(UNLOCKS, profile, level);
    if (!found.isEmpty()) return found;
    return {ui_choice("Tiếp tục hoàn thành cấp hiện tại", "Keep working on the current Level")};
}

}  // namespace tessaro::roadmap
