// The settings text is kept in the store and may have been edited by hand.
// Reading it must never crash, and a save followed by a new read must give
// back every setting as the save wrote it: a save loses nothing.
#include <memory>
#include <string>

#include "apoio_fuzz.hpp"
#include "infra/config.hpp"

using namespace quenvar;

namespace {

// What a value becomes once written and read again: control characters turn
// into spaces, then the line is trimmed.
std::string Regravado(std::string valor) {
    for (char& c : valor)
        if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) == 0x7F) c = ' ';
    size_t inicio = 0, fim = valor.size();
    while (inicio < fim && static_cast<unsigned char>(valor[inicio]) <= ' ') ++inicio;
    while (fim > inicio && static_cast<unsigned char>(valor[fim - 1]) <= ' ') --fim;
    return valor.substr(inicio, fim - inicio);
}

std::string SemBarrasFinais(std::string texto) {
    while (!texto.empty() && texto.back() == '/') texto.pop_back();
    return texto;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const auto [nomes, texto] = fuzz::Dividir(fuzz::Texto(dados, tamanho));
    // The first part names a section and a key, "secao=chave"; the second is
    // the text they are looked up in.
    const size_t igual = nomes.find('=');
    const std::string_view secao = nomes.substr(0, igual);
    const std::string_view chave =
        igual == std::string_view::npos ? std::string_view() : nomes.substr(igual + 1);
    (void)LerValorIni(texto, secao, chave, "padrao");
    (void)TextoParaBooleano(nomes);

    auto armazem = std::make_shared<fuzz::TArmazemFuzz>();
    armazem->textos["config.ini"] = std::string(fuzz::Texto(dados, tamanho));
    TConfigApp lido(armazem);
    const std::string versao = lido.Versao(), servidor = lido.Servidor(), chaveApi = lido.ChaveApi(),
                      nome = lido.Nome(), canal = lido.Canal(), origem = lido.Origem();
    const bool nuvem = lido.BackupNaNuvem();
    (void)lido.RaizPGD();
    (void)lido.PlataformaConfigurada();
    lido.Salvar();

    TConfigApp relido(armazem);
    if (relido.Versao() != Regravado(versao) || relido.ChaveApi() != Regravado(chaveApi) ||
        relido.Nome() != Regravado(nome) || relido.Servidor() != SemBarrasFinais(Regravado(servidor)) ||
        relido.Canal() != canal || relido.Origem() != Regravado(origem) || relido.BackupNaNuvem() != nuvem)
        __builtin_trap();
    return 0;
}
