# A plug-in whose import blocks in a call the time limit cannot interrupt: it reads the named pipe
# given by the environment variable TESSARO_TEST_GATE until a writer closes it (a plain sleep of
# 30 s where the variable is not set).
import os
import time

INDICATOR = {"id": "USER_BLOCKS", "outputs": {"a": "#fff"}}

_gate = os.environ.get("TESSARO_TEST_GATE")
if _gate:
    with open(_gate) as pipe:
        pipe.read()
else:
    time.sleep(30)


def calculate(data, params):
    return {"a": [1.0] * data.height}
