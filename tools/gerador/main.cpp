// quenvar-gerador: writes synthetic installation folders of the declaration
// program for tests, the demo and the benchmarks.
//
//   quenvar-gerador --destino PASTA [--exercicios 2021,2022,...]
//                   [--declarantes N] [--semente S] [--sem-situacoes]

#include <cstdlib>
#include <exception>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "gerador/gerador.hpp"

namespace {

void Uso() {
    std::cerr << "uso: quenvar-gerador --destino PASTA [--exercicios 2021,2022,...] [--declarantes N]\n"
                 "                     [--semente S] [--sem-situacoes]\n"
                 "Escreve uma pasta IRPF<ano> por exercicio em PASTA (que nao pode ja te-las).\n";
}

// A whole decimal number in [minimo, maximo]; false otherwise.
bool LerNumero(const std::string& texto, long long minimo, long long maximo, long long& valor) {
    // The 18 digit limit keeps std::stoll from overflowing, since eighteen nines still fit in a
    // long long. Leading zeros count towards the limit, and empty text is refused because stoll
    // would throw on it.
    if (texto.empty() || texto.size() > 18) return false;
    // Stricter than stoll, which would accept a sign or leading spaces and stop quietly at the 12
    // of "12abc".
    for (char c : texto)
        if (c < '0' || c > '9') return false;
    // valor is overwritten even when the range check then fails, so callers use it only after a
    // true result.
    valor = std::stoll(texto);
    return valor >= minimo && valor <= maximo;
}

}  // namespace

int main(int argc, char** argv) {
    quenvar::TOpcoesGerador opcoes;
    std::string destino;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last matches no branch below and ends in the
        // usage text with code 2.
        const bool temValor = i + 1 < argc;
        long long n = 0;
        if (arg == "--destino" && temValor) {
            destino = argv[++i];
        } else if (arg == "--exercicios" && temValor) {
            // Drops the default years, and those of an earlier --exercicios, so the last list
            // given replaces the others.
            opcoes.Exercicios.clear();
            std::stringstream lista(argv[++i]);
            std::string ano;
            // "2021,,2022" gives an empty piece, which LerNumero refuses, while the trailing comma
            // of "2021," gives no extra piece and passes.
            while (std::getline(lista, ano, ',')) {
                if (!LerNumero(ano, 2000, 2100, n)) {
                    std::cerr << "quenvar-gerador: exercicio invalido: " << ano << "\n";
                    return 2;
                }
                opcoes.Exercicios.push_back(static_cast<int>(n));
            }
        } else if (arg == "--declarantes" && temValor) {
            if (!LerNumero(argv[++i], 0, 100000, n)) {
                std::cerr << "quenvar-gerador: numero de declarantes invalido\n";
                return 2;
            }
            opcoes.Declarantes = static_cast<int>(n);
        } else if (arg == "--semente" && temValor) {
            if (!LerNumero(argv[++i], 0, 999999999999999999LL, n)) {
                std::cerr << "quenvar-gerador: semente invalida\n";
                return 2;
            }
            opcoes.Semente = static_cast<uint64_t>(n);
        } else if (arg == "--sem-situacoes") {
            opcoes.Situacoes = false;
        } else {
            Uso();
            return 2;
        }
    }
    // An empty --exercicios value passes the loop without a piece and is caught here.
    if (destino.empty() || opcoes.Exercicios.empty()) {
        Uso();
        return 2;
    }
    try {
        const quenvar::TResultadoGerador r = quenvar::GerarInstalacoes(destino, opcoes);
        // Counts taxpayer and exercise pairs, so someone present in two exercises adds two. The
        // map prints the cases sorted by name.
        std::map<std::string, int> porCaso;
        for (const auto& d : r.Declarantes) ++porCaso[quenvar::NomeCasoGerado(d.Caso)];
        for (const auto& inst : r.Instalacoes)
            std::cout << inst.Raiz.string() << " (indice " << inst.CodificacaoIndice << ")\n";
        for (const auto& [caso, quantidade] : porCaso)
            std::cout << "  " << caso << ": " << quantidade << "\n";
    } catch (const std::exception& e) {
        // Failures while generating exit with 1, bad arguments with 2.
        std::cerr << "quenvar-gerador: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
