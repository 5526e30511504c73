#pragma once
// The version centre: every release of the last check with its date, its status against the
// running program and a cleaned preview of its notes; the full notes of the selected release;
// the install choice (refused for the version in use, asked first for an older one).

#include "updates/app_release.h"

#include <QDialog>
#include <QMetaType>

#include <functional>
#include <vector>

class QTableWidget;
class QTextEdit;
class QPushButton;

namespace tessaro {

class UpdatePrompts;

inline constexpr int NOTES_PREVIEW_CODE_POINTS = 550;
inline constexpr int NOTE_ROW_MIN_PX = 76;
inline constexpr int NOTE_ROW_MAX_PX = 146;
inline constexpr int NOTE_ROW_PADDING_PX = 8;

QString clean_release_notes(const QString& notes);
QString release_notes_preview(const QString& cleaned);
int fitted_note_row_height(int content_height);
// "Đang dùng", "Mới hơn" or "Bản cũ" (ui_choice).
QString release_status_text(const std::optional<AppVersionKey>& key, const std::optional<AppVersionKey>& current);
// The date part of a release host time: the text before the first "T".
QString release_date_text(const QString& published_at);

class VersionCenterDialog : public QDialog {
    Q_OBJECT
public:
    using Install = std::function<void(const AppRelease&)>;
    VersionCenterDialog(const std::vector<AppRelease>& releases, UpdatePrompts& prompts, Install install,
                        QWidget* parent = nullptr);

    QTableWidget* table = nullptr;
    QTextEdit* detail_box = nullptr;
    QPushButton* install_btn = nullptr;
    QPushButton* close_btn = nullptr;

    void _fit_note_rows();
    void _show_selected_notes();
    void _install_selected();

private:
    UpdatePrompts& _prompts;
    Install _install;
    const std::optional<AppVersionKey> current_key;
};

}  // namespace tessaro

Q_DECLARE_METATYPE(tessaro::AppRelease)
