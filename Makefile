# Short cuts over the CMake presets. Each one first installs the packages that it lacks.

PRESET ?= release
JOBS := $(shell getconf _NPROCESSORS_ONLN)
SOURCES = $(shell find src tests benchmarks fuzz -name '*.cc' -o -name '*.h')

.PHONY: run dist test fuzzers format check-format tidy clean

run: dist
	@dist/tyx

# The folder to point a chess interface at. An edited configuration file there is kept.
dist:
	@scripts/install-packages build
	@cmake --preset release -DTYX_TESTS=OFF >&2
	@cmake --build --preset release >&2
	@cmake --install build/release --prefix dist >&2
	@test -e dist/tyx.config || cp tyx.config dist/

# PRESET=asan and PRESET=tsan run the same tests under the sanitizers.
test:
	scripts/install-packages test
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)
	ctest --preset $(PRESET) --parallel $(JOBS)

fuzzers:
	scripts/install-packages fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz

format:
	@clang-format -i $(SOURCES)

check-format:
	@clang-format --dry-run --Werror $(SOURCES)

# Needs the generated headers, and so a finished release build.
tidy:
	run-clang-tidy -quiet -p build/release '$(CURDIR)/src/'

clean:
	rm -rf build
