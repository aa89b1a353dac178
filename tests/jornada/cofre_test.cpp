// Journey through the vault from the taxpayer window: set-up, a backup of
// the exercise, and its restore into an empty folder, byte for byte, with
// the declaration program's folders left exactly as they were.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>

#include "cofre/backup_declaracao.hpp"
#include "escritorio.hpp"
#include "ui/cofre.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::TTipoDialogo;

const char* const Senha = "senha do escritorio";

class JornadaCofre : public teste::Escritorio {};

TEST_F(JornadaCofre, ConfigurarCopiarERestaurarSemTocarNoProgramaDaReceita) {
    const auto antes = teste::ConteudoDaArvore(Rfb());
    const TDeclaranteGerado& d = Declarante(2);
    const TCpf cpf = TCpf::DeTexto(d.Cpf);
    std::string recibo;
    const auto originais =
        ArquivosDaDeclaracao(std::make_shared<TFileSystemWindows>(), Exercicio, recibo, cpf, Rfb().string());
    ASSERT_FALSE(originais.empty());
    const fs::path copias = Raiz() / "copias";
    const fs::path restaurados = Raiz() / "restaurados";
    fs::create_directories(copias);
    fs::create_directories(restaurados);

    TFormContribuinte* ficha = AbrirFicha(d);
    ASSERT_NE(ficha, nullptr);
    bool viu = false;
    teste::QuandoAbrir<TFormCofre>(ficha, [&](TFormCofre& janela) {
        TFormCofre* cofre = &janela;
        viu = true;
        Dialogos().RespostasTexto = {std::string(Senha), std::string(Senha)};
        cofre->BtnConfigurar->click();
        EXPECT_EQ(Dialogos().DoTipo(TTipoDialogo::Avisar).size(), 1u);  // the recovery code

        cofre->Grade->setCurrentItem(cofre->Grade->topLevelItem(0));
        Dialogos().RespostasArquivo = {copias.string()};
        Dialogos().RespostasTexto = {std::string(Senha)};
        Dialogos().RespostasPerguntar = {false};
        cofre->BtnBackup->click();

        const fs::path backup = copias / NomeArquivoBackup(cpf, Exercicio);
        Dialogos().RespostasArquivo = {backup.string(), restaurados.string()};
        Dialogos().RespostasPerguntar = {true, true, false};  // continue, with the password, do not open
        Dialogos().RespostasTexto = {std::string(Senha)};
        cofre->BtnRestaurar->click();
        cofre->reject();
    });
    ficha->BtnCofre->click();
    ASSERT_TRUE(viu) << "o cofre nao abriu";
    EXPECT_TRUE(Dialogos().DoTipo(TTipoDialogo::Erro).empty());
    EXPECT_EQ(Dialogos().DoTipo(TTipoDialogo::Avisar).size(), 1u);

    ASSERT_TRUE(fs::exists(copias / NomeArquivoBackup(cpf, Exercicio)));
    for (const fs::path& original : originais) {
        SCOPED_TRACE(original.string());
        const fs::path copia = restaurados / original.filename();
        ASSERT_TRUE(fs::exists(copia));
        EXPECT_EQ(teste::LerArquivo(copia), teste::LerArquivo(original));
    }
    EXPECT_EQ(teste::ConteudoDaArvore(restaurados).size(), originais.size());
    EXPECT_EQ(teste::ConteudoDaArvore(Rfb()), antes);
}

}  // namespace
}  // namespace quenvar
