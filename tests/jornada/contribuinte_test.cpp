// Journeys through the declarant list and the taxpayer window: start-up,
// opening a taxpayer, the three reports, "Imprimir tudo" and the list's
// report menu, all over the installation the settings name.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <map>

#include "apoio/ambiente_pgd.hpp"
#include "cofre/backup_declaracao.hpp"
#include "escritorio.hpp"
#include "relatorio/apoio_relatorios.hpp"
#include "relatorio/relatorio.hpp"
#include "ui/contribuinte.hpp"
#include "ui/grade.hpp"
#include "ui/qt_texto.hpp"
#include "ui/relacao.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::TTipoDialogo;

QAction* Acao(QMenu& menu, const std::string& texto) {
    for (QAction* acao : menu.actions())
        if (DeQt(acao->text()) == texto) return acao;
    return nullptr;
}

class JornadaContribuinte : public teste::Escritorio {
  protected:
    static fs::path Relatorio(const std::string& prefixo, const TDeclaranteGerado& d) {
        return PastaPadraoRelatorios() / (prefixo + "-" + d.Cpf + "-" + std::to_string(Exercicio) + ".pdf");
    }
};

TEST_F(JornadaContribuinte, InicioRelacaoEFichaDoContribuinte) {
    const TDeclaranteGerado& d = Declarante();
    NaRelacao([&](TFormRelacao& relacao) {
        // Every declarant of the newest exercise, read from the settings' folder.
        EXPECT_EQ(relacao.Relacao().Exercicio(), Exercicio);
        EXPECT_EQ(relacao.Relacao().Linhas().size(), 6u);
        EXPECT_TRUE(teste::SelecionarNaRelacao(relacao, d.Cpf));
        relacao.BtnAbrir->click();
    });
    const auto fichas = Filhas<TFormContribuinte>();
    ASSERT_EQ(fichas.size(), 1u);
    const TFormContribuinte& ficha = *fichas.front();
    EXPECT_EQ(ficha.Cpf.Digitos, d.Cpf);
    EXPECT_EQ(ficha.Exercicio, Exercicio);
    // Five years, each read with the figures the generator wrote.
    for (int i = 0; i < 5; ++i) {
        const TAnoDaSerie& ano = ficha.Serie[static_cast<size_t>(i)];
        SCOPED_TRACE(ano.Exercicio);
        EXPECT_EQ(ano.Exercicio, Exercicio - i);
        EXPECT_EQ(ano.Situacao, TSituacaoLeitura::slOk);
    }
    EXPECT_EQ(ficha.Serie[0].Bens.Valor, TValor::De(d.TotalBensAtual).Valor);
    EXPECT_TRUE(Dialogos().Chamadas.empty());
}

TEST_F(JornadaContribuinte, TresRelatoriosEImprimirTudoDaFicha) {
    TFormContribuinte* ficha = AbrirFicha(Declarante());
    ASSERT_NE(ficha, nullptr);
    const TDeclaranteGerado& d = Declarante();
    const struct {
        QPushButton* botao;
        const char* prefixo;
    } relatorios[] = {{ficha->BtnRelCaixa, "analise-caixa"},
                      {ficha->BtnRelPatrimonio, "evolucao-patrimonial"},
                      {ficha->BtnRelPreparacao, "preparacao"}};
    for (const auto& r : relatorios) {
        SCOPED_TRACE(r.prefixo);
        Dialogos().Chamadas.clear();
        Dialogos().RespostasPerguntar = {true};  // "Abrir agora?"
        r.botao->click();
        const auto perguntas = Dialogos().DoTipo(TTipoDialogo::Perguntar);
        ASSERT_EQ(perguntas.size(), 1u);
        EXPECT_NE(perguntas[0].Texto.find(Relatorio(r.prefixo, d).string()), std::string::npos);
        EXPECT_TRUE(Dialogos().DoTipo(TTipoDialogo::Informar).empty());
        EXPECT_GT(fs::file_size(Relatorio(r.prefixo, d)), 1000u);
    }
    // Each report was handed to the desktop to open (listed sorted).
    EXPECT_EQ(Chamadas("xdg-open"), (std::vector<std::string>{Relatorio("analise-caixa", d).string(),
                                                              Relatorio("evolucao-patrimonial", d).string(),
                                                              Relatorio("preparacao", d).string()}));

    for (const auto& r : relatorios) fs::remove(Relatorio(r.prefixo, d));
    Dialogos().Chamadas.clear();
    ficha->BtnImprimirTudo->click();
    EXPECT_EQ(Chamadas("lp"), (std::vector<std::string>{"-- " + Relatorio("analise-caixa", d).string(),
                                                        "-- " + Relatorio("evolucao-patrimonial", d).string(),
                                                        "-- " + Relatorio("preparacao", d).string()}));
    for (const auto& r : relatorios) EXPECT_GT(fs::file_size(Relatorio(r.prefixo, d)), 1000u);
    EXPECT_TRUE(Dialogos().DoTipo(TTipoDialogo::Erro).empty());
    EXPECT_TRUE(Dialogos().DoTipo(TTipoDialogo::Avisar).empty());
}

// One declaration cut in half and another replaced by plain text: the list
// opened from the main window shows neither as a clean transmitted one, and
// the status bar counts them among the declarations with pending items.
TEST_F(JornadaContribuinte, DeclaracoesIlegiveisNaRelacaoNuncaParecemLimpas) {
    const TDeclaranteGerado& cortada = Declarante(0);
    const TDeclaranteGerado& texto = Declarante(1);
    const std::string inteira = teste::LerArquivo(cortada.ArquivoXml);
    teste::Escrever(cortada.ArquivoXml, inteira.substr(0, inteira.size() / 2));
    teste::Escrever(texto.ArquivoXml, "Declaracao de ajuste anual\r\nNome: FULANO\r\n");

    int pendentes = 0;
    NaRelacao([&](TFormRelacao& relacao) {
        const TGradeRelacao& aba = *relacao.Grades[2];
        std::map<std::string, std::string> motivos;
        for (int no = 0; no < aba.NumeroDeNos(); ++no)
            motivos[aba.ObjetoDoNo(no)->Cpf.Digitos] = aba.TextoDaCelula(no, 6);
        EXPECT_EQ(motivos[cortada.Cpf], "Arquivo incompleto");
        EXPECT_EQ(motivos[texto.Cpf], "Arquivo nao e XML");
        pendentes = relacao.Relacao().Pendentes();
        EXPECT_EQ(DeQt(relacao.Abas->tabText(2)),
                  "Com pendencias (" + std::to_string(aba.NumeroDeNos()) + ")");
    });
    EXPECT_GE(pendentes, 2);
    EXPECT_EQ(DeQt(Principal().StatusMensagem->text())
                  .rfind(std::to_string(pendentes) + " declaracao(oes) com pendencia.", 0),
              0u);
}

// The reported year's declaration cut in half: its row and the notice under
// the period say so, and each report button and "Imprimir tudo" name the
// damaged file and what to do, instead of asking to import a declaration
// that is there.
TEST_F(JornadaContribuinte, RelatorioDeDeclaracaoCortadaDizQueOArquivoEstaIncompleto) {
    const TDeclaranteGerado& d = Declarante();
    const std::string inteira = teste::LerArquivo(d.ArquivoXml);
    teste::Escrever(d.ArquivoXml, inteira.substr(0, inteira.size() / 2));
    TFormContribuinte* ficha = AbrirFicha(d);
    ASSERT_NE(ficha, nullptr);
    ficha->SelecionarAno(0);
    ASSERT_EQ(ficha->Serie[0].Exercicio, Exercicio);
    EXPECT_EQ(DeQt(ficha->GradeSerie->topLevelItem(0)->text(2)), "Arquivo incompleto");
    // The notice under the period names it too, and asks no import; a line
    // too wide for the band is cut with an ellipsis, the whole in the tip.
    const QLabel& aviso = *ficha->LblAviso;
    const bool cortado = !aviso.toolTip().isEmpty();
    EXPECT_EQ(DeQt(cortado ? aviso.toolTip() : aviso.text()),
              "Exercicios sem dados aparecem como lacuna, nunca como zero.\nO arquivo do exercicio 2025 esta "
              "neste computador, mas nao pode ser lido: Arquivo incompleto. Abra a declaracao no programa da "
              "Receita e grave-a de novo.");
    EXPECT_EQ(cortado, aviso.text().contains(QStringLiteral("…")));
    EXPECT_LE(aviso.geometry().bottom(), ficha->Faixa->height());
    for (const QString& linha : aviso.text().split(QLatin1Char('\n')))
        EXPECT_LE(aviso.x() + aviso.fontMetrics().horizontalAdvance(linha), ficha->Faixa->width());

    const std::string esperado =
        "A declaração do exercício 2025 está neste computador, mas não pôde ser lida: Arquivo incompleto."
        "\r\n\r\nSe o programa da Receita estiver gravando a declaração, espere terminar, feche-o e tente de "
        "novo. Caso contrário, abra a declaração no programa da Receita e grave-a de novo.";
    for (QPushButton* botao :
         {ficha->BtnRelPreparacao, ficha->BtnRelCaixa, ficha->BtnRelPatrimonio, ficha->BtnImprimirTudo}) {
        SCOPED_TRACE(DeQt(botao->text()));
        Dialogos().Chamadas.clear();
        botao->click();
        ASSERT_EQ(Dialogos().Chamadas.size(), 1u);
        EXPECT_EQ(Dialogos().Chamadas[0].Tipo, TTipoDialogo::Informar);
        EXPECT_EQ(Dialogos().Chamadas[0].Texto, esperado);
    }
    for (const char* prefixo : {"preparacao", "analise-caixa", "evolucao-patrimonial"})
        EXPECT_FALSE(fs::exists(Relatorio(prefixo, d))) << prefixo;
    EXPECT_TRUE(Chamadas("lp").empty());
}

// An earlier year cut in half does not stop the reports: "Evolucao
// patrimonial" is written, and its series names that year's file as there
// but incomplete instead of sending the user to import it.
TEST_F(JornadaContribuinte, RelatorioNomeiaOAnoAnteriorCortadoSemMandarImportar) {
    const TDeclaranteGerado& d = Declarante();
    const TDeclaranteGerado* anterior = nullptr;
    for (const TDeclaranteGerado& outro : Gerado().Declarantes)
        if (outro.Cpf == d.Cpf && outro.Exercicio == Exercicio - 2) anterior = &outro;
    ASSERT_NE(anterior, nullptr);
    const std::string inteira = teste::LerArquivo(anterior->ArquivoXml);
    teste::Escrever(anterior->ArquivoXml, inteira.substr(0, inteira.size() / 2));
    TFormContribuinte* ficha = AbrirFicha(d);
    ASSERT_NE(ficha, nullptr);
    EXPECT_EQ(DeQt(ficha->GradeSerie->topLevelItem(2)->text(2)), "Arquivo incompleto");

    Dialogos().RespostasPerguntar = {false};
    ficha->BtnRelPatrimonio->click();
    const std::string pdf = teste::TextoCorrido(Relatorio("evolucao-patrimonial", d));
    EXPECT_NE(pdf.find("O arquivo do exercício " + std::to_string(Exercicio - 2) +
                       " está neste computador, mas não pôde ser lido: Arquivo incompleto."),
              std::string::npos)
        << pdf;
    EXPECT_EQ(pdf.find("importe"), std::string::npos) << pdf;
}

// An original and its rectifying declaration in one folder, the original's
// file first in the listing and its index entry first in the index: the
// taxpayer window, the PDF and the backup all name the rectifying one.
TEST_F(JornadaContribuinte, FichaRelatorioEBackupNomeiamAMesmaDeclaracao) {
    const TDeclaranteGerado* transmitido = nullptr;
    for (const TDeclaranteGerado& d : Gerado().Declarantes)
        if (d.Exercicio == Exercicio && !d.NumRecibo.empty() && !transmitido) transmitido = &d;
    ASSERT_NE(transmitido, nullptr);
    const TDeclaranteGerado& d = *transmitido;
    const std::string retificadora = d.NumRecibo;
    const std::string original = "0000000001";
    const auto trocar = [](std::string texto, const std::string& de, const std::string& para) {
        for (size_t p = texto.find(de); p != std::string::npos; p = texto.find(de, p + para.size()))
            texto.replace(p, de.size(), para);
        return texto;
    };
    teste::Escrever(d.ArquivoXml.parent_path() / (d.Cpf + "-" + original + ".xml"),
                    trocar(teste::LerArquivo(d.ArquivoXml), retificadora, original));
    fs::path indice;
    for (const TInstalacaoGerada& i : Gerado().Instalacoes)
        if (i.Exercicio == Exercicio) indice = i.ArquivoIndice;
    std::string texto = teste::LerArquivo(indice);
    const size_t recibo = texto.find("numReciboTransmitido=\"" + retificadora + "\"");
    ASSERT_NE(recibo, std::string::npos);
    const size_t inicio = texto.rfind("<item", recibo);
    const size_t fim = texto.find("/>", recibo) + 2;
    std::string entrada = trocar(texto.substr(inicio, fim - inicio), retificadora, original);
    const size_t criacao = entrada.find("dataCriacao=\"") + 13;
    entrada.replace(criacao, entrada.find('"', criacao) - criacao, "01/01/" + std::to_string(Exercicio));
    texto.insert(inicio, entrada);
    teste::Escrever(indice, texto);

    // The window: the rectifying declaration's entry.
    TFormContribuinte* ficha = AbrirFicha(d);
    ASSERT_NE(ficha, nullptr);
    EXPECT_EQ(ficha->Serie[0].NumRecibo, retificadora);
    // The PDF: the receipt written in the file it read.
    Dialogos().RespostasPerguntar = {false};
    ficha->BtnRelPreparacao->click();
    const std::string pdf = teste::TextoCorrido(Relatorio("preparacao", d));
    EXPECT_NE(pdf.find("Recibo " + retificadora), std::string::npos) << pdf;
    EXPECT_EQ(pdf.find(original), std::string::npos);
    // The backup: that declaration's receipt and file.
    std::string reciboBackup;
    const auto arquivos = ArquivosDaDeclaracao(std::make_shared<TFileSystemWindows>(), Exercicio,
                                               reciboBackup, TCpf::DeTexto(d.Cpf), Rfb().string());
    EXPECT_EQ(reciboBackup, retificadora);
    EXPECT_NE(std::find(arquivos.begin(), arquivos.end(), d.ArquivoXml), arquivos.end());
}

// A report that cannot be written (a PDF the user made read-only, a reports
// folder that cannot exist because a file holds its name) is told in
// Portuguese, naming the file, and nothing of the user's is changed.
TEST_F(JornadaContribuinte, RelatorioQueNaoPodeSerGravadoDizPorQueEmPortugues) {
    TFormContribuinte* ficha = AbrirFicha(Declarante());
    ASSERT_NE(ficha, nullptr);
    const fs::path pdf = Relatorio("analise-caixa", Declarante());
    const fs::path documentos = PastaPadraoRelatorios().parent_path().parent_path().parent_path();
    const struct {
        const char* nome;
        std::function<void()> preparar;
        const char* motivo;
    } casos[] = {
        {"PDF somente leitura",
         [&] {
             fs::create_directories(pdf.parent_path());
             std::ofstream(pdf) << "relatorio anterior";
             fs::permissions(pdf, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         "permissao negada"},
        {"pasta ocupada por um arquivo",
         [&] {
             fs::remove_all(documentos / "Quenvar");
             std::ofstream(documentos / "Quenvar") << "relatorio anterior";
         },
         "parte do caminho nao e uma pasta"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        c.preparar();
        Dialogos().Chamadas.clear();
        ficha->BtnRelCaixa->click();
        const auto avisos = Dialogos().DoTipo(TTipoDialogo::Informar);
        ASSERT_EQ(avisos.size(), 1u);
        EXPECT_EQ(avisos[0].Texto.rfind("Não foi possível gravar o relatório.", 0), 0u) << avisos[0].Texto;
        EXPECT_NE(avisos[0].Texto.find(pdf.string() + ": " + c.motivo), std::string::npos) << avisos[0].Texto;
        EXPECT_TRUE(Dialogos().DoTipo(TTipoDialogo::Perguntar).empty());
        const fs::path anterior = fs::is_regular_file(pdf) ? pdf : documentos / "Quenvar";
        EXPECT_EQ(teste::LerArquivo(anterior), "relatorio anterior");
        EXPECT_EQ(std::distance(fs::directory_iterator(anterior.parent_path()), fs::directory_iterator()), 1)
            << "arquivo temporario deixado";
        ASSERT_TRUE(ficha->isVisible());
    }
}

// A desktop whose print system refuses the job (no default printer): the
// reports are not said to have reached the printer; the folder is offered.
TEST_F(JornadaContribuinte, ImprimirTudoQueAImpressoraRecusaNaoEDadoComoEnviado) {
    TFormContribuinte* ficha = AbrirFicha(Declarante());
    ASSERT_NE(ficha, nullptr);
    const fs::path lp = Raiz() / "bin" / "lp";
    std::ofstream(lp, std::ios::trunc)
        << "#!/bin/sh\necho 'lp: Error - no default destination available.' >&2\n"
           "exit 1\n";
    Dialogos().Chamadas.clear();
    Dialogos().RespostasPerguntar = {false};
    ficha->BtnImprimirTudo->click();
    EXPECT_TRUE(Dialogos().DoTipo(TTipoDialogo::Informar).empty());
    const auto perguntas = Dialogos().DoTipo(TTipoDialogo::Perguntar);
    ASSERT_EQ(perguntas.size(), 1u);
    EXPECT_EQ(perguntas[0].Texto.rfind("Os 3 relatorios foram gerados, mas", 0), 0u) << perguntas[0].Texto;
    EXPECT_GT(fs::file_size(Relatorio("preparacao", Declarante())), 1000u);
}

TEST_F(JornadaContribuinte, MenuDeRelatoriosDaRelacao) {
    const TDeclaranteGerado& d = Declarante(1);
    NaRelacao([&](TFormRelacao& relacao) {
        ASSERT_TRUE(teste::SelecionarNaRelacao(relacao, d.Cpf));
        for (const char* texto : {"Analise de caixa", "Evolucao patrimonial", "Preparacao da declaracao"}) {
            QAction* acao = Acao(*relacao.MenuRelatorios, texto);
            ASSERT_NE(acao, nullptr) << texto;
            acao->trigger();
        }
        QAction* tres = Acao(*relacao.MenuRelatorios, "Imprimir os tres");
        ASSERT_NE(tres, nullptr);
        tres->trigger();
    });
    // Three questions to open a report, nothing refused.
    EXPECT_EQ(Dialogos().DoTipo(TTipoDialogo::Perguntar).size(), 3u);
    EXPECT_TRUE(Dialogos().DoTipo(TTipoDialogo::Erro).empty());
    for (const char* prefixo : {"analise-caixa", "evolucao-patrimonial", "preparacao"}) {
        SCOPED_TRACE(prefixo);
        EXPECT_GT(fs::file_size(Relatorio(prefixo, d)), 1000u);
    }
    EXPECT_EQ(Chamadas("lp").size(), 3u);
    EXPECT_TRUE(Chamadas("xdg-open").empty());
}

}  // namespace
}  // namespace quenvar
