#pragma once
// The backup package: the plaintext inside a backup file, a ZIP archive built
// and read in memory. One entry per file of a taxpayer's declaration of one
// exercise, in list order, then "manifest.json" listing every file with its
// origin, size and SHA-256. Unpacking requires the manifest and checks every
// listed file against its digest, so a declaration is never restored partly
// or altered.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cripto/intf.hpp"

namespace quenvar {

struct TItemPacote {
    // The file's name (the vault puts the name without folder).
    std::string Nome;
    // Where the file came from (the vault puts its full path).
    std::string Origem;
    TBytes Conteudo;
    // Lower-case hexadecimal SHA-256 of Conteudo: set by packing, read from
    // the manifest by unpacking.
    std::string Sha256;
};

// The package cannot be made or restored ("E-COFRE-001").
class EPacoteInvalido : public ECripto {
  public:
    explicit EPacoteInvalido(const std::string& mensagem) : ECripto("E-COFRE-001", mensagem) {}
};

class TPacoteDeclaracao {
  public:
    // What unpacking accepts in all, uncompressed (the files and the
    // manifest): it bounds what a hostile archive can make the program
    // allocate. Packing refuses more, so every package made can be restored.
    static constexpr uint64_t TamanhoMaximoDescompactado = uint64_t{1} << 30;

    // limiteDescompactado replaces the bound above (tests use a small one).
    explicit TPacoteDeclaracao(std::shared_ptr<ICripto> cripto,
                               uint64_t limiteDescompactado = TamanhoMaximoDescompactado);

    // The ZIP archive; sets Sha256 of every item. Refuses items whose entry
    // names would collide (letter case ignored) or take the manifest's name,
    // and items that with the manifest pass the uncompressed bound.
    TBytes Empacotar(std::vector<TItemPacote>& itens, const std::string& cpf, int exercicio,
                     const std::string& geradoEm);
    // Empties itens, then fills it with every file the manifest lists, each
    // verified against its digest. On a failure itens holds the items read up
    // to the failing one, and none of them may be written.
    void Desempacotar(const TBytes& dados, std::vector<TItemPacote>& itens);

  private:
    std::shared_ptr<ICripto> Cripto;
    uint64_t LimiteDescompactado;
};

// A name safe as a single file name: "/" read as "\", every ".." made "_",
// only the part after the last "\" or ":" kept, control characters made "_",
// and an empty or "." result made "_". Applying it twice changes nothing.
std::string SanitizarNomeEntrada(std::string_view nome);

}  // namespace quenvar
