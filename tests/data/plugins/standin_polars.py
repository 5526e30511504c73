# A module named polars put ahead of ours: the frame handed to plug-ins must come from it.
STANDIN = True


class Series:
    def __init__(self, name, values):
        self.name = name
        self.values = list(values)


class DataFrame:
    STANDIN = True

    def __init__(self, series):
        self._cols = {s.name: s for s in series}

    @property
    def height(self):
        return len(next(iter(self._cols.values())).values) if self._cols else 0

    @property
    def columns(self):
        return list(self._cols)

    def row(self, i, named=False):
        return {n: s.values[i] for n, s in self._cols.items()}
