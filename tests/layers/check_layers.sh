#!/usr/bin/env bash
# Every source file under src/ includes only headers of its own layer or of the layers
# below it: kernels < analysis < textio < input, report < console, batch.
set -u
src=$1
rank() {
  case $1 in
    kernels) echo 0 ;; analysis) echo 1 ;; textio) echo 2 ;;
    input|report) echo 3 ;; console|batch) echo 4 ;; *) echo -1 ;;
  esac
}
bad=0
while IFS= read -r file; do
  layer=${file#"$src"/}
  layer=${layer%%/*}
  own=$(rank "$layer")
  while IFS= read -r inc; do
    dep=${inc%%/*}
    r=$(rank "$dep")
    [ "$r" -lt 0 ] && continue
    if [ "$r" -gt "$own" ] || { [ "$r" -eq 4 ] && [ "$dep" != "$layer" ]; }; then
      echo "$file includes $inc (layer $dep above $layer)"
      bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -name '*.cpp' -o -name '*.h' -o -name '*.inc')
[ "$bad" = 0 ] && echo "layers: every include points to the same layer or below"
exit "$bad"
