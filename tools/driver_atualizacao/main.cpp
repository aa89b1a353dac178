// Start-up driver for the update mode.
//
//   driver_atualizacao [--espera <segundos>] --aplicar-atualizacao <instalador>
//
// runs the update mode as the program's start-up does (60 seconds of wait for
// the running copy unless --espera says otherwise) and ends with its exit
// code, printing the reason of a failure on the error output. Without the
// switch it starts as a normal copy would: it holds the single-instance lock
// and, when QUENVAR_REGISTRO_INICIOS names a file, appends one line with its
// arguments to it, so that a test can see that the program was started
// again.

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "atualizacao/aplicar_atualizacao.hpp"

namespace {

constexpr int32_t EsperaPadrao = 60;

int32_t LerEspera(const std::vector<std::string>& argumentos) {
    for (size_t i = 1; i + 1 < argumentos.size(); ++i) {
        if (argumentos[i] != "--espera") continue;
        try {
            size_t usados = 0;
            const int valor = std::stoi(argumentos[i + 1], &usados);
            if (usados == argumentos[i + 1].size() && valor >= 0) return valor;
        } catch (const std::exception&) {
        }
        std::cerr << "--espera pede um numero de segundos\n";
        std::exit(2);
    }
    return EsperaPadrao;
}

void RegistrarInicio(const std::vector<std::string>& argumentos) {
    const char* registro = std::getenv("QUENVAR_REGISTRO_INICIOS");
    if (registro == nullptr || *registro == '\0') return;
    std::ofstream f(registro, std::ios::binary | std::ios::app);
    f << "iniciado";
    for (size_t i = 1; i < argumentos.size(); ++i) f << ' ' << argumentos[i];
    f << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> argumentos(argv, argv + argc);
    std::string caminho;
    if (quenvar::ArgumentoAplicarAtualizacao(argumentos, caminho)) {
        const int32_t espera = LerEspera(argumentos);
        try {
            const quenvar::TResultadoAplicacao r = quenvar::AplicarAtualizacao(caminho, espera);
            if (!r.Erro.empty()) std::cerr << r.Erro << '\n';
            return r.Codigo;
        } catch (const std::exception& e) {
            std::cerr << e.what() << '\n';
            return -1;
        }
    }
    const quenvar::TInstanciaUnica instancia;
    RegistrarInicio(argumentos);
    return 0;
}
