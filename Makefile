BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps deps-test configure build run test bench soak format clean

deps:
	@tools/install-deps.sh run

deps-test:
	@tools/install-deps.sh run test

configure: deps-test
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/quillora

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bench/quillora_userbench --out $(BUILD)/bench/last-run.md
	$(BUILD)/bench/quillora_bench

soak: build
	$(BUILD)/bench/quillora_userbench --soak 10000

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
