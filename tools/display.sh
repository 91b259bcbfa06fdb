# Sourced by the scripts that need an X server of their own (test.sh, tsan.sh, run-app.sh).

# start_display: starts Xvfb on a display it picks itself (-displayfd does not race with other
# servers started at the same time, as xvfb-run -a can), sets xvfb_pid and exports DISPLAY. The
# caller stops the server (kill "$xvfb_pid").
start_display() {
  local fifo; fifo="$(mktemp -u)"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  local number; read -r number <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$number"
}
