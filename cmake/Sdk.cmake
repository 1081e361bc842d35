# The SDK for add-ons of other authors: the kits' and the framework's
# headers under include/vantora, the two libraries, a CMake package and a
# pkg-config file. The libraries are the runtime's; the rest, with the
# unversioned link to each library, is the component "dev" (the package
# vantora-dev).
include(CMakePackageConfigHelpers)

# Version 0 of the ABI: a change that breaks an add-on built before raises it.
set_target_properties(vantora_platform vantora_framework PROPERTIES
	VERSION ${PROJECT_VERSION} SOVERSION 0)
# The framework calls into libc only through the C++ runtime; a public library
# names it all the same.
target_link_options(vantora_framework PRIVATE LINKER:--no-as-needed)

set(VANTORA_SDK_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/vantora)
set(VANTORA_SDK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vantora)

# platform/include holds the kits' public headers and nothing else.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/platform/include/ DESTINATION ${VANTORA_SDK_INCLUDE_DIR}
	COMPONENT dev)
set(VANTORA_SDK_HEADERS
	${CMAKE_SOURCE_DIR}/framework/DataProvider.h
	${CMAKE_SOURCE_DIR}/framework/Plugin.h
	${CMAKE_SOURCE_DIR}/framework/SystemInfo.h)
install(FILES ${VANTORA_SDK_HEADERS} DESTINATION ${VANTORA_SDK_INCLUDE_DIR} COMPONENT dev)
install(FILES ${CMAKE_SOURCE_DIR}/docs/writing-add-ons.md
	DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vantora-dev COMPONENT dev)

# A shared library is not executable.
install(TARGETS vantora_platform vantora_framework EXPORT VantoraTargets
	LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
		PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
		COMPONENT runtime NAMELINK_COMPONENT dev
	INCLUDES DESTINATION ${VANTORA_SDK_INCLUDE_DIR})
install(EXPORT VantoraTargets NAMESPACE Vantora:: DESTINATION ${VANTORA_SDK_CMAKE_DIR}
	COMPONENT dev)

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/sdk/VantoraConfig.cmake.in
	${CMAKE_BINARY_DIR}/sdk/VantoraConfig.cmake
	INSTALL_DESTINATION ${VANTORA_SDK_CMAKE_DIR}
	PATH_VARS CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/sdk/VantoraConfigVersion.cmake
	COMPATIBILITY SameMinorVersion)
install(FILES
	${CMAKE_BINARY_DIR}/sdk/VantoraConfig.cmake
	${CMAKE_BINARY_DIR}/sdk/VantoraConfigVersion.cmake
	${CMAKE_SOURCE_DIR}/cmake/sdk/VantoraAddOn.cmake
	DESTINATION ${VANTORA_SDK_CMAKE_DIR} COMPONENT dev)

# pkg-config's file names the prefix installed into, written at install time
# (a package's is /usr); a tree unpacked elsewhere is read with
# `pkg-config --define-prefix`.
set(VANTORA_PC_PREFIX @VANTORA_PC_PREFIX@)
configure_file(${CMAKE_SOURCE_DIR}/cmake/sdk/vantora.pc.in ${CMAKE_BINARY_DIR}/sdk/vantora.pc.in
	@ONLY)
install(CODE "
	set(VANTORA_PC_PREFIX \${CMAKE_INSTALL_PREFIX})
	configure_file(${CMAKE_BINARY_DIR}/sdk/vantora.pc.in
		\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/vantora.pc @ONLY)"
	COMPONENT dev)

# The libraries once more, in a component no package takes: the SDK the
# build stages for its own add-ons is "dev" and these (cmake/SystemAddOn.cmake).
install(TARGETS vantora_platform vantora_framework
	LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT stage)
