#pragma once
// The rules engine: runs the catalogue over one declaration's context, marks
// the findings that the office silenced for that taxpayer and exercise, and
// counts the rest by severity.

#include <memory>
#include <string>
#include <vector>

#include "regras/modelos.hpp"
#include "regras/parametros.hpp"

namespace quenvar {

struct TResultadoRegras {
    std::vector<TOcorrencia> Ocorrencias;  // silenced ones included, in evaluation order
    int Impeditivas = 0;                   // not silenced, by severity
    int Atencoes = 0;
    int Observacoes = 0;
    int Silenciadas = 0;

    bool TemPendencias() const { return Impeditivas > 0 || Atencoes > 0; }
    bool TemImpeditivas() const { return Impeditivas > 0; }
    int Quantidade() const { return static_cast<int>(Ocorrencias.size()); }
    // "2 impeditiva(s), 3 atencao", "sem pendencias" or "1 observacao(oes)".
    std::string Resumo() const;
};

class TMotorRegras {
  public:
    // Without parametros the engine reads the parameter file at
    // TParametrosRegras::CaminhoPadrao, keeping every default when there is
    // none or it cannot be read.
    explicit TMotorRegras(std::shared_ptr<TParametrosRegras> parametros = nullptr);

    // The silencings of the declaration about to be evaluated (callers pass
    // TRepositorioSilenciamentos::DoContribuinte of its CPF and exercise).
    void DefinirSilenciamentos(const std::vector<TSilenciamento>& lista);
    // The first silencing whose signature equals the finding's exactly.
    bool EstaSilenciada(const TOcorrencia& ocorrencia, std::string& justificativa) const;
    // An absent or empty declaration has no findings.
    TResultadoRegras Avaliar(const TContextoAvaliacao& ctx) const;

    const TParametrosRegras& Parametros() const { return *parametros_; }
    const std::vector<std::shared_ptr<IRegraPendencia>>& Regras() const { return regras_; }

  private:
    std::shared_ptr<TParametrosRegras> parametros_;
    std::vector<std::shared_ptr<IRegraPendencia>> regras_;
    std::vector<TSilenciamento> silenciamentos_;
};

}  // namespace quenvar
