#pragma once
// Vocabulary of the pending-item rules: a finding, what a rule looks at, and
// the interface every rule implements. Silencings and open manual markings
// are the records their repositories keep.

#include <string>
#include <string_view>
#include <vector>

#include "analise/modelos.hpp"
#include "domain/comum.hpp"
#include "domain/tipos.hpp"
#include "infra/marcacoes.hpp"
#include "infra/silenciamentos.hpp"

namespace quenvar {

class TDeclaracao;

// One finding of a rule.
struct TOcorrencia {
    std::string Codigo;    // rule code, such as R-CONS-BEM-001
    std::string Titulo;    // the rule's title; a manual marking's own title
    std::string Mensagem;  // explanation for the user
    std::string Chave;     // place in the declaration: "bens#3", "caixa", ...
    TSeveridade Severidade = TSeveridade::svInformacao;
    bool Silenciada = false;
    TValor Valor;            // the amount in question; absent when none
    std::string Assinatura;  // identifies the finding across evaluations
};

// A finding that is not silenced. An empty assinatura gives the default
// signature: code, place and formatted value joined by "|", so a finding
// whose amount changes is another finding.
TOcorrencia NovaOcorrencia(const std::string& codigo, const std::string& titulo, const std::string& mensagem,
                           const std::string& chave, TSeveridade severidade, const TValor& valor,
                           const std::string& assinatura = {});

// What a rule looks at. Callers start from a value-initialised context and
// fill what they have.
struct TContextoAvaliacao {
    const TDeclaracao* Declaracao = nullptr;  // not owned
    TResultadoCaixa Caixa;
    TResultadoPatrimonio Patrimonio;
    bool TemArquivoRec = false;              // a transmission receipt file exists
    int DocumentosPendentes = 0;             // taxpayer's documents not yet analysed
    double DataReferencia = 0;               // moment deadlines are compared with
    std::vector<TMarcacaoManual> Marcacoes;  // open manual markings
};

class IRegraPendencia {
  public:
    virtual ~IRegraPendencia() = default;
    virtual std::string Id() const = 0;
    // Whether the engine evaluates the rule.
    virtual bool Ativa() const = 0;
    // Empties lista, then appends the rule's findings in order.
    virtual void Avaliar(const TContextoAvaliacao& ctx, std::vector<TOcorrencia>& lista) const = 0;
};

// At most the first bytes of a UTF-8 text; a character that would be cut in
// the middle is left out whole.
std::string CortarUtf8(std::string_view texto, size_t bytes);
// A number with that many decimals and the comma as decimal separator,
// whatever the machine's locale: 31,0.
std::string FormatarDecimal(double valor, int casas);

}  // namespace quenvar
