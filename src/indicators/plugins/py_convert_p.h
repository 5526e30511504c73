#pragma once
// Conversions between Python values and the program's C++ copies; call with the lock held.

#include "indicators/plugins/python_runtime_p.h"

#include "indicators/ordered_config.h"
#include "indicators/plugins/plugin_registry.h"
#include "platform/frame/frame.h"


namespace tessaro::indicators::detail {

py::object to_py(const QVariant& value);
py::dict to_py(const QVariantMap& map);
QVariant to_variant(const py::handle& value);
OrderedConfig to_ordered(const py::handle& dict);
// A Polars data frame over the frame's columns: numpy views of its buffers, no per-row copy.
py::object frame_to_py(const frame::FramePtr& data);
PluginSeries series_from_py(const py::handle& value);

}  // namespace tessaro::indicators::detail
