# Starts a virtual X server on a free display for the Windows tests and stops it on exit.
# Sourced by the project's scripts; sets DISPLAY.

tallowin_start_xvfb() {
  local display=90
  while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do
    display=$((display + 1))
  done
  Xvfb ":${display}" -screen 0 1600x900x24 -nolisten tcp >/dev/null 2>&1 </dev/null &
  tallowin_xvfb_pid=$!
  local tries=0
  until [ -e "/tmp/.X11-unix/X${display}" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$tallowin_xvfb_pid" 2>/dev/null; then
      echo "Xvfb did not start" >&2
      return 1
    fi
    sleep 0.1
  done
  export DISPLAY=":${display}"
}

tallowin_stop_xvfb() {
  [ -n "${tallowin_xvfb_pid:-}" ] && kill "$tallowin_xvfb_pid" 2>/dev/null
  tallowin_xvfb_pid=
}
