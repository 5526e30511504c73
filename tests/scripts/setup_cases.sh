#!/usr/bin/env bash
# scripts/setup.sh against stand-ins for dpkg-query, id, sudo and apt-get: packages are installed
# only where it has the rights, and without them it names the one command to run as root.
#   setup_cases.sh SOURCE_DIR
set -uo pipefail
source_dir="$1"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT

# A copy of the script in a tree whose pinned npm packages are already in place.
mkdir -p "$root/tree/scripts"
cp "$source_dir/scripts/setup.sh" "$root/tree/scripts/"
for folder in third_party/npm third_party/chartjs; do
  mkdir -p "$root/tree/$folder/node_modules"
  echo '{}' > "$root/tree/$folder/package-lock.json"
  cp "$root/tree/$folder/package-lock.json" "$root/tree/$folder/node_modules/.package-lock.json"
  cp "$root/tree/$folder/package-lock.json" "$root/tree/$folder/node_modules/.tessaro-lock"
done

# Only these tools and the stand-ins are on the path, so the machine's own sudo stays out.
tools="$root/tools"
mkdir -p "$tools"
for tool in bash env cat cmp cp dirname grep; do ln -s "$(command -v "$tool")" "$tools/$tool"; done
cat > "$tools/dpkg-query" <<'STUB'
#!/usr/bin/env bash
# Every package named after the format is installed except those in STUB_MISSING.
shift 2
for pkg in "$@"; do
  case " $STUB_MISSING " in *" $pkg "*) ;; *) echo "$pkg install ok installed" ;; esac
done
STUB
cat > "$tools/id" <<'STUB'
#!/usr/bin/env bash
echo "$STUB_UID"
STUB
cat > "$tools/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $* (uid $STUB_UID)" >> "$STUB_LOG"
STUB
for tool in node npm; do printf '#!/usr/bin/env bash\nexit 0\n' > "$tools/$tool"; done
chmod +x "$tools"/*
mkdir -p "$root/sudo-works" "$root/sudo-refuses"
printf '#!/usr/bin/env bash\nSTUB_UID=0 exec "$@"\n' > "$root/sudo-works/sudo"
printf '#!/usr/bin/env bash\necho "sudo: a password is required" >&2\nexit 1\n' > "$root/sudo-refuses/sudo"
chmod +x "$root"/sudo-*/sudo

as_root='su -c "apt-get update && apt-get install -y --no-install-recommends ccache xvfb"'
installed='apt-get install -y -qq --no-install-recommends ccache xvfb (uid 0)'
failures=0
# name | uid | missing packages | sudo (none, works, refuses) | exit code | line in the output | last line of the apt-get log
while IFS='|' read -r name uid missing sudo code line apt; do
  log="$root/apt.log"
  : > "$log"
  path="$tools"
  [ "$sudo" != none ] && path="$root/sudo-$sudo:$path"
  out="$(PATH="$path" STUB_UID="$uid" STUB_MISSING="$missing" STUB_LOG="$log" \
         "$root/tree/scripts/setup.sh" 2>&1)"
  got=$?
  last_apt="$(tail -n 1 "$log")"
  if [ "$got" -ne "$code" ] || ! grep -qxF -- "$line" <<<"$out" || [ "$last_apt" != "$apt" ]; then
    echo "$name: exit $got (expected $code), apt-get: \"$last_apt\" (expected \"$apt\"), output:" >&2
    echo "$out" >&2
    failures=$((failures + 1))
  fi
done <<CASES
nothing missing, no root, no sudo|1000||none|0|setup.sh: all packages present|
missing, root|0|ccache xvfb|none|0|setup.sh: missing packages: ccache xvfb|$installed
missing, through sudo|1000|ccache xvfb|works|0|setup.sh: missing packages: ccache xvfb|$installed
missing, no root, no sudo|1000|ccache xvfb|none|1|  $as_root|
missing, sudo refuses|1000|ccache xvfb|refuses|1|  $as_root|
CASES
exit "$failures"
