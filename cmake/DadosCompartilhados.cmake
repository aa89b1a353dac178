# Runs the shared-data-folder check: GRAVADOR (one build's test executable)
# writes a fresh data folder under PASTA, then LEITOR (the other build's)
# reads it back and restores the backup. Both see the same APPDATA and HOME,
# as the two builds of one user do.
#   cmake -DGRAVADOR=<exe> -DLEITOR=<exe> -DPASTA=<folder> -P cmake/DadosCompartilhados.cmake
foreach(v GRAVADOR LEITOR PASTA)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "DadosCompartilhados: falta -D${v}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${PASTA})
file(MAKE_DIRECTORY ${PASTA}/appdata ${PASTA}/casa ${PASTA}/troca)
set(ambiente APPDATA=${PASTA}/appdata HOME=${PASTA}/casa XDG_DATA_HOME=${PASTA}/casa QUENVAR_PASTA_TROCA=${PASTA}/troca
             TZ=UTC LC_ALL=C)
foreach(passo "GRAVADOR;DadosCompartilhados.GravaPelaPastaDeDados"
              "LEITOR;DadosCompartilhados.LeERestauraPelaPastaDeDados")
  list(GET passo 0 quem)
  list(GET passo 1 teste)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ambiente} ${${quem}} --gtest_filter=${teste}
                  RESULT_VARIABLE resultado OUTPUT_VARIABLE saida ERROR_VARIABLE saida)
  message("${saida}")
  if(NOT resultado EQUAL 0)
    message(FATAL_ERROR "${teste} falhou (${${quem}})")
  endif()
  # A skipped test would pass silently: the driver's environment must reach it.
  if(saida MATCHES "SKIPPED")
    message(FATAL_ERROR "${teste} foi pulado (${${quem}})")
  endif()
endforeach()
