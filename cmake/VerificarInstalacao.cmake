# Installs the build in BUILD into the prefix PREFIXO (emptied first) and
# runs the installed program's check mode without a display, with a home and data
# folder of its own, so that nothing of the user is read or written.
#   cmake -DBUILD=<build> -DPREFIXO=<prefix> -P cmake/VerificarInstalacao.cmake
foreach(v BUILD PREFIXO)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "VerificarInstalacao: falta -D${v}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIXO})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIXO}
                RESULT_VARIABLE instalou OUTPUT_QUIET)
if(NOT instalou EQUAL 0)
  message(FATAL_ERROR "cmake --install falhou (${instalou})")
endif()
foreach(f bin/quenvar share/quenvar/ajuda.html)
  if(NOT EXISTS ${PREFIXO}/${f})
    message(FATAL_ERROR "faltou instalar ${f}")
  endif()
endforeach()
file(MAKE_DIRECTORY ${PREFIXO}/casa)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
          HOME=${PREFIXO}/casa APPDATA=${PREFIXO}/casa
          ${PREFIXO}/bin/quenvar --verificar-instalacao
  RESULT_VARIABLE verificou OUTPUT_VARIABLE saida ERROR_VARIABLE erros)
message("${saida}")
if(NOT verificou EQUAL 0)
  message(FATAL_ERROR "o programa instalado nao achou a ajuda ou o icone (${verificou}):\n${saida}${erros}")
endif()
string(FIND "${saida}" "ajuda: ${PREFIXO}/bin/../share/quenvar/ajuda.html" posicao)
if(posicao EQUAL -1)
  message(FATAL_ERROR "a ajuda veio de outro lugar:\n${saida}")
endif()
