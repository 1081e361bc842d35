# Every library the build needs comes from Debian's packages; a missing one
# stops the configuration with the package that brings it.
function(vantora_require_package found package what)
	if(NOT ${found})
		message(FATAL_ERROR
			"${what} is missing. Install it with: apt-get install ${package}"
			" (or run scripts/install-deps, which installs everything the build needs)")
	endif()
endfunction()

find_package(CLI11 CONFIG QUIET)
vantora_require_package(CLI11_FOUND libcli11-dev "CLI11")
find_package(nlohmann_json CONFIG QUIET)
vantora_require_package(nlohmann_json_FOUND nlohmann-json3-dev "nlohmann-json")
find_package(Threads REQUIRED)
# Character widths and categories that do not depend on the user's locale.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
	pkg_check_modules(UTF8PROC QUIET IMPORTED_TARGET libutf8proc)
endif()
vantora_require_package(UTF8PROC_FOUND libutf8proc-dev "utf8proc")
if(VANTORA_TESTS)
	find_package(GTest CONFIG QUIET)
	vantora_require_package(GTest_FOUND "libgtest-dev libgmock-dev" "GoogleTest")
endif()
if(VANTORA_BENCH)
	find_package(benchmark CONFIG QUIET)
	vantora_require_package(benchmark_FOUND libbenchmark-dev "Google Benchmark")
endif()
