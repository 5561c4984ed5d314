#!/usr/bin/env bash
# Builds the release archives: build/dist/kelvane-VERSION-win64.zip and -win32.zip, each with the
# stripped kelvane.exe, README.txt and lang/ (the translations and the translators' template),
# and build/dist/SHA256SUMS.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/ensure-deps.sh"

# The translators' template is written from the catalogue by the native build.
template=
targets=$(bash "$root/scripts/build.sh" native --target help)
if grep -Eq '(^|/)language_template_file: ' <<<"$targets"; then
  bash "$root/scripts/build.sh" native --target language_template_file >/dev/null
  template="$root/build/native/lang/English.lng.template"
fi

rm -f "$root"/build/dist/kelvane-*.zip "$root/build/dist/SHA256SUMS"
for kind in win64 win32; do
  bash "$root/scripts/build.sh" "$kind" -DKELVANE_LANG_TEMPLATE="$template" --target dist
done
echo "Release archives in $root/build/dist:"
cat "$root/build/dist/SHA256SUMS"
