# Environment for the project's Wine prefix; sourced by the scripts.
# The Korean locale goes to Wine only (through env), so that shells without the
# generated locale do not complain; Wine takes code page 949 from the name alone.
VELTOR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${VELTOR_WINEPREFIX:-$VELTOR_ROOT/build/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
veltor_wine() { env LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8 wine "$@"; }
