#!/usr/bin/env bash
# package.sh: the program, its tools and what they need at run time, in
# dist/ravenlog-VERSION-windows-x64.zip: one folder, portable (color.ini is made beside
# ravenlog.exe), Qt as DLLs that users may replace. Needs the prefix (prefix.sh).
set -euo pipefail
. "$(dirname "$0")/env.sh"
cd "$root"
dir=$win_dir/app
prefix=$win_dir/prefix
mkdir -p "$dir"
quietly "$dir/configure.log" cmake --preset windows-app
cmake --build --preset windows-app -j "$jobs"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
name=ravenlog-$version-windows-x64
stage=$win_dir/stage/$name
rm -rf "$win_dir/stage"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/imageformats" "$stage/translations" "$stage/licenses"
for exe in ravenlog ravenlog-convert ravenlog-rtfdump ravenlog-find; do
  if [ -f "$dir/bin/$exe.exe" ]; then
    x86_64-w64-mingw32-strip -o "$stage/$exe.exe" "$dir/bin/$exe.exe"
  elif [ "$exe" != ravenlog-find ]; then
    echo "$exe.exe was not built" >&2
    exit 1
  fi
done
cp /usr/lib/gcc/x86_64-w64-mingw32/12-posix/{libstdc++-6,libgcc_s_seh-1}.dll \
  /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$stage/"
cp "$prefix"/bin/Qt6{Core,Gui,Widgets}.dll "$stage/"
cp "$prefix/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$prefix/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
cp "$prefix/plugins/imageformats/qjpeg.dll" "$stage/imageformats/"  # the splash picture
while IFS= read -r -d '' dll; do x86_64-w64-mingw32-strip --strip-unneeded "$dll"; done \
  < <(find "$stage" -name '*.dll' -print0)
cp /usr/share/qt6/translations/qtbase_ru.qm "$stage/translations/"
cp "$prefix"/licenses/qt/* "$stage/licenses/"
cp "$windows_dir/qt.conf" "$stage/"
sed 's/$/\r/' "$windows_dir/README.txt" >"$stage/README.txt"
mkdir -p dist
rm -f "dist/$name.zip"
(cd "$win_dir/stage" && zip -qr9 "$root/dist/$name.zip" "$name")
echo "Wrote dist/$name.zip ($(du -h "dist/$name.zip" | cut -f1))"
