#pragma once
// A window that keeps its title itself instead of in the platform title (QWidget's title
// accessors are not virtual): the interface-language pass reads and replaces the stored title
// through this interface when it holds the window as a plain widget.

#include <QString>

namespace tessaro {

class StoredTitleWindow {
public:
    virtual ~StoredTitleWindow() = default;
    virtual QString stored_title() const = 0;
    virtual void set_stored_title(const QString& title) = 0;
};

}  // namespace tessaro
