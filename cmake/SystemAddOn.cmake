# vantora_system.so is built as any other author's add-on would be: its own
# CMake project (addons/system), configured against the SDK alone. The SDK
# is staged into the build tree (the install rules of the components "dev"
# and "stage"),
# the project is built against that stage, and its add-on lands beside the
# default one, in the build tree and in an installation.
include(ExternalProject)

set(VANTORA_SDK_STAGE ${CMAKE_BINARY_DIR}/sdk-stage)
file(GLOB VANTORA_SDK_STAGED_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/sdk/*
	${CMAKE_SOURCE_DIR}/platform/include/*.h)
add_custom_command(OUTPUT ${VANTORA_SDK_STAGE}/staged
	COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${VANTORA_SDK_STAGE}
		--component dev > /dev/null
	COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${VANTORA_SDK_STAGE}
		--component stage > /dev/null
	COMMAND ${CMAKE_COMMAND} -E touch ${VANTORA_SDK_STAGE}/staged
	# The dev component installs the changelog too: a fresh build folder
	# asked for some targets alone has it made first.
	DEPENDS vantora_platform vantora_framework vantora_changelog ${VANTORA_SDK_HEADERS}
		${VANTORA_SDK_STAGED_FILES}
	COMMENT "Staging the SDK for the add-ons built against it"
	VERBATIM)
add_custom_target(vantora_sdk_stage DEPENDS ${VANTORA_SDK_STAGE}/staged)

# The main build's options that change the code: the same compiler and
# sanitizers, warnings as errors where the main build has them, and no
# path of this machine in the debug information.
set(system_flags "-ffile-prefix-map=${CMAKE_BINARY_DIR}=. -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.")
if(VANTORA_WERROR)
	string(APPEND system_flags " -Werror")
endif()
if(VANTORA_SANITIZE)
	string(APPEND system_flags
		" -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all")
endif()
# A Release build's add-on is stripped, as CPack strips the targets the
# packages install: this one is installed as a file.
set(system_link_flags "")
if(CMAKE_BUILD_TYPE STREQUAL "Release")
	set(system_link_flags "-s")
endif()
set(VANTORA_SYSTEM_ADDON ${VANTORA_BUILD_ADDON_DIR}/vantora_system.so)
ExternalProject_Add(vantora_system
	SOURCE_DIR ${CMAKE_SOURCE_DIR}/addons/system
	BINARY_DIR ${CMAKE_BINARY_DIR}/addons/system
	CMAKE_GENERATOR ${CMAKE_GENERATOR}
	CMAKE_ARGS
		-DCMAKE_PREFIX_PATH=${VANTORA_SDK_STAGE}
		-DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
		-DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
		-DCMAKE_CXX_FLAGS=${system_flags}
		-DCMAKE_MODULE_LINKER_FLAGS=${system_link_flags}
		-DCMAKE_LIBRARY_OUTPUT_DIRECTORY=${VANTORA_BUILD_ADDON_DIR}
		# Its runpath relative to itself, in the build tree as installed.
		-DCMAKE_BUILD_WITH_INSTALL_RPATH=ON
	INSTALL_COMMAND ""
	BUILD_ALWAYS ON
	BUILD_BYPRODUCTS ${VANTORA_SYSTEM_ADDON}
	DEPENDS vantora_sdk_stage)
install(FILES ${VANTORA_SYSTEM_ADDON} DESTINATION ${VANTORA_ADDON_SUBDIR}
	PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
		WORLD_EXECUTE)
# What runs the host has both add-ons.
add_dependencies(vantora vantora_system)
