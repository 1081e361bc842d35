# Thin wrapper over CMake: `make run` and `make test` are the quick start.
BUILD ?= build
RELEASE_BUILD ?= build-release
PREFIX ?= /usr/local
# Its own folder: a folder configured for another compiler would lose its options.
SANITIZE_BUILD ?= build-sanitize-clang
JOBS ?= $(shell nproc)
ARGS ?=
# Warnings as errors: off for users and packagers, on in CI (make test WERROR=ON).
WERROR ?= OFF
# Extra ctest arguments, e.g. CTEST_ARGS="--repeat until-fail:5".
CTEST_ARGS ?=

.PHONY: deps configure tool build run test sanitize install package format-check clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DVANTORA_WERROR=$(WERROR) > /dev/null

# What running needs: the command and its add-on, no tests or benchmarks.
tool: configure
	@cmake --build $(BUILD) -j $(JOBS) --target vantora

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: tool
	$(BUILD)/bin/vantora $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) $(CTEST_ARGS)

install: tool
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Release build of its own, in $(RELEASE_BUILD), without tests or benchmarks, packaged as
# ./vantora_<version>_<arch>.deb and ./vantora-dev_<version>_<arch>.deb.
package: deps
	@cmake -S . -B $(RELEASE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DVANTORA_TESTS=OFF -DVANTORA_BENCH=OFF -DVANTORA_WERROR=$(WERROR) > /dev/null
	@cmake --build $(RELEASE_BUILD) -j $(JOBS)
	@rm -f $(RELEASE_BUILD)/vantora*_*.deb
	@cd $(RELEASE_BUILD) && cpack -G DEB > /dev/null
	cp $(RELEASE_BUILD)/vantora_*.deb $(RELEASE_BUILD)/vantora-dev_*.deb .

# The tests again, built by clang with AddressSanitizer and UndefinedBehaviorSanitizer: the
# second compiler finds what the first lets pass.
sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
		-DVANTORA_SANITIZE=ON -DVANTORA_BENCH=OFF -DVANTORA_WERROR=$(WERROR) > /dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

format-check:
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(RELEASE_BUILD)
