#!/usr/bin/env bash
# Creates the project's Wine prefix once: Korean captions (Gulim replaced by
# NanumGothic), Marlett for the caption buttons, and a virtual desktop so that
# windows get their frames and captions drawn without a window manager.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine-env.sh"
stamp="$WINEPREFIX/.veltor-ready"
[ -f "$stamp" ] && exit 0
mkdir -p "$WINEPREFIX"
echo "Creating the Wine prefix in $WINEPREFIX ..."
veltor_wine wineboot --init >/dev/null 2>&1
veltor_wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Gulim /d NanumGothic /f >/dev/null 2>&1
veltor_wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
veltor_wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
for f in /usr/share/wine/fonts/marlett.ttf; do
  [ -f "$f" ] && cp -f "$f" "$fonts/"
done
wineserver -w
touch "$stamp"
