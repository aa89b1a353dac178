#include "relatorio/carteira.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "apoio/ambiente_pgd.hpp"
#include "gerador/gerador.hpp"
#include "gestao/servico.hpp"
#include "relatorio/apoio_relatorios.hpp"
#include "relatorio/honorarios.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::LinhasPdf;
using teste::TemLinha;
using teste::TPastaTemporaria;

TValor Reais(int64_t reais) {
    return TValor::De(reais * TValor::Escala);
}

TLinhaCarteira Linha(const std::string& nome, int impeditivas = 0) {
    TLinhaCarteira l;
    l.Nome = nome;
    l.Exercicio = 2025;
    l.Impeditivas = impeditivas;
    l.Pendencias = impeditivas;
    l.Fechamento = NovoFechamento("", 2025);
    return l;
}

TLinhaCarteira Quitada(const std::string& nome) {
    TLinhaCarteira l = Linha(nome, 3);
    l.Fechamento.FechadoEm = TDataHora::DeCampos(2025, 5, 2);
    l.Fechamento.Valor = Reais(400);
    l.Fechamento.Pago = Reais(400);
    return l;
}

std::vector<std::string> Nomes(const TCarteira& linhas) {
    std::vector<std::string> nomes;
    for (const auto& l : linhas) nomes.push_back(l.Nome);
    return nomes;
}

// Formatted CPFs in the order the PDF prints them, all pages.
std::vector<std::string> CpfsImpressos(const fs::path& pdf) {
    static const std::regex cpf(R"(\d{3}\.\d{3}\.\d{3}-\d{2})");
    std::vector<std::string> cpfs;
    for (const auto& l : LinhasPdf(pdf))
        for (std::sregex_iterator it(l.Texto.begin(), l.Texto.end(), cpf), fim; it != fim; ++it)
            cpfs.push_back(it->str());
    return cpfs;
}

// The table row of a CPF from the CPF on, with the lines its cells wrap
// into (one table line further down each, none holding a CPF, until a total
// row) joined to it; empty when no line holds the CPF.
std::string DoCpfEmDiante(const std::vector<teste::TLinhaPdf>& linhas, const TCpf& cpf) {
    static const std::regex outroCpf(R"(\d{3}\.\d{3}\.\d{3}-\d{2})");
    for (size_t i = 0; i < linhas.size(); ++i) {
        const size_t p = linhas[i].Texto.find(cpf.Formatado());
        if (p == std::string::npos) continue;
        std::string texto = linhas[i].Texto.substr(p);
        for (size_t k = i + 1; k < linhas.size(); ++k) {
            const teste::TLinhaPdf& l = linhas[k];
            if (l.Pagina != linhas[k - 1].Pagina || std::abs(l.Y - linhas[k - 1].Y - 5.2) > 0.8 ||
                std::regex_search(l.Texto, outroCpf) || l.Texto.rfind("TOTAL", 0) == 0)
                break;
            texto += " " + l.Texto;
        }
        return texto;
    }
    return {};
}

// The words of texto without those of trecho, taken in their order; a mark
// instead when trecho's words are not all there in that order.
std::string SemAsPalavras(const std::string& texto, const std::string& trecho) {
    std::istringstream palavras(texto), procuradas(trecho);
    std::string palavra, procurada, resto;
    bool procurando = static_cast<bool>(procuradas >> procurada);
    while (palavras >> palavra) {
        if (procurando && palavra == procurada) {
            procurando = static_cast<bool>(procuradas >> procurada);
            continue;
        }
        resto += (resto.empty() ? "" : " ") + palavra;
    }
    return procurando ? "(sem \"" + trecho + "\") " + texto : resto;
}

TEST(OrdemDeTrabalho, PosicaoEDepoisNomeEmMaiusculas) {
    TLinhaCarteira pronta = Linha("Pronta");
    pronta.Transmitida = true;
    pronta.TemDeclaracao = true;
    TLinhaCarteira fechada = Linha("Fechada", 2);
    fechada.Fechamento.FechadoEm = TDataHora::DeCampos(2025, 5, 2);
    fechada.Fechamento.Valor = Reais(300);
    struct Caso {
        TLinhaCarteira linha;
        int posicao;
    };
    const Caso casos[] = {{Linha("Com impeditiva", 1), 0},
                          {Linha("Sem impeditiva"), 1},
                          {pronta, 2},
                          {fechada, 3},
                          {Quitada("Quitada"), 4}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linha.Nome);
        EXPECT_EQ(PosicaoDeTrabalho(c.linha), c.posicao);
    }

    TCarteira linhas{Linha("beta"),    Linha("Alfa", 1),  Quitada("Aaron"),
                     Linha("alfa", 2), Linha("Ábaco", 1), Linha("Alf", 1)};
    linhas[1].Cpf = TCpf::DeTexto("11111111111");
    linhas[3].Cpf = TCpf::DeTexto("22222222222");
    TRelatorioCarteira r(teste::ContextoEscritorio(), linhas, TResumoCarteira{});
    // A prefix comes first; Alfa and alfa keep their input order; Ábaco's
    // first byte is above every ASCII letter; the paid-off row goes last.
    EXPECT_EQ(Nomes(r.Linhas()), (std::vector<std::string>{"Alf", "Alfa", "alfa", "Ábaco", "beta", "Aaron"}));
    EXPECT_EQ(r.Linhas()[1].Cpf.Digitos, "11111111111");
    EXPECT_EQ(r.Linhas()[2].Cpf.Digitos, "22222222222");
    // The report sorted its own copy.
    EXPECT_EQ(linhas[0].Nome, "beta");
}

TEST(OrdemDeTrabalho, ChavesIguaisGuardamAOrdemDeEntrada) {
    // Enough rows that a sort which is not stable would reorder equal ones:
    // three names in two positions, interleaved, each row told apart by its CPF.
    TCarteira linhas;
    for (int i = 0; i < 90; ++i) {
        static const char* const kNomes[] = {"Carla", "ana", "Bruno"};
        TLinhaCarteira l = Linha(kNomes[i % 3], i % 2);
        l.Cpf.Digitos = std::to_string(10000000000 + i);
        linhas.push_back(l);
    }
    OrdenarParaTrabalho(linhas);
    ASSERT_EQ(linhas.size(), 90u);
    for (size_t i = 1; i < linhas.size(); ++i) {
        const TLinhaCarteira& a = linhas[i - 1];
        const TLinhaCarteira& b = linhas[i];
        SCOPED_TRACE(i);
        const auto chave = [](const TLinhaCarteira& l) {
            return std::make_pair(PosicaoDeTrabalho(l), Maiusculas(l.Nome));
        };
        ASSERT_LE(chave(a), chave(b));
        if (chave(a) == chave(b)) {
            EXPECT_LT(a.Cpf.Digitos, b.Cpf.Digitos);
        }
    }
    EXPECT_EQ(linhas.front().Nome, "ana");
    EXPECT_EQ(linhas.front().Cpf.Digitos, "10000000001");
}

TEST(RelatorioCarteira, CarteiraVazia) {
    teste::TFontesPadrao fontes;
    TPastaTemporaria pasta;
    TRelatorioCarteira r(teste::ContextoEscritorio(), {}, ResumirCarteira({}, 2025), teste::SemLogo());
    EXPECT_EQ(r.Titulo(), "Carteira do escritório");
    EXPECT_EQ(r.NomeArquivo(), "carteira-2025");
    const auto arquivo = teste::GravarRelatorio(r, pasta.Caminho());
    const auto linhas = LinhasPdf(arquivo);
    const std::vector<std::string> esperadas = {
        "Escritório Modelo | Exercício 2025 | ano-base 2024",
        "Como está a carteira",
        "Indicador Quantidade Valor",
        "Contribuintes na base do exercício 0",
        "Em elaboração - na bancada 0",
        "Transmitidas 0 (0%)",
        "Com variação patrimonial a descoberto 0 0,00",
        "Honorário previsto na carteira ativa 0,00",
        "Quitado 0 0,00",
        "SALDO A RECEBER 0 0,00",
        "Contribuinte CPF Situação Saldo de caixa Pend. Honorário",
        "Contribuinte Situação Fechada em Valor Recebido Saldo",
        "Gerado pelo Quenvar em 10/03/2026 às 14:05 | Escritório Modelo página 1",
    };
    for (const auto& e : esperadas) {
        SCOPED_TRACE(e);
        EXPECT_TRUE(TemLinha(linhas, e));
    }
    const std::string texto = teste::TextoCorrido(arquivo);
    EXPECT_TRUE(teste::Contem(texto, "Nenhuma declaração foi fechada neste exercício."));
    EXPECT_TRUE(
        teste::Contem(texto, "Somente leitura: nenhum arquivo do programa da Receita foi modificado"));
    EXPECT_FALSE(teste::Contem(texto, "TOTAIS"));
}

TEST(RelatorioCarteira, LinhasDeContribuinteECobranca) {
    teste::TFontesPadrao fontes;
    TPastaTemporaria pasta;
    TLinhaCarteira vpd = Linha("Com descoberto", 1);
    vpd.Cpf = TCpf::DeTexto("52998224725");
    vpd.TemDeclaracao = true;
    vpd.SobraCaixa = Reais(-1234) - TValor::De(5600);
    vpd.Descoberto = Reais(1234) + TValor::De(5600);
    vpd.Honorario.Total = Reais(420);
    // A large uncovered growth keeps its "(VPD)" on the amount's line.
    TLinhaCarteira grande = Linha("Descoberto grande");
    grande.Cpf = TCpf::DeTexto("39053344705");
    grande.TemDeclaracao = true;
    grande.Descoberto = Reais(987654321) + TValor::De(2100);
    TLinhaCarteira emParte = Linha("Em parte");
    emParte.Cpf = TCpf::DeTexto("11144477735");
    emParte.Transmitida = emParte.TemDeclaracao = true;
    emParte.SobraCaixa = Reais(800);
    emParte.Fechamento.FechadoEm = TDataHora::DeCampos(2025, 6, 30);
    emParte.Fechamento.Valor = Reais(500);
    emParte.Fechamento.Pago = Reais(200);
    const TCarteira carteira{vpd, grande, emParte, Quitada("Paga")};
    const TResumoCarteira resumo = ResumirCarteira(carteira, 2025);
    TRelatorioCarteira r(teste::ContextoEscritorio(), carteira, resumo, teste::SemLogo());
    const auto linhas = LinhasPdf(teste::GravarRelatorio(r, pasta.Caminho()));
    const std::vector<std::string> esperadas = {
        "Com descoberto 529.982.247-25 Em elaboração -1.234,56 (VPD) 1 420,00",
        "Descoberto grande 390.533.447-05 Em elaboração -987.654.321,21 (VPD) 0 -",
        "Em parte 111.444.777-35 Transmitida 800,00 0 500,00",
        "Paga Em elaboração - 3 400,00",
        "Em parte Recebida em parte 30/06/2025 500,00 200,00 300,00",
        "Paga Quitada 02/05/2025 400,00 400,00 0,00",
        "TOTAIS 900,00 600,00 300,00",
        "Fechado - liberado para cobrança 2 900,00",
        "Recebido em parte 1",
        "Quitado 1 600,00",
        // Closed settlements minus paid-off ones.
        "SALDO A RECEBER 1 300,00",
        "Com variação patrimonial a descoberto 2 987.655.555,77",
        "Transmitidas 1 (25%)",
    };
    for (const auto& e : esperadas) {
        SCOPED_TRACE(e);
        EXPECT_TRUE(TemLinha(linhas, e));
    }
    EXPECT_FALSE(TemLinha(linhas, "Com descoberto Em aberto"));
}

TOpcoesGerador UmExercicio(int declarantes) {
    TOpcoesGerador opcoes;
    opcoes.Exercicios = {2025};
    opcoes.Declarantes = declarantes;
    opcoes.Semente = 11;
    return opcoes;
}

// A generated office of exercise 2025 under a temporary home, written in the
// standard fonts, with the office service over a fresh database whose price
// table charges the base declaration and each asset. Its file system refuses
// a file without read permission also to root, as it does to the user.
struct TEscritorioGerado {
    explicit TEscritorioGerado(int declarantes)
        : gerado(GerarInstalacoes(ambiente.Home() / "ProgramasRFB", UmExercicio(declarantes))),
          servico(std::make_shared<teste::TFileSystemRegistrado>(), banco, ambiente.Armazem()) {
        TRepositorioGestao& gestao = servico.Gestao();
        gestao.GravarPreco(TItemHonorario::ihBaseCompleta, Reais(300), true);
        gestao.GravarPreco(TItemHonorario::ihBaseSimplificada, Reais(250), true);
        gestao.GravarPreco(TItemHonorario::ihBem, Reais(15), true);
    }

    teste::TAmbientePgd ambiente;
    teste::TFontesPadrao fontes;
    TResultadoGerador gerado;
    TBancoQuenvar banco{":memory:"};
    TServicoGestao servico;
};

// A generated office of a thousand declarants loaded by the office service,
// with prices, agreed fees, settlements and payments in the database.
TEST(RelatoriosDoEscritorio, MilDeclarantes) {
    TEscritorioGerado escritorio(1000);
    const teste::TAmbientePgd& ambiente = escritorio.ambiente;
    const TResultadoGerador& gerado = escritorio.gerado;
    TServicoGestao& servico = escritorio.servico;
    TRepositorioGestao& gestao = servico.Gestao();
    gestao.GravarPreco(TItemHonorario::ihDependente, Reais(40), true);
    gestao.GravarPreco(TItemHonorario::ihDoacaoIncentivo, Reais(10), false);
    const double dia = TDataHora::DeCampos(2025, 5, 20).Valor;
    for (size_t i = 0; i < 1000; i += 7) {
        const std::string& cpf = gerado.Declarantes[i].Cpf;
        if (i % 2 == 0) gestao.GravarHonorario(cpf, 2025, Reais(500), "combinado");
        if (i % 3 == 0) {
            gestao.GravarFechamento(cpf, 2025, Reais(480), dia, "");
            gestao.RegistrarPagamento(cpf, 2025, Reais(i % 9 == 0 ? 480 : 100), dia + 1, "Pix", "");
        }
    }
    TCarteira carteira;
    TErroDominio erro;
    ASSERT_TRUE(servico.CarregarCarteira(carteira, erro)) << erro.Mensagem;
    ASSERT_GE(carteira.size(), 990u);
    const TResumoCarteira resumo = ResumirCarteira(carteira, servico.Exercicio());
    ASSERT_GT(resumo.Fechadas, 0);
    ASSERT_GT(resumo.Quitadas, 0);
    ASSERT_GT(resumo.RecebidasEmParte, 0);

    TContextoRelatorio ctx = teste::ContextoEscritorio("Escritório Mil", servico.Exercicio());
    TRelatorioCarteira relCarteira(ctx, carteira, resumo, teste::SemLogo());
    const fs::path pdfCarteira = teste::GravarRelatorio(relCarteira, ambiente.Raiz());

    // Order: the CPFs come out in work order, each once.
    std::vector<std::string> esperados;
    for (const auto& l : relCarteira.Linhas()) esperados.push_back(l.Cpf.Formatado());
    EXPECT_EQ(CpfsImpressos(pdfCarteira), esperados);
    for (size_t i = 1; i < relCarteira.Linhas().size(); ++i) {
        const auto& a = relCarteira.Linhas()[i - 1];
        const auto& b = relCarteira.Linhas()[i];
        ASSERT_LE(PosicaoDeTrabalho(a), PosicaoDeTrabalho(b)) << i;
        if (PosicaoDeTrabalho(a) == PosicaoDeTrabalho(b)) {
            ASSERT_LE(Maiusculas(a.Nome), Maiusculas(b.Nome)) << i;
        }
    }

    // Totals as the summary has them.
    const auto linhas = LinhasPdf(pdfCarteira);
    EXPECT_TRUE(TemLinha(linhas, "Contribuintes na base do exercício " + std::to_string(carteira.size())));
    EXPECT_TRUE(TemLinha(linhas, "SALDO A RECEBER " + std::to_string(resumo.Fechadas - resumo.Quitadas) +
                                     " " + ValorOuTraco(resumo.SaldoAReceber)));
    EXPECT_TRUE(TemLinha(linhas, "TOTAIS " + ValorOuTraco(resumo.HonorarioFechado) + " " +
                                     ValorOuTraco(resumo.Recebido) + " " +
                                     ValorOuTraco(resumo.SaldoAReceber)));

    // Pages: every page carries its number and the office in the footer.
    const int paginas = std::stoi(teste::InfoPdf(pdfCarteira, "Pages"));
    EXPECT_GT(paginas, 20);
    for (int p = 1; p <= paginas; ++p) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(TemLinha(linhas, "Gerado pelo Quenvar em 10/03/2026 às 14:05 | Escritório Mil página " +
                                         std::to_string(p)));
    }

    // The fees report keeps the caller's order.
    TRelatorioHonorarios relHonorarios(ctx, carteira, resumo, servico.Gestao().CarregarPrecos(),
                                       teste::SemLogo());
    const fs::path pdfHonorarios = teste::GravarRelatorio(relHonorarios, ambiente.Raiz());
    std::vector<std::string> naOrdem;
    for (const auto& l : carteira) naOrdem.push_back(l.Cpf.Formatado());
    EXPECT_EQ(CpfsImpressos(pdfHonorarios), naOrdem);
    const auto linhasHon = LinhasPdf(pdfHonorarios);
    EXPECT_TRUE(TemLinha(linhasHon, "Previsto - carteira ativa " + std::to_string(resumo.Total) + " " +
                                        ValorOuTraco(resumo.HonorarioPrevisto)));
    EXPECT_TRUE(
        TemLinha(linhasHon, "TOTAL PREVISTO NA CARTEIRA ATIVA " + ValorOuTraco(resumo.HonorarioPrevisto)));
    EXPECT_TRUE(TemLinha(linhasHon, "Recebido - inclusive parcelas e adiantamentos " +
                                        std::to_string(resumo.Quitadas + resumo.RecebidasEmParte) + " " +
                                        ValorOuTraco(resumo.Recebido)));
    // The switched-off item is not in the price table.
    EXPECT_FALSE(
        teste::Contem(teste::TextoCorrido(pdfHonorarios), ItemParaRotulo(TItemHonorario::ihDoacaoIncentivo)));
}

// A generated office where one declaration file is cut in half, another is
// not XML and a third may not be read. Every office PDF that lists or describes a declarant puts the
// reader's reason, as the office window words it, where the situation goes
// and "-" for the amounts the file would have given; the fee the office
// agreed and fixed at closing and the payments it stored stay.
TEST(RelatoriosDoEscritorio, ArquivoQueNaoPodeSerLido) {
    TEscritorioGerado escritorio(12);
    const teste::TAmbientePgd& ambiente = escritorio.ambiente;
    const TResultadoGerador& gerado = escritorio.gerado;
    TServicoGestao& servico = escritorio.servico;
    const auto primeiro = [&gerado](TCasoGerado caso) {
        for (const auto& d : gerado.Declarantes)
            if (d.Caso == caso) return d;
        throw std::runtime_error("caso ausente");
    };
    const TDeclaranteGerado incompleto = primeiro(TCasoGerado::cgXmlInvalido);
    const TDeclaranteGerado naoXml = primeiro(TCasoGerado::cgLida);
    const TDeclaranteGerado semPermissao = primeiro(TCasoGerado::cgIlegivel);
    teste::Escrever(naoXml.ArquivoXml, "Declaracao de ajuste anual de " + naoXml.Nome + "\r\n");

    TRepositorioGestao& gestao = servico.Gestao();
    const double dia = TDataHora::DeCampos(2025, 5, 20).Valor;
    gestao.GravarHonorario(naoXml.Cpf, 2025, Reais(500), "combinado");
    gestao.GravarFechamento(naoXml.Cpf, 2025, Reais(480), dia, "");
    gestao.RegistrarPagamento(naoXml.Cpf, 2025, Reais(200), dia + 1, "Pix", "");
    // Paid without a fee agreed or fixed: its settlement is listed, with no fee.
    gestao.RegistrarPagamento(semPermissao.Cpf, 2025, Reais(100), dia, "Pix", "");
    TCarteira carteira;
    TErroDominio erro;
    ASSERT_TRUE(servico.CarregarCarteira(carteira, erro)) << erro.Mensagem;
    // What the window does after any fee edit: the fees are priced again,
    // also for the rows whose file was not read.
    servico.AtualizarCobranca(carteira);
    const TResumoCarteira resumo = ResumirCarteira(carteira, servico.Exercicio());
    const TContextoRelatorio ctx = teste::ContextoEscritorio("Escritório Modelo", servico.Exercicio());

    TRelatorioCarteira relCarteira(ctx, carteira, resumo, teste::SemLogo());
    const auto linhasCarteira = LinhasPdf(teste::GravarRelatorio(relCarteira, ambiente.Raiz()));
    TRelatorioHonorarios relHonorarios(ctx, carteira, resumo, gestao.CarregarPrecos(), teste::SemLogo());
    const auto linhasHonorarios = LinhasPdf(teste::GravarRelatorio(relHonorarios, ambiente.Raiz()));

    struct Caso {
        const TDeclaranteGerado& declarante;
        std::string motivo;
        // The cells after the CPF other than the reason, whose words may
        // wrap onto the row's next line in its narrow column.
        std::string carteira;
        std::string honorarios;
        std::vector<std::string> demonstrativo;  // lines of the statement, in order
    };
    const Caso casos[] = {
        {incompleto,
         "Arquivo incompleto",
         "- - -",
         "- - -",
         {"Situação do trabalho Arquivo incompleto", "Honorário a cobrar -", "Recebido 0,00", "SALDO -"}},
        {naoXml,
         "Arquivo nao e XML",
         "- - 480,00",
         "- 500,00 480,00",
         {"Situação do trabalho Arquivo nao e XML", "Fechada em 20/05/2025", "Honorário a cobrar 480,00",
          "Recebido 200,00", "SALDO 280,00"}},
        {semPermissao,
         "Sem permissao para ler o arquivo",
         "- - -",
         "- - -",
         {"Honorário a cobrar -", "Recebido 100,00", "SALDO -"}},
    };
    for (const auto& c : casos) {
        const TCpf cpf = TCpf::DeTexto(c.declarante.Cpf);
        SCOPED_TRACE(NomeCasoGerado(c.declarante.Caso) + " " + cpf.Formatado());
        EXPECT_EQ(SemAsPalavras(DoCpfEmDiante(linhasCarteira, cpf), c.motivo),
                  cpf.Formatado() + " " + c.carteira);
        EXPECT_EQ(SemAsPalavras(DoCpfEmDiante(linhasHonorarios, cpf), c.motivo),
                  cpf.Formatado() + " " + c.honorarios);

        const auto linha = std::find_if(carteira.begin(), carteira.end(), [&cpf](const TLinhaCarteira& l) {
            return l.Cpf.Digitos == cpf.Digitos;
        });
        ASSERT_NE(linha, carteira.end());
        TContextoRelatorio ctxDemonstrativo = ctx;
        ctxDemonstrativo.Cpf = linha->Cpf;
        ctxDemonstrativo.Nome = linha->Nome;
        TDemonstrativoHonorario demonstrativo(ctxDemonstrativo, *linha,
                                              gestao.ListarPagamentos(cpf.Digitos, servico.Exercicio()),
                                              teste::SemLogo());
        const fs::path pdf = teste::GravarRelatorio(demonstrativo, ambiente.Raiz());
        const auto linhas = LinhasPdf(pdf);
        int desde = 0;
        for (const auto& esperada : c.demonstrativo) {
            SCOPED_TRACE(esperada);
            const int i = teste::IndiceLinha(linhas, esperada, desde);
            EXPECT_GE(i, 0);
            if (i >= 0) desde = i + 1;
        }
        // Nothing was counted, and it is the file, not the price table, that is missing.
        const std::string corrido = teste::TextoCorrido(pdf);
        EXPECT_TRUE(teste::Contem(corrido, "A declaração deste exercício não pôde ser lida (" +
                                               linha->ResumoPendencias +
                                               "). Sem ela não há o que demonstrar."));
        EXPECT_FALSE(teste::Contem(corrido, "A tabela de precos do escritório ainda não foi definida"));
    }
    // The settlements stay as the office made them; the fee to charge is
    // known only where it was agreed or fixed.
    EXPECT_TRUE(TemLinha(linhasCarteira, "TOTAIS 480,00 300,00 280,00"));
    EXPECT_TRUE(TemLinha(linhasCarteira, semPermissao.Nome + " Quitada - 100,00 -"));
}

}  // namespace
}  // namespace quenvar
