#pragma once
// The sixteen pending-item rules and their common base, which applies the
// parameter file's overrides of activity, severity, title and limits.

#include <memory>
#include <string>
#include <vector>

#include "regras/modelos.hpp"
#include "regras/parametros.hpp"

namespace quenvar {

class TRegraBase : public IRegraPendencia {
  public:
    // parametros may be empty; they belong to the engine.
    TRegraBase(std::shared_ptr<const TParametrosRegras> parametros, std::string id,
               TSeveridade severidadePadrao, std::string tituloPadrao);

    std::string Id() const override { return id_; }
    bool Ativa() const override;
    // Empties lista; without a declaration there is nothing to check.
    void Avaliar(const TContextoAvaliacao& ctx, std::vector<TOcorrencia>& lista) const override;

    TSeveridade Severidade() const;
    std::string Titulo() const;
    double Parametro(const std::string& nome, double padrao) const;
    // A finding of this rule with its current severity and title.
    TOcorrencia Nova(const std::string& mensagem, const std::string& chave, const TValor& valor) const;

  protected:
    virtual void Verificar(const TContextoAvaliacao& ctx, const TDeclaracao& d,
                           std::vector<TOcorrencia>& lista) const = 0;
    const TParametrosRegras* Parametros() const { return parametros_.get(); }

  private:
    std::shared_ptr<const TParametrosRegras> parametros_;
    std::string id_;
    TSeveridade severidadePadrao_;
    std::string tituloPadrao_;
};

// The rules in evaluation order, all sharing parametros.
std::vector<std::shared_ptr<IRegraPendencia>> CriarCatalogoRegras(
    std::shared_ptr<const TParametrosRegras> parametros);

}  // namespace quenvar
