#!/usr/bin/env python3
"""Two rules of the source tree that review alone keeps missing.

1. The main window's headers (`app/main_window.h`, any `main_window_p.h` and the other private
   headers of `src/app/main_window/`, the window's state and layout-widget headers) are included
   only by the window's own files (`src/app/main_window/`, the window header itself) and by the
   program's entry and its drivers (`src/app/program/`, `src/app/startup/`). Every other file of
   `src/` reaches the window through a host interface.
2. No `catch` body under `src/app` swallows its failure: every body writes what failed on the
   program's log line (`log_caught_failure`, `write_core_line`, or one of the reporters whose name
   says `report`) or throws on. A body of only spaces or comments, or one that only falls back
   (`return false;`), is refused.

    source_rules.py SOURCE_ROOT [RULE...]   checks the tree (every rule, or those named:
                                           includes, catches), one line per finding, exit 1 on any
    source_rules.py --self-test            plants each kind of finding in a scratch tree and checks
                                           that every one is reported and a clean tree passes
"""

import os
import re
import sys
import tempfile

WINDOW_HEADERS = re.compile(
    r'^[ \t]*(?P<hash>#)[ \t]*include[ \t]*[<"]'
    r'(?P<path>(?:[^">]*/)?(?:main_window\.h|main_window_[a-z_]*_p\.h|main_window_p\.h'
    r'|main_window_state\.h|main_window_layout_widgets\.h))[">]',
    re.M)
# Where the window's headers may be included, relative to `src/`.
WINDOW_FOLDERS = ("app/main_window/", "app/startup/", "app/program/")
WINDOW_FILES = ("app/main_window.h", "app/main_window_state.h", "app/main_window_layout_widgets.h")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


def strip_comments_and_strings(text):
    """The text with every comment, string and character literal replaced by spaces (line breaks
    kept), so braces and keywords inside them count for nothing."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^()\\\s]{0,16})\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i + m.end())
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                out.append(" ")  # a digit separator (1'000)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


CATCH = re.compile(r"\bcatch\s*\(")
# What a body does that keeps its failure from vanishing: it writes it or throws on.
SAYS_WHAT_FAILED = re.compile(r"\b(?:log_caught_failure|write_core_line|\w*report\w*)\s*\(|\bthrow\b")


def silent_catches(text):
    """Line numbers of the `catch` clauses whose body neither writes what failed nor throws on."""
    code = strip_comments_and_strings(text)
    found = []
    for m in CATCH.finditer(code):
        # The parenthesised declaration, then the body's opening brace.
        depth, i = 1, m.end()
        while i < len(code) and depth:
            depth += {"(": 1, ")": -1}.get(code[i], 0)
            i += 1
        while i < len(code) and code[i].isspace():
            i += 1
        if i >= len(code) or code[i] != "{":
            continue
        depth, j = 1, i + 1
        while j < len(code) and depth:
            depth += {"{": 1, "}": -1}.get(code[j], 0)
            j += 1
        if not SAYS_WHAT_FAILED.search(code[i + 1:j - 1]):
            found.append(code.count("\n", 0, m.start()) + 1)
    return found


def source_files(root):
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                path = os.path.join(folder, name)
                yield path, os.path.relpath(path, root).replace(os.sep, "/")


RULES = ("includes", "catches")


def findings(src_root, rules=RULES):
    out = []
    for path, rel in source_files(src_root):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        if "includes" in rules and not rel.startswith(WINDOW_FOLDERS) and rel not in WINDOW_FILES:
            code_lines = strip_comments_and_strings(text)
            for m in WINDOW_HEADERS.finditer(text):
                line = text.count("\n", 0, m.start("hash")) + 1
                # An include inside a comment is no include.
                if code_lines.splitlines()[line - 1].lstrip().startswith("#"):
                    out.append(f"src/{rel}:{line}: includes the main window's {m.group('path')}; "
                               "reach the window through a host interface")
        if "catches" in rules and rel.startswith("app/"):
            for line in silent_catches(text):
                out.append(f"src/{rel}:{line}: the catch body swallows its failure; "
                           "write what failed with log_caught_failure")
    return out


def check(src_root, rules):
    found = findings(src_root, rules)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} finding(s)")
        return 1
    print("source rules hold")
    return 0


def self_test():
    planted = {
        "app/positions/panel.cpp": '// The panel.\n\n#include "app/main_window.h"\n',
        "app/history/table.h": '#include "app/main_window/main_window_p.h"\n',
        "chart/widget.cpp": '#include <app/main_window_state.h>\n',
        "app/x/a.cpp": "void f() {\n  try { g(); } catch (...) {}\n}\n",
        "app/x/b.cpp": "void f() {\n  try { g(); } catch (const std::exception& e) {\n    // ignored\n  }\n}\n",
        "app/x/c.cpp": "void f() {\n  try { g(); } catch (...) { /* nothing */ }\n}\n",
        "app/x/d.cpp": "bool f() {\n  try { return g(); } catch (...) {\n    return false;  // logged? no\n  }\n}\n",
        "app/x/e.cpp": 'void f() {\n  try { g(); } catch (...) { show("log_caught_failure("); }\n}\n',
    }
    expected = {"src/app/positions/panel.cpp:3", "src/app/history/table.h:1", "src/chart/widget.cpp:1",
                "src/app/x/a.cpp:2", "src/app/x/b.cpp:2", "src/app/x/c.cpp:2", "src/app/x/d.cpp:2",
                "src/app/x/e.cpp:2"}
    clean = {
        "app/main_window/main_window_orders.cpp": '#include "app/main_window.h"\n#include "app/main_window/main_window_p.h"\n',
        "app/startup/program.cpp": '#include "app/main_window.h"\n',
        "app/main_window.h": '#include "app/main_window_state.h"\n',
        "app/charts/sub_window.cpp": '// not "app/main_window.h"\n#include "app/charts/chart_sub_window_host.h"\n',
        "app/y/a.cpp": 'void f() {\n  try { g(); } catch (...) { log_caught_failure("f"); }\n'
                       '  const char* s = "catch (...) {}";\n  char q = \'{\';\n}\n',
        "app/y/b.cpp": "void f() {\n  try { g(); } catch (...) {\n    // why\n    throw;\n  }\n}\n",
        "app/y/c.cpp": 'void f() {\n  try { g(); } catch (const Error& e) { report_swallowed("g"); }\n'
                       '  try { h(); } catch (...) {\n    write_core_line(QString("h"));\n    return;\n  }\n}\n',
        "chart/c.cpp": "void f() {\n  try { g(); } catch (...) {}\n}\n",  # outside src/app
    }
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        for files, want in ((planted, expected), (clean, set())):
            root = os.path.join(scratch, "planted" if want else "clean")
            for rel, text in files.items():
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            got = {":".join(line.split(":")[:2]) for line in findings(root)}
            if got != want:
                failures.append(f"{os.path.basename(root)} tree: expected {sorted(want)}, got {sorted(got)}")
    for line in failures:
        print(line)
    print("self-test " + ("failed" if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) == 2 and sys.argv[1] == "--self-test":
        sys.exit(self_test())
    if len(sys.argv) < 2 or any(rule not in RULES for rule in sys.argv[2:]):
        print(__doc__)
        sys.exit(2)
    sys.exit(check(sys.argv[1], tuple(sys.argv[2:]) or RULES))
