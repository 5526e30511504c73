"""The Python side of Tessaro's plug-in indicators: the metadata contract, the import of one
candidate and the runtime adapter. The C++ side walks the folders, hashes the files and holds
the results; every entry into plug-in code goes through ``guarded``: ``tessaro_host.guard`` applies
the time limit and turns an exit request into an ordinary error, and the plug-in's output is
captured and capped.
"""

import collections
import importlib.util
import io
import json
import math
import re
import sys
import threading

import numpy as np

import tessaro_host

SUPPORTED_PARAM_TYPES = frozenset({"int", "float", "bool", "choice", "source", "timeframe", "string", "color"})
SUPPORTED_OUTPUT_TYPES = frozenset({"line", "histogram", "marker", "band", "hline", "candle_color"})
DEFAULT_COLOR = "#2196F3"
_ID_PATTERN = re.compile(r"USER_[A-Z0-9_]+")
_SIGNATURE_COLUMNS = ("datetime", "open", "high", "low", "close", "volume")


class PluginError(Exception):
    pass


# ---- the contract -------------------------------------------------------------------------------

def normalize_param(param):
    if not isinstance(param, dict) or not isinstance(param.get("name"), str) or not param.get("name"):
        raise PluginError("Mỗi params item phải là dict và có name")
    p = dict(param)
    kind = str(p.get("type", "int")).lower()
    if kind not in SUPPORTED_PARAM_TYPES:
        raise PluginError("Kiểu param '" + kind + "' chưa được hỗ trợ")
    p["type"] = kind
    if "default" not in p:
        if kind == "bool":
            p["default"] = False
        elif kind in ("choice", "source", "timeframe"):
            choices = p.get("choices")
            p["default"] = choices[0] if choices else ""
        elif kind == "string":
            p["default"] = ""
        elif kind == "color":
            p["default"] = DEFAULT_COLOR
        else:
            p["default"] = 0
    if kind == "choice":
        choices = p.get("choices")
        if not isinstance(choices, (list, tuple)) or not choices:
            raise PluginError("Param choice '" + p["name"] + "' cần choices")
        p["choices"] = list(choices)
        if p["default"] not in p["choices"]:
            p["default"] = p["choices"][0]
    if kind in ("int", "float"):
        p.setdefault("min", -1000000000)
        p.setdefault("max", 1000000000)
        p.setdefault("step", 1 if kind == "int" else 0.1)
        if kind == "float":
            p.setdefault("decimals", 4)
    p.setdefault("label", p["name"])
    p.setdefault("tooltip", "")
    p.setdefault("group", "")
    return p


def normalize_output(name, spec):
    if isinstance(spec, str):
        spec = {"type": "line", "color": spec}
    if not isinstance(spec, dict):
        raise PluginError("Output '" + name + "' phải là dict hoặc chuỗi màu")
    o = dict(spec)
    kind = str(o.get("type", "line")).lower()
    if kind not in SUPPORTED_OUTPUT_TYPES:
        raise PluginError("Output type '" + kind + "' chưa được hỗ trợ")
    o["type"] = kind
    o.setdefault("label", name)
    o.setdefault("source", name)
    if kind in ("line", "histogram", "marker", "band", "hline"):
        o.setdefault("color", DEFAULT_COLOR)
    if kind == "line":
        o.setdefault("width", 1.5)
        o.setdefault("style", "solid")
    elif kind == "histogram":
        o.setdefault("width", 0.72)
        o.setdefault("baseline", 0.0)
    elif kind == "marker":
        o.setdefault("size", 9)
        o.setdefault("symbol", "o")
        o.setdefault("price", "close")
    elif kind == "band":
        if not o.get("upper") or not o.get("lower"):
            raise PluginError("Band '" + name + "' cần khai báo upper và lower")
        o.setdefault("opacity", 45)
    elif kind == "hline":
        o.setdefault("style", "dash")
    elif kind == "candle_color":
        o.setdefault("width", 0.42)
    return o


def normalize_meta(meta, entry_key, entry_file, file_hash):
    if not isinstance(meta, dict):
        raise PluginError("INDICATOR phải là dict")
    out = dict(meta)
    ident = out.get("id")
    if not isinstance(ident, str) or not ident.startswith("USER_") or not _ID_PATTERN.fullmatch(ident):
        raise PluginError("id phải có dạng USER_TEN_CHI_BAO")
    pane = str(out.get("pane", "overlay")).lower()
    if pane not in ("overlay", "panel"):
        raise PluginError("pane phải là overlay hoặc panel")
    out["pane"] = pane
    try:
        api = int(out.get("api_version", 1))
    except Exception:
        raise PluginError("api_version phải là số nguyên") from None
    out["api_version"] = api
    if api < 1 or api > 2:
        raise PluginError("App hiện hỗ trợ api_version 1 hoặc 2")
    out["version"] = str(out.get("version", "1.0.0"))
    out["name"] = str(out.get("name", ident))
    out["category"] = str(out.get("category", "Custom"))
    out["description"] = str(out.get("description", ""))
    out["author"] = str(out.get("author", ""))
    warmup = out.get("warmup", 0)
    out["warmup"] = max(0, int(warmup if warmup else 0))
    params = out.get("params", [])
    if not isinstance(params, (list, tuple)):
        raise PluginError("params phải là list")
    out["params"] = [normalize_param(p) for p in params]
    outputs = {}
    declared = out.get("outputs")
    lines = out.get("lines")
    if isinstance(declared, dict) and declared:
        for key, value in declared.items():
            outputs[str(key)] = normalize_output(str(key), value)
    elif isinstance(lines, dict) and lines:
        for key, value in lines.items():
            outputs[str(key)] = normalize_output(str(key), {"type": "line", "color": value})
    else:
        raise PluginError("Cần khai báo outputs (V2) hoặc lines (V1)")
    out["outputs"] = outputs
    out["lines"] = {n: o.get("color", DEFAULT_COLOR) for n, o in outputs.items() if o.get("type") == "line"}
    out["plugin_hash"] = file_hash
    out["plugin_entry"] = entry_key
    out["plugin_path"] = str(entry_file)
    return out


def required_series(meta):
    names = []
    for name, spec in (meta.get("outputs") or {}).items():
        kind = spec.get("type", "line")
        if kind in ("line", "histogram", "marker", "candle_color"):
            names.append(spec.get("source", name))
        elif kind == "band":
            names.extend([spec.get("upper"), spec.get("lower")])
        elif kind == "hline" and "value" not in spec:
            names.append(spec.get("source", name))
    seen = []
    for n in names:
        if n is not None and n != "" and n not in seen:
            seen.append(n)
    return seen


# ---- entries into plug-in code -------------------------------------------------------------------

OUTPUT_KEPT_PER_CALL = 4096  # characters of one call's output kept for the message of its error


class CallOutput(io.TextIOBase):
    """Stands in for standard output and error while plug-in code runs: the first characters of
    the call's output are kept, the rest is only counted (a plug-in that prints megabytes at every
    call must not slow the replay down with them)."""

    def __init__(self):
        super().__init__()
        self._kept = []
        self._room = OUTPUT_KEPT_PER_CALL
        self.dropped = 0

    def writable(self):
        return True

    def write(self, text):
        text = str(text)
        taken = text[:self._room]
        if taken:
            self._kept.append(taken)
            self._room -= len(taken)
        self.dropped += len(text) - len(taken)
        return len(text)

    def kept(self):
        return "".join(self._kept)


class _OutputSwitch(io.TextIOBase):
    """Stands in for standard output or error while any thread runs plug-in code: a thread inside
    plug-in code writes to its own call's CallOutput, every other thread to the stream replaced."""

    def __init__(self, real):
        super().__init__()
        self.real = real

    def writable(self):
        return True

    def write(self, text):
        output = getattr(_in_call, "output", None)
        if output is not None:
            return output.write(text)
        if self.real is None:
            return len(str(text))
        return self.real.write(text)

    def flush(self):
        if getattr(_in_call, "output", None) is None and self.real is not None:
            self.real.flush()


_in_call = threading.local()  # .output: the CallOutput of the thread's outermost plug-in call
_capture_lock = threading.Lock()
_capturing = 0  # threads inside plug-in code; an import left behind in a stuck thread counts
_real_streams = (None, None)
_dropped_output_told = set()


def _begin_capture(output):
    global _capturing, _real_streams
    with _capture_lock:
        if _capturing == 0:
            _real_streams = (sys.stdout, sys.stderr)
            sys.stdout, sys.stderr = _OutputSwitch(_real_streams[0]), _OutputSwitch(_real_streams[1])
        _capturing += 1
    _in_call.output = output


def _end_capture():
    global _capturing
    _in_call.output = None
    with _capture_lock:
        _capturing -= 1
        if _capturing == 0:
            sys.stdout, sys.stderr = _real_streams
        return _real_streams[1]


def guarded(who, func, *args):
    """Runs plug-in code `func(*args)` for the plug-in `who` under the time limit with its output
    captured, each thread's apart from the others'. An error whose message is the default one
    carries the kept output after it; output past the kept part is said once per plug-in on
    standard error."""
    if getattr(_in_call, "output", None) is not None:
        return tessaro_host.guard(func, *args)  # nested: the outer entry captures
    output = CallOutput()
    _begin_capture(output)
    try:
        return tessaro_host.guard(func, *args)
    except BaseException as error:
        kept = output.kept().strip()
        if kept and type(error).__str__ is BaseException.__str__ and len(error.args) <= 1:
            error.args = ((str(error) + "\n" if str(error) else "") + kept,)
        raise
    finally:
        replaced_stderr = _end_capture()
        if output.dropped and who not in _dropped_output_told:
            _dropped_output_told.add(who)
            real = sys.__stderr__ or replaced_stderr
            if real is not None:
                real.write("[Tessaro core] plug-in %s wrote more than %d characters in one call; the rest (%d "
                           "characters this time) is dropped, now and later without a word\n"
                           % (who, OUTPUT_KEPT_PER_CALL, output.dropped))
                real.flush()


# ---- loading one candidate ----------------------------------------------------------------------

def module_name(entry_key, file_hash):
    return "tessaro_indicator_" + re.sub(r"\W+", "_", entry_key) + "_" + file_hash[:10]


def error_text(error):
    """An error as the diagnostics and labels show it: its message without the type name."""
    return str(error)


def load_candidate(entry_key, entry_file, plugin_root, is_package, file_hash):
    """Imports one plug-in; gives (metadata, adapter, None) or, for an error that is the plug-in's,
    raises. The caller decides duplicates."""
    name = module_name(entry_key, file_hash)
    if is_package:
        spec = importlib.util.spec_from_file_location(name, entry_file,
                                                      submodule_search_locations=[plugin_root])
    else:
        spec = importlib.util.spec_from_file_location(name, entry_file)
    if spec is None or spec.loader is None:
        raise PluginError("Không đọc được module")
    module = importlib.util.module_from_spec(spec)
    sys.modules[name] = module
    added = False
    try:
        if plugin_root not in sys.path:
            sys.path.insert(0, plugin_root)
            added = True
        guarded(entry_key, spec.loader.exec_module, module)
        meta = normalize_meta(module.INDICATOR, entry_key, entry_file, file_hash)
    finally:
        if added:
            try:
                sys.path.remove(plugin_root)
            except ValueError:
                pass
    return module, meta


def make_adapter(module, meta, entry_file, plugin_root):
    if not callable(getattr(module, "calculate", None)) and not callable(getattr(module, "update", None)):
        raise PluginError("Cần calculate(data, params) hoặc update(candle, state)")
    return ExternalIndicatorAdapter(module, meta, entry_file, plugin_root)


# ---- the runtime adapter ------------------------------------------------------------------------

def _text(value):
    return str(value)


def _frame_height(data):
    if data is None:
        return 0
    try:
        return int(data.height or 0)
    except Exception:
        return 0


def row_signature(data, idx=-1):
    height = _frame_height(data)
    if height == 0:
        return None
    row = data.row(idx, named=True)
    return tuple(_text(row[c]) for c in _SIGNATURE_COLUMNS if c in row)


def param_key(params):
    try:
        return json.dumps(params, sort_keys=True, ensure_ascii=False, default=str)
    except Exception:
        return str(sorted((str(k), repr(v)) for k, v in params.items()))


class ExternalIndicatorAdapter:
    """Runs one loaded plug-in over a frame of past bars, with a small cache of recent results."""

    MAX_RECORDS = 64

    def __init__(self, module, meta, entry_file, plugin_root):
        self.module = module
        self.meta = meta
        self.entry_file = entry_file
        self.plugin_root = plugin_root
        self.calculate_func = getattr(module, "calculate", None)
        self.initialize_func = getattr(module, "initialize", None)
        self.update_func = getattr(module, "update", None)
        self._cache = collections.OrderedDict()
        self._incremental = collections.OrderedDict()
        self.max_cache = 24
        self.plugin_runs = 0
        self.update_calls = 0
        self.initialize_calls = 0

    def clear_cache(self):
        self._cache.clear()
        self._incremental.clear()

    def _params_with_defaults(self, params):
        out = dict(params or {})
        for spec in self.meta.get("params", []):
            if spec.get("name") not in out:
                out[spec.get("name")] = spec.get("default")
        return out

    def _cache_key(self, data, params, caller):
        # The first row takes part too: a frame whose earlier bars changed never meets a stale result.
        return (param_key(params), _frame_height(data), row_signature(data, -1), row_signature(data, 0), caller)

    def __call__(self, data, params=None, caller=""):
        full = self._params_with_defaults(params)
        key = self._cache_key(data, full, caller)
        if key in self._cache:
            self._cache.move_to_end(key)
            return self._cache[key]
        if callable(self.calculate_func):
            self.plugin_runs += 1
            result = guarded(self.meta.get("id"), self.calculate_func, data, dict(full))
        else:
            result = self._run_incremental(data, full, caller)
        if not isinstance(result, dict):
            raise PluginError("Plugin phải trả về dict {output: values}")
        self._cache[key] = result
        while len(self._cache) > self.max_cache:
            self._cache.popitem(last=False)
        return result

    def _context(self, data):
        columns = list(data.columns) if data is not None else []
        return {"columns": columns, "indicator_id": self.meta.get("id"),
                "api_version": self.meta.get("api_version", 2)}

    def _run_incremental(self, data, params, caller=""):
        if not callable(self.update_func):
            raise PluginError("Plugin không có calculate() hoặc update()")
        # Records are kept per caller as well as per parameter set, so two charts that share a
        # plug-in with equal parameters never reset each other's record.
        pkey = (param_key(params), caller)
        first = row_signature(data, 0)
        record = self._incremental.get(pkey)
        height = _frame_height(data)
        reset = (record is None or record["first_sig"] != first or height < record["rows"]
                 or (record["rows"] > 0 and record["last_sig"] != row_signature(data, record["rows"] - 1)))
        if reset:
            context = self._context(data)
            if callable(self.initialize_func):
                self.initialize_calls += 1
                state = guarded(self.meta.get("id"), self.initialize_func, dict(params), context)
            else:
                state = {}
            record = {"state": state, "rows": 0, "values": {n: [] for n in required_series(self.meta)},
                      "first_sig": first, "last_sig": None}
            self._incremental[pkey] = record
        self._incremental.move_to_end(pkey)
        while len(self._incremental) > self.MAX_RECORDS:
            self._incremental.popitem(last=False)
        for i in range(record["rows"], height):
            candle = data.row(i, named=True)
            self.update_calls += 1
            result = guarded(self.meta.get("id"), self.update_func, candle, record["state"])
            if isinstance(result, tuple) and len(result) == 2 and isinstance(result[0], dict):
                record["state"] = result[1]
                result = result[0]
            if not isinstance(result, dict):
                raise PluginError("update(candle, state) phải trả dict hoặc (dict, state)")
            for name, values in record["values"].items():
                values.append(result[name] if name in result else float("nan"))
            record["rows"] = i + 1
            record["last_sig"] = row_signature(data, i)
        return {name: list(values) for name, values in record["values"].items()}


# ---- frames and results, for the C++ side -------------------------------------------------------

def frame_module():
    import polars
    return polars


def make_frame(names, arrays, masks):
    """A Polars data frame from column arrays; the arrays are views of the host's buffers."""
    pl = frame_module()
    if getattr(pl, "TESSARO_FRAME_MODULE", False):
        return pl.DataFrame._from_arrays(names, arrays, masks)
    series = []
    for name, array, mask in zip(names, arrays, masks):
        if mask is not None:
            array = np.where(mask, array, None) if array.dtype.kind not in "f" else np.where(mask, array, np.nan)
        series.append(pl.Series(name, array))
    return pl.DataFrame(series)


def series_to_array(value):
    """A result value as a numpy array (B.2): a Polars series through to_numpy(), others as given."""
    pl = sys.modules.get("polars")
    series_type = getattr(pl, "Series", None) if pl is not None else None
    if series_type is not None and isinstance(value, series_type):
        value = value.to_numpy()
    if isinstance(value, np.ndarray):
        return value
    try:
        array = np.asarray(value)
    except Exception:
        array = np.empty(0, dtype=object)
    if array.dtype.kind not in "biuf":
        generic = np.empty(len(value) if isinstance(value, (list, tuple)) else 1, dtype=object)
        if isinstance(value, (list, tuple)):
            generic[:] = list(value)
            return generic
        return np.asarray(value, dtype=object)
    return array


def describe_error(error):
    return error_text(error)


def is_finite_number(value):
    return isinstance(value, float) and math.isfinite(value)
