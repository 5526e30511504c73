INDICATOR = {"id": "USER_WHICH", "outputs": {"a": "#fff"}}


def calculate(data, params):
    return {"a": [bool(getattr(data, "STANDIN", False))] * data.height}
