# A plug-in that prints `size` characters at each call, and fails after its print when asked.
INDICATOR = {"id": "USER_PRINTS",
             "params": [{"name": "size", "type": "int", "default": 10}, {"name": "fail", "type": "bool", "default": False}],
             "outputs": {"a": "#fff"}}


def calculate(data, params):
    print("clue " + "x" * params["size"])
    if params["fail"]:
        raise ValueError("bad")
    return {"a": [1.0] * data.height}
