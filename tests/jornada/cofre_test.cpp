// Journey through the vault from the taxpayer window: set-up, a backup of
// the exercise, and its restore into an empty folder, byte for byte, with
// the declaration program's folders left exactly as they were.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>

#include "cofre/backup_declaracao.hpp"
#include "cofre/chaveiro.hpp"
#include "cripto/openssl.hpp"
#include "escritorio.hpp"
#include "infra/armazem.hpp"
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

// Another running copy sets up the vault, and later makes a new recovery
// code, while this copy's vault window still shows what it read when it
// opened. Nothing this window does may overwrite that keychain: the other
// copy's password and its newest code keep opening the backups.
TEST_F(JornadaCofre, ChaveiroDeOutraCopiaNuncaESobrescrito) {
    TFormContribuinte* ficha = AbrirFicha(Declarante());
    ASSERT_NE(ficha, nullptr);
    auto outraCopia = [this] {
        return TChaveiro(Programa().Armazem, std::make_shared<TCriptoCng>(), "chaveiro.json");
    };
    std::string codigo;
    bool viu = false;
    teste::QuandoAbrir<TFormCofre>(ficha, [&](TFormCofre& cofre) {
        viu = true;
        codigo = outraCopia().Configurar("senha da outra copia", 45000);
        Dialogos().RespostasTexto = {std::string(Senha), std::string(Senha)};
        cofre.BtnConfigurar->click();
        // Checked without leaving early: the window must still be closed below.
        const auto avisos = Dialogos().DoTipo(TTipoDialogo::Avisar);
        EXPECT_EQ(avisos.size(), 1u);
        for (const auto& aviso : avisos)
            EXPECT_EQ(aviso.Texto.rfind("Este cofre ja foi configurado.", 0), 0u) << aviso.Texto;

        codigo = outraCopia().NovoCodigoRecuperacao("senha da outra copia");
        Dialogos().Chamadas.clear();
        Dialogos().RespostasTexto = {std::string("senha da outra copia"), std::string(Senha),
                                     std::string(Senha)};
        cofre.BtnTrocarSenha->click();
        EXPECT_EQ(Dialogos().DoTipo(TTipoDialogo::Informar).size(), 1u);  // "Senha trocada."
        cofre.reject();
    });
    ficha->BtnCofre->click();
    ASSERT_TRUE(viu) << "o cofre nao abriu";
    TBytes pelaSenha = outraCopia().AbrirComSenha(Senha);
    TBytes peloCodigo = outraCopia().AbrirComCodigo(codigo);
    EXPECT_EQ(pelaSenha, peloCodigo);
}

}  // namespace
}  // namespace quenvar
