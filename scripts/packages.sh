# Installs the Debian packages the build and the tests need, quietly, and only when one is missing.
# Sourced by the project's scripts.

tallowin_packages=(
  cmake ninja-build g++ clang-format
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libstb-dev
  pkg-config libharfbuzz-dev libfreetype-dev libfontconfig-dev libfribidi-dev
  mingw-w64 g++-mingw-w64-x86-64-posix
  wine wine64 xvfb xauth x11-utils xdotool imagemagick python3
  fonts-noto-cjk fonts-noto-core fonts-symbola
  fuse3 python3-fuse
  msitools wixl osslsigncode openssl
)

tallowin_install_packages() {
  local missing=() package
  for package in "${tallowin_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
      "${missing[@]}" >/dev/null
}
