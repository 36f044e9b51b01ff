#!/usr/bin/env bash
# Installs what is missing, then configures and builds the programs alone with the preset
# "programs", in build-programs/: a folder of its own, so that the developer's build/ (the
# preset "default", with the tests) keeps its own settings.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh
cmake --preset programs > /dev/null
cmake --build --preset programs --parallel "$(nproc)"
