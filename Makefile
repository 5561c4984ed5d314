# The two set-up commands (see README.md), the benchmark and the release.
#   make run [ARGS="path\to\part.001"]   builds kelvane.exe and starts it under Wine
#   make test                            builds and runs every test
#   make bench [ARGS=--start-up-only]    measures joins and the start against their peers
#   make dist                            builds the release archives in build/dist
.PHONY: run test bench dist clean

run:
	@bash scripts/run.sh $(ARGS)

test:
	@bash scripts/test.sh

bench:
	@bash bench/run.sh $(ARGS)

dist:
	@bash scripts/dist.sh

clean:
	rm -rf build
