INDICATOR = {"id": "USER_INTERRUPT", "outputs": {"a": "#fff"}}


def calculate(data, params):
    raise KeyboardInterrupt()
