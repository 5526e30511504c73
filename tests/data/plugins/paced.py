# A plug-in whose calculation takes as long as it is told: a pause that returns, a loop the time
# limit cuts off, or a pause past the limit, which the limit cannot reach. "bars" is the number of
# bars it was handed, "close" the closes themselves.
import time

INDICATOR = {
    "id": "USER_PACED",
    "params": [{"name": "how", "type": "string", "default": "pause"},
               {"name": "seconds", "type": "float", "default": 0.0}],
    "outputs": {"bars": "#ffffff", "close": "#00ff00"},
}


def calculate(data, params):
    if params["how"] == "loop":
        while True:
            pass
    time.sleep(params["seconds"])
    return {"bars": [float(data.height)] * data.height, "close": data["close"]}
