#pragma once
// The office's manual markings of declarations, kept as the JSON document
// "marcacoes.json" in the text store. A marking stays open until concluded
// and is never deleted.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "domain/tipos.hpp"
#include "infra/armazem.hpp"
#include "infra/indice_declaracao.hpp"

namespace quenvar {

struct TMarcacaoGravada {
    std::string Id;  // "m1", "m2", ...
    std::string Cpf;
    int Exercicio = 0;
    std::string Titulo;
    std::string Detalhe;
    TSeveridade Severidade = TSeveridade::svAtencao;
    std::string Responsavel;
    TDataHora Prazo;
    bool Concluida = false;
    double CriadaEm = 0;  // local date-time as days since 30/12/1899
};

// An open marking as the pending-item rules see it.
struct TMarcacaoManual {
    std::string Id;
    std::string Titulo;
    std::string Detalhe;
    TSeveridade Severidade = TSeveridade::svAtencao;
    std::string Responsavel;
    TDataHora Prazo;
};

// Reads the document at its first use and works on that copy; each change
// reads the stored document again and applies itself to it before writing, so
// two instances over the same store never erase each other's changes.
class TRepositorioMarcacoes {
  public:
    TRepositorioMarcacoes(std::shared_ptr<IArmazemTexto> armazem, std::string chave);

    // Creates an open marking and returns its identifier; raises EQuenvar
    // ("marcacao_sem_titulo") for a blank title, writing nothing. The number
    // of a new identifier follows the larger of the stored counter and the
    // largest number in use.
    std::string Adicionar(const std::string& cpf, int exercicio, const std::string& titulo,
                          const std::string& detalhe, const std::string& responsavel, TSeveridade severidade,
                          const TDataHora& prazo, double criadaEm);
    // Concludes the marking with that identifier; an unknown one writes nothing.
    void Concluir(const std::string& id);
    // Every marking (open and concluded) of the CPF's digits and the exercise.
    std::vector<TMarcacaoGravada> DaDeclaracao(const std::string& cpf, int exercicio);
    // The open ones among them, as the rules see them.
    std::vector<TMarcacaoManual> Pendentes(const std::string& cpf, int exercicio);
    // Position of the first marking with exactly that identifier; -1 when none.
    int IndiceDoId(const std::string& id);

    void Carregar();
    // Writes the whole document, reading it first when that was not done
    // yet. A stored text that could not be read is first kept under a side
    // key (see Aviso).
    void Salvar();

    const std::vector<TMarcacaoGravada>& Itens() const { return itens_; }
    int64_t Sequencia() const { return sequencia_; }
    // After a change replaced an unreadable document: where its text was
    // kept, for the user. Empty otherwise.
    const std::string& Aviso() const { return aviso_; }

  private:
    void Recarregar();
    // Keeps an unreadable stored text aside, then stores texto; on failure
    // the copy is dropped so that the next use reads the store again.
    void Gravar(const std::string& texto);

    std::shared_ptr<IArmazemTexto> armazem_;
    std::string chave_;
    std::vector<TMarcacaoGravada> itens_;
    bool carregado_ = false;
    TIndicePorDeclaracao porDeclaracao_;
    int64_t sequencia_ = 0;
    std::string textoIlegivel_;
    std::string aviso_;
};

}  // namespace quenvar
