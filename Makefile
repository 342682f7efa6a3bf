# The two README commands and a few helpers. The build folders live under build/.
BUILD      ?= build/test
RUNBUILD   ?= build/release
BENCHBUILD ?= build/bench
JOBS       ?= $(shell nproc)
WERROR     := $(if $(CI),ON,OFF)

.PHONY: test run bench deps clean fuzz install deb

deps:
	./scripts/install-deps

# Sanitized build with every test.
test: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLORVANTA_SANITIZE=ON -DLORVANTA_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: deps
	cmake -S . -B $(RUNBUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
	cmake --build $(RUNBUILD) -j $(JOBS)
	./scripts/run-demo $(RUNBUILD)

# Installs the release build under PREFIX (default /usr/local); DESTDIR works as usual.
PREFIX ?= /usr/local
install: deps
	cmake -S . -B $(RUNBUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
	cmake --build $(RUNBUILD) -j $(JOBS)
	cmake --install $(RUNBUILD) --prefix $(PREFIX)

# A Debian package of the release build, in build/release/package/.
deb: deps
	cmake -S . -B $(RUNBUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
	cmake --build $(RUNBUILD) -j $(JOBS)
	cd $(RUNBUILD) && cpack -G DEB

bench: deps
	cmake -S . -B $(BENCHBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DLORVANTA_BENCH=ON
	cmake --build $(BENCHBUILD) -j $(JOBS)
	./scripts/run-bench $(BENCHBUILD)

# libFuzzer targets (clang), each run for FUZZTIME seconds over its seed corpus, JOBS at a time.
FUZZBUILD ?= build/fuzz
FUZZTIME  ?= 30
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZBUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLORVANTA_FUZZ=ON -DBUILD_TESTING=OFF -DLORVANTA_GUI=OFF
	cmake --build $(FUZZBUILD) -j $(JOBS)
	./fuzz/run-fuzz $(FUZZBUILD) $(FUZZTIME) $(JOBS)

clean:
	rm -rf build
