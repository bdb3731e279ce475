# shellcheck shell=bash
# Shared by the safety scripts: builds the save driver with CMake.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${CALEPIN_SAFETY_BUILD:-$root/build-safety}
# shellcheck disable=SC2034  # used by the scripts that source this file
driver=$build/safety/save_driver

build_driver() {
    cmake -S "$root" -B "$build" -G Ninja -DCALEPIN_BUILD_GUI=OFF -DCALEPIN_BUILD_BENCH=OFF \
          -DCALEPIN_BUILD_TESTS=OFF >/dev/null
    # The linker writes a new file, so a script running meanwhile keeps its copy.
    cmake --build "$build" --target save_driver >/dev/null
}

# A starting agenda of about 200 records, and a line that cannot be read
# (a NUL) among them, which every save must keep.
seed_file() {
    local file=$1 i
    : > "$file"
    for ((i = 0; i < 200; i++)); do
        printf '03/%02d/%02d %2dH  rendez-vous %d\r\n' $((i % 12 + 1)) $((i % 28 + 1)) \
               $((i % 18 + 7)) "$i" >> "$file"
        ((i == 100)) && printf '03/05/01 10H  \001binaire\000garde\r\n' >> "$file"
    done
}

# A side file of series beside it: a few series and a line that is none,
# which every save must keep too.
seed_series() {
    local file=$1 i
    : > "$file"
    for ((i = 0; i < 20; i++)); do
        printf '03/%02d/%02d %2dH FREQ=WEEKLY - s\xe9rie %d\r\n' $((i % 12 + 1)) $((i % 28 + 1)) \
               $((i % 18 + 7)) "$i" >> "$file"
        ((i == 10)) && printf '03/13/40 9H pas une s\xe9rie\r\n' >> "$file"
    done
}

# Compares the data file with the old and the new content: old, new or corrupt.
file_state() {
    if cmp -s "$1" "$2"; then echo old
    elif cmp -s "$1" "$3"; then echo new
    else echo corrupt
    fi
}

# Temporary files of a save left beside the data file.
count_temporaries() {
    find "$(dirname "$1")" -maxdepth 1 -name "~$(basename "$1").*.tmp" | wc -l
}
