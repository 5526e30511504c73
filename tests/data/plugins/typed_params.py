# A decimal parameter of four places (the form's default) and a whole one, typed in the settings form.
INDICATOR = {
    "id": "USER_TYPED",
    "params": [
        {"name": "width", "type": "float", "default": 0.5, "min": 0.0, "max": 10.0, "label": "Width"},
        {"name": "period", "type": "int", "default": 14, "min": 2, "max": 200, "label": "Period"},
    ],
    "outputs": {"mid": "#2196F3"},
}


def calculate(data, params):
    return {"mid": data["close"]}
