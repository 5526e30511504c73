/*
 * Turns a failed save into a popup's title and text, or into nothing when no popup is due.
 * failed_save_notice() depends on what SaveFailures has recorded so far, while strategy_save_box()
 * keeps no record and answers each call with a box.
 */
#include "app/workspace_store/save_notice.h"

#include "support/ui_text.h"

namespace tessaro {

std::optional<SaveNotice> failed_save_notice(SaveFailures& failures, SaveTarget target, const QString& cause,
                                             bool for_close) {
    // Comes before the two checks below, so a failure of the strategy library or during the close
    // is still recorded though no popup follows.
    if (!failures.failed(target, cause)) return std::nullopt;
    if (target == SaveTarget::Strategies) return std::nullopt;
    if (for_close) return std::nullopt;
    // A target that matches none of the three tests gets the settings.ini text.
    const char* what = target == SaveTarget::Workspace
                           ? "Không lưu được phiên làm việc của file dữ liệu này (bố cục, biểu đồ, chỉ báo, hình vẽ, "
                             "vị thế, lệnh chờ)."
                       : target == SaveTarget::SymbolState  ? "Không lưu được lệnh và tài khoản của file dữ liệu này."
                       : target == SaveTarget::UsageJournal ? "Không lưu được nhật ký phiên sử dụng (usage_sessions.v1.json)."
                                                            : "Không lưu được cài đặt (settings.ini).";
    return SaveNotice{ui_text("Lỗi lưu dữ liệu"), ui_text(what) + QLatin1Char('\n') + ui_text(cause) +
                                                       QLatin1Char('\n') +
                                                       ui_text("Chương trình sẽ thử lại ở lần lưu sau.")};
}

SaveNotice strategy_save_box(const QString& cause) {
    return SaveNotice{ui_text("Lỗi"), ui_text(QStringLiteral("Không thể lưu chiến lược:\n") + cause)};
}

}  // namespace tessaro
