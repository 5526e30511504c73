#pragma once
// Qt's own texts (the standard buttons of message boxes and button boxes, the folder and file
// chooser, the file list's headers, the colour chooser) in the interface language: Vietnamese
// while the interface is Vietnamese; with English, Qt keeps its own English.

#include <QTranslator>

class QCoreApplication;

namespace tessaro {

class QtTextTranslator final : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* source_text, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

// Creates the translator as a child of `app` and installs it there; done once, with the
// application's other preparations.
QtTextTranslator* install_qt_text_translator(QCoreApplication* app);

}  // namespace tessaro
