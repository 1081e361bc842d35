# vantora_add_addon(NAME <target> SIGNATURE <signature> [VERSION <version>]
#                   SOURCES <file>...)
#
# Builds the counter add-on <target>.so as a MODULE against Vantora::framework:
# no "lib" prefix, hidden symbols except those marked _EXPORT (the entry
# point, each class's static Instantiate), and ADD_ON_SIGNATURE defined and
# exported with <signature>, which names the add-on in every archive of its
# providers. The signature is a MIME-type string such as
# "application/x-vnd.example-hello". ADD_ON_VERSION, which the host shows, is
# <version>, else the project's version; without either it is left out.
# The SDK's libraries, for an add-on installed away from the host that
# loads them.
get_filename_component(_VANTORA_SDK_LIB_DIR "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)

function(vantora_add_addon)
	cmake_parse_arguments(ADDON "" "NAME;SIGNATURE;VERSION" "SOURCES" ${ARGN})
	if(NOT ADDON_NAME OR NOT ADDON_SIGNATURE OR NOT ADDON_SOURCES)
		message(FATAL_ERROR "vantora_add_addon needs NAME, SIGNATURE and SOURCES")
	endif()
	if(ADDON_UNPARSED_ARGUMENTS)
		message(FATAL_ERROR "vantora_add_addon: unknown arguments ${ADDON_UNPARSED_ARGUMENTS}")
	endif()
	# It goes into a C++ string literal as it stands.
	if(NOT ADDON_SIGNATURE MATCHES "^[A-Za-z0-9][A-Za-z0-9.+_/-]*$")
		message(FATAL_ERROR "vantora_add_addon: \"${ADDON_SIGNATURE}\" is not a signature "
			"(letters, digits and . + _ / - only, such as application/x-vnd.example-hello)")
	endif()

	if(NOT ADDON_VERSION)
		set(ADDON_VERSION "${PROJECT_VERSION}")
	endif()
	if(NOT ADDON_VERSION MATCHES "^[A-Za-z0-9.+~_-]*$")
		message(FATAL_ERROR "vantora_add_addon: \"${ADDON_VERSION}\" is not a version")
	endif()
	set(signature_text
		"#include <DataProvider.h>\n\nconst char* const ADD_ON_SIGNATURE = \"${ADDON_SIGNATURE}\";\n")
	if(ADDON_VERSION)
		string(APPEND signature_text "const char* const ADD_ON_VERSION = \"${ADDON_VERSION}\";\n")
	endif()
	set(signature_source ${CMAKE_CURRENT_BINARY_DIR}/${ADDON_NAME}_signature.cpp)
	file(CONFIGURE OUTPUT ${signature_source} CONTENT "${signature_text}")

	add_library(${ADDON_NAME} MODULE ${ADDON_SOURCES} ${signature_source})
	target_link_libraries(${ADDON_NAME} PRIVATE Vantora::framework)
	target_compile_features(${ADDON_NAME} PRIVATE cxx_std_17)
	set_target_properties(${ADDON_NAME} PROPERTIES
		PREFIX ""
		CXX_VISIBILITY_PRESET hidden
		VISIBILITY_INLINES_HIDDEN ON
		INSTALL_RPATH "${_VANTORA_SDK_LIB_DIR}")
endfunction()
