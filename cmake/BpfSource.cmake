# The BPF source needs libbpf, bpftool (for the kernel's types and the
# skeleton), clang with the BPF target and the running kernel's BTF. Where
# one is missing it is left out with one message; everything else builds.
set(VANTORA_BTF /sys/kernel/btf/vmlinux CACHE FILEPATH "The kernel BTF the BPF programs are built against")
set(VANTORA_BPF_FOUND OFF)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
	pkg_check_modules(LIBBPF QUIET IMPORTED_TARGET libbpf)
endif()
find_program(VANTORA_BPFTOOL bpftool PATHS /usr/sbin /sbin)
find_program(VANTORA_BPF_CLANG NAMES clang clang-14)
set(missing)
if(NOT LIBBPF_FOUND)
	list(APPEND missing "libbpf (libbpf-dev)")
endif()
if(NOT VANTORA_BPFTOOL)
	list(APPEND missing "bpftool")
endif()
if(NOT VANTORA_BPF_CLANG)
	list(APPEND missing "clang")
elseif(NOT EXISTS ${VANTORA_BTF})
	list(APPEND missing "the kernel's BTF (${VANTORA_BTF})")
else()
	execute_process(COMMAND ${VANTORA_BPF_CLANG} -print-targets OUTPUT_VARIABLE targets ERROR_QUIET)
	if(NOT targets MATCHES "bpf")
		list(APPEND missing "clang's BPF target")
	endif()
endif()
if(missing)
	list(JOIN missing ", " missing)
	# CI runs as root on a machine with BTF: there the source must be built.
	if("$ENV{CI}" STREQUAL "true" AND EXISTS ${VANTORA_BTF})
		message(FATAL_ERROR "BPF source left out in CI: no ${missing}")
	endif()
	message(STATUS "BPF source left out: no ${missing}; the system is read from its files")
else()
	set(VANTORA_BPF_FOUND ON)
endif()

# Builds the object from `source` (a .bpf.c file), its light skeleton and
# a loader, vantora_load_<name>(), into `target`; <name>_loader.h in the
# build tree declares it. The light skeleton has the kernel relocate the
# programs against its own types, where libbpf would read and parse the
# kernel's BTF at every start.
function(vantora_bpf_skeleton target name source)
	set(dir ${CMAKE_CURRENT_BINARY_DIR}/bpf)
	set(vmlinux ${dir}/vmlinux.h)
	if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
		set(arch x86)
	elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "aarch64|arm64")
		set(arch arm64)
	else()
		set(arch ${CMAKE_SYSTEM_PROCESSOR})
	endif()
	add_custom_command(OUTPUT ${vmlinux}
		COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
		COMMAND ${VANTORA_BPFTOOL} btf dump file ${VANTORA_BTF} format c > ${vmlinux}
		COMMENT "Kernel types from ${VANTORA_BTF}"
		VERBATIM)
	set(records ${CMAKE_SOURCE_DIR}/platform/linux/bpf)
	set(werror)
	if(VANTORA_WERROR)
		set(werror -Werror)
	endif()
	# The object is embedded in the library: its debug information names no path of this machine.
	add_custom_command(OUTPUT ${dir}/${name}.bpf.o
		COMMAND ${VANTORA_BPF_CLANG} -g -O2 -target bpf -D__TARGET_ARCH_${arch}
			-ffile-prefix-map=${CMAKE_BINARY_DIR}=. -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.
			-isystem ${dir} -I${CMAKE_SOURCE_DIR} ${LIBBPF_CFLAGS} -Wall ${werror} -c ${source} -o ${dir}/${name}.bpf.o
		DEPENDS ${source} ${vmlinux} ${records}/TaskRecords.h
		COMMENT "BPF object ${name}"
		VERBATIM)
	add_custom_command(OUTPUT ${dir}/${name}.lskel.h
		COMMAND ${VANTORA_BPFTOOL} gen skeleton -L ${dir}/${name}.bpf.o name ${name} > ${dir}/${name}.lskel.h
		DEPENDS ${dir}/${name}.bpf.o
		COMMENT "BPF light skeleton ${name}"
		VERBATIM)
	set(VANTORA_BPF_NAME ${name})
	configure_file(${CMAKE_SOURCE_DIR}/cmake/bpf_loader.h.in ${dir}/${name}_loader.h @ONLY)
	configure_file(${CMAKE_SOURCE_DIR}/cmake/bpf_loader.c.in ${dir}/${name}_loader.c @ONLY)
	set_source_files_properties(${dir}/${name}_loader.c PROPERTIES OBJECT_DEPENDS ${dir}/${name}.lskel.h)
	target_sources(${target} PRIVATE ${dir}/${name}_loader.c)
	target_include_directories(${target} PRIVATE ${dir})
endfunction()
