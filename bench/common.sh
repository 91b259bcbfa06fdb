# Shared steps of the benchmark scripts (sourced): the packages a benchmark needs, and its own
# Release build. Comparison libraries are installed for the benchmarks only, never by the
# application's setup.

# bench_install PACKAGE...: installs the Debian packages that are missing.
bench_install() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "bench: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# bench_build SOURCE-DIR BUILD-DIR [TARGET]: a Release build; the logs are shown only on failure.
bench_build() {
  local source="$1" out="$2" target="${3:-all}"
  mkdir -p "$out"
  cmake -S "$source" -B "$out" -DCMAKE_BUILD_TYPE=Release > "$out/configure.log" 2>&1 \
    || { cat "$out/configure.log"; exit 1; }
  cmake --build "$out" -j "$(nproc)" --target "$target" > "$out/build.log" 2>&1 \
    || { cat "$out/build.log"; exit 1; }
}
