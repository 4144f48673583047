#!/usr/bin/env bash
# The world of the upload pair: a test certificate authority, the program with
# that authority as its cacert.pem, files of 1 MB and 100 MB, and a token that
# the program has stored by logging in once through the scripted browser.
# Usage: uploadworld.sh WORLD PROGRAM PORT (the fixture server already listens
# on 127.0.0.1:PORT with WORLD/ca/server.pem). "ca" alone makes the authority.
# "wine TOKEN", run with the environment of the runs under Wine, makes the Wine
# prefix (WINEPREFIX) and stores the token where the Windows program keeps it.
set -euo pipefail
world=$1
source=$(cd "$(dirname "$0")/.." && pwd)
windows() { printf 'Z:%s' "$1" | tr / '\\'; }

if [ "${2:-}" = ca ]; then
	mkdir -p "$world"/{program,home,runtime,temp,media,ca}
	cd "$world/ca"
	key="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
	openssl req -x509 $key -keyout ca.key -out ca.pem -days 2 -subj '/CN=Trackloft Bench CA' \
		-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
	openssl req $key -keyout server.key -out server.csr -subj '/CN=localhost'
	printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >server.ext
	openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile server.ext \
		-out server.pem
	head -c 1000000 /dev/urandom >"$world/media/1MB.wav"
	head -c 100000000 /dev/urandom >"$world/media/100MB.wav"
	exit 0
fi

if [ "${2:-}" = wine ]; then
	token=$3
	# Without .NET and HTML engines, which would ask to be installed.
	WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || true
	wineserver -w
	[ -e "$WINEPREFIX/system.reg" ] || { echo "wineboot made no prefix at $WINEPREFIX" >&2; exit 1; }
	# The Wine session stays up between the runs, as on a user's machine.
	wineserver -p
	# No window manager runs on the display: Wine would hold each hide of a
	# window it lets one manage for two seconds, waiting for the manager to
	# withdraw it (the program hides its progress window before it ends).
	wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
	# The families every Windows has, which the program's texts are drawn in.
	wine reg import "$(windows "$source/tests/windows/winefonts.reg")" >/dev/null 2>&1
	# The program's settings folder: the maker's, then the program's.
	appdata=$(wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' /v AppData 2>/dev/null |
		tr -d '\r' | sed -n 's/^ *AppData *REG_SZ *\([A-Za-z]\):\(.*\)$/\1:\2/p')
	[ -n "$appdata" ] || { echo "the prefix names no application data folder" >&2; exit 1; }
	drive=$(tr '[:upper:]' '[:lower:]' <<<"${appdata%%:*}")
	settings="$WINEPREFIX/dosdevices/$drive:$(tr '\\' / <<<"${appdata#*:}")/Zelmorith/Zelmorith Trackloft"
	mkdir -p "$settings"
	printf '<?xml version="1.0" encoding="utf-8"?>\n<scat>\n   <string name="Meridel" value="%s"/>\n</scat>\n' \
		"$(printf '%s' "$token" | base64)" >"$settings/scat.xml"
	exit 0
fi

program=$2
port=$3
cp "$program" "$world/program/trackloft"
cp "$world/ca/ca.pem" "$world/program/cacert.pem"

# The first start has no token: the browser logs in and starts the program
# again with the redirect address, which stores the token and uploads.
request="$world/media/login.xml"
cat >"$request" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<AudioExportDescription version="1.0">
  <Application><ProductFamily>Meridel</ProductFamily></Application>
  <Configuration><Publishers><Publisher name="soundcloud"/></Publishers></Configuration>
  <Track><Path>$(windows "$world/media/1MB.wav")</Path><MediaTrackTitle>Login</MediaTrackTitle></Track>
</AudioExportDescription>
EOF
browser_log="$world/browser.log"
env -i HOME="$world/home" XDG_RUNTIME_DIR="$world/runtime" TMPDIR="$world/temp" PATH="$PATH" \
	BROWSER="$source/tests/fixtures/scriptedbrowser.py" SCRIPTED_BROWSER_LOG="$browser_log" \
	SCRIPTED_BROWSER_CA="$world/ca/ca.pem" SCRIPTED_BROWSER_PROGRAM="$world/program/trackloft" \
	TRACKLOFT_SITE_HOST="127.0.0.1:$port" TRACKLOFT_API_HOST="127.0.0.1:$port" \
	"$world/program/trackloft" "$(windows "$request")" || true
for _ in $(seq 600); do
	grep -q '^exit ' "$browser_log" 2>/dev/null && [ ! -e "$request" ] && exit 0
	sleep 0.1
done
echo "the login upload did not finish" >&2
exit 1
