#pragma once
// For the plug-in classes that hold Python objects: the host module and the error text of a
// Python exception. Call with the interpreter lock held.

// Qt defines `slots`, a member name in Python's headers.
#pragma push_macro("slots")
#undef slots
#include <pybind11/embed.h>
#include <pybind11/numpy.h>
#pragma pop_macro("slots")

#include <QString>

namespace tessaro::indicators::detail {

namespace py = pybind11;

// The imported host module (tessaro_plugin_host); ensure_python() must have succeeded.
py::module_& host_module();
// An error as diagnostics and labels show it: the message without the type name.
QString python_error_text(py::error_already_set& error);

QString to_qstring(const py::handle& text);
py::str to_py(const QString& text);

}  // namespace tessaro::indicators::detail
