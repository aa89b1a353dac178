/*
 * Runs the catalogue's rules over one context and gathers their findings, with counts by severity,
 * in a single result. The constructor settles the parameters before creating the rules, which
 * share them. Silencings must be set before Avaliar, which compares each finding's signature with
 * them.
 */
#include "regras/motor.hpp"

#include "domain/declaracao.hpp"
#include "regras/catalogo.hpp"

namespace quenvar {

std::string TResultadoRegras::Resumo() const {
    // Notes are left out while anything more severe is open: 2 blocking, 1 warning and 5 notes
    // give "2 impeditiva(s), 1 atencao".
    if (TemPendencias()) {
        std::string texto = Impeditivas >= 1 ? std::to_string(Impeditivas) + " impeditiva(s)" : std::string();
        if (Atencoes > 0) {
            if (!texto.empty()) texto += ", ";
            texto += std::to_string(Atencoes) + " atencao";
        }
        return texto;
    }
    if (Observacoes < 1) return "sem pendencias";
    return std::to_string(Observacoes) + " observacao(oes)";
}

TMotorRegras::TMotorRegras(std::shared_ptr<TParametrosRegras> parametros)
    : parametros_(std::move(parametros)) {
    if (!parametros_) {
        parametros_ = std::make_shared<TParametrosRegras>();
        parametros_->Carregar(TParametrosRegras::CaminhoPadrao());
    }
    regras_ = CriarCatalogoRegras(parametros_);
}

// Replaces the earlier list with a copy.
void TMotorRegras::DefinirSilenciamentos(const std::vector<TSilenciamento>& lista) {
    silenciamentos_ = lista;
}

// Only the signature is compared, not CPF or exercise, so the list must already be limited to the
// declaration's taxpayer and year. The first match supplies the justification.
bool TMotorRegras::EstaSilenciada(const TOcorrencia& ocorrencia, std::string& justificativa) const {
    for (const auto& s : silenciamentos_) {
        if (s.Assinatura == ocorrencia.Assinatura) {
            justificativa = s.Justificativa;
            return true;
        }
    }
    justificativa.clear();
    return false;
}

TResultadoRegras TMotorRegras::Avaliar(const TContextoAvaliacao& ctx) const {
    TResultadoRegras resultado;
    if (ctx.Declaracao == nullptr || ctx.Declaracao->Vazia) return resultado;
    std::vector<TOcorrencia> lista;
    std::string justificativa;
    for (const auto& regra : regras_) {
        if (!regra->Ativa()) continue;
        regra->Avaliar(ctx, lista);
        for (auto& o : lista) {
            if (EstaSilenciada(o, justificativa)) {
                o.Silenciada = true;
                if (!justificativa.empty()) o.Mensagem += "  [silenciada: " + justificativa + "]";
                // A silenced finding stays in the result but counts only here, not under its
                // severity.
                ++resultado.Silenciadas;
            } else {
                switch (o.Severidade) {
                    case TSeveridade::svInformacao:
                        ++resultado.Observacoes;
                        break;
                    case TSeveridade::svAtencao:
                        ++resultado.Atencoes;
                        break;
                    case TSeveridade::svImpeditiva:
                        ++resultado.Impeditivas;
                        break;
                }
            }
            // Moving is fine because the next rule empties lista first.
            resultado.Ocorrencias.push_back(std::move(o));
        }
    }
    return resultado;
}

}  // namespace quenvar
