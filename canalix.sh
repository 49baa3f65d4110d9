#!/usr/bin/env bash
# Set-up script of Canalix for Linux.
#   ./canalix.sh run [DATA_DIR]   install what is missing, build, start the program
#   ./canalix.sh test             install what is missing, build, run every test
# DATA_DIR defaults to ~/Canalix, created on first start and, while it holds
# no tables, filled with the demonstration community (canalix-cli demo).
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

packages=(cmake g++ make qt6-base-dev libqt6svg6 libgl-dev libgtest-dev zlib1g-dev breeze-icon-theme
          qt6-translations-l10n fonts-liberation2 libsqlite3-dev python3 python3-dbfread poppler-utils xvfb xauth zip unzip
          pdftk-java)

# An independent reader of compound index files for the index tests (Perl's XBase::Index).
packages+=(libdbd-xbase-perl)

# An independent reader of the receipts' bar codes for the receipt-printing tests.
packages+=(zbar-tools)

# LibreOffice, which prints the letters; the claim-letter test has it write them as PDFs.
packages+=(libreoffice-writer-nogui)

# The schema validator of the SEPA XML remittance tests (xmllint --schema).
packages+=(libxml2-utils)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Instalando: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
}

build() {
  # ccache, when installed, spares rebuilding what has not changed.
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
  cmake --build "$root/build" -j2
}

case "${1:-}" in
  run)
    install_missing
    build
    data="${2:-$HOME/Canalix}"
    mkdir -p "$data"
    # The default folder without tables starts as the demonstration community;
    # a folder named by the user is never filled with invented data.
    if [ -z "${2:-}" ] && [ -z "$(find "$data" -maxdepth 1 -iname '*.dbf' -print -quit)" ]; then
      echo "Primera puesta en marcha: se crea en $data una comunidad de demostración."
      "$root/build/canalix-cli" demo "$data"
    fi
    cd "$data"
    exec "$root/build/canalix"
    ;;
  test)
    install_missing
    build
    cd "$root/build"
    exec ctest --output-on-failure
    ;;
  *)
    echo "uso: $0 run [CARPETA_DE_DATOS] | $0 test" >&2
    exit 2
    ;;
esac
