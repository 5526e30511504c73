# Plug-ins that never return on their own: a bare loop, a loop that swallows ordinary errors, and
# a sleep past the limit.
import time

INDICATOR = {"id": "USER_LOOPS", "params": [{"name": "how", "type": "string", "default": "loop"}],
             "outputs": {"a": "#fff"}}


def calculate(data, params):
    how = params["how"]
    if how == "loop":
        while True:
            pass
    if how == "except":
        while True:
            try:
                while True:
                    pass
            except Exception:
                pass
    if how == "sleep":
        time.sleep(params.get("seconds", 0.6))
        return {"a": [1.0] * data.height}
    return {"a": [0.0] * data.height}
