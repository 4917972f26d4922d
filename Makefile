# Builds through CMake, for people and testing frameworks that expect make.
#
#   make                       the three deliverables (the 32-bit ones where a
#                              multilib compiler is present) and the tools,
#                              in build/make/, optimised by the benchmark's
#                              profile (tools/pgo.sh)
#   make EXE=path/name         vireo_x64, copied to path/name
#   make EXE=... CXX=clang++   the same with another compiler (a compiler
#                              other than GCC gives the plain build)
#   make windows               vireo_x64.exe, vireo_sse2.exe and vireo.exe,
#                              cross-built with MinGW-w64 (one tree each under
#                              build/windows/, toolchain files in cmake/),
#                              in build/windows/
#   make clean                 removes what this file built
#
# A compiler given on the command line or in the environment gets a build
# tree of its own, so that switching compilers never reuses a stale cache.

ifeq ($(origin CXX),default)
BUILD := build/make
CMAKE_COMPILER :=
else
BUILD := build/make-$(notdir $(firstword $(CXX)))
CMAKE_COMPILER := -DCMAKE_CXX_COMPILER="$(CXX)"
endif
JOBS := $(shell nproc 2>/dev/null || echo 2)
PGO_BUILD := bash tools/pgo.sh $(BUILD)

.PHONY: all exe windows windows-x64 windows-sse2 windows-generic clean

ifeq ($(EXE),)
all:
	$(PGO_BUILD) all -DVIREO_TESTS=OFF $(CMAKE_COMPILER)
else
all: exe
endif

exe:
	$(PGO_BUILD) vireo_x64 -DVIREO_TESTS=OFF $(CMAKE_COMPILER)
	mkdir -p "$(dir $(EXE))"
	cp $(BUILD)/vireo_x64 "$(EXE)"

WINDOWS_TARGETS := windows-x64 windows-sse2 windows-generic

windows: $(WINDOWS_TARGETS)

$(WINDOWS_TARGETS): windows-%:
	cmake -S . -B build/windows/$* -DCMAKE_BUILD_TYPE=Release -DVIREO_TESTS=OFF \
	      -DCMAKE_TOOLCHAIN_FILE=cmake/windows-$*.cmake
	cmake --build build/windows/$* -j $(JOBS)
	cmake --install build/windows/$* --prefix "$(CURDIR)/build/windows"

clean:
	rm -rf build/make build/make-* build/windows
