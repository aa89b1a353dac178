# Checks that every source file under RAIZ/src includes only headers of its
# own layer and of the layers the table in TABELA allows it, and that only the
# layers the table marks may include Qt. Run as a test:
#   cmake -DRAIZ=<source root> -DTABELA=<CONTRIBUTING.md> -P VerificarCamadas.cmake
# Every offending include is printed as "arquivo:linha: ..." and the run fails.
#
# The table's rows look like "| `infra` | `domain` | nao |": the layer, the
# layers it may include (blank for none) and whether it may include Qt.
cmake_minimum_required(VERSION 3.25)

if(NOT RAIZ OR NOT TABELA)
  message(FATAL_ERROR "VerificarCamadas: RAIZ and TABELA are required")
endif()

file(STRINGS "${TABELA}" linhas REGEX "^\\| *`[a-z_]+` *\\|")
set(camadas "")
foreach(linha IN LISTS linhas)
  string(REGEX MATCH "^\\| *`([a-z_]+)` *\\|([^|]*)\\|([^|]*)\\|" _ "${linha}")
  set(camada "${CMAKE_MATCH_1}")
  set(permitidas "${CMAKE_MATCH_2}")
  string(STRIP "${CMAKE_MATCH_3}" qt)
  string(REGEX MATCHALL "[a-z_]+" permitidas "${permitidas}")
  list(APPEND camadas ${camada})
  set(permite_${camada} ${permitidas})
  set(qt_${camada} "${qt}")
endforeach()
if(NOT camadas)
  message(FATAL_ERROR "VerificarCamadas: no layer table found in ${TABELA}")
endif()

file(GLOB_RECURSE arquivos RELATIVE "${RAIZ}/src" "${RAIZ}/src/*.cpp" "${RAIZ}/src/*.hpp" "${RAIZ}/src/*.h")
list(SORT arquivos)
set(erros 0)
foreach(arquivo IN LISTS arquivos)
  string(REGEX MATCH "^[^/]+" camada "${arquivo}")
  if(camada STREQUAL arquivo)
    continue()  # files at the top of src/ belong to no layer
  endif()
  if(NOT camada IN_LIST camadas)
    message("src/${arquivo}: the folder '${camada}' is not a layer of the table in ${TABELA}")
    math(EXPR erros "${erros} + 1")
    continue()
  endif()
  file(STRINGS "${RAIZ}/src/${arquivo}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(inc IN LISTS includes)
    if(inc MATCHES "#[ \t]*include[ \t]*\"([a-z_]+)/")
      set(alvo "${CMAKE_MATCH_1}")
      if(NOT alvo STREQUAL camada AND NOT alvo IN_LIST permite_${camada})
        string(STRIP "${inc}" inc)
        message("src/${arquivo}: '${inc}': the layer '${camada}' may not include '${alvo}'")
        math(EXPR erros "${erros} + 1")
      endif()
    elseif(inc MATCHES "#[ \t]*include[ \t]*<(Q[A-Za-z]*)[/>]" AND NOT qt_${camada} STREQUAL "sim")
      string(STRIP "${inc}" inc)
      message("src/${arquivo}: '${inc}': the layer '${camada}' may not include Qt")
      math(EXPR erros "${erros} + 1")
    endif()
  endforeach()
endforeach()

if(erros GREATER 0)
  message(FATAL_ERROR "${erros} include(s) against the layer order")
endif()
list(LENGTH arquivos total)
message("VerificarCamadas: ${total} files follow the layer order")
