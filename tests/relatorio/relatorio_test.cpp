/*
 * Checks what the reports have in common: the texts made from a context, the folder they are saved
 * in by default, and the base class that turns content into a PDF. The folder tests steer
 * PastaPadraoRelatorios through environment variables and files in a temporary home. The base
 * class is driven through TRelatorioTeste, which supplies a title, a file name and a small content
 * that can fail on request. Output is compared both as extracted text and byte by byte, which
 * needs the fixed date and time of ContextoContribuinte.
 */
#include "relatorio/relatorio.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "relatorio/apoio_pdf.hpp"

namespace quenvar {
namespace {

using teste::LerTudo;
using teste::TPastaTemporaria;
using teste::TVariavelAmbiente;

TContextoRelatorio ContextoContribuinte() {
    TContextoRelatorio ctx;
    ctx.Cpf = TCpf::DeTexto("123.456.789-09");
    ctx.Nome = "Maria da Conceição";
    ctx.Exercicio = 2026;
    ctx.AnoBase = AnoBaseDoExercicio(2026);
    // Day 10 and month 12 are both valid either way round, so a swapped date would show in the
    // expected texts. The seconds appear only in the PDF's creation date.
    ctx.GeradoEm = TDataHora::DeCampos(2026, 12, 10, 14, 5, 30);
    return ctx;
}

TEST(TextosRelatorio, DoContexto) {
    TContextoRelatorio pessoa = ContextoContribuinte();
    TContextoRelatorio escritorio = pessoa;
    // With an empty CPF the identification is the name alone, without the bar and the "CPF" label.
    // Extra is what gets appended to the generation text.
    escritorio.Cpf = TCpf{};
    escritorio.Nome = "Escritório Exemplo";
    escritorio.Extra = "Escritório Exemplo";

    EXPECT_EQ(IdentificacaoContribuinte(pessoa), "Maria da Conceição  |  CPF 123.456.789-09");
    EXPECT_EQ(IdentificacaoContribuinte(escritorio), "Escritório Exemplo");
    EXPECT_EQ(TextoExercicio(pessoa), "Exercício 2026  |  ano-base 2025");
    EXPECT_EQ(TextoGeradoEm(pessoa), "Gerado pelo Quenvar em 10/12/2026 às 14:05");
    EXPECT_EQ(TextoGeradoEm(escritorio), "Gerado pelo Quenvar em 10/12/2026 às 14:05  |  Escritório Exemplo");
}

TEST(TextosRelatorio, ValorOuTraco) {
    struct Caso {
        TValor valor;
        const char* texto;
    };
    // An empty value and a zero are different things: only the empty one becomes a dash. Amounts
    // are in ten-thousandths, so 12345678900 is 1.234.567,89 and -5000 is -0,50.
    const Caso casos[] = {
        {TValor::Vazio(), "-"},
        {TValor::Zero(), "0,00"},
        {TValor::De(12345678900), "1.234.567,89"},
        {TValor::De(-5000), "-0,50"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(ValorOuTraco(c.valor), c.texto);
    }
}

TEST(PastaRelatorios, CriadaDentroDaPastaDoUsuario) {
    TPastaTemporaria home;
    TVariavelAmbiente var("HOME", home.Caminho().string());
    // Both are unset so that the desktop settings of whoever runs the test cannot redirect the
    // folder; the fallback is "Documents" under HOME.
    TVariavelAmbiente docs("XDG_DOCUMENTS_DIR", std::nullopt);
    TVariavelAmbiente config("XDG_CONFIG_HOME", std::nullopt);
    const auto pasta = PastaPadraoRelatorios();
    // The final empty element gives the path a trailing separator. Path comparison takes it into
    // account, so the same folder without it would not be equal.
    EXPECT_EQ(pasta, home.Caminho() / "Documents" / "Quenvar" / "relatórios" / "");
    EXPECT_TRUE(std::filesystem::is_directory(pasta));
    EXPECT_EQ(PastaPadraoRelatorios(), pasta);  // asking again finds it in place
}

TEST(PastaRelatorios, SegueAPastaDeDocumentosDoDesktop) {
    struct Caso {
        const char* nome;
        std::optional<std::string> documentos;  // XDG_DOCUMENTS_DIR; nullopt: unset
        bool configEmOutraPasta;                // XDG_CONFIG_HOME set to a folder of its own
        const char* userDirs;                   // the user-dirs.dirs text; nullptr: no file
        std::string esperado;                   // under the home folder
    };
    TPastaTemporaria home;
    const std::string h = home.Caminho().string();
    // The cases follow the order of precedence: an absolute XDG_DOCUMENTS_DIR wins over the file,
    // a relative one is ignored in favour of the file, and "Documents" is used when neither names
    // a folder. "$HOME" inside the file has to be expanded.
    const Caso casos[] = {
        {"ambiente absoluto", h + "/Meus Docs", false, "XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n",
         "Meus Docs"},
        {"arquivo do desktop", std::nullopt, false,
         "# gerado pelo xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Mesa\"\nXDG_DOCUMENTS_DIR=\"$HOME/"
         "Documentos\"\n",
         "Documentos"},
        {"arquivo na pasta de configuracao", std::nullopt, true, "XDG_DOCUMENTS_DIR=\"$HOME/Papeis\"\n",
         "Papeis"},
        {"ambiente relativo vale o arquivo", "Documentos", false, "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n",
         "Docs"},
        {"arquivo sem a pasta", std::nullopt, false, "XDG_MUSIC_DIR=\"$HOME/Musica\"\n", "Documents"},
        {"sem nada", std::nullopt, false, nullptr, "Documents"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases share one home, so a user-dirs.dirs left by an earlier case would still be
        // found by the next unless both possible folders are cleared.
        std::filesystem::remove_all(home.Caminho() / ".config");
        std::filesystem::remove_all(home.Caminho() / "config");
        const std::filesystem::path config = home.Caminho() / (c.configEmOutraPasta ? "config" : ".config");
        if (c.userDirs) {
            std::filesystem::create_directories(config);
            teste::GravarTudo(config / "user-dirs.dirs", c.userDirs);
        }
        TVariavelAmbiente varHome("HOME", h);
        TVariavelAmbiente varDocs("XDG_DOCUMENTS_DIR", c.documentos);
        // For the ".config" cases the variable stays unset, which makes the code find that folder
        // under HOME by itself.
        TVariavelAmbiente varConfig("XDG_CONFIG_HOME", c.configEmOutraPasta
                                                           ? std::optional<std::string>(config.string())
                                                           : std::nullopt);
        const auto pasta = PastaPadraoRelatorios();
        EXPECT_EQ(pasta, home.Caminho() / c.esperado / "Quenvar" / "relatórios" / "");
        EXPECT_TRUE(std::filesystem::is_directory(pasta));
    }
}

TEST(PastaRelatorios, FalhaAoCriarNaoLevantaErro) {
    TPastaTemporaria home;
    // A regular file with the folder's name makes creating anything below it fail. The path must
    // still come back, so that the caller can name it when saving fails.
    teste::GravarTudo(home.Caminho() / "Documents", "a file where the folder should be");
    TVariavelAmbiente var("HOME", home.Caminho().string());
    std::filesystem::path pasta;
    EXPECT_NO_THROW(pasta = PastaPadraoRelatorios());
    EXPECT_EQ(pasta, home.Caminho() / "Documents" / "Quenvar" / "relatórios" / "");
    EXPECT_FALSE(std::filesystem::exists(pasta));
}

// A report of the common shape whose content a test chooses.
class TRelatorioTeste : public TRelatorioBase {
  public:
    TRelatorioTeste(TContextoRelatorio ctx, bool falhar)
        : TRelatorioBase(std::move(ctx), TOpcoesPdf{std::filesystem::path{}, {}}), FFalhar(falhar) {}
    std::string Titulo() const override { return "Relatório de teste"; }
    std::string NomeArquivo() const override { return "teste-" + Contexto().Cpf.Digitos; }
    // Counts the documents built by this object. The number is also printed in the content, so two
    // generations from one object differ.
    int Geracoes = 0;

  protected:
    void Conteudo(TRelatorioPdf& pdf) override {
        ++Geracoes;
        pdf.Secao("Resumo", "");
        pdf.Campo("Geração", std::to_string(Geracoes));
        // The column is too wide for the page and raises EQuenvar with "pdf_colunas". It comes
        // after the section and the field, so the failure hits a document already begun.
        if (FFalhar) pdf.DefinirColunas({NovaColuna("larga", 200)});
    }

  private:
    bool FFalhar;
};

TEST(RelatorioBase, GeraComSubtituloERodapeDoContexto) {
    TPastaTemporaria pasta;
    TVariavelAmbiente windir("WINDIR", std::nullopt);
    TVariavelAmbiente fontes("QUENVAR_FONTES", std::nullopt);
    // The calls go through the interface, while the concrete pointer is kept to read Geracoes
    // afterwards.
    auto relatorio = std::make_shared<TRelatorioTeste>(ContextoContribuinte(), false);
    std::shared_ptr<IRelatorio> r = relatorio;
    EXPECT_EQ(r->NomeArquivo(), "teste-12345678909");

    // NomeArquivo gives no extension; the caller adds it.
    const auto arquivo = pasta.Caminho() / (r->NomeArquivo() + ".pdf");
    r->GerarEmArquivo(arquivo);
    const std::string texto = teste::TextoPdf(arquivo);
    EXPECT_NE(texto.find("Relatório de teste"), std::string::npos) << texto;
    // The subtitle joins the taxpayer's identification and the exercise text. The double spaces
    // around the bars come back as single ones in the extracted text.
    EXPECT_NE(texto.find("Maria da Conceição | CPF 123.456.789-09 | Exercício 2026 | ano-base 2025"),
              std::string::npos)
        << texto;
    EXPECT_NE(texto.find("Gerado pelo Quenvar em 10/12/2026 às 14:05"), std::string::npos);
    EXPECT_NE(teste::InfoPdf(arquivo, "CreationDate").find("Dec 10 14:05:30 2026"), std::string::npos);

    // Every call builds a fresh document; the same context gives the same bytes.
    std::ostringstream outraVez;
    r->GerarEmStream(outraVez);
    EXPECT_EQ(relatorio->Geracoes, 2);
    std::ostringstream a, b;
    // New objects are needed here because each prints generation 1, as the file did; the second
    // output of the first report prints 2 and could not match. Equality with the file also shows
    // that both ways of generating write the same bytes.
    TRelatorioTeste(ContextoContribuinte(), false).GerarEmStream(a);
    TRelatorioTeste(ContextoContribuinte(), false).GerarEmStream(b);
    EXPECT_EQ(a.str(), b.str());
    EXPECT_EQ(a.str(), LerTudo(arquivo));
}

TEST(RelatorioBase, FalhaNaoTocaOArquivoAnterior) {
    TPastaTemporaria pasta;
    const auto arquivo = pasta.Caminho() / "teste.pdf";
    teste::GravarTudo(arquivo, "relatório anterior");
    TRelatorioTeste r(ContextoContribuinte(), true);
    try {
        r.GerarEmArquivo(arquivo);
        FAIL() << "expected EQuenvar";
    } catch (const EQuenvar& e) {
        EXPECT_EQ(e.Codigo, "pdf_colunas");
    }
    EXPECT_EQ(LerTudo(arquivo), "relatório anterior");
    // One entry in the folder means that the failed attempt left no partial or temporary file
    // beside the old report.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pasta.Caminho()), {}), 1);
    std::ostringstream saida;
    EXPECT_THROW(r.GerarEmStream(saida), EQuenvar);
    // Content had already been added when the error came, so an empty stream shows that nothing is
    // sent to it before the document is complete.
    EXPECT_TRUE(saida.str().empty());
}

}  // namespace
}  // namespace quenvar
