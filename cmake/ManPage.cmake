# The manual page installed compressed, as Debian keeps them; vantora-serve's
# page is vantora's, whose serve command it is.
set(VANTORA_MAN_PAGE ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_MANDIR}/man1/vantora.1)
add_custom_command(OUTPUT ${VANTORA_MAN_PAGE}.gz
	COMMAND gzip -9 -n -c ${VANTORA_MAN_PAGE} > ${VANTORA_MAN_PAGE}.gz
	DEPENDS ${VANTORA_MAN_PAGE})
add_custom_target(vantora_man_page ALL DEPENDS ${VANTORA_MAN_PAGE}.gz)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
file(CREATE_LINK vantora.1.gz ${CMAKE_BINARY_DIR}/package/vantora-serve.1.gz SYMBOLIC)
install(FILES ${VANTORA_MAN_PAGE}.gz ${CMAKE_BINARY_DIR}/package/vantora-serve.1.gz
	DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
