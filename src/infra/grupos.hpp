#pragma once
// The office's client groups and the memberships of taxpayers in them, kept
// as the JSON document "grupos.json" in the text store. A membership belongs
// to a taxpayer's CPF, not to one exercise.

#include <memory>
#include <string>
#include <vector>

#include "domain/grupos.hpp"
#include "infra/armazem.hpp"

namespace quenvar {

// A group name that is empty (Codigo "grupo_vazio") or that another group
// already has (Codigo "grupo_duplicado"); nothing was changed or written.
class EGrupoDuplicado : public EQuenvar {
  public:
    using EQuenvar::EQuenvar;
};

// Reads the document at its first use and works on that copy; each change
// reads the stored document again and applies itself to it before writing, so
// two instances over the same store never erase each other's changes. A
// stored text that cannot be read is never overwritten without being kept
// first (see Aviso).
class TRepositorioGrupos {
  public:
    TRepositorioGrupos(std::shared_ptr<IArmazemTexto> armazem, std::string chave);

    // Every group, ascending by normalised name.
    const std::vector<TGrupo>& Grupos();
    // Position of the first group whose Id equals grupoId exactly; -1 when none.
    int IndiceDoGrupo(const std::string& grupoId);
    // The group, still owned by the repository; nullptr when none.
    const TGrupo* GrupoPorId(const std::string& grupoId);

    // Creates a group with the trimmed name and returns its identifier;
    // raises EGrupoDuplicado for a blank name or one that another group has
    // after normalisation.
    std::string Criar(const std::string& nome, int cor);
    // Adds the membership when the group exists (saving even when it was
    // already there); an unknown group changes and writes nothing.
    void Associar(const std::string& cpf, const std::string& grupoId);
    // Removes the membership; writes only when there was one.
    void Desassociar(const std::string& cpf, const std::string& grupoId);
    bool EstaAssociado(const std::string& cpf, const std::string& grupoId);
    // Identifiers of the taxpayer's groups, in group-list order.
    std::vector<std::string> GruposDoCpf(const std::string& cpf);
    // Their names joined by ", "; empty when none.
    std::string NomesDosGrupos(const std::string& cpf);
    // CPF digits of the group's members, in membership-list order.
    std::vector<std::string> CpfsDoGrupo(const std::string& grupoId);
    int QuantidadeNoGrupo(const std::string& grupoId);

    void Carregar();
    // Writes the whole document, loading it first when that has not happened
    // yet. A stored text that could not be read is first kept under a side
    // key (see Aviso).
    void Salvar();

    int Sequencia() const { return sequencia_; }
    // Membership entries "<cpf digits>|<group id>", sorted without regard to
    // ASCII case.
    const std::vector<std::string>& Associacoes() const { return associacoes_; }
    // After a change replaced an unreadable document: where its text was
    // kept, for the user. Empty otherwise.
    const std::string& Aviso() const { return aviso_; }

  private:
    void Recarregar();
    void OrdenarGrupos();
    // Adds the entry unless an equal one (ASCII case ignored) is there.
    bool AdicionarAssociacao(const std::string& entrada);
    // Position of the entry (ASCII case ignored); -1 when absent.
    int IndiceAssociacao(const std::string& entrada) const;

    std::shared_ptr<IArmazemTexto> armazem_;
    std::string chave_;
    std::vector<TGrupo> grupos_;
    std::vector<std::string> associacoes_;
    bool carregado_ = false;
    int sequencia_ = 0;
    std::string textoIlegivel_;
    std::string aviso_;
};

}  // namespace quenvar
