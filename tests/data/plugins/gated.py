# A plug-in whose calculation waits until the test lets it go: it reads the named pipe given by the
# environment variable TESSARO_TEST_GATE until a writer closes it, then returns one value a bar.
import os

INDICATOR = {"id": "USER_GATED", "outputs": {"a": "#ffffff"}}


def calculate(data, params):
    with open(os.environ["TESSARO_TEST_GATE"]) as pipe:
        pipe.read()
    return {"a": [1.0] * data.height}
