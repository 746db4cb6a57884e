# A fresh Wine prefix for the Windows tests, with a wine server that stays up for the whole run.
# Sourced by the project's scripts.

# Wine must not offer to install .NET or its HTML engine: nothing may wait for a dialog.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all

tallowin_fresh_wine_prefix() {
  export WINEPREFIX=$1
  rm -rf "$WINEPREFIX" "$WINEPREFIX.lock"
  mkdir -p "$(dirname "$WINEPREFIX")"
  wineboot -i >/dev/null 2>&1 </dev/null
  wineserver -w
  # One persistent server for all tests. Its output goes nowhere: a server started by a test would
  # hold the test's output pipe open for seconds after the test ends.
  wineserver -p >/dev/null 2>&1 </dev/null
  # Likewise Wine's own background processes (services, devices): started here, they stay up
  # without anyone's output.
  wine cmd /c exit >/dev/null 2>&1 </dev/null
}

tallowin_stop_wine() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1
  return 0
}

# Lets Wine's own drawing (menus, balloons, dialogs) show Japanese: its UI faces fall back to
# Noto Sans CJK JP from the system's fonts.
tallowin_link_cjk_font() {
  local key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' face
  for face in "Tahoma" "Segoe UI" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif"; do
    wine reg add "$key" /v "$face" /t REG_MULTI_SZ /d "NotoSansCJK-Regular.ttc,Noto Sans CJK JP" \
      /f >/dev/null 2>&1 </dev/null
  done
  wineserver -w
}
