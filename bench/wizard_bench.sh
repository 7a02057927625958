# Sourced by the benchmarks that drive the wizard: building their Windows programs and reading
# the reports their drivers write.

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Cross-compiles the one-file console program $2 (with wmain) into $1, statically linked.
bench_compile() {
  i686-w64-mingw32-g++ -std=c++17 -O2 -Wall -Wextra -Werror -DUNICODE -D_UNICODE -municode -static \
    -s -I"$bench_root" -o "$1" "$2"
}
# The value of the line named $1 in the report $2.
value() { tr -d '\r' <"$2" | awk -v name="$1" '$1 == name {sub(/^[^ ]+ /, ""); print}'; }
# The median of the numbers on standard input (of an even count, the lower of the middle two).
median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
