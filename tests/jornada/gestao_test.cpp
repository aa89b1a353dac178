// Journey through the office window: its load from the folder the settings
// name, the three office reports, and "Reler a base" after the folder was
// changed in the settings.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include "escritorio.hpp"
#include "gestao/painel.hpp"
#include "infra/db.hpp"
#include "infra/gestao.hpp"
#include "infra/pastas.hpp"
#include "relatorio/relatorio.hpp"
#include "ui/gestao.hpp"
#include "ui/qt_texto.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::TTipoDialogo;

// The path named by "Relatorio gravado em:\r\n<path>\r\n\r\nAbrir agora?".
fs::path CaminhoGravado(const std::string& pergunta) {
    const std::string inicio = "Relatorio gravado em:\r\n";
    if (pergunta.rfind(inicio, 0) != 0) return {};
    const size_t fim = pergunta.find("\r\n\r\n", inicio.size());
    return pergunta.substr(inicio.size(), fim - inicio.size());
}

class JornadaGestao : public teste::Escritorio {
  protected:
    void DefinirPasta(const fs::path& pasta) {
        TConfigApp(Programa().Armazem).DefinirRaizPGD(pasta.string());
    }
    TFormGestao* Abrir() {
        Principal().BtnGestao->click();
        const auto janelas = Filhas<TFormGestao>();
        return janelas.size() == 1 ? janelas.front() : nullptr;
    }
};

TEST_F(JornadaGestao, CarteiraRelatoriosERelerABaseDepoisDeTrocarAPasta) {
    // Opened with no folder in the settings: nothing to read.
    DefinirPasta("");
    TFormGestao* gestao = Abrir();
    ASSERT_NE(gestao, nullptr);
    EXPECT_EQ(DeQt(gestao->LblExercicio->text()), "Sem base do programa da Receita");

    // The folder is set in the settings, then "Reler a base".
    DefinirPasta(Rfb());
    gestao->BtnReler->click();
    EXPECT_EQ(DeQt(gestao->LblExercicio->text()), TextoCabecalhoGestao(Exercicio, 6));
    EXPECT_EQ(gestao->Linhas.size(), 6u);

    // The three office reports, each written and offered to open.
    gestao->GradeHonorarios->setCurrentItem(gestao->GradeHonorarios->topLevelItem(0));
    Dialogos().Chamadas.clear();
    for (QPushButton* botao :
         {gestao->BtnGerarCarteira, gestao->BtnGerarHonorarios, gestao->BtnGerarDemonstrativo})
        botao->click();
    const auto perguntas = Dialogos().DoTipo(TTipoDialogo::Perguntar);
    ASSERT_EQ(perguntas.size(), 3u);
    std::vector<fs::path> gravados;
    for (const auto& p : perguntas) gravados.push_back(CaminhoGravado(p.Texto));
    for (const fs::path& arquivo : gravados) {
        SCOPED_TRACE(arquivo.string());
        EXPECT_EQ(arquivo.parent_path(), PastaPadraoRelatorios().parent_path());
        EXPECT_GT(fs::file_size(arquivo), 1000u);
    }
    EXPECT_NE(gravados[0], gravados[1]);
    EXPECT_NE(gravados[1], gravados[2]);
    EXPECT_TRUE(Dialogos().DoTipo(TTipoDialogo::Erro).empty());

    // Another installation named in the settings: the reload reads it.
    TOpcoesGerador opcoes;
    opcoes.Exercicios = {2023, 2024};
    opcoes.Declarantes = 3;
    opcoes.Semente = 2;
    opcoes.Situacoes = false;
    GerarInstalacoes(Raiz() / "outra", opcoes);
    DefinirPasta(Raiz() / "outra");
    gestao->BtnReler->click();
    EXPECT_EQ(DeQt(gestao->LblExercicio->text()), TextoCabecalhoGestao(2024, 3));
    EXPECT_EQ(gestao->Linhas.size(), 3u);
}

// An index file cut short (a copy that stopped midway): the office window
// still opens and says, in Portuguese, what it could not read and where.
TEST_F(JornadaGestao, IndiceDanificadoEDitoNaLinhaDeEstado) {
    for (const TInstalacaoGerada& instalacao : Gerado().Instalacoes)
        if (instalacao.Exercicio == Exercicio)
            std::ofstream(instalacao.ArquivoIndice, std::ios::trunc) << "<classe";
    TFormGestao* gestao = Abrir();
    ASSERT_NE(gestao, nullptr);
    EXPECT_EQ(DeQt(gestao->LblStatus->text()),
              "Nao foi possivel interpretar o iddeclaracoes.xml. marca de abertura invalida (posicao 6)");
    EXPECT_TRUE(Dialogos().Chamadas.empty());
}

// Another copy of the program closes a declaration while this window still
// shows it open: closing it here keeps the other copy's value and date, and
// says what they are.
TEST_F(JornadaGestao, FecharODeclaracaoQueOutraCopiaJaFechouMantemOFechamentoDela) {
    TFormGestao* gestao = Abrir();
    ASSERT_NE(gestao, nullptr);
    ASSERT_FALSE(gestao->Linhas.empty());
    const std::string cpf = gestao->Linhas[0].Cpf.Digitos;
    ASSERT_FALSE(FechamentoFechado(gestao->Linhas[0].Fechamento));

    TBancoQuenvar outraCopia(PastaDados() / "quenvar.db");
    TRepositorioGestao(outraCopia)
        .GravarFechamento(cpf, Exercicio, TValor::DeCentavos(98765), TDataHora::DeCampos(2025, 5, 2).Valor,
                          "");

    gestao->GradeCobranca->setCurrentItem(gestao->GradeCobranca->topLevelItem(0));
    Dialogos().RespostasPerguntar = {true};
    gestao->BtnFecharDeclaracao->click();
    const auto avisos = Dialogos().DoTipo(TTipoDialogo::Informar);
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].Texto, "Esta declaracao ja esta fechada.\r\n\r\nFechada em 02/05/2025 por 987,65.");
    const TFechamento gravado = TRepositorioGestao(*Programa().Banco).LerFechamento(cpf, Exercicio);
    EXPECT_EQ(gravado.Valor.Valor, TValor::DeCentavos(98765).Valor);
    EXPECT_EQ(gravado.FechadoEm.FormatarData(), "02/05/2025");
    // The window now shows the other copy's closing.
    EXPECT_TRUE(FechamentoFechado(gestao->Linhas[0].Fechamento));
}

}  // namespace
}  // namespace quenvar
