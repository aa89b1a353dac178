# The pictures the program carries inside itself as data. Each becomes a
# generated source file of quenvar_infra holding its bytes.
set(_recursos_saida ${CMAKE_CURRENT_BINARY_DIR}/recursos)

function(quenvar_recurso alvo simbolo arquivo)
  set(fonte ${_recursos_saida}/${simbolo}.cpp)
  add_custom_command(
    OUTPUT ${fonte}
    COMMAND ${CMAKE_COMMAND} -DENTRADA=${arquivo} -DSAIDA=${fonte} -DSIMBOLO=${simbolo}
            -P ${PROJECT_SOURCE_DIR}/resources/embutir.cmake
    DEPENDS ${arquivo} ${PROJECT_SOURCE_DIR}/resources/embutir.cmake
    COMMENT "Embutindo ${arquivo}"
    VERBATIM)
  target_sources(${alvo} PRIVATE ${fonte})
endfunction()

# LOGOFAIXA: the default logo of the reports and of the declarant list's band.
quenvar_recurso(quenvar_infra kLogoFaixa ${PROJECT_SOURCE_DIR}/resources/logo-faixa.png)
