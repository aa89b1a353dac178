# The installed Linux program: `cmake --install` puts the program in bin/,
# its help page in share/quenvar/ (src/app), its icons in the hicolor theme
# (tools/icones), and here its desktop entry and AppStream metainfo.
set(_linux ${PROJECT_BINARY_DIR}/linux)
configure_file(${PROJECT_SOURCE_DIR}/resources/linux/quenvar.desktop.in
               ${_linux}/${QUENVAR_ID_APLICATIVO}.desktop @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/resources/linux/quenvar.metainfo.xml.in
               ${_linux}/${QUENVAR_ID_APLICATIVO}.metainfo.xml @ONLY)
install(FILES ${_linux}/${QUENVAR_ID_APLICATIVO}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_linux}/${QUENVAR_ID_APLICATIVO}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

if(NOT QUENVAR_TESTS)
  return()
endif()
# The desktop's own validators accept both files (no network: the URL is not
# fetched).
find_program(QUENVAR_DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(QUENVAR_APPSTREAMCLI appstreamcli)
if(QUENVAR_DESKTOP_FILE_VALIDATE)
  add_test(NAME Instalacao.EntradaDesktopValida
           COMMAND ${QUENVAR_DESKTOP_FILE_VALIDATE} ${_linux}/${QUENVAR_ID_APLICATIVO}.desktop)
endif()
if(QUENVAR_APPSTREAMCLI)
  add_test(NAME Instalacao.MetainfoValida
           COMMAND ${QUENVAR_APPSTREAMCLI} validate --no-net ${_linux}/${QUENVAR_ID_APLICATIVO}.metainfo.xml)
endif()
# Installs into a fresh prefix under the build folder and starts the installed
# program offscreen in its check mode: it must find its help page and icon
# from where it was installed.
add_test(NAME Instalacao.ProgramaInstaladoAchaAjudaEIcone
         COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DPREFIXO=${PROJECT_BINARY_DIR}/instalacao-teste
                 -P ${PROJECT_SOURCE_DIR}/cmake/VerificarInstalacao.cmake)
set_tests_properties(Instalacao.ProgramaInstaladoAchaAjudaEIcone PROPERTIES LABELS instalacao)
