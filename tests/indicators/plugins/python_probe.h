#pragma once
// Reads and runs small pieces of Python in the test process's interpreter.

#include "indicators/plugins/python_runtime_p.h"
#include "indicators/plugins/python_runtime.h"

#include <QString>

namespace tessaro::test {

// Evaluates one expression under the lock and gives its str().
inline QString py_eval(const char* expression) {
    indicators::PythonLock lock;
    namespace py = pybind11;
    py::exec("import builtins, sys");
    return indicators::detail::to_qstring(py::str(py::eval(expression)));
}

inline void py_exec(const char* code) {
    indicators::PythonLock lock;
    pybind11::exec(code);
}

}  // namespace tessaro::test
