# Bar-by-bar plug-in: a running count and sum; logs every initialize and update.
import builtins

INDICATOR = {
    "id": "USER_BARS",
    "api_version": 2,
    "params": [{"name": "fail_at", "type": "int", "default": -1}, {"name": "shape", "type": "string", "default": "dict"}],
    "outputs": {"total": {"source": "total"}, "count": {"source": "count"}},
}

builtins.BAR_LOG = []


def initialize(params, context):
    builtins.BAR_LOG.append(("init", dict(context)))
    builtins.BAR_FAIL_AT = params["fail_at"]
    return {"n": 0, "sum": 0.0, "shape": params["shape"]}


def update(candle, state):
    builtins.BAR_LOG.append(("update", candle["close"]))
    if state["n"] == builtins.BAR_FAIL_AT:
        builtins.BAR_FAIL_AT = -1
        raise ValueError("bar failed")
    new = {"n": state["n"] + 1, "sum": state["sum"] + candle["close"], "shape": state["shape"]}
    values = {"total": new["sum"]}
    if new["n"] % 2 == 0:
        values["count"] = new["n"]
    shape = state["shape"]
    if shape == "pair":
        return values, new
    if shape == "one":
        return (values,)
    if shape == "list":
        return [values]
    if shape == "swapped":
        return new, values, 1
    state.update(new)
    return values
