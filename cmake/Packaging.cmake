# `make package`: two Debian packages, `vantora` (the programs, their
# libraries, the add-on, the manual page, shell completion) and `vantora-dev`
# (the SDK: headers, CMake package, pkg-config file, the unversioned links,
# the guide for add-ons).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "vantora developers <vantora@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME vantora)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "System monitor host and its default counter add-on
vantora shows a live overview of the machine (CPUs, memory, volumes, the
busiest processes), and browses, samples and serves over HTTP the counter
tree its add-ons publish.")
# The versions come from the libraries the binaries were linked against.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# dpkg runs ldconfig once after all packages of a run, not once per package.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/cmake/package/triggers)

set(CPACK_DEBIAN_DEV_PACKAGE_NAME vantora-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "vantora (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEV_DESCRIPTION "SDK for counter add-ons of the vantora system monitor
The headers of the kits and of the counter framework, a CMake package
(find_package(Vantora)), a pkg-config file and the guide to writing an
add-on for vantora.")

# Each package's copyright and changelog, as Debian keeps them.
set(VANTORA_CHANGELOG ${CMAKE_BINARY_DIR}/package/changelog.gz)
configure_file(${CMAKE_SOURCE_DIR}/cmake/package/changelog.in ${CMAKE_BINARY_DIR}/package/changelog
	@ONLY)
add_custom_command(OUTPUT ${VANTORA_CHANGELOG}
	COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/package/changelog > ${VANTORA_CHANGELOG}
	DEPENDS ${CMAKE_BINARY_DIR}/package/changelog)
add_custom_target(vantora_changelog ALL DEPENDS ${VANTORA_CHANGELOG})
foreach(pair runtime:vantora dev:vantora-dev)
	string(REPLACE ":" ";" pair ${pair})
	list(GET pair 0 component)
	list(GET pair 1 package)
	install(FILES ${CMAKE_SOURCE_DIR}/cmake/package/copyright ${VANTORA_CHANGELOG}
		DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/cmake/package/lintian-overrides RENAME vantora
	DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)
include(CPack)
