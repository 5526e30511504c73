#pragma once
// The plug-in parameter form of the indicator settings dialog: one input per declared parameter,
// built when the dialog's parent offers the indicator as a loaded plug-in.

#include "indicators/plugins/plugin_registry.h"

#include <functional>

class QWidget;

namespace tessaro::indicators {

// How a dialog's parent widget gives its plug-in registry (the main window installs one); a
// parent without one counts as an empty registry.
using PluginRegistryLookup = std::function<PluginRegistryPtr(QWidget* parent)>;
void set_plugin_registry_lookup(PluginRegistryLookup lookup);
PluginRegistryPtr plugin_registry_of(QWidget* parent);

// Installs the builder into the settings dialog (once is enough).
void install_plugin_form();

}  // namespace tessaro::indicators
