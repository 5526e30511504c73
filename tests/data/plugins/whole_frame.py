# Whole-frame plug-in: echoes what it was given, so tests can read the call back.
import json

INDICATOR = {
    "id": "USER_WHOLE",
    "name": "Whole frame",
    "params": [{"name": "period", "type": "int", "default": 3}, {"name": "label", "type": "string", "default": "x"}],
    "outputs": {"mean": "#ff0000"},
}


def calculate(data, params):
    close = data["close"]
    return {
        "mean": close.rolling_mean(params["period"], min_periods=1),
        "params": [json.dumps(params, sort_keys=True)] * data.height,
        "flag": close > close.shift(1),
    }


def update(candle, state):
    raise RuntimeError("update must not run when calculate exists")
