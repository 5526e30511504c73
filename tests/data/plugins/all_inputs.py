# One parameter of each type, for the settings form.
INDICATOR = {
    "id": "USER_FORM",
    "description": "  Đường trung bình có dải.  ",
    "params": [
        {"name": "period", "type": "int", "default": 14, "min": 2, "max": 200, "tooltip": "Số nến"},
        {"name": "mult", "type": "float", "default": 2.5, "step": 0.5, "decimals": 2},
        {"name": "show", "type": "bool", "default": "false"},
        {"name": "mode", "type": "choice", "choices": [1, 2, 3], "default": 2},
        {"name": "tf", "type": "timeframe"},
        {"name": "src", "type": "source", "default": None},
        {"name": "color", "type": "color"},
        {"name": "note", "type": "string", "default": "Đóng"},
        {"name": "mult", "type": "int", "default": 7, "label": "Hệ số (int)"},
    ],
    "outputs": {"mid": "#2196F3"},
}


def calculate(data, params):
    return {"mid": data["close"]}
