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
#   make arm                   vireo_arm64, cross-built for 64-bit ARM Linux
#                              and Android with Debian's AArch64 compiler
#                              (tree build/arm/arm64, toolchain file
#                              cmake/linux-arm64.cmake), in build/arm/
#   make web                   the engine for web pages, WebAssembly built
#                              with Debian's emscripten: vireo.js and
#                              vireo.wasm (no threads, any page),
#                              vireo-mt.js and its files (threads, pages
#                              served cross-origin isolated), their node
#                              entries vireo-cli.js and vireo-mt-cli.js
#                              and the page index.html with its packages
#                              from npm (web/package.json), in build/web/
#                              (trees build/web/st and build/web/mt,
#                              toolchain file cmake/web.cmake)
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

.PHONY: all exe windows windows-x64 windows-sse2 windows-generic arm arm-arm64 web web-st web-mt \
        web-page clean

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

# A cross-built program: $(call cross_build,FOLDER,ARCH,TOOLCHAIN FILE[,OPTIONS])
# configures and builds the tree FOLDER/ARCH and installs its program in
# FOLDER.
define cross_build
	cmake -S . -B $(1)/$(2) -DCMAKE_BUILD_TYPE=Release -DVIREO_TESTS=OFF \
	      -DCMAKE_TOOLCHAIN_FILE=$(3) $(4)
	cmake --build $(1)/$(2) -j $(JOBS)
	cmake --install $(1)/$(2) --prefix "$(CURDIR)/$(1)"
endef

WINDOWS_TARGETS := windows-x64 windows-sse2 windows-generic

windows: $(WINDOWS_TARGETS)

$(WINDOWS_TARGETS): windows-%:
	$(call cross_build,build/windows,$*,cmake/windows-$*.cmake)

ARM_TARGETS := arm-arm64

arm: $(ARM_TARGETS)

$(ARM_TARGETS): arm-%:
	$(call cross_build,build/arm,$*,cmake/linux-$*.cmake)

# emscripten's tools need acorn, Debian's package of which a node of
# another source does not look for.
export NODE_PATH := $(NODE_PATH)$(if $(NODE_PATH),:)/usr/share/nodejs

web: web-st web-mt web-page

web-st:
	$(call cross_build,build/web,st,cmake/web.cmake,-DVIREO_WEB_THREADS=OFF)

web-mt:
	$(call cross_build,build/web,mt,cmake/web.cmake,-DVIREO_WEB_THREADS=ON)

web-page:
	bash tools/web_page.sh build/web

clean:
	rm -rf build/make build/make-* build/windows build/arm build/web
