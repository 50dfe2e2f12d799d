# Sourced by the scripts that run sanitized programs (test-sanitizers.sh,
# fuzz.sh): any finding stops the program with a report. The sanitizer
# compile and link flags are in CMakePresets.json (the hidden preset
# "sanitizers").
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
