#include "analise/casamento.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quenvar {

double Jaro(std::string_view s1, std::string_view s2) {
    const size_t n1 = s1.size();
    const size_t n2 = s2.size();
    if (n1 == 0 && n2 == 0) return 1.0;
    if (n1 == 0 || n2 == 0) return 0.0;

    const size_t maior = std::max(n1, n2);
    const size_t janela = maior / 2 >= 1 ? maior / 2 - 1 : 0;

    // Descriptions are short; the marks live on the stack up to this size and
    // in one allocation beyond it.
    constexpr size_t kPilha = 256;
    uint8_t pilha1[kPilha];
    uint8_t pilha2[kPilha];
    std::vector<uint8_t> heap1, heap2;
    uint8_t* marcado1 = pilha1;
    uint8_t* marcado2 = pilha2;
    if (n1 > kPilha) {
        heap1.resize(n1);
        marcado1 = heap1.data();
    }
    if (n2 > kPilha) {
        heap2.resize(n2);
        marcado2 = heap2.data();
    }
    std::fill(marcado1, marcado1 + n1, uint8_t{0});
    std::fill(marcado2, marcado2 + n2, uint8_t{0});

    size_t m = 0;
    for (size_t i = 0; i < n1; ++i) {
        const size_t inicio = i > janela ? i - janela : 0;
        const size_t fim = std::min(i + janela + 1, n2);
        for (size_t j = inicio; j < fim; ++j) {
            if (!marcado2[j] && s2[j] == s1[i]) {
                marcado1[i] = 1;
                marcado2[j] = 1;
                ++m;
                break;
            }
        }
    }
    if (m == 0) return 0.0;

    size_t meias = 0;
    size_t k = 0;
    for (size_t i = 0; i < n1; ++i) {
        if (!marcado1[i]) continue;
        while (!marcado2[k]) ++k;
        if (s1[i] != s2[k]) ++meias;
        ++k;
    }

    const double dm = static_cast<double>(m);
    return ((dm - static_cast<double>(meias) * 0.5) / dm + dm / static_cast<double>(n1) +
            dm / static_cast<double>(n2)) /
           3.0;
}

double JaroWinkler(std::string_view s1, std::string_view s2) {
    const double j = Jaro(s1, s2);
    const size_t limite = std::min<size_t>({s1.size(), s2.size(), 4});
    size_t prefixo = 0;
    while (prefixo < limite && s1[prefixo] == s2[prefixo]) ++prefixo;
    const double r = j + (1.0 - j) * (static_cast<double>(prefixo) * 0.1);
    return r > 1.0 ? 1.0 : r;
}

}  // namespace quenvar
