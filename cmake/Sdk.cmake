# The SDK for add-ons of other authors: the kits' and the framework's
# headers under include/vantora, the two libraries, a CMake package and a
# pkg-config file. Every file is placed relative to the prefix, so an
# install moved elsewhere still works.
include(CMakePackageConfigHelpers)

set(VANTORA_SDK_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/vantora)
set(VANTORA_SDK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vantora)

# platform/include holds the kits' public headers and nothing else.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/platform/include/ DESTINATION ${VANTORA_SDK_INCLUDE_DIR})
set(VANTORA_SDK_HEADERS
	${CMAKE_SOURCE_DIR}/framework/DataProvider.h
	${CMAKE_SOURCE_DIR}/framework/Plugin.h
	${CMAKE_SOURCE_DIR}/framework/SystemInfo.h)
install(FILES ${VANTORA_SDK_HEADERS} DESTINATION ${VANTORA_SDK_INCLUDE_DIR})

install(TARGETS vantora_platform vantora_framework EXPORT VantoraTargets
	LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
	INCLUDES DESTINATION ${VANTORA_SDK_INCLUDE_DIR})
install(EXPORT VantoraTargets NAMESPACE Vantora:: DESTINATION ${VANTORA_SDK_CMAKE_DIR})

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
	DESTINATION ${VANTORA_SDK_CMAKE_DIR})

# pkg-config finds the prefix from the file's own place.
file(RELATIVE_PATH VANTORA_PC_TO_PREFIX
	/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${CMAKE_SOURCE_DIR}/cmake/sdk/vantora.pc.in ${CMAKE_BINARY_DIR}/sdk/vantora.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/sdk/vantora.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
