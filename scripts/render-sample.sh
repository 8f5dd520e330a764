#!/usr/bin/env bash
# Builds the effect and the command-line renderer (Release, into build/), makes the night-scene
# sample and renders it with three star types into out/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)" --target ZuravoVadev starfilter-render starfilter-make-sample

mkdir -p out
build/bin/starfilter-make-sample out/night.png
echo "out/night.png"
for type in 4-pointed-star hollywood-star vector-star; do
  output="out/night-${type%-star}.png"
  build/bin/starfilter-render --type "$type" out/night.png "$output"
  echo "$output"
done
