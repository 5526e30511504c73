#!/usr/bin/env python3
"""Two rules of the source tree that review alone keeps missing.

1. The main window's headers (`app/main_window.h`, any `main_window_p.h` and the other private
   headers of `src/app/main_window/`, the window's state and layout-widget headers) are included
   only by the window's own files (`src/app/main_window/`, the window header itself) and by the
   program's entry and its drivers (`src/app/program/`, `src/app/startup/`). Every other file of
   `src/` reaches the window through a host interface.
2. No `catch` body under `src/` swallows its failure: every body writes what failed on the
   program's log line (`log_caught_failure`, `write_core_line`, `write_failure_line`, the chart's
   `_on_refresh_error` and `_on_tick_window_failure`, or one of the reporters whose name says
   `report`) or throws on. Outside `src/app`, `src/chart`, `src/trading` and `src/orders` a body
   may instead hand the failure to a caller who says it: it keeps the exception, passes its text
   on, or says in a comment starting "Passed on:" who tells of it ("Not a failure:" for a stop
   asked for). A body of only spaces or comments, or one that only falls back (`return false;`),
   is refused. The logger itself (`platform/base/core_log.cpp`) is left out.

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


def strip_comments_and_strings(text, keep_comments=False):
    """The text with every comment, string and character literal replaced by spaces (line breaks
    kept), so braces and keywords inside them count for nothing; with `keep_comments` the
    comments stay as they are."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(text[i:j] if keep_comments else " " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(text[i:j] if keep_comments else re.sub(r"[^\n]", " ", text[i:j]))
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
SAYS_WHAT_FAILED = re.compile(
    r"\b(?:log_caught_failure|write_core_line|write_failure_line|_on_refresh_error|_on_tick_window_failure|\w*report\w*)\s*\(|\bthrow\b")
# What a body does that hands its failure to a caller who says it: it keeps the exception
# (`std::current_exception()`, for a thread pool's caller), throws it on in another form
# (`throw_python_error`), or passes its text on (`e.what()`, `e.message()`, `error_text(e)`, a
# Python error's text) to a result, a message or a page.
PASSES_IT_ON = re.compile(r"\bcurrent_exception\s*\(|\bthrow_\w+\s*\(|\b\w*error_text\s*\(|"
                          r"(?:\.|->)\s*(?:what|message)\s*\(\s*\)")
# A body that hands on what it caught in any other way says so in a comment that starts with
# "Passed on:" and names who tells of it; one that catches a stop asked for says "Not a failure:".
PASSED_ON = re.compile(r"//\s*(?:Passed on|Not a failure):")
# Where every catch body must write what failed itself, relative to `src/`; elsewhere handing it
# to a caller is enough.
STRICT_CATCH_FOLDERS = ("app/", "chart/", "trading/", "orders/")
# The logger itself: a failure while writing a line has nowhere left to go.
CATCH_EXEMPT_FILES = ("platform/base/core_log.cpp",)


def silent_catches(text, strict=True):
    """Line numbers of the `catch` clauses whose body neither writes what failed, throws on nor
    hands the failure to a caller who says it."""
    code = strip_comments_and_strings(text)
    commented = strip_comments_and_strings(text, keep_comments=True)  # same offsets as `code`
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
        body = code[i + 1:j - 1]
        if SAYS_WHAT_FAILED.search(body):
            continue
        if not strict and (PASSES_IT_ON.search(body) or PASSED_ON.search(commented[i + 1:j - 1])):
            continue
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
        if "catches" in rules and rel not in CATCH_EXEMPT_FILES:
            for line in silent_catches(text, strict=rel.startswith(STRICT_CATCH_FOLDERS)):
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
        "chart/x.cpp": "void f() {\n  try { g(); } catch (...) {\n    // the next sync draws it\n  }\n}\n",
        "trading/x.cpp": "double f() {\n  try { return g(); } catch (const Error&) { return 0.0; }\n}\n",
        "orders/x.cpp": "void f() {\n  try { g(); } catch (...) {}\n}\n",
        "data/x.cpp": "void f() {\n  try { g(); } catch (...) {}\n}\n",
        "app/x/f.cpp": 'void f() {\n  try { g(); } catch (const Error& e) { popup(e.message()); }\n}\n',
        "chart/y.cpp": "void f() {\n  try { g(); } catch (...) {\n    // Passed on: nobody\n  }\n}\n",
        "datasets/x.cpp": 'bool f() {\n  try { return g(); } catch (...) {\n    const char* s = "// Passed on: x";\n'
                          '    return false;\n  }\n}\n',
    }
    expected = {"src/app/positions/panel.cpp:3", "src/app/history/table.h:1", "src/chart/widget.cpp:1",
                "src/app/x/a.cpp:2", "src/app/x/b.cpp:2", "src/app/x/c.cpp:2", "src/app/x/d.cpp:2",
                "src/app/x/e.cpp:2", "src/chart/x.cpp:2", "src/trading/x.cpp:2", "src/orders/x.cpp:2",
                "src/data/x.cpp:2", "src/app/x/f.cpp:2", "src/chart/y.cpp:2", "src/datasets/x.cpp:2"}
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
        "chart/c.cpp": 'void f() {\n  try { g(); } catch (const std::exception& e) { _on_refresh_error("g", e); }\n}\n',
        "data/c.cpp": 'bool f(QString& fault) {\n  try { g(); } catch (const Error& e) {\n'
                      '    fault = e.message();\n    return false;\n  }\n  return true;\n}\n',
        "platform/frame/pool.cpp": "void f() {\n  try { g(); } catch (...) { failure = std::current_exception(); }\n}\n",
        "platform/frame/enc.cpp": "bool f() {\n  try { g(); } catch (const Corrupt&) {\n"
                                  "    // Passed on: the general reading names the fault.\n    return false;\n  }\n}\n",
        "data/thread.cpp": "void f() {\n  try { g(); } catch (const Stopped&) {\n    // Not a failure: asked to stop.\n"
                           "    return;\n  }\n}\n",
        "platform/base/core_log.cpp": "void f() {\n  try { g(); } catch (...) {\n    return;\n  }\n}\n",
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
