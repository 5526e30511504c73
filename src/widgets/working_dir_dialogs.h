#pragma once
// The first-run prompt of the working folder as real dialogs: message boxes and Qt's folder
// chooser, modal to an optional parent window.

#include "support/folders.h"

#include <QPointer>
#include <QWidget>

namespace tessaro {

class WorkingDirDialogs final : public WorkingDirPrompt {
public:
    explicit WorkingDirDialogs(QWidget* parent = nullptr) : _parent(parent) {}

    void information(const QString& title, const QString& text) override;
    void warning(const QString& title, const QString& text) override;
    QString choose_folder(const QString& caption, const QString& start_folder) override;
    bool retry(const QString& title, const QString& text, const QString& retry_text,
               const QString& other_text) override;

private:
    QPointer<QWidget> _parent;
};

}  // namespace tessaro
