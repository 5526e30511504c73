import sys

INDICATOR = {"id": "USER_EXIT", "outputs": {"a": "#fff"}}
sys.exit(3)
