#pragma once
// What every report shares: the report interface, the context a report is
// about, the texts built from that context and the reports folder.

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "domain/comum.hpp"
#include "domain/tipos.hpp"
#include "relatorio/pdf.hpp"

namespace quenvar {

// A report: a title, a file name and two ways of being written. Callers hold
// it through std::shared_ptr.
class IRelatorio {
  public:
    virtual ~IRelatorio() = default;
    // The header title of every page.
    virtual std::string Titulo() const = 0;
    // The file name without folder and without ".pdf".
    virtual std::string NomeArquivo() const = 0;
    // Builds the whole PDF and appends it to the stream.
    virtual void GerarEmStream(std::ostream& destino) = 0;
    // Builds the whole PDF and writes it to the file, replacing it.
    virtual void GerarEmArquivo(const std::filesystem::path& caminho) = 0;
};

// What a report is about.
struct TContextoRelatorio {
    TCpf Cpf;          // empty for the office reports
    std::string Nome;  // the taxpayer's or the office's name
    int Exercicio = 0;
    int AnoBase = 0;
    TDataHora GeradoEm;  // local time of generation
    std::string Extra;   // appended to the footer when not empty
};

// Name, followed by "  |  CPF ddd.ddd.ddd-dd" when there is a CPF.
std::string IdentificacaoContribuinte(const TContextoRelatorio& ctx);
// "Exercício %d  |  ano-base %d".
std::string TextoExercicio(const TContextoRelatorio& ctx);
// "Gerado pelo Quenvar em dd/mm/yyyy às hh:nn", then "  |  " and Extra.
std::string TextoGeradoEm(const TContextoRelatorio& ctx);
// The amount as "#,##0.00", or "-" when absent.
std::string ValorOuTraco(const TValor& valor);

// Quenvar/relatórios/ inside the user's documents folder, created with
// its missing parents. A folder that cannot be created is not reported here;
// writing the file into it fails instead.
std::filesystem::path PastaPadraoRelatorios();

// The common shape of a report's generation: subtitle from the context, one
// fresh writer per call, the footer, the report's content, then the output.
// The writer's creation date is the context's generation time unless the
// options say otherwise.
class TRelatorioBase : public IRelatorio {
  public:
    explicit TRelatorioBase(TContextoRelatorio contexto, TOpcoesPdf opcoes = {});

    void GerarEmStream(std::ostream& destino) override;
    void GerarEmArquivo(const std::filesystem::path& caminho) override;

    const TContextoRelatorio& Contexto() const { return FContexto; }

  protected:
    // The header subtitle; the default is IdentificacaoContribuinte, "  |  "
    // and TextoExercicio of the context.
    virtual std::string Subtitulo() const;
    // The footer text; the default is TextoGeradoEm of the context.
    virtual std::string Rodape() const;
    // Everything below the header, top to bottom.
    virtual void Conteudo(TRelatorioPdf& pdf) = 0;

  private:
    std::unique_ptr<TRelatorioPdf> Montar();

    TContextoRelatorio FContexto;
    TOpcoesPdf FOpcoes;
};

}  // namespace quenvar
