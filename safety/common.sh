# Shared by the safety scripts: builds the core library and the save driver.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${CALEPIN_SAFETY_BUILD:-$root/build-safety}
driver=$build/safety/save_driver

build_driver() {
    cmake -S "$root" -B "$build" -G Ninja -DCALEPIN_BUILD_GUI=OFF -DCALEPIN_BUILD_BENCH=OFF \
          >/dev/null
    cmake --build "$build" --target calepin_core >/dev/null
    mkdir -p "$build/safety"
    if [[ ! -x $driver || $driver -ot $root/safety/save_driver.cpp ||
          $driver -ot $build/core/libcalepin_core.a ]]; then
        c++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -I"$root/core" \
            "$root/safety/save_driver.cpp" "$build/core/libcalepin_core.a" \
            $(pkg-config --libs icu-i18n icu-uc) -pthread -o "$driver.new"
        mv -f "$driver.new" "$driver"  # a script running meanwhile keeps its copy
    fi
}

# A starting agenda of about 200 records.
seed_file() {
    local file=$1 i
    : > "$file"
    for ((i = 0; i < 200; i++)); do
        printf '03/%02d/%02d %2dH  rendez-vous %d\r\n' $((i % 12 + 1)) $((i % 28 + 1)) \
               $((i % 18 + 7)) "$i" >> "$file"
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
    find "$(dirname "$1")" -maxdepth 1 -name ".$(basename "$1").tmp-*" | wc -l
}
