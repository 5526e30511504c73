#!/usr/bin/env python3
"""Builds the English text catalogue from its data files and writes it as C++.

The catalogue folder holds one data file per table and build_order.txt, the steps that build the
tables in order (a later row replaces an earlier row with the same key). This script runs those
steps once, at build time, and writes the final tables: the dynamic and review patterns already
sorted, their regular-expression sources made from the Vietnamese wordings by the escape rule,
and the hint words of every pattern computed, so the program only reads them.

Data files: '#' starts a comment line; "[section name] key=value ..." starts a section; every
other non-blank line is one row, a JSON array of strings.

The build fails (exit status 1, one message per fault on stderr) when a key is not in Unicode
normal form C, when a step after the review merge would replace a review row, and on malformed
rows (placeholders that do not match, duplicate keys in one section, upper-case terms).

Usage: gen_ui_catalogue.py CATALOGUE_DIR OUTPUT.cpp
"""
import json
import os
import re
import sys
import unicodedata

TABLE_FILES = {
    "exact": "01_ui_exact_en.txt",
    "terms": "02_ui_terms_en.txt",
    "dynamic": "03_ui_dynamic_en.txt",
    "vi_letters": "04_ui_vi_letters.txt",
    "system_notes": "05_ui_system_note_en.txt",
    "report_exact": "06_ui_report_exact_en.txt",
    "report_patterns": "07_ui_report_patterns_en.txt",
    "stats_direction": "08_ui_stats_direction_en.txt",
    "report_js": "09_ui_report_js_en.txt",
    "review_exact": "10_ui_review_exact_en.txt",
    "review_templates": "11_ui_review_templates_en.txt",
    "export_exact": "12_ui_export_en.txt",
}

# The characters that the escape rule puts a backslash before.
SPECIAL = set("()[]{}?*+-|^$\\.&~# \t\n\r\v\f")
PLACEHOLDER = re.compile(r"\{(\d+)\}")
SEPARATOR = "\x1f"  # joins lists of words inside one generated string
FLAG_DOTALL = 1

errors = []


def fail(where, message):
    errors.append(f"{where}: {message}")


def escape_literal(text):
    return "".join("\\" + c if c in SPECIAL else c for c in text)


class Row:
    def __init__(self, where, cells):
        self.where = where
        self.cells = cells


class Section:
    def __init__(self, name, options, where):
        self.name = name
        self.options = options
        self.where = where
        self.rows = []


def read_table(path):
    sections = {}
    current = None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            where = f"{os.path.basename(path)}:{number}"
            stripped = line.strip()
            if not stripped or stripped.startswith("#"):
                continue
            if stripped.startswith("[") and not stripped.startswith("[\""):
                m = re.fullmatch(r"\[([^\]]+)\]((?:\s+\w+=\S+)*)\s*", stripped)
                if not m:
                    fail(where, "malformed section header")
                    continue
                options = dict(o.split("=", 1) for o in m.group(2).split())
                current = Section(m.group(1).strip(), options, where)
                if current.name in sections:
                    fail(where, f"section [{current.name}] given twice")
                sections[current.name] = current
                continue
            if current is None:
                fail(where, "row before any section")
                continue
            try:
                cells = json.loads(stripped)
            except json.JSONDecodeError as e:
                fail(where, f"row is not a JSON array: {e}")
                continue
            if not isinstance(cells, list) or not all(isinstance(c, str) for c in cells):
                fail(where, "row must be a JSON array of strings")
                continue
            for c in cells:
                if SEPARATOR in c:
                    fail(where, "text holds the reserved character U+001F")
            current.rows.append(Row(where, cells))
    return sections


def check_nfc(row, key):
    if unicodedata.normalize("NFC", key) != key:
        fail(row.where, f"catalogue key is not NFC: {key!r}")


def pairs_of(section, arity=2):
    seen = set()
    for row in section.rows:
        if len(row.cells) != arity:
            fail(row.where, f"row needs {arity} texts")
            continue
        key = row.cells[0]
        check_nfc(row, key)
        if key in seen:
            fail(row.where, f"key given twice in [{section.name}]: {key!r}")
        seen.add(key)
        yield row


def split_wording(row, text):
    """Literal pieces and placeholder numbers of a wording with {n} placeholders."""
    parts = PLACEHOLDER.split(text)
    literals = parts[0::2]
    numbers = [int(n) for n in parts[1::2]]
    for lit in literals:
        if "{" in lit or "}" in lit:
            fail(row.where, f"braces other than placeholders in {text!r}")
    return literals, numbers


def check_template(row, english, allowed, each_once):
    literals, numbers = split_wording(row, english)
    if any(n not in allowed for n in numbers):
        fail(row.where, f"template {english!r} uses a placeholder its pattern lacks")
    if each_once and sorted(numbers) != sorted(allowed):
        fail(row.where, f"template {english!r} must use each placeholder once")


def utf16_len(text):
    return len(text.encode("utf-16-le")) // 2


def pattern_from_wording(row, vi, english, anchors, each_once):
    literals, numbers = split_wording(row, vi)
    if numbers != list(range(len(numbers))):
        fail(row.where, f"placeholders of {vi!r} must ascend from {{0}}, each once")
    check_template(row, english, set(range(len(numbers))), each_once)
    source = "(.*?)".join(escape_literal(lit) for lit in literals)
    if anchors:
        source = "^" + source + "$"
    lead = literals[0]
    tail = literals[-1] if numbers else ""
    inner = [lit for lit in literals[1:-1] if lit] if numbers else []
    return {"source": source, "replacement": english, "prefix": lead, "lead": lead,
            "tail": tail, "inner": inner, "groups": len(numbers)}


def capture_groups(source):
    count = 0
    for i, c in enumerate(source):
        if c == "(" and (i == 0 or source[i - 1] != "\\") and not source.startswith("(?", i):
            count += 1
    return count


def hint_words(source, vi_re):
    if "|" in source or "[" in source or re.search(r"(?<!\\)\)\?", source):
        return []
    return [w for w in re.findall(r"[^\W\d_]+", source) if vi_re.search(w)]


class Catalogue:
    def __init__(self, folder):
        self.tables = {name: read_table(os.path.join(folder, f)) for name, f in TABLE_FILES.items()}
        self.exact = {}
        self.exact_origin = {}
        self.terms = {}
        self.dynamic_en = []
        self.dynamic_patterns = None
        self.system_notes = {}
        self.report_exact = {}
        self.report_patterns = []
        self.stats_direction = {}
        self.report_js = {}
        self.export_exact = {}
        self.review_exact = None
        self.review_templates = []
        self.review_patterns = None
        self.vi_ranges = []
        self.merged = False
        self.term_re = None

    def section(self, table, name, where):
        sec = self.tables[table].get(name)
        if sec is None:
            fail(where, f"{TABLE_FILES[table]} has no section [{name}]")
        return sec

    def run(self, manifest):
        used = set()
        with open(manifest, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                line = line.split("#", 1)[0].strip()
                if not line:
                    continue
                where = f"build_order.txt:{number}"
                verb, _, arg = line.partition(" ")
                arg = arg.strip()
                table, _, action = verb.partition(".")
                if action == "add":
                    sec = self.section(table, arg, where)
                    if sec is not None:
                        used.add((table, arg))
                        self.add(table, sec)
                elif verb == "dynamic.build":
                    self.build_dynamic(where)
                elif verb == "regex.build":
                    self.build_regexes(where)
                elif verb == "review.build":
                    self.build_review(where)
                elif verb == "review.merge":
                    self.merge_review(where)
                else:
                    fail(where, f"unknown step {verb!r}")
        for table, sections in self.tables.items():
            for name, sec in sections.items():
                if (table, name) not in used:
                    fail(sec.where, f"section [{name}] is not in the build order")

    def add(self, table, sec):
        if table == "exact":
            for row in pairs_of(sec):
                key, value = row.cells
                if self.merged and key in self.review_exact:
                    fail(row.where, f"[{sec.name}] replaces review row {key!r}")
                self.exact[key] = value
        elif table == "terms":
            for row in pairs_of(sec):
                key, value = row.cells
                if key != key.lower():
                    fail(row.where, f"term {key!r} is not in lower case")
                self.terms[key] = value
        elif table == "dynamic":
            if self.dynamic_patterns is not None:
                fail(sec.where, "dynamic rows added after the patterns were made")
            for row in pairs_of(sec):
                self.dynamic_en.append(pattern_from_wording(row, *row.cells, anchors=True, each_once=True))
        elif table == "vi_letters":
            for row in sec.rows:
                if len(row.cells) != 2:
                    fail(row.where, "a range needs its first and last code point")
                    continue
                self.vi_ranges.append((int(row.cells[0], 16), int(row.cells[1], 16)))
        elif table in ("system_notes", "report_exact", "stats_direction", "report_js", "export_exact"):
            target = {"system_notes": self.system_notes, "report_exact": self.report_exact,
                      "stats_direction": self.stats_direction, "report_js": self.report_js,
                      "export_exact": self.export_exact}[table]
            for row in pairs_of(sec):
                target[row.cells[0]] = row.cells[1]
        elif table == "report_patterns":
            kind = sec.options.get("kind", "regex")
            flags = FLAG_DOTALL if "s" in sec.options.get("flags", "") else 0
            for row in sec.rows:
                if len(row.cells) != 2:
                    fail(row.where, "row needs a pattern and a template")
                    continue
                pattern, english = row.cells
                check_nfc(row, pattern)
                if kind == "wording":
                    p = pattern_from_wording(row, pattern, english, anchors=False, each_once=False)
                    p["prefix"] = ""
                else:
                    groups = capture_groups(pattern)
                    check_template(row, english, set(range(groups)), each_once=False)
                    p = {"source": pattern, "replacement": english, "prefix": "", "lead": "",
                         "tail": "", "inner": [], "groups": groups}
                p["flags"] = flags
                self.report_patterns.append(p)
        elif table == "review_exact":
            self.review_exact = {}
            for row in pairs_of(sec):
                self.review_exact[row.cells[0]] = row.cells[1]
        elif table == "review_templates":
            seen = set()
            for row in pairs_of(sec):
                vi, english = row.cells
                if vi in seen:
                    fail(row.where, f"template given twice: {vi!r}")
                seen.add(vi)
                self.review_templates.append((row, vi, english))
        else:
            fail(sec.where, f"unknown table {table!r}")

    def build_dynamic(self, where):
        # Longest prefix first; sorted() is stable, so equal lengths keep their list order.
        self.dynamic_patterns = sorted(self.dynamic_en, key=lambda p: -utf16_len(p["prefix"]))
        for p in self.dynamic_patterns:
            p["flags"] = FLAG_DOTALL

    def vi_class(self):
        return "[" + "".join(
            f"\\x{{{a:04X}}}" if a == b else f"\\x{{{a:04X}}}-\\x{{{b:04X}}}" for a, b in self.vi_ranges) + "]"

    def vi_python_re(self):
        return re.compile("[" + "".join(
            re.escape(chr(a)) if a == b else f"{re.escape(chr(a))}-{re.escape(chr(b))}"
            for a, b in self.vi_ranges) + "]")

    def build_regexes(self, where):
        keys = sorted(self.terms, key=len, reverse=True)  # stable: equal lengths keep table order
        self.term_re = "|".join(f"(?<!\\w){escape_literal(k)}(?!\\w)" for k in keys)

    def build_review(self, where):
        if self.review_exact is None:
            fail(where, "review patterns built before the review rows")
            return
        patterns = []
        for row, vi, english in self.review_templates:
            p = pattern_from_wording(row, vi, english, anchors=False, each_once=False)
            p["flags"] = FLAG_DOTALL
            patterns.append(p)
        # Longer prefix first, then the longer regular-expression source; stable.
        # Lengths in UTF-16 units, as the program's strings count them (an emoji counts two).
        self.review_patterns = sorted(patterns, key=lambda p: (-utf16_len(p["prefix"]), -utf16_len(p["source"])))

    def merge_review(self, where):
        if self.review_patterns is None:
            fail(where, "review merge before the review patterns")
            return
        self.exact.update(self.review_exact)
        self.report_exact.update(self.review_exact)
        for key in ("Thanh lý do vi phạm", "Đóng lệnh nhanh (thủ công)"):
            if key not in self.review_exact:
                fail(where, f"review table lacks the system note {key!r}")
            else:
                self.system_notes[key] = self.review_exact[key]
        self.merged = True


def cpp_string(text):
    out = []
    for c in text:
        o = ord(c)
        if c == "\\":
            out.append("\\\\")
        elif c == '"':
            out.append('\\"')
        elif c == "\n":
            out.append("\\n")
        elif c == "\t":
            out.append("\\t")
        elif c == "\r":
            out.append("\\r")
        elif o < 0x20 or o == 0x7F:
            out.append(f"\\{o:03o}")
        else:
            out.append(c)
    return 'u"' + "".join(out) + '"'


def write_cpp(cat, path):
    vi_re = cat.vi_python_re()
    lines = ["// Generated by tools/gen_ui_catalogue.py from src/support/catalogue/: do not edit.",
             '#include "support/ui_catalogue_data.h"', "",
             "namespace tessaro::detail::catalogue_data {", "namespace {"]

    def pairs(name, mapping):
        lines.append(f"constexpr TextPair k_{name}[] = {{")
        for k, v in mapping.items():
            lines.append(f"    {{{cpp_string(k)}, {cpp_string(v)}}},")
        lines.append("};")

    def patterns(name, rows, with_hints):
        lines.append(f"constexpr PatternRow k_{name}[] = {{")
        for p in rows:
            hints = SEPARATOR.join(hint_words(p["source"], vi_re)) if with_hints else ""
            lines.append("    {" + ", ".join([
                cpp_string(p["source"]), cpp_string(p["replacement"]), cpp_string(p["prefix"]),
                cpp_string(p["lead"]), cpp_string(p["tail"]), cpp_string(SEPARATOR.join(p["inner"])),
                cpp_string(hints), str(p["flags"])]) + "},")
        lines.append("};")

    pairs("exact_en", cat.exact)
    pairs("terms_en", cat.terms)
    patterns("dynamic_patterns", cat.dynamic_patterns, True)
    pairs("system_note_en", cat.system_notes)
    pairs("report_exact_en", cat.report_exact)
    patterns("report_patterns_en", cat.report_patterns, True)
    pairs("stats_direction_en", cat.stats_direction)
    pairs("report_js_en", cat.report_js)
    pairs("review_exact_en", cat.review_exact)
    pairs("review_templates_en", {vi: en for _, vi, en in cat.review_templates})
    patterns("review_patterns_en", cat.review_patterns, False)
    pairs("export_exact_en", cat.export_exact)
    lines.append("constexpr CodePointRange k_vi_letters[] = {")
    for a, b in cat.vi_ranges:
        lines.append(f"    {{0x{a:04X}, 0x{b:04X}}},")
    lines.append("};")
    lines.append("}  // namespace")
    lines.append("")
    for name in ("exact_en", "terms_en", "system_note_en", "report_exact_en", "stats_direction_en",
                 "report_js_en", "review_exact_en", "review_templates_en", "export_exact_en"):
        lines.append(f"const std::span<const TextPair> {name}{{k_{name}}};")
    for name in ("dynamic_patterns", "report_patterns_en", "review_patterns_en"):
        lines.append(f"const std::span<const PatternRow> {name}{{k_{name}}};")
    lines.append("const std::span<const CodePointRange> vi_letters{k_vi_letters};")
    lines.append(f"const char16_t* const vi_letter_class = {cpp_string(cat.vi_class())};")
    lines.append(f"const char16_t* const term_pattern = {cpp_string(cat.term_re)};")
    lines.append("}  // namespace tessaro::detail::catalogue_data")
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, path)


def main():
    if len(sys.argv) != 3:
        print("usage: gen_ui_catalogue.py CATALOGUE_DIR OUTPUT.cpp", file=sys.stderr)
        return 2
    folder, output = sys.argv[1], sys.argv[2]
    cat = Catalogue(folder)
    if not errors:
        cat.run(os.path.join(folder, "build_order.txt"))
    if not errors:
        for name, table in (("dynamic", cat.dynamic_patterns), ("review", cat.review_patterns)):
            if table is None:
                errors.append(f"build_order.txt: the {name} patterns are never made")
        if cat.term_re is None:
            errors.append("build_order.txt: the term expression is never made")
        if not cat.merged:
            errors.append("build_order.txt: the review rows are never merged")
    if not errors:
        for name in TABLE_FILES:
            if not any(sec.rows for sec in cat.tables[name].values()):
                errors.append(f"{TABLE_FILES[name]}: the table has no rows")
    if errors:
        for e in errors:
            print(f"catalogue: {e}", file=sys.stderr)
        return 1
    write_cpp(cat, output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
