#!/usr/bin/env bash
# Makes a signed release of Tovrik for its own updater and adds it to an update feed.
#
#   scripts/package.sh --key KEY.pem --feed-dir DIR --base-url URL [--build-dir build | --from FOLDER]
#                      [--build N] [--version X.Y.Z] [--notes TEXT | --notes-link URL]
#
# The release is the program as `cmake --install` lays it out (bin/tovrik, bin/tovrik-server,
# libexec/tovrik/tovrik-clipboard-keeper, share/...), installed into a staging folder with a
# relative prefix, so it runs from whichever version folder it is unpacked into. It is packed as
# DIR/Tovrik-<version>-<build>.tar.gz, signed with the Ed25519 private key in KEY.pem (keep that
# file outside the repository; make one with `openssl genpkey -algorithm ed25519 -out KEY.pem`),
# and announced in DIR/appcast.xml at URL.
# The public key to build with (-DTOVRIK_UPDATE_PUBLIC_KEY=...) is printed at the end.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

key="" feed_dir="" base_url="" build_dir="$root/build" from="" build="" version="" notes="" notes_link=""
while [[ $# -gt 0 ]]; do
    case "$1" in
        --key) key="$2"; shift 2 ;;
        --feed-dir) feed_dir="$2"; shift 2 ;;
        --base-url) base_url="$2"; shift 2 ;;
        --build-dir) build_dir="$2"; shift 2 ;;
        --from) from="$2"; shift 2 ;;
        --build) build="$2"; shift 2 ;;
        --version) version="$2"; shift 2 ;;
        --notes) notes="$2"; shift 2 ;;
        --notes-link) notes_link="$2"; shift 2 ;;
        -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
        *) echo "package.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
[[ -n "$key" && -n "$feed_dir" && -n "$base_url" ]] || { echo "package.sh: --key, --feed-dir and --base-url are required" >&2; exit 2; }
[[ -r "$key" ]] || { echo "package.sh: cannot read the key file $key" >&2; exit 2; }
case "$(cd "$(dirname "$key")" && pwd)/" in
    "$root"/*) echo "package.sh: the signing key must not live inside the repository" >&2; exit 2 ;;
esac

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [[ -z "$from" ]]; then
    from="$work/stage"
    cmake --install "$build_dir" --prefix "$from" >/dev/null
    info="$build_dir/TovrikCore/Info.json"
    # The release's build number and version are the ones compiled into it.
    [[ -n "$build" ]] || build="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["CFBundleVersion"])' "$info")"
    [[ -n "$version" ]] || version="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["CFBundleShortVersionString"])' "$info")"
fi
# Without its keeper the program would lose the user's clipboard at every quit.
[[ -x "$from/libexec/tovrik/tovrik-clipboard-keeper" ]] || {
    echo "package.sh: the release has no clipboard keeper (libexec/tovrik/tovrik-clipboard-keeper)" >&2; exit 2; }
[[ "$build" =~ ^[0-9]+$ && "$build" -gt 0 ]] || { echo "package.sh: --build wants a positive build number" >&2; exit 2; }
[[ -n "$version" ]] || version="$build"

mkdir -p "$feed_dir"
archive_name="Tovrik-$version-$build.tar.gz"
archive="$feed_dir/$archive_name"
# Sorted names, no owners and a fixed time: the same files give the same archive.
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime='@0' -C "$from" -czf "$archive" .
openssl pkeyutl -sign -inkey "$key" -rawin -in "$archive" -out "$work/signature"
signature="$(base64 -w0 "$work/signature")"
length="$(stat -c %s "$archive")"
public_key="$(openssl pkey -in "$key" -pubout -outform DER | tail -c 32 | base64 -w0)"

python3 - "$feed_dir/appcast.xml" "$build" "$version" "${base_url%/}/$archive_name" "$length" "$signature" \
    "$notes" "$notes_link" <<'PY'
import os, sys
import xml.etree.ElementTree as ET
path, build, version, url, length, signature, notes, notes_link = sys.argv[1:]
NS = "https://tovrik.app/xml/appcast"
ET.register_namespace("tovrik", NS)
if os.path.exists(path):
    tree = ET.parse(path)
    rss = tree.getroot()
    channel = rss.find("channel")
else:
    rss = ET.Element("rss", {"version": "2.0"})
    channel = ET.SubElement(rss, "channel")
    ET.SubElement(channel, "title").text = "Tovrik"
    tree = ET.ElementTree(rss)
# A release built again replaces its earlier item.
for item in channel.findall("item"):
    if item.findtext(f"{{{NS}}}version") == build:
        channel.remove(item)
item = ET.SubElement(channel, "item")
ET.SubElement(item, "title").text = f"Tovrik {version}"
ET.SubElement(item, f"{{{NS}}}version").text = build
ET.SubElement(item, f"{{{NS}}}shortVersionString").text = version
if notes:
    ET.SubElement(item, "description").text = notes
if notes_link:
    ET.SubElement(item, f"{{{NS}}}releaseNotesLink").text = notes_link
ET.SubElement(item, "enclosure", {"url": url, "length": length, "type": "application/x-gtar",
                                  f"{{{NS}}}edSignature": signature})
ET.indent(tree)
tmp = path + ".new"
tree.write(tmp, encoding="utf-8", xml_declaration=True)
os.replace(tmp, path)
PY
echo "$archive ($length bytes), build $build, version $version"
echo "feed: $feed_dir/appcast.xml"
echo "public key: $public_key"
