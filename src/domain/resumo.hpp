#pragma once
// Tax paid, the summary of the declaration (other information, tax
// calculation, taxable income and deductions), the comparison of the two
// taxation options and the instalments of a balance to pay.

#include <string>

#include "domain/comum.hpp"

namespace quenvar {

class TImpostoPago {
  public:
    TValor impostoRetidoFonteTitular;
    TValor impostoRetidoFonteDependentes;
    TValor impostoRetidoFonte;
    TValor carneLeaoTitular;
    TValor carneLeaoDependentes;
    TValor impostoComplementar;
    TValor impostoPagoExterior;
    TValor limiteImpPagoExterior;
    TValor impostoDevidoComRendExterior;
    TValor impostoDevidoSemRendExterior;
};

class TOutrasInformacoes {
  public:
    TValor bensDireitosExercicioAnterior;
    TValor bensDireitosExercicioAtual;
    TValor dividasOnusReaisExercicioAnterior;
    TValor dividasOnusReaisExercicioAtual;
    TValor rendIsentosNaoTributaveis;
    TValor rendIsentosTributacaoExclusiva;
    TValor rendTributaveisExigibilidadeSuspensa;
    TValor totalImpostoRetidoNaFonte;
    TValor totalDoacoesCampanhasEleitorais;
    TValor depositosJudiciais;
    TValor impostoDevidoGCAP;
    TValor impostoPagoGCAP;
    TValor impostoDiferidoGCAP;
    TValor impostoDevidoRendaVariavel;
    TValor impostoPagoSobreRendaVariavel;
    TValor impostoDevidoGCME;
    TValor impostoPagoME;
    TValor impostoEspecie;
};

class TCalculoImposto {
  public:
    TValor totalResultadosTributaveis;
    TValor baseCalculo;
    TValor imposto;
    TValor impostoDevido;
    TValor deducaoIncentivo;
    TValor descontoSimplificado;
    TValor aliquotaEfetiva;
    TValor totalImpostoPago;
    TValor impostoRestituir;
    TValor saldoImpostoPagar;
    TValor impostoRetidoFonteTitular;
    TValor impostoRetidoFonteDependentes;
    TValor rendPJRecebidoTitular;
    TValor rendPJRecebidoDependentes;
    TValor impostoDevidoRRA;
    TValor impostoDevidoLei14754;
    TValor impostoPagoExterior;
    // Account for the refund or the debit.
    std::string banco;
    std::string agencia;
    std::string contaCredito;
    std::string tipoConta;
    std::string operacao;

    bool TemRestituicao() const;
    // Account type "4" without bank and branch: the refund goes to a PIX key.
    bool RestituicaoPorPix() const;
};

class TRendimentosTributaveisDeducoes {
  public:
    TValor totalRendimentos;
    TValor totalDeducoes;
    TValor rendRecebidoPJTitular;
    TValor rendRecebidoPJDependentes;
    TValor dependentes;
    TValor despesasMedicas;
    TValor despesasInstrucao;
    TValor previdenciaOficial;
    TValor previdencia;
    TValor livroCaixa;
    TValor pensaoAlimenticia;
    TValor pensaoCartoral;
    TValor rendTributavelAR;
};

// Members in creation order; destruction runs in reverse.
class TResumo {
  public:
    TOutrasInformacoes OutrasInformacoes;
    TCalculoImposto CalculoImposto;
    TRendimentosTributaveisDeducoes RendimentosTributaveisDeducoes;
};

// "Completa" is the legal-deductions option, "Simplificada" the simplified
// discount.
class TComparativo {
  public:
    TValor totalRendTribCompleta;
    TValor totalRendTribSimplificada;
    TValor baseCalcCompleta;
    TValor baseCalcSimplificada;
    TValor impRestituirCompleta;
    TValor impRestituirSimplificada;
    TValor saldoPagarCompleta;
    TValor saldoPagarSimplificada;

    // Net result (refund - balance to pay) of the option not chosen minus that
    // of the chosen one; positive when the other option was better.
    TValor GanhoOutraOpcao(bool escolhidaCompleta) const;
};

// Instalments of a balance to pay: a single quota below 100.00, otherwise one
// quota per 50.00 (at most 8), the value rounded to 0.0001. An absent, zero or
// negative balance gives 0 quotas and an absent quota value.
void CalcularQuotas(const TValor& saldo, int& quantidade, TValor& valorQuota);

}  // namespace quenvar
