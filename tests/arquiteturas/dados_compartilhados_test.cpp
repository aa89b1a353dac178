// The two builds of the program share one per-user data folder: the settings,
// the markings and the fees in the database, the vault keychain in the text
// store, and the backups they make. One build writes all of them through the
// program's own code; the other reads them back and restores the backup.
//
// Both tests run only under the driver (cmake/DadosCompartilhados.cmake),
// which starts the writer from one build and the reader from the other with
// APPDATA and HOME in a fresh folder and QUENVAR_PASTA_TROCA naming the
// folder where the writer leaves what a user would carry across: the
// recovery code, the backup file and the original files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cofre/backup_declaracao.hpp"
#include "cofre/chaveiro.hpp"
#include "cripto/openssl.hpp"
#include "infra/armazem.hpp"
#include "infra/config.hpp"
#include "infra/db.hpp"
#include "infra/fs.hpp"
#include "infra/gestao.hpp"
#include "infra/marcacoes.hpp"
#include "infra/pastas.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;

const std::string kCpf = "12345678909";
constexpr int kExercicio = 2025;
const std::string kSenha = "senha do cofre 32/64";

double Momento(int ano, int mes, int dia, int hora, int minuto) {
    return TDataHora::DeCampos(ano, mes, dia, hora, minuto, 0).Valor;
}

TBytes Ler(const fs::path& arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), {});
}

void Escrever(const fs::path& arquivo, const TBytes& bytes) {
    std::ofstream out(arquivo, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The declaration's files: every byte value, and a receipt larger than one
// compression block, so that the package's byte handling is exercised.
std::vector<std::pair<std::string, TBytes>> Originais() {
    TBytes declaracao;
    for (int i = 0; i < 256; ++i) declaracao.push_back(static_cast<uint8_t>(i));
    TBytes recibo;
    for (uint32_t i = 0; i < 100000; ++i) recibo.push_back(static_cast<uint8_t>((i * 2654435761u) >> 24));
    return {{kCpf + "-IRPF-A-2025-2024-ORIGI.DEC", declaracao},
            {kCpf + "-IRPF-A-2025-2024-ORIGI.REC", recibo}};
}

class DadosCompartilhados : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* troca = std::getenv("QUENVAR_PASTA_TROCA");
        if (!troca || !*troca || !std::getenv("APPDATA"))
            GTEST_SKIP() << "roda pelo cmake/DadosCompartilhados.cmake";
        troca_ = troca;
        // The data folder must be the one the driver set, not the user's.
        ASSERT_EQ(PastaDados().parent_path().parent_path(), fs::path(std::getenv("APPDATA")));
    }
    // The program's database in the data folder, with the store over it.
    std::shared_ptr<IArmazemTexto> AbrirArmazem() {
        banco_ = AbrirBancoDoUsuario();
        return std::make_shared<TArmazemSqlite>(*banco_);
    }

    std::unique_ptr<TBancoQuenvar> banco_;
    fs::path troca_;
    std::shared_ptr<ICripto> cripto_ = std::make_shared<TCriptoOpenSsl>();
};

TEST_F(DadosCompartilhados, GravaPelaPastaDeDados) {
    ASSERT_FALSE(fs::exists(CaminhoBanco())) << "a pasta de dados deveria comecar vazia";
    const auto armazem = AbrirArmazem();

    TConfigApp config(armazem);
    config.DefinirRaizPGD("/srv/irpf/Programas RFB");
    config.DefinirPlataforma("https://plataforma.quenvar.example", "chave-api-77", "Escritorio Modelo");
    config.DefinirCanal("previa");
    config.DefinirBackupNaNuvem(true);

    TRepositorioMarcacoes marcacoes(armazem, "marcacoes.json");
    marcacoes.Adicionar(kCpf, kExercicio, "Conferir informe do banco", "Saldo divergente", "Ana",
                        TSeveridade::svImpeditiva, TDataHora::DeCampos(2025, 5, 30, 0, 0, 0),
                        Momento(2025, 3, 10, 9, 30));

    TRepositorioGestao gestao(*banco_);
    gestao.GravarPreco(TItemHonorario::ihDependente, TValor::DeCentavos(4550), false);
    gestao.GravarHonorario(kCpf, kExercicio, TValor::DeCentavos(123456), "combinado em marco");
    gestao.RegistrarPagamento(kCpf, kExercicio, TValor::DeCentavos(50001), Momento(2025, 4, 2, 14, 0), "PIX",
                              "entrada");

    TChaveiro chaveiro(armazem, cripto_, "chaveiro.json");
    const std::string codigo = chaveiro.Configurar(kSenha, Momento(2025, 3, 1, 8, 0));
    const TBytes codigoBytes(codigo.begin(), codigo.end());
    Escrever(troca_ / "codigo.txt", codigoBytes);

    fs::create_directories(troca_ / "originais");
    std::vector<fs::path> arquivos;
    for (const auto& [nome, bytes] : Originais()) {
        Escrever(troca_ / "originais" / nome, bytes);
        arquivos.push_back(troca_ / "originais" / nome);
    }
    TFileSystemWindows disco;
    const TBytes backup =
        MontarBackupCifrado(cripto_, disco, chaveiro.AbrirComSenha(kSenha), TCpf::DeTexto(kCpf), kExercicio,
                            "1234567890", arquivos, Momento(2025, 4, 20, 18, 45));
    GravarBackup(troca_, TCpf::DeTexto(kCpf), kExercicio, backup);
}

TEST_F(DadosCompartilhados, LeERestauraPelaPastaDeDados) {
    ASSERT_TRUE(fs::exists(CaminhoBanco())) << "o outro build nao gravou a pasta de dados";
    const auto armazem = AbrirArmazem();

    TConfigApp config(armazem);
    config.Carregar();
    EXPECT_EQ(config.RaizPGD(), "/srv/irpf/Programas RFB");
    EXPECT_EQ(config.Servidor(), "https://plataforma.quenvar.example");
    EXPECT_EQ(config.ChaveApi(), "chave-api-77");
    EXPECT_EQ(config.Nome(), "Escritorio Modelo");
    EXPECT_EQ(config.Canal(), "previa");
    EXPECT_TRUE(config.BackupNaNuvem());

    TRepositorioMarcacoes marcacoes(armazem, "marcacoes.json");
    const auto lidas = marcacoes.DaDeclaracao(kCpf, kExercicio);
    ASSERT_EQ(lidas.size(), 1u);
    EXPECT_EQ(lidas[0].Id, "m1");
    EXPECT_EQ(lidas[0].Titulo, "Conferir informe do banco");
    EXPECT_EQ(lidas[0].Detalhe, "Saldo divergente");
    EXPECT_EQ(lidas[0].Responsavel, "Ana");
    EXPECT_EQ(lidas[0].Severidade, TSeveridade::svImpeditiva);
    EXPECT_EQ(lidas[0].Prazo, TDataHora::DeCampos(2025, 5, 30, 0, 0, 0));
    EXPECT_DOUBLE_EQ(lidas[0].CriadaEm, Momento(2025, 3, 10, 9, 30));
    EXPECT_FALSE(lidas[0].Concluida);

    TRepositorioGestao gestao(*banco_);
    const TTabelaPrecos precos = gestao.CarregarPrecos();
    EXPECT_EQ(precos.Precos[static_cast<size_t>(TItemHonorario::ihDependente)], TValor::DeCentavos(4550));
    EXPECT_FALSE(precos.Ativos[static_cast<size_t>(TItemHonorario::ihDependente)]);
    EXPECT_EQ(gestao.LerHonorario(kCpf, kExercicio), TValor::DeCentavos(123456));
    EXPECT_EQ(gestao.LerObservacaoHonorario(kCpf, kExercicio), "combinado em marco");
    EXPECT_EQ(gestao.TotalPago(kCpf, kExercicio), TValor::DeCentavos(50001));

    // The keychain opens with the password and with the recovery code, to
    // the same master key.
    TChaveiro chaveiro(armazem, cripto_, "chaveiro.json");
    ASSERT_TRUE(chaveiro.Configurado());
    const TBytes codigo = Ler(troca_ / "codigo.txt");
    const TBytes mestra = chaveiro.AbrirComSenha(kSenha);
    EXPECT_EQ(chaveiro.AbrirComCodigo(std::string(codigo.begin(), codigo.end())), mestra);

    const fs::path destino = troca_ / "restaurados";
    fs::create_directories(destino);
    const auto escritos = RestaurarBackup(
        cripto_, mestra, Ler(troca_ / NomeArquivoBackup(TCpf::DeTexto(kCpf), kExercicio)), destino);
    const auto originais = Originais();
    ASSERT_EQ(escritos.size(), originais.size());
    for (size_t i = 0; i < originais.size(); ++i) {
        SCOPED_TRACE(originais[i].first);
        EXPECT_EQ(escritos[i], destino / originais[i].first);
        EXPECT_EQ(Ler(escritos[i]), originais[i].second);
    }
}

}  // namespace
}  // namespace quenvar
