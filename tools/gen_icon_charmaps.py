#!/usr/bin/env python3
"""Writes the name -> code point tables of the icon fonts from the packages' own metadata.

    gen_icon_charmaps.py <npm folder> <output folder>

Output: fa5s.tsv, fa6s.tsv, mdi.tsv, one "name<TAB>hex code point" line per icon, sorted by name.
Font Awesome's metadata/icons.yml lists every icon with its styles; only the solid ones are kept,
since only the solid font is embedded. Material Design Icons' scss/_variables.scss holds the map.
The YAML files are read line by line (their layout is fixed by the packages' own generator), so
the build needs no YAML module.
"""
import os
import re
import sys


def fontawesome_solid(path):
    icons = {}
    name = None
    styles = []
    code = None
    in_styles = False

    def flush():
        if name is not None and code is not None and "solid" in styles:
            icons[name] = int(code, 16)

    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith(" "):
                flush()
                name = line.rstrip(":").strip("'\"")
                styles, code, in_styles = [], None, False
                continue
            if line.startswith("  ") and not line.startswith("   "):
                key, _, value = line.strip().partition(":")
                in_styles = key == "styles"
                if key == "unicode":
                    code = value.strip().strip("'\"")
                continue
            if in_styles and line.startswith("    - "):
                styles.append(line[6:].strip())
    flush()
    return icons


def material_design(path):
    icons = {}
    pattern = re.compile(r'^\s*"([a-z0-9-]+)":\s*([0-9A-Fa-f]+),?\s*$')
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = pattern.match(line)
            if m:
                icons[m.group(1)] = int(m.group(2), 16)
    return icons


def write(table, path):
    if not table:
        sys.exit(f"gen_icon_charmaps.py: no icons read for {os.path.basename(path)}")
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        for name in sorted(table):
            f.write(f"{name}\t{table[name]:x}\n")
    os.replace(tmp, path)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    npm, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    modules = os.path.join(npm, "node_modules")
    write(fontawesome_solid(os.path.join(modules, "@fortawesome/fontawesome-free/metadata/icons.yml")),
          os.path.join(out, "fa5s.tsv"))
    write(fontawesome_solid(os.path.join(modules, "fontawesome-free-6/metadata/icons.yml")),
          os.path.join(out, "fa6s.tsv"))
    write(material_design(os.path.join(modules, "@mdi/font/scss/_variables.scss")), os.path.join(out, "mdi.tsv"))


if __name__ == "__main__":
    main()
