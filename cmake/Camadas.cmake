# One static library per layer of src/, so that a layer links only what lies
# below it. Sources are picked up from the layer's folder.
function(quenvar_camada nome)
  cmake_parse_arguments(ARG "" "" "DEPENDE" ${ARGN})
  file(GLOB fontes CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${nome}/*.cpp)
  if(fontes)
    add_library(quenvar_${nome} STATIC ${fontes})
    target_include_directories(quenvar_${nome} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(quenvar_${nome} PUBLIC ${ARG_DEPENDE})
  else()
    add_library(quenvar_${nome} INTERFACE)
    target_include_directories(quenvar_${nome} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(quenvar_${nome} INTERFACE ${ARG_DEPENDE})
  endif()
endfunction()

# One test executable per layer: tests/<layer>/*_test.cpp. A folder that is
# no layer (the journeys) names what it links in LIBS; LABEL tags its tests
# for `ctest -L`.
function(quenvar_testes camada)
  cmake_parse_arguments(ARG "" "LABEL;TELA" "LIBS" ${ARGN})
  file(GLOB fontes CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${camada}/*.cpp)
  if(NOT fontes)
    return()
  endif()
  add_executable(testes_${camada} ${fontes})
  if(TARGET quenvar_${camada})
    target_link_libraries(testes_${camada} PRIVATE quenvar_${camada})
  endif()
  target_link_libraries(testes_${camada} PRIVATE ${ARG_LIBS} quenvar_apoio_testes GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(testes_${camada} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  # The tests' own code is most of the build's time and none of the program's
  # speed: outside debug builds it is compiled at -O1 with line tables only,
  # while the layers under test keep the build's flags.
  target_compile_options(testes_${camada} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O1 -g1>)
  target_compile_definitions(testes_${camada} PRIVATE
    QUENVAR_DADOS_TESTE="${CMAKE_CURRENT_SOURCE_DIR}/data"
    QUENVAR_RAIZ="${PROJECT_SOURCE_DIR}"
    QUENVAR_BINARIOS="${PROJECT_BINARY_DIR}")
  set(rotulos ${camada})
  if(ARG_LABEL)
    set(rotulos ${ARG_LABEL})
  endif()
  # TELA: the offscreen platform's screen, as a configuration file (its own
  # default screen is smaller than the program's windows are designed for).
  set(plataforma offscreen)
  if(ARG_TELA)
    set(plataforma "offscreen:configfile=${ARG_TELA}")
  endif()
  # Listing a binary's tests builds the Qt application, which under
  # emulation on a busy machine takes more than CMake's 5 s default.
  gtest_discover_tests(testes_${camada} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=${plataforma}" LABELS "${rotulos}")
endfunction()
