# The two set-up commands (see README.md) and the benchmark.
#   make run [ARGS="path\to\part.001"]   builds kelvane.exe and starts it under Wine
#   make test                            builds and runs every test
#   make bench                           measures joins against the usual tools
.PHONY: run test bench clean

run:
	@bash scripts/run.sh $(ARGS)

test:
	@bash scripts/test.sh

bench:
	@bash bench/run.sh

clean:
	rm -rf build
