#!/usr/bin/env bash
# The real executable's exit codes: the helper roles' argument checks, and a start that fails
# (a working folder whose user/ is a file) ending with 1 and its reason on standard error.
#   exit_codes.sh TESSARO_EXECUTABLE
set -uo pipefail
exe="$1"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
failures=0
expect() {  # expect CODE DESCRIPTION COMMAND...
    local want="$1" what="$2"
    shift 2
    "$@" > "$root/out" 2> "$root/err"
    local got=$?
    if [ "$got" -ne "$want" ]; then
        echo "$what: exit $got, expected $want" >&2
        cat "$root/err" >&2
        failures=$((failures + 1))
    fi
}

touch "$root/setup.exe"
expect 2 "apply-update without arguments" "$exe" --tsr-apply-update
expect 2 "apply-update with a process id that is no number" "$exe" --tsr-apply-update "$root/setup.exe" 12x 3.02
expect 3 "apply-update without an installer file" "$exe" --tsr-apply-update "$root/missing.exe" 1 3.02
expect 3 "apply-update with a folder" "$exe" --tsr-apply-update "$root" 1 3.02
# Only an installer verified into the private update folder, matching its record, may run.
expect 3 "apply-update with an installer from elsewhere" "$exe" --tsr-apply-update "$root/setup.exe" 1 3.02
updates="$root/verified/TESSARO PRO/TessaroUpdates"
mkdir -p "$updates" && chmod 700 "$updates"
printf 'MZ installer' > "$updates/setup.exe"
printf 'sha256:%s\nsize:12\n' "$(sha256sum "$updates/setup.exe" | cut -d' ' -f1)" > "$updates/setup.exe.sha256"
# A process id that no process has: no wait; off Windows the installer is named, not started.
expect 0 "apply-update" env LOCALAPPDATA="$root/verified" "$exe" --tsr-apply-update "$updates/setup.exe" 999999999 3.02
grep -q "setup.exe" "$root/err" || { echo "apply-update: the installer is not named" >&2; failures=$((failures + 1)); }
printf 'MZ installex' > "$updates/setup.exe"
expect 3 "apply-update with an installer changed after its download" \
    env LOCALAPPDATA="$root/verified" "$exe" --tsr-apply-update "$updates/setup.exe" 999999999 3.02
expect 2 "intro helper without a video" "$exe" --tsr-startup-video-helper

mkdir -p "$root/home" "$root/localappdata/TESSARO PRO" "$root/work"
printf '{"working_dir": "%s"}\n' "$root/work" > "$root/localappdata/TESSARO PRO/settings.json"
echo "not a folder" > "$root/work/user"
expect 1 "a start whose working folder cannot be used" \
    env HOME="$root/home" LOCALAPPDATA="$root/localappdata" XDG_RUNTIME_DIR="$root/home" \
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$exe"
grep -q "could not start" "$root/err" || { echo "failed start: no reason on standard error" >&2; failures=$((failures + 1)); }

[ "$failures" -eq 0 ]
