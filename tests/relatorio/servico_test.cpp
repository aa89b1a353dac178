#include "relatorio/servico.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>

#include <unistd.h>

#include "apoio/ambiente_pgd.hpp"
#include "gerador/gerador.hpp"
#include "relatorio/apoio_relatorios.hpp"
#include "rfb/leitor.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::LinhasPdf;
using teste::TemLinha;

// A home folder with generated installations of the declaration program in
// its default place, the standard fonts and a fixed clock.
class ServicoRelatorios : public ::testing::Test {
  protected:
    TResultadoGerador Gerar(std::vector<int> exercicios, bool situacoes = false, int declarantes = 3) {
        TOpcoesGerador opcoes;
        opcoes.Exercicios = std::move(exercicios);
        opcoes.Declarantes = declarantes;
        opcoes.Situacoes = situacoes;
        opcoes.Semente = 7;
        return GerarInstalacoes(ambiente.Home() / "ProgramasRFB", opcoes);
    }

    // Two declarants of those exercises, none of the odd situations, in a
    // home of the case's own.
    static TResultadoGerador GerarDoisEm(const teste::TAmbientePgd& casa, std::vector<int> exercicios) {
        TOpcoesGerador opcoes;
        opcoes.Exercicios = std::move(exercicios);
        opcoes.Declarantes = 2;
        opcoes.Situacoes = false;
        return GerarInstalacoes(casa.Home() / "ProgramasRFB", opcoes);
    }

    TServicoRelatorios NovoServico() {
        TServicoRelatorios servico(fsRegistrado);
        servico.Relogio = [] { return TDataHora::DeCampos(2026, 3, 10, 9, 30); };
        return servico;
    }

    static const TDeclaranteGerado& Declarante(const TResultadoGerador& g, int exercicio, size_t indice = 0) {
        std::vector<const TDeclaranteGerado*> doAno;
        for (const auto& d : g.Declarantes)
            if (d.Exercicio == exercicio) doAno.push_back(&d);
        return *doAno.at(indice);
    }

    static const TDeclaranteGerado& DoCaso(const TResultadoGerador& g, TCasoGerado caso) {
        for (const auto& d : g.Declarantes)
            if (d.Caso == caso) return d;
        throw std::runtime_error("caso ausente");
    }

    fs::path PastaRelatorios() const { return ambiente.Home() / "Documents" / "Quenvar" / "relatórios"; }

    teste::TAmbientePgd ambiente;
    teste::TFontesPadrao fontes;
    std::shared_ptr<teste::TFileSystemRegistrado> fsRegistrado =
        std::make_shared<teste::TFileSystemRegistrado>();
};

// Stands for a declaration whose assets add up beyond any amount (a damaged
// file), made from the generated one.
const char* const kEnorme = "<valores fora da faixa>";
// Stands for a folder at the declaration file's name.
const char* const kPastaNoNome = "<pasta no lugar do arquivo>";
// Stands for the declaration's folder made one the user may not list.
const char* const kPastaFechada = "<pasta fechada>";
// Stands for the exercise's index of declarations cut in half.
const char* const kIndiceCortado = "<indice cortado ao meio>";

std::string Linha(const std::string& inicio, int64_t bens, int64_t dividas, int64_t renda) {
    return inicio + " " + TValor::Formatar(TValor::De(bens)) + " " + TValor::Formatar(TValor::De(dividas)) +
           " " + TValor::Formatar(TValor::De(bens - dividas)) + " " + TValor::Formatar(TValor::De(renda));
}

TEST_F(ServicoRelatorios, CincoExerciciosDaoOsTresRelatorios) {
    const auto g = Gerar({2021, 2022, 2023, 2024, 2025});
    const TDeclaranteGerado& p = Declarante(g, 2025, 1);
    const TCpf cpf = TCpf::DeTexto(p.Cpf);
    std::vector<fs::path> caminhos;
    TErroDominio erro;
    ASSERT_TRUE(NovoServico().GerarTodos(p.Nome, 2025, cpf, caminhos, erro)) << erro.Mensagem;
    EXPECT_FALSE(erro.Ocorreu());
    const fs::path pasta = PastaRelatorios();
    ASSERT_EQ(caminhos, (std::vector<fs::path>{pasta / ("analise-caixa-" + p.Cpf + "-2025.pdf"),
                                               pasta / ("evolucao-patrimonial-" + p.Cpf + "-2025.pdf"),
                                               pasta / ("preparacao-" + p.Cpf + "-2025.pdf")}));

    // Wealth: one row per exercise with the figures the generator wrote.
    const auto patrimonio = LinhasPdf(caminhos[1]);
    for (int e = 2021; e <= 2025; ++e) {
        const TDeclaranteGerado& ano = Declarante(g, e, 1);
        ASSERT_EQ(ano.Cpf, p.Cpf);
        const std::string esperada =
            Linha(std::to_string(e - 1) + " " + std::to_string(e) + " declaração lida", ano.TotalBensAtual,
                  ano.TotalDividasAtual, ano.TotalRendimentos);
        SCOPED_TRACE(esperada);
        EXPECT_TRUE(TemLinha(patrimonio, esperada));
    }
    EXPECT_TRUE(TemLinha(patrimonio,
                         "Gerado pelo Quenvar em 10/03/2026 às 09:30 | serie baseada em 5 de 5 "
                         "exercicios página 1"));
    EXPECT_FALSE(teste::Contem(teste::TextoCorrido(caminhos[1]), "aparece como \"sem dados\""));

    // Cash: the comparison has the five exercises, all read.
    const auto caixa = teste::TextoCorrido(caminhos[0]);
    EXPECT_TRUE(
        teste::Contem(caixa, p.Nome + " | CPF " + cpf.Formatado() + " | Exercício 2025 | ano-base 2024"));
    EXPECT_EQ(teste::ContarOcorrencias(caixa, "declaração lida"), 5);
    EXPECT_TRUE(teste::Contem(caixa, "serie baseada em 5 de 5 exercicios"));

    // Preparation: the declaration's own total income.
    EXPECT_TRUE(TemLinha(LinhasPdf(caminhos[2]),
                         "RENDA TOTAL DECLARADA " + TValor::Formatar(TValor::De(p.TotalRendimentos))));
}

TEST_F(ServicoRelatorios, ExerciciosFaltandoViramLacunas) {
    struct Caso {
        std::vector<int> exercicios;
        std::vector<std::string> linhas;
    };
    const Caso casos[] = {
        {{2022, 2025},
         {"2020 2021 reconstruído *", "2021 2022 declaração lida", "2022 2023 sem dados - - - -",
          "2023 2024 reconstruído *", "2024 2025 declaração lida"}},
        {{2025},
         {"2020 2021 sem dados - - - -", "2021 2022 sem dados - - - -", "2022 2023 sem dados - - - -",
          "2023 2024 reconstruído *", "2024 2025 declaração lida"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.exercicios.size());
        teste::TAmbientePgd outro;  // a fresh home for each case
        const auto g = GerarDoisEm(outro, c.exercicios);
        const TDeclaranteGerado& p = Declarante(g, 2025);
        fs::path caminho;
        TErroDominio erro;
        ASSERT_TRUE(NovoServico().Gerar(TTipoRelatorio::trPatrimonio, p.Nome, TCpf::DeTexto(p.Cpf), 2025,
                                        caminho, erro))
            << erro.Mensagem;
        EXPECT_EQ(caminho, outro.Home() / "Documents" / "Quenvar" / "relatórios" /
                               ("evolucao-patrimonial-" + p.Cpf + "-2025.pdf"));
        const auto linhas = LinhasPdf(caminho);
        for (const auto& l : c.linhas) {
            SCOPED_TRACE(l);
            bool achou = false;
            for (const auto& linha : linhas) achou = achou || linha.Texto.rfind(l, 0) == 0;
            EXPECT_TRUE(achou);
        }
        EXPECT_TRUE(
            teste::Contem(teste::TextoCorrido(caminho), "aparece como \"sem dados\" e não como zero"));
        // The cash report's comparison shows the same years, gaps and
        // reconstructed points without income or cash figures.
        ASSERT_TRUE(
            NovoServico().Gerar(TTipoRelatorio::trCaixa, p.Nome, TCpf::DeTexto(p.Cpf), 2025, caminho, erro));
        const auto caixa = LinhasPdf(caminho);
        for (std::string l : c.linhas) {
            if (l.find("sem dados") != std::string::npos) l = l.substr(0, l.size() - 2);  // one column fewer
            if (l.find("reconstruído *") != std::string::npos) l += " - - -";
            SCOPED_TRACE(l);
            bool achou = false;
            for (const auto& linha : caixa) achou = achou || linha.Texto.rfind(l, 0) == 0;
            EXPECT_TRUE(achou);
        }
    }
}

// The series row of a report that begins with the base year and the
// exercise, read from the PDF's words: the origin cell is the words between
// the years and the row's amounts, then the lines below that begin in its
// column (the cell wrapped); the amounts are the last words of the row's
// first line, one per amount column.
struct TLinhaDaSerie {
    std::string Origem;
    std::vector<std::string> Valores;
};

std::optional<TLinhaDaSerie> LinhaDaSerie(const fs::path& pdf, const std::string& anos, size_t colunas) {
    std::vector<teste::TPalavra> palavras = teste::PalavrasPdf(pdf);
    for (auto& p : palavras) p.Texto = teste::SemEntidades(p.Texto);
    std::stable_sort(palavras.begin(), palavras.end(), [](const auto& a, const auto& b) {
        if (a.Pagina != b.Pagina) return a.Pagina < b.Pagina;
        if (std::abs(a.YMax - b.YMax) > 0.8) return a.YMax < b.YMax;
        return a.XMin < b.XMin;
    });
    std::vector<std::vector<teste::TPalavra>> linhas;
    for (const auto& p : palavras) {
        if (linhas.empty() || linhas.back().front().Pagina != p.Pagina ||
            std::abs(linhas.back().front().YMax - p.YMax) > 0.8)
            linhas.emplace_back();
        linhas.back().push_back(p);
    }
    for (size_t i = 0; i < linhas.size(); ++i) {
        const auto& l = linhas[i];
        if (l.size() < 3 + colunas || l[0].Texto + " " + l[1].Texto != anos) continue;
        TLinhaDaSerie linha;
        for (size_t j = 2; j < l.size() - colunas; ++j) linha.Origem += (j > 2 ? " " : "") + l[j].Texto;
        for (size_t j = l.size() - colunas; j < l.size(); ++j) linha.Valores.push_back(l[j].Texto);
        for (size_t k = i + 1; k < linhas.size() && linhas[k].front().Pagina == l[2].Pagina &&
                               std::abs(linhas[k].front().XMin - l[2].XMin) < 1;
             ++k)
            for (const auto& p : linhas[k]) linha.Origem += " " + p.Texto;
        return linha;
    }
    return std::nullopt;
}

// An earlier year whose file is there but could not be read is named in both
// series with the reason its row shows and what to do, and is not sent to be
// imported; a year with no file keeps "sem dados" and the note to import it.
TEST_F(ServicoRelatorios, AnoIlegivelDaSerieDizPorQueEmVezDeMandarImportar) {
    struct Dano {
        int exercicio;
        const char* texto;  // written over the file; null: cut in half; kEnorme: amounts beyond the range;
                            // kPastaNoNome: the file replaced by a folder; kIndiceCortado: the
                            // exercise's index cut in half, the file kept
        int recusa;         // errno of every read, the bytes kept; 0: none
    };
    struct Linha {
        const char* anos;  // base year and exercise
        std::string origem;
        bool lacuna;  // every amount "-"
    };
    struct Caso {
        const char* nome;
        std::vector<int> exercicios;
        std::vector<Dano> danos;
        std::vector<Linha> linhas;
        bool mandaImportar;
        std::string nota;     // "<coluna>" stands for the report's origin column
        int barrasIlegiveis;  // slots of the wealth chart that name an unreadable file
    };
    const std::string refazer =
        "Abra a declaração no programa da Receita, grave-a de novo e gere o relatório de novo.";
    const Caso casos[] = {
        {"cortada ao meio e reconstruida",
         {2021, 2022, 2023, 2024, 2025},
         {{2023, nullptr, 0}},
         {{"2021 2022", "declaração lida", false},
          {"2022 2023", "Arquivo incompleto — reconstruído *", false},
          {"2023 2024", "declaração lida", false}},
         false,
         "O arquivo do exercício 2023 está neste computador, mas não pôde ser lido: Arquivo incompleto. " +
             refazer,
         0},
        {"nao e XML sem vizinho lido",
         {2022, 2023, 2024, 2025},
         {{2022, "Declaracao de ajuste anual\r\n", 0}, {2023, nullptr, 0}},
         {{"2020 2021", "sem dados", true},
          {"2021 2022", "Arquivo nao e XML", true},
          {"2022 2023", "Arquivo incompleto — reconstruído *", false}},
         true,
         "Os arquivos dos exercícios 2022 e 2023 estão neste computador, mas não puderam ser lidos; o motivo "
         "de cada um está na coluna \"<coluna>\". " +
             refazer,
         1},
        {"valores fora da faixa",
         {2023, 2024, 2025},
         {{2024, kEnorme, 0}},
         {{"2022 2023", "declaração lida", false},
          {"2023 2024", "Valores fora da faixa — reconstruído *", false}},
         true,
         "O arquivo do exercício 2024 está neste computador, mas não pôde ser lido: Valores fora da faixa. " +
             refazer,
         0},
        {"pasta no lugar do arquivo",
         {2023, 2024, 2025},
         {{2024, kPastaNoNome, 0}},
         {{"2022 2023", "declaração lida", false},
          {"2023 2024", "Erro ao ler o arquivo — reconstruído *", false}},
         true,
         "O arquivo do exercício 2024 está neste computador, mas não pôde ser lido: Erro ao ler o arquivo. "
         "Gere o relatório de novo; se o erro continuar, verifique o arquivo e o disco.",
         0},
        {"indice cortado ao meio",
         {2023, 2024, 2025},
         {{2024, kIndiceCortado, 0}},
         {{"2022 2023", "declaração lida", false},
          {"2023 2024", "Indice de declaracoes ilegivel — reconstruído *", false}},
         true,
         "O arquivo do exercício 2024 está neste computador, mas não pôde ser lido: Indice de declaracoes "
         "ilegivel. Verifique o arquivo iddeclaracoes.xml do programa da Receita daquele exercício e gere o "
         "relatório de novo.",
         0},
        {"em uso e sem permissao",
         {2021, 2022, 2023, 2024, 2025},
         {{2022, nullptr, EBUSY}, {2023, nullptr, EACCES}, {2024, nullptr, EACCES}},
         {{"2020 2021", "declaração lida", false},
          {"2021 2022", "Arquivo em uso pelo PGD", true},
          {"2022 2023", "Sem permissao para ler o arquivo", true},
          {"2023 2024", "Sem permissao para ler o arquivo — reconstruído *", false}},
         false,
         "Os arquivos dos exercícios 2022, 2023 e 2024 estão neste computador, mas não puderam ser lidos; o "
         "motivo de cada um está na coluna \"<coluna>\". Feche o programa da Receita e gere o relatório de "
         "novo. Verifique as permissões de leitura do arquivo e gere o relatório de novo.",
         2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        teste::TAmbientePgd outro;  // a fresh home for each case
        auto fsCaso = std::make_shared<teste::TFileSystemRegistrado>();
        const auto g = GerarDoisEm(outro, c.exercicios);
        const TDeclaranteGerado& p = Declarante(g, 2025);
        for (const Dano& d : c.danos) {
            fs::path arquivo;
            for (const auto& outroAno : g.Declarantes)
                if (outroAno.Cpf == p.Cpf && outroAno.Exercicio == d.exercicio) arquivo = outroAno.ArquivoXml;
            ASSERT_FALSE(arquivo.empty()) << d.exercicio;
            if (d.recusa != 0) {
                fsCaso->Recusar(arquivo, d.recusa);
            } else if (d.texto == kPastaNoNome) {
                fs::remove(arquivo);
                fs::create_directory(arquivo);
            } else if (d.texto == kIndiceCortado) {
                const fs::path indice = arquivo.parent_path().parent_path() / "iddeclaracoes.xml";
                const std::string bytes = teste::LerTexto(indice);
                teste::Escrever(indice, bytes.substr(0, bytes.size() / 2));
            } else {
                const std::string bytes = teste::LerTexto(arquivo);
                teste::Escrever(arquivo, d.texto == kEnorme ? teste::ComBensForaDaFaixa(bytes)
                                         : d.texto          ? std::string(d.texto)
                                                            : bytes.substr(0, bytes.size() / 2));
            }
        }
        TServicoRelatorios servico(fsCaso);
        servico.Relogio = [] { return TDataHora::DeCampos(2026, 3, 10, 9, 30); };
        const struct {
            TTipoRelatorio tipo;
            std::string coluna;
            size_t valores;
        } relatorios[] = {{TTipoRelatorio::trPatrimonio, "Origem", 4},
                          {TTipoRelatorio::trCaixa, "Situação", 3}};
        for (const auto& r : relatorios) {
            SCOPED_TRACE(r.coluna);
            fs::path caminho;
            TErroDominio erro;
            ASSERT_TRUE(servico.Gerar(r.tipo, p.Nome, TCpf::DeTexto(p.Cpf), 2025, caminho, erro))
                << erro.Mensagem;
            for (const Linha& esperada : c.linhas) {
                SCOPED_TRACE(esperada.anos);
                const auto linha = LinhaDaSerie(caminho, esperada.anos, r.valores);
                ASSERT_TRUE(linha.has_value());
                // The test fonts draw the em dash as a hyphen.
                EXPECT_EQ(linha->Origem, SubstituirTipografia(esperada.origem));
                if (esperada.lacuna) {
                    EXPECT_EQ(linha->Valores, std::vector<std::string>(r.valores, "-"));
                }
            }
            std::string nota = c.nota;
            if (const size_t pos = nota.find("<coluna>"); pos != std::string::npos)
                nota.replace(pos, 8, r.coluna);
            const std::string texto = teste::TextoCorrido(caminho);
            EXPECT_TRUE(teste::Contem(texto, nota)) << texto;
            // Only the wealth report sends a year with no file to be imported.
            EXPECT_EQ(teste::Contem(texto, "importe a declaração"),
                      c.mandaImportar && r.tipo == TTipoRelatorio::trPatrimonio);
            // Its chart, above that note, shows an unreadable year's empty
            // slot as such, not as "sem dados".
            int barras = 0;
            for (size_t pos = texto.find("arquivo ilegível"); pos != std::string::npos;
                 pos = texto.find("arquivo ilegível", pos + 1))
                ++barras;
            EXPECT_EQ(barras, r.tipo == TTipoRelatorio::trPatrimonio ? c.barrasIlegiveis : 0);
        }
    }
}

// A year that truly has no declaration with data: the user is told to import
// it.
TEST_F(ServicoRelatorios, SemDeclaracaoDaEREL001) {
    const auto g = Gerar({2025}, true, 12);
    struct Caso {
        const char* nome;
        std::string cpf;
        int exercicio;
    };
    const Caso casos[] = {
        {"exercicio nao instalado", Declarante(g, 2025, 8).Cpf, 2024},
        {"cpf fora do indice", CompletarCpf("987654321"), 2025},
        {"cpf vazio", "", 2025},
        {"declaracao vazia", DoCaso(g, TCasoGerado::cgVazia).Cpf, 2025},
        {"pasta sem arquivo", DoCaso(g, TCasoGerado::cgSemArquivo).Cpf, 2025},
        {"arquivo sem entrada no indice", DoCaso(g, TCasoGerado::cgReciboSemIndice).Cpf, 2025},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const TServicoRelatorios servico = NovoServico();
        TMotivoLeitura motivo = TMotivoLeitura::mlIncompleto;
        EXPECT_EQ(servico.CarregarDeclaracao(c.exercicio, TCpf::DeTexto(c.cpf), motivo), nullptr);
        EXPECT_EQ(motivo, TMotivoLeitura::mlNenhum);
        fs::path caminho = "antes";
        TErroDominio erro;
        EXPECT_FALSE(servico.Gerar(TTipoRelatorio::trPreparacao, "Nome", TCpf::DeTexto(c.cpf), c.exercicio,
                                   caminho, erro));
        EXPECT_EQ(erro.Codigo, "E-REL-001");
        EXPECT_EQ(erro.Mensagem, "O exercício " + std::to_string(c.exercicio) +
                                     " não tem declaração com dados neste computador.");
        EXPECT_EQ(erro.Detalhe, "Importe a declaração daquele ano no programa da Receita.");
        EXPECT_TRUE(caminho.empty());
    }
    EXPECT_FALSE(fs::exists(PastaRelatorios() / ("preparacao-" + Declarante(g, 2025, 8).Cpf + "-2024.pdf")));

    // All three fail alike; the first error is kept.
    std::vector<fs::path> caminhos{"antes"};
    TErroDominio erro;
    EXPECT_FALSE(
        NovoServico().GerarTodos("Nome", 2030, TCpf::DeTexto(Declarante(g, 2025, 8).Cpf), caminhos, erro));
    EXPECT_TRUE(caminhos.empty());
    EXPECT_EQ(erro.Codigo, "E-REL-001");
    EXPECT_EQ(erro.Mensagem, "O exercício 2030 não tem declaração com dados neste computador.");
}

// A declaration file that is there but cannot be read is not a missing
// declaration: the failure names the exercise and the reason the taxpayer
// window's row shows, and its advice fits that reason. The report buttons
// and "Imprimir tudo" say the same.
TEST_F(ServicoRelatorios, ArquivoIlegivelDizPorQueEOQueFazer) {
    const auto g = Gerar({2025}, true, 16);
    std::vector<const TDeclaranteGerado*> lidas;
    const TDeclaranteGerado* rascunho = nullptr;  // a draft none of the other cases touches
    for (const auto& d : g.Declarantes)
        if (d.Caso == TCasoGerado::cgLida) {
            lidas.push_back(&d);
            if (lidas.size() > 5 && d.NumRecibo.empty()) rascunho = &d;
        }
    ASSERT_GE(lidas.size(), 5u);
    ASSERT_NE(rascunho, nullptr);
    const std::string refazer = "Abra a declaração no programa da Receita e grave-a de novo.";
    struct Caso {
        const char* nome;
        const TDeclaranteGerado& declarante;
        const char* texto;  // written over the file; null: kept; kPastaFechada: its folder made mode 000;
                            // kPastaNoNome: the file replaced by a folder; kIndiceCortado: the index
                            // cut in half (last: all share it)
        int recusa;         // errno of every read; 0: none
        TMotivoLeitura motivo;
        std::string textoMotivo;
        std::string detalhe;  // "<arquivo>", "<pasta>", "<indice>" stand for those paths
    };
    const Caso casos[] = {
        {"cortada ao meio", DoCaso(g, TCasoGerado::cgXmlInvalido), nullptr, 0, TMotivoLeitura::mlIncompleto,
         "Arquivo incompleto",
         "Se o programa da Receita estiver gravando a declaração, espere terminar, feche-o e tente de novo. "
         "Caso contrário, abra a declaração no programa da Receita e grave-a de novo."},
        {"sem permissao de leitura", DoCaso(g, TCasoGerado::cgIlegivel), nullptr, 0,
         TMotivoLeitura::mlSemPermissao, "Sem permissao para ler o arquivo",
         "Seu usuário não pode ler o arquivo. Verifique as permissões de <arquivo>."},
        {"texto comum", *lidas[0], "Declaracao de ajuste anual\r\nNome: FULANO\r\n", 0,
         TMotivoLeitura::mlNaoXml, "Arquivo nao e XML", "O arquivo não contém uma declaração. " + refazer},
        {"em uso pelo programa", *lidas[1], nullptr, EBUSY, TMotivoLeitura::mlEmUso,
         "Arquivo em uso pelo PGD", "O programa da Receita está usando o arquivo. Feche-o e tente de novo."},
        {"erro do disco", *lidas[2], nullptr, EIO, TMotivoLeitura::mlFalhaLeitura, "Erro ao ler o arquivo",
         "Tente de novo. Se o erro continuar, verifique o arquivo <arquivo> e o disco onde ele está."},
        {"danificada por dentro", *lidas[3], "<classe><bens></resumo></classe>\r\n", 0,
         TMotivoLeitura::mlXmlInvalido, "Arquivo ilegivel", "O arquivo está danificado. " + refazer},
        {"valores fora da faixa", *lidas[4], kEnorme, 0, TMotivoLeitura::mlForaDaFaixa,
         "Valores fora da faixa",
         "Os valores do arquivo somam mais do que o Quenvar consegue calcular. Abra a declaração no programa "
         "da Receita, confira os valores e grave-a de novo."},
        {"pasta que nao se lista", DoCaso(g, TCasoGerado::cgVazia), kPastaFechada, 0,
         TMotivoLeitura::mlSemPermissao, "Sem permissao para ler o arquivo",
         "Seu usuário não pode ler o arquivo. Verifique as permissões de <pasta>."},
        {"pasta no lugar do rascunho", *rascunho, kPastaNoNome, 0, TMotivoLeitura::mlFalhaLeitura,
         "Erro ao ler o arquivo",
         "Tente de novo. Se o erro continuar, verifique o arquivo <arquivo> e o disco onde ele está."},
        {"indice cortado ao meio", *lidas[0], kIndiceCortado, 0, TMotivoLeitura::mlIndiceIlegivel,
         "Indice de declaracoes ilegivel", "Verifique o arquivo <indice> do programa da Receita."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const fs::path arquivo = c.declarante.ArquivoXml;
        ASSERT_FALSE(arquivo.empty());
        // root lists what the modes forbid.
        if (c.texto == kPastaFechada && ::geteuid() == 0) continue;
        const fs::path indice = arquivo.parent_path().parent_path() / "iddeclaracoes.xml";
        if (c.texto == kPastaFechada) {
            fs::permissions(arquivo.parent_path(), fs::perms::none);
        } else if (c.texto == kPastaNoNome) {
            fs::remove(arquivo);
            fs::create_directory(arquivo);
        } else if (c.texto == kIndiceCortado) {
            const std::string bytes = teste::LerTexto(indice);
            teste::Escrever(indice, bytes.substr(0, bytes.size() / 2));
        } else if (c.texto) {
            teste::Escrever(
                arquivo, c.texto == kEnorme ? teste::ComBensForaDaFaixa(teste::LerTexto(arquivo)) : c.texto);
        }
        if (c.recusa != 0) fsRegistrado->Recusar(arquivo, c.recusa);
        const TCpf cpf = TCpf::DeTexto(c.declarante.Cpf);
        const TServicoRelatorios servico = NovoServico();

        TMotivoLeitura motivo = TMotivoLeitura::mlNenhum;
        EXPECT_EQ(servico.CarregarDeclaracao(2025, cpf, motivo), nullptr);
        EXPECT_EQ(motivo, c.motivo);

        std::string detalhe = c.detalhe;
        if (const size_t p = detalhe.find("<arquivo>"); p != std::string::npos)
            detalhe.replace(p, 9, arquivo.string());
        if (const size_t p = detalhe.find("<pasta>"); p != std::string::npos)
            detalhe.replace(p, 7, arquivo.parent_path().string());
        if (const size_t p = detalhe.find("<indice>"); p != std::string::npos)
            detalhe.replace(p, 8, indice.string());
        fs::path caminho = "antes";
        TErroDominio erro;
        EXPECT_FALSE(servico.Gerar(TTipoRelatorio::trPreparacao, "Nome", cpf, 2025, caminho, erro));
        EXPECT_EQ(erro.Codigo, "E-REL-001");
        // Without its index the declaration itself is not known to be there.
        EXPECT_EQ(erro.Mensagem,
                  c.texto == kIndiceCortado
                      ? "Não foi possível ler o índice de declarações do exercício 2025."
                      : "A declaração do exercício 2025 está neste computador, mas não pôde ser lida: " +
                            c.textoMotivo + ".");
        EXPECT_EQ(erro.Detalhe, detalhe);
        EXPECT_TRUE(caminho.empty());

        std::vector<fs::path> caminhos{"antes"};
        TErroDominio todos;
        EXPECT_FALSE(servico.GerarTodos("Nome", 2025, cpf, caminhos, todos));
        EXPECT_TRUE(caminhos.empty());
        EXPECT_EQ(todos.Codigo, erro.Codigo);
        EXPECT_EQ(todos.Mensagem, erro.Mensagem);
        EXPECT_EQ(todos.Detalhe, erro.Detalhe);
    }
    EXPECT_FALSE(fs::exists(PastaRelatorios()));
}

// The report describes the file the windows show: of a transmitted original
// and a rectifying draft listed first, the original; of an original and the
// rectifying declaration that replaced it, the rectifying one, whatever the
// order in which the folder lists them.
TEST_F(ServicoRelatorios, LeOArquivoQueOLeitorEscolhe) {
    const auto g = Gerar({2025}, true, 12);
    for (TCasoGerado caso : {TCasoGerado::cgDuplicada, TCasoGerado::cgRetificadora}) {
        const TDeclaranteGerado& d = DoCaso(g, caso);
        SCOPED_TRACE(NomeCasoGerado(caso));
        const auto arquivos = TFileSystemWindows().ListFiles(d.ArquivoXml.parent_path(), d.Cpf + "-*.xml");
        ASSERT_EQ(arquivos.size(), 2u);
        const TCpf cpf = TCpf::DeTexto(d.Cpf);
        const auto decl = NovoServico().CarregarDeclaracao(2025, cpf);
        ASSERT_NE(decl, nullptr);
        const TLeituraDeclaracao lida = TLeitorRfb(fsRegistrado).LerDeclaracao(2025, cpf);
        ASSERT_TRUE(lida.Ok());
        EXPECT_EQ(lida.Local.Arquivo, d.ArquivoXml);
        EXPECT_EQ(decl->Identificacao.numReciboTransmitido, d.NumRecibo);
        EXPECT_EQ(decl->Identificacao.numReciboTransmitido,
                  lida.Declaracao->Identificacao.numReciboTransmitido);
    }
}

TEST_F(ServicoRelatorios, ProcuraNaPastaDoProgramaDada) {
    // The installations live only where the settings say, as in an office
    // whose declaration program is not in a default place.
    TOpcoesGerador opcoes;
    opcoes.Exercicios = {2024, 2025};
    opcoes.Declarantes = 2;
    opcoes.Situacoes = false;
    const fs::path pasta = ambiente.Raiz() / "pasta-escolhida";
    const auto g = GerarInstalacoes(pasta, opcoes);
    const TCpf cpf = TCpf::DeTexto(Declarante(g, 2025).Cpf);
    fs::path caminho;
    TErroDominio erro;
    EXPECT_FALSE(NovoServico().Gerar(TTipoRelatorio::trCaixa, "Nome", cpf, 2025, caminho, erro));
    EXPECT_EQ(erro.Codigo, "E-REL-001");

    TServicoRelatorios servico(fsRegistrado, "  " + pasta.string() + "  ");
    servico.Relogio = [] { return TDataHora::DeCampos(2026, 3, 10, 9, 30); };
    ASSERT_TRUE(servico.Gerar(TTipoRelatorio::trPatrimonio, "Nome", cpf, 2025, caminho, erro))
        << erro.Mensagem;
    EXPECT_GT(fs::file_size(caminho), 0u);
    ASSERT_NE(servico.CarregarDeclaracao(2024, cpf), nullptr);
}

TEST_F(ServicoRelatorios, FalhaAoGravarDaEREL002) {
    const auto g = Gerar({2024, 2025});
    const TDeclaranteGerado& p = Declarante(g, 2025);
    const TCpf cpf = TCpf::DeTexto(p.Cpf);

    // The cash report's file cannot be replaced (a folder holds its name):
    // the other two are written and the error of the first failure is kept.
    const fs::path bloqueado = PastaRelatorios() / ("analise-caixa-" + p.Cpf + "-2025.pdf");
    fs::create_directories(bloqueado / "dentro");
    std::vector<fs::path> caminhos;
    TErroDominio erro;
    EXPECT_TRUE(NovoServico().GerarTodos(p.Nome, 2025, cpf, caminhos, erro));
    ASSERT_EQ(caminhos.size(), 2u);
    EXPECT_EQ(caminhos[0].filename(), "evolucao-patrimonial-" + p.Cpf + "-2025.pdf");
    EXPECT_EQ(caminhos[1].filename(), "preparacao-" + p.Cpf + "-2025.pdf");
    EXPECT_EQ(erro.Codigo, "E-REL-002");
    EXPECT_EQ(erro.Mensagem, "Não foi possível gravar o relatório.");
    EXPECT_FALSE(erro.Detalhe.empty());
    EXPECT_TRUE(fs::is_directory(bloqueado / "dentro"));

    // A reports folder that cannot be created: the path is still given.
    fs::remove_all(ambiente.Home() / "Documents");
    teste::Escrever(ambiente.Home() / "Documents", "um arquivo no lugar da pasta");
    fs::path caminho;
    EXPECT_FALSE(NovoServico().Gerar(TTipoRelatorio::trPatrimonio, p.Nome, cpf, 2025, caminho, erro));
    EXPECT_EQ(erro.Codigo, "E-REL-002");
    EXPECT_EQ(caminho, PastaRelatorios() / ("evolucao-patrimonial-" + p.Cpf + "-2025.pdf"));
}

}  // namespace
}  // namespace quenvar
