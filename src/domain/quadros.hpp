#pragma once
// Lines of the auxiliary tables and the two sheets that hold them: exempt
// income and income taxed exclusively at source.

#include <string>

#include "domain/comum.hpp"
#include "domain/lista_itens.hpp"

namespace quenvar {

// One line of an auxiliary table; quadro names the table it came from.
class TQuadroItem {
  public:
    std::string quadro;
    std::string cnpjEmpresa;
    std::string cpfBeneficiario;
    std::string nomeFonte;
    std::string tipoBeneficiario;
    TValor valor;
    TValor valor13Salario;
    std::string codBem;
    std::string cpfAlimentante;
};

class TQuadros : public TListaItens<TQuadroItem> {
  public:
    // Appends a line of the table named quadro and returns it.
    TQuadroItem& Adicionar(std::string quadro);
    TValor SomaValor() const;
};

class TRendIsentos {
  public:
    TQuadros Quadros;
    TValor total;
    TValor lucroRecebido;
    TValor restituicaoImpostoRendaAnosAnteriores;
    TValor poupanca;
    TValor pensao;
    TValor parcIsentaAposentadoria;
    TValor indenizacoes;
    TValor bolsaEstudos;
    TValor transferencias;
    TValor ganhosCapitalOuro;
    TValor ganhosLiquidosAcoes;
    TValor lucroAlienacao;
    TValor rendSocio;
    TValor outros;

    // (table lines + refunds of earlier years) - declared total; zero when the
    // total is absent or there are no table lines.
    TValor DiferencaQuadros() const;
};

class TRendTributacaoExclusiva {
  public:
    TQuadros Quadros;
    TValor total;
    TValor decimoTerceiro;
    TValor decimoTerceiroDependentes;
    TValor rendAplicacoes;
    TValor jurosCapitalProprio;
    TValor ganhosCapital;
    TValor ganhosRendaVariavel;
    TValor participacaoLucrosResultados;
    TValor lei14754;
    TValor outros;
    TValor rraTitular;
    TValor rraDependentes;
};

}  // namespace quenvar
