#pragma once
// The update folder and the checks that stand between a downloaded installer and its start: the
// installer must be a regular file of this user inside the private update folder, and match the
// size and SHA-256 recorded beside it at download time and begin with "MZ".

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessaro {

inline constexpr long long INSTALLER_MIN_BYTES = 1'048'576;

// <local application data>/TESSARO PRO/TessaroUpdates; created private to the user (0700).
QString update_folder_path();
// Creates it (and narrows an existing one); fails with tessaro::Error carrying the system's text.
QString ensure_update_folder();

// The worker's failure texts (ui_choice at the moment they are built).
QString installer_text_size_mismatch();
QString installer_text_too_small();
QString installer_text_digest_mismatch();
QString installer_text_not_windows();
QString installer_text_not_found();

// "<installer>.sha256": the verified size and lower-case hex digest, written atomically.
QString installer_record_path(const QString& installer);
bool write_installer_record(const QString& installer, long long size, const QByteArray& sha256_hex, QString* error);

// nullopt when `installer` may run; otherwise the reason, in the interface language.
std::optional<QString> check_installer_before_run(const QString& installer);

}  // namespace tessaro
