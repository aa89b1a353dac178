#pragma once
// The program's settings: one INI text kept in the text store under
// "config.ini", read once per object and written whole on every change.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "infra/armazem.hpp"

namespace quenvar {

// The value of one key of one section of an INI text, or padrao. Section and
// key names ignore the case of ASCII letters; the first matching line wins;
// values are trimmed and taken up to the end of their line.
std::string LerValorIni(std::string_view texto, std::string_view secao, std::string_view chave,
                        std::string_view padrao);
// True for "1", "sim" or "true", ignoring case and surrounding blanks.
bool TextoParaBooleano(std::string_view texto);

class TConfigApp {
  public:
    // Keeps the store; reads nothing yet.
    explicit TConfigApp(std::shared_ptr<IArmazemTexto> armazem);

    std::string RaizPGD();
    std::string Versao();
    std::string Servidor();
    std::string ChaveApi();
    std::string Nome();
    bool BackupNaNuvem();
    // "previa" when the stored channel is "previa", otherwise "estavel".
    std::string Canal();
    std::string Origem();
    // True when both the server and the API key are set.
    bool PlataformaConfigurada();

    // Each setter changes its own settings only: it re-reads "config.ini"
    // and writes it back in one unit of the store (IArmazemTexto::Alterar),
    // so a setting another running copy stored meanwhile is kept. When the
    // save fails the object forgets what it read, so that its getters show
    // what the store holds, never the value that was not saved.
    void DefinirRaizPGD(std::string_view pasta);
    void DefinirVersao(std::string_view versao);
    void DefinirServidor(std::string_view url);
    // Server, API key and office name in one save.
    void DefinirPlataforma(std::string_view servidor, std::string_view chaveApi, std::string_view nome);
    void DefinirBackupNaNuvem(bool ligado);
    void DefinirCanal(std::string_view canal);

    // Reads "config.ini" once. When the read fails the object is not marked
    // as loaded, so no later save can write defaults over the stored text;
    // the error reaches the caller and the next call tries again.
    void Carregar();
    // Writes every setting as a new "config.ini", loading it first when that
    // has not happened yet.
    void Salvar();
    bool Carregado() const { return carregado_; }

  private:
    void AlterarChaves(const std::function<void()>& definir);

    std::shared_ptr<IArmazemTexto> armazem_;
    std::string raizPGD_;
    std::string tema_ = "claro";
    std::string versao_;
    std::string servidor_;
    std::string chaveApi_;
    std::string nome_;
    bool nuvem_ = false;
    std::string canal_;
    std::string origem_;
    bool carregado_ = false;
};

}  // namespace quenvar
