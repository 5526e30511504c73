# The true range and its Wilder average (ATR), written the usual Polars way.
import polars as pl

INDICATOR = {
    "id": "USER_ATR",
    "name": "True-range ATR",
    "params": [{"name": "period", "type": "int", "default": 3}],
    "outputs": {"tr": "#ffaa00", "atr": "#00aaff"},
}


def calculate(data, params):
    previous_close = pl.col("close").shift(1)
    frame = data.with_columns(
        pl.max_horizontal(
            pl.col("high") - pl.col("low"),
            (pl.col("high") - previous_close).abs(),
            (pl.col("low") - previous_close).abs(),
        ).alias("tr")
    ).with_columns(pl.col("tr").ewm_mean(alpha=1.0 / params["period"], adjust=False).alias("atr"))
    return {"tr": frame["tr"], "atr": frame["atr"]}
