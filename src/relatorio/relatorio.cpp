/*
 * Common path of report generation: both output calls go through Montar, which creates a new
 * writer, sets the footer and then lets the concrete report draw its content. Because the writer
 * is new each time, repeated calls do not pile up pages in one document. Header and footer texts
 * are built from the context given at construction.
 */
#include "relatorio/relatorio.hpp"

#include <cstdio>
#include <system_error>

#include "infra/pastas.hpp"

namespace quenvar {

std::string IdentificacaoContribuinte(const TContextoRelatorio& ctx) {
    if (ctx.Cpf.Vazio()) return ctx.Nome;
    return ctx.Nome + "  |  CPF " + ctx.Cpf.Formatado();
}

std::string TextoExercicio(const TContextoRelatorio& ctx) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "Exercício %d  |  ano-base %d", ctx.Exercicio, ctx.AnoBase);
    return buf;
}

std::string TextoGeradoEm(const TContextoRelatorio& ctx) {
    std::string texto = "Gerado pelo Quenvar";
    if (ctx.GeradoEm.Informada) {
        int a, m, d, h, n, s;
        DecodificarDataHora(ctx.GeradoEm.Valor, a, m, d, h, n, s);
        char buf[64];
        std::snprintf(buf, sizeof buf, " em %02d/%02d/%04d às %02d:%02d", d, m, a, h, n);
        texto += buf;
    }
    if (!ctx.Extra.empty()) texto += "  |  " + ctx.Extra;
    return texto;
}

std::string ValorOuTraco(const TValor& valor) {
    return valor.Informado ? TValor::Formatar(valor) : "-";
}

std::filesystem::path PastaPadraoRelatorios() {
    // The empty last component ends the path with a separator, so it reads as a folder; joining a
    // file name to it adds no second one.
    const std::filesystem::path pasta = PastaDocumentos() / "Quenvar" / "relatórios" / "";
    std::error_code ec;
    std::filesystem::create_directories(pasta, ec);
    return pasta;
}

TRelatorioBase::TRelatorioBase(TContextoRelatorio contexto, TOpcoesPdf opcoes)
    : FContexto(std::move(contexto)), FOpcoes(std::move(opcoes)) {
    // Reads the members, not the parameters, which were moved from in the initialiser list.
    if (!FOpcoes.CriadoEm.Informada) FOpcoes.CriadoEm = FContexto.GeradoEm;
}

std::string TRelatorioBase::Subtitulo() const {
    return IdentificacaoContribuinte(FContexto) + "  |  " + TextoExercicio(FContexto);
}

std::string TRelatorioBase::Rodape() const {
    return TextoGeradoEm(FContexto);
}

std::unique_ptr<TRelatorioPdf> TRelatorioBase::Montar() {
    auto pdf = std::make_unique<TRelatorioPdf>(Titulo(), Subtitulo(), FOpcoes);
    pdf->DefinirRodape(Rodape());
    Conteudo(*pdf);
    return pdf;
}

void TRelatorioBase::GerarEmStream(std::ostream& destino) {
    Montar()->SalvarEmStream(destino);
}

void TRelatorioBase::GerarEmArquivo(const std::filesystem::path& caminho) {
    Montar()->SalvarEmArquivo(caminho);
}

}  // namespace quenvar
