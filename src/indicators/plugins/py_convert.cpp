/*
 * Carries values between C++ and Python: settings and whole frames go out, dicts and computed
 * series come back. The scalar converters recurse through maps and lists, while frames and series
 * take a step through functions of host_module(), so ensure_python() must have succeeded first.
 * Most outgoing columns are read-only views that share one owner capsule. Incoming values are
 * copied, so the C++ results hold no Python reference.
 */
#include "indicators/plugins/py_convert_p.h"

#include <QDateTime>

namespace tessaro::indicators::detail {

namespace {

// Keeps the frame's buffers alive while numpy views them.
py::capsule frame_owner(const frame::FramePtr& data) {
    // The capsule deletes this heap copy of the pointer when the last array using it dies, which
    // can be long after frame_to_py() returned.
    auto* holder = new frame::FramePtr(data);
    return py::capsule(holder, [](void* p) { delete static_cast<frame::FramePtr*>(p); });
}

template <class T>
py::array view(std::span<const T> values, const py::dtype& dtype, const py::capsule& owner) {
    // Passing owner as the base makes pybind11 borrow the buffer; without a base it would copy the
    // values.
    py::array out(dtype, {py::ssize_t(values.size())}, {py::ssize_t(sizeof(T))}, values.data(), owner);
    out.attr("setflags")(py::arg("write") = false);
    return out;
}

// The unit must match the stored integers, because the view reinterprets them without scaling:
// 1000000 is one second as microseconds but 1000 seconds as milliseconds.
const char* datetime_dtype(frame::TimeUnit unit) {
    switch (unit) {
    case frame::TimeUnit::Nanoseconds: return "datetime64[ns]";
    case frame::TimeUnit::Milliseconds: return "datetime64[ms]";
    default: return "datetime64[us]";
    }
}

}  // namespace

py::object to_py(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return py::none();
    switch (value.typeId()) {
    case QMetaType::Bool: return py::bool_(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long: return py::int_(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong: return py::int_(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: return py::float_(value.toDouble());
    case QMetaType::QString: return to_py(value.toString());
    case QMetaType::QVariantMap: {
        py::dict out;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) out[to_py(it.key())] = to_py(it.value());
        return out;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        py::list out;
        for (const QVariant& item : value.toList()) out.append(to_py(item));
        return out;
    }
    default: return to_py(value.toString());
    }
}

py::dict to_py(const QVariantMap& map) {
    py::dict out;
    for (auto it = map.begin(); it != map.end(); ++it) out[to_py(it.key())] = to_py(it.value());
    return out;
}

QVariant to_variant(const py::handle& value) {
    if (value.is_none()) return {};
    // Tested before the integer branch, since Python's bool is a subclass of int and True would
    // otherwise arrive as 1.
    if (PyBool_Check(value.ptr())) return value.cast<bool>();
    if (PyLong_Check(value.ptr())) {
        int overflow = 0;
        const long long n = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
        // An integer outside the signed 64-bit range is kept as decimal text: 2**63 becomes
        // "9223372036854775808".
        if (overflow == 0) return qlonglong(n);
        return to_qstring(py::str(value));
    }
    if (PyFloat_Check(value.ptr())) return PyFloat_AsDouble(value.ptr());
    if (PyUnicode_Check(value.ptr())) return to_qstring(value);
    if (PyDict_Check(value.ptr())) {
        // Keys become text, so 1 and "1" collide and the later one wins. The map also sorts by
        // key, losing the dict's own order.
        QVariantMap out;
        for (auto item : py::reinterpret_borrow<py::dict>(value)) out.insert(to_qstring(py::str(item.first)), to_variant(item.second));
        return out;
    }
    if (PyList_Check(value.ptr()) || PyTuple_Check(value.ptr())) {
        QVariantList out;
        for (auto item : value) out.push_back(to_variant(item));
        return out;
    }
    // numpy scalars and anything else with a number form
    if (py::hasattr(value, "item") && py::hasattr(value, "dtype")) return to_variant(value.attr("item")());
    return to_qstring(py::str(value));
}

// The argument must already be a dict, as the borrow does not check. Only the top level keeps its
// order; nested dicts go through to_variant().
OrderedConfig to_ordered(const py::handle& dict) {
    OrderedConfig out;
    for (auto item : py::reinterpret_borrow<py::dict>(dict)) out.insert(to_qstring(py::str(item.first)), to_variant(item.second));
    return out;
}

py::object frame_to_py(const frame::FramePtr& data) {
    if (!data) return py::none();
    const py::capsule owner = frame_owner(data);
    py::list names, arrays, masks;
    for (const frame::Column& column : data->columns()) {
        names.append(py::str(column.name()));
        const frame::DataType& type = column.type();
        py::object array;
        switch (type.id) {
        case frame::TypeId::Float64: array = view(column.f64(), py::dtype("float64"), owner); break;
        case frame::TypeId::Float32: array = view(column.f32(), py::dtype("float32"), owner); break;
        case frame::TypeId::Int64: array = view(column.i64(), py::dtype("int64"), owner); break;
        case frame::TypeId::Int32: array = view(column.i32(), py::dtype("int32"), owner); break;
        case frame::TypeId::Bool: array = view(column.u8(), py::dtype("bool"), owner); break;
        case frame::TypeId::Datetime: array = view(column.i64(), py::dtype(datetime_dtype(type.unit)), owner); break;
        // Days are stored in 32 bits but datetime64 needs 64, so astype makes a copy here: 19723
        // becomes 2024-01-01.
        case frame::TypeId::Date: array = view(column.i32(), py::dtype("int32"), owner).attr("astype")("datetime64[D]"); break;
        default: {
            py::list texts;
            for (int64_t i = 0; i < column.size(); ++i) {
                if (column.is_valid(i)) {
                    const std::string_view t = column.text(i);
                    texts.append(py::str(t.data(), t.size()));
                } else {
                    texts.append(py::none());
                }
            }
            // Without the object dtype numpy would pick fixed-width text, or float64 for an empty
            // column.
            array = py::module_::import("numpy").attr("array")(texts, py::arg("dtype") = "object");
        }
        }
        arrays.append(array);
        // The views expose whatever lies in null slots, so a mask marks the valid rows: a null in
        // the middle of three gives True, False, True.
        if (column.null_count() > 0) {
            py::array_t<bool> mask(column.size());
            auto m = mask.mutable_unchecked<1>();
            for (int64_t i = 0; i < column.size(); ++i) m(i) = column.is_valid(i);
            masks.append(mask);
        } else {
            masks.append(py::none());
        }
    }
    return host_module().attr("make_frame")(names, arrays, masks);
}

PluginSeries series_from_py(const py::handle& value) {
    PluginSeries out;
    py::array array = host_module().attr("series_to_array")(value);
    // Read before flattening, which turns a single value into a one-element array and would hide
    // the 0.
    out.ndim = int(array.ndim());
    py::array flat = array.attr("reshape")(-1);
    const char kind = flat.dtype().kind();
    if (kind == 'b' || kind == 'i' || kind == 'u' || kind == 'f') {
        out.kind = kind == 'b' ? PluginSeries::Kind::Boolean : PluginSeries::Kind::Numeric;
        // The flattened array may still be strided; c_style forces contiguous doubles, which the
        // pointer range below relies on.
        py::array_t<double, py::array::c_style | py::array::forcecast> numbers(flat);
        const double* p = numbers.data();
        out.numbers.assign(p, p + numbers.size());
        return out;
    }
    out.kind = PluginSeries::Kind::Generic;
    for (auto item : flat.attr("tolist")()) out.values.push_back(to_variant(item));
    return out;
}

}  // namespace tessaro::indicators::detail
