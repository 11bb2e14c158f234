# shellcheck shell=bash
# Sourced by the scripts that run the Windows programs under Wine, each in a
# fresh prefix of its own: how such a prefix is made, started and ended.
# Debian keeps these off PATH.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

# wine_prefix_use DIR [OVERRIDES]: every Wine process from here on uses the
# prefix DIR, with OVERRIDES (Wine's DLL overrides) besides the usual ones.
wine_prefix_use() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEARCH=win64
  # No prompts to install Mono or Gecko into the prefix.
  export WINEDLLOVERRIDES="mscoree,mshtml=${2:+;$2}"
  # Wine takes the ANSI code page from LC_ALL; C.UTF-8 gives 1252 (OEM 437).
  export LC_ALL=${LC_ALL:-C.UTF-8}
}

# wine_prefix_fresh: an empty prefix, after ending the server that a run
# killed before its end may have left on it.
wine_prefix_fresh() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
}

# wine_prefix_start: fills the prefix and returns once it answers.
wine_prefix_start() {
  # Persistent, so every program started later finds the prefix's services
  # already running.
  "$wineserver" -p
  # Wine's helper processes inherit the standard streams of the process that
  # starts them; started from a caller's pipe (a test's under ctest) they
  # would hold it open, and the caller would hang.
  "$wine" wineboot --init </dev/null >/dev/null 2>&1
  # Returns once the prefix answers.
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1
}

# wine_prefix_show_dotfiles: dot-files are not hidden on Windows.
wine_prefix_show_dotfiles() {
  "$wine" reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f </dev/null >/dev/null 2>&1
}

# wine_prefix_end, for a script's exit: the server and every Wine process of
# the prefix end, and are waited for.
wine_prefix_end() {
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
}
