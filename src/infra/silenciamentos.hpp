#pragma once
// The office's silenced findings, kept as the JSON array "silenciamentos.json"
// in the text store. A silencing belongs to one taxpayer (CPF digits), one
// exercise and one finding signature.

#include <memory>
#include <string>
#include <vector>

#include "infra/armazem.hpp"
#include "infra/indice_declaracao.hpp"

namespace quenvar {

struct TSilenciamento {
    std::string Cpf;  // the taxpayer's 11 digits
    int Exercicio = 0;
    std::string Assinatura;  // signature of the silenced finding
    std::string Justificativa;
    std::string Autor;
    double SilenciadoEm = 0;  // local date-time as days since 30/12/1899
};

// Reads the document at its first use and works on that copy; each change
// reads the stored document again and applies itself to it before writing, so
// two instances over the same store never erase each other's changes.
class TRepositorioSilenciamentos {
  public:
    TRepositorioSilenciamentos(std::shared_ptr<IArmazemTexto> armazem, std::string chave);

    // Silencings of the CPF's digits and the exercise, in document order.
    std::vector<TSilenciamento> DoContribuinte(const std::string& cpf, int exercicio);
    // Adds the silencing, or replaces justification, author and time of the
    // one with the same CPF, exercise and signature (case-sensitive); saves.
    void Silenciar(const std::string& cpf, int exercicio, const std::string& assinatura,
                   const std::string& justificativa, const std::string& autor, double quando);
    // Deletes the silencing of that triple; writes only when one was deleted.
    void Remover(const std::string& cpf, int exercicio, const std::string& assinatura);

    void Carregar();
    // Writes the whole document, reading it first when that was not done
    // yet. A stored text that could not be read is first kept under a side
    // key (see Aviso).
    void Salvar();

    const std::vector<TSilenciamento>& Itens() const { return itens_; }
    // After a change replaced an unreadable document: where its text was
    // kept, for the user. Empty otherwise.
    const std::string& Aviso() const { return aviso_; }

  private:
    void Recarregar();
    // Keeps an unreadable stored text aside, then stores texto; on failure
    // the copy is dropped so that the next use reads the store again.
    void Gravar(const std::string& texto);
    int Indice(const std::string& digitos, int exercicio, const std::string& assinatura) const;

    std::shared_ptr<IArmazemTexto> armazem_;
    std::string chave_;
    std::vector<TSilenciamento> itens_;
    bool carregado_ = false;
    TIndicePorDeclaracao porDeclaracao_;
    std::string textoIlegivel_;
    std::string aviso_;
};

}  // namespace quenvar
