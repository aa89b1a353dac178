#pragma once
// The encrypted backup file (".qnvb"): a readable header written as canonical
// JSON, a fresh file key wrapped by the vault's master key, and the content
// encrypted with the file key. Both encryptions are AES-256-GCM with the
// header bytes as associated data, so the header cannot change without the
// file failing to open. Layout:
//   "QNVB" | format 1 | N (4 bytes, big-endian) | header (N) |
//   key nonce (12) | wrapped file key (32) | key tag (16) |
//   content nonce (12) | encrypted content (C) | content tag (16)

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "cripto/intf.hpp"

namespace quenvar {

struct TCabecalhoQnvb {
    int V = 0;
    std::string App;
    std::string Cpf;
    int Exercicio = 0;
    std::string Recibo;
    std::string CriadoEm;
    std::string Kid;
    std::string Sha256Conteudo;

    friend bool operator==(const TCabecalhoQnvb&, const TCabecalhoQnvb&) = default;
};

class TCofreArquivo {
  public:
    // The largest content a reader accepts (512 MiB), which bounds what it
    // allocates; the writer refuses anything larger.
    static constexpr uint64_t TamanhoMaximoConteudo = 0x20000000;
    // The largest header either side accepts (64 KiB). Its eight members take
    // a few hundred bytes; the reader checks the length before it reads or
    // allocates anything of the header, so a crafted length cannot make it
    // load gigabytes.
    static constexpr uint64_t TamanhoMaximoCabecalho = 0x10000;

    // limiteConteudo replaces the content bound above for both the writer and
    // the reader (tests use a small one).
    explicit TCofreArquivo(std::shared_ptr<ICripto> cripto, uint64_t limiteConteudo = TamanhoMaximoConteudo);

    // The whole file image. Sets V to 1, App to "quenvar-desktop" when empty
    // and Sha256Conteudo to the content's digest.
    TBytes Cifrar(const TBytes& chaveMestra, const TCabecalhoQnvb& cabecalho, const TBytes& conteudo);
    // The whole backup file at caminho, after its magic, format and header
    // length were read and the file's size checked against the largest
    // backup (the header plus the content limit): a file that is not a
    // backup, or is too long to be one, is refused (ECripto, as LerCabecalho)
    // before the rest of it is read. EArquivo when it cannot be opened or
    // read, or is not a regular file.
    TBytes LerArquivo(const std::filesystem::path& caminho);
    // The header alone; needs no key.
    TCabecalhoQnvb LerCabecalho(const TBytes& dados);
    // The plaintext content; cabecalho receives the header once it is read.
    TBytes Decifrar(const TBytes& chaveMestra, const TBytes& dados, TCabecalhoQnvb& cabecalho);

  private:
    std::shared_ptr<ICripto> Cripto;
    uint64_t LimiteConteudo;
};

// The canonical JSON of the header: members sorted by key, no blanks, the
// integers unquoted, the texts escaped byte by byte.
std::string CabecalhoParaJson(const TCabecalhoQnvb& cabecalho);
// Parses a header; raises "E-COFRE-001" when the text is not a JSON object.
TCabecalhoQnvb JsonParaCabecalho(const std::string& texto);

}  // namespace quenvar
