# Sourced by the runs of the real program, so that a run never reads or touches the user's own
# settings, working folder or network:
#   isolated_home ROOT     ROOT/home with its config folder and ROOT/localappdata; the automatic
#                          release check pointed at a closed loopback port. Sets isolated_env to
#                          the environment words that keep the program in that home.
#   prepared_work ROOT     ROOT/work as the working folder the program opens, whose settings.ini
#                          has the survey done (by a PRO trader, whose deposit limit lets every
#                          run deposit twice), the guide shown and level training off, with every
#                          section a save writes (a file that lacks one was cut, and is told);
#                          [Funding] is the last, for a run to add its keys to.
isolated_home() {
  local root="$1"
  mkdir -p "$root/home/.config/TessaroPro" "$root/localappdata"
  printf '[General]\nreleases_api=https://127.0.0.1:9/repos/tessaropro-ops/Tessaro/releases?per_page=100\n' \
    > "$root/home/.config/TessaroPro/AppUpdates.conf"
  isolated_env=(HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" LOCALAPPDATA="$root/localappdata"
                XDG_RUNTIME_DIR="$root/home")
}

prepared_work() {
  local root="$1"
  mkdir -p "$root/localappdata/TESSARO PRO" "$root/work/user"
  printf '{"working_dir": "%s"}\n' "$root/work" > "$root/localappdata/TESSARO PRO/settings.json"
  cat > "$root/work/user/settings.ini" <<'INI'
[User]
profile = PRO
survey_completed = True

[Settings]
has_shown_guide = True
level_based_training = False

[RiskProfile]

[Penalty]

[BacktestState]

[Progress]

[GlobalMetrics]

[Funding]
INI
}
