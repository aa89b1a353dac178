/*
 * Takes a taxpayer's declaration files through the backup service: they are listed for a year,
 * packed under the vault key, written to a folder or sent to the platform, and read back or
 * restored. Each test starts from the fixture's folder tree and a freshly configured vault,
 * because a key can be opened only after the vault is set up. The settings and the vault share one
 * in-memory store, and a fake HTTP client records what would leave the machine.
 */
#include "sync/backup.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "apoio/armazem_memoria.hpp"
#include "apoio/cripto_rapida.hpp"
#include "apoio/http_falso.hpp"
#include "infra/config.hpp"
#include "apoio/ambiente_pgd.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;

const char* const Cpf = "12345678909";
const char* const Senha = "senha forte";
const char* const Servidor = "https://plataforma.exemplo";

// Binary mode keeps line endings as they are on disk, which a byte for byte comparison needs. A
// file that cannot be opened reads as an empty string, so a restored file that was not written
// differs from its original, none of which is empty.
std::string Ler(const fs::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
}

// Exercise 2025 of the declaration program installed in a folder that only
// the settings name, with one transmitted declaration of two files and a
// receipt; the vault set up under Senha in an in-memory store.
class ServicoBackup : public ::testing::Test {
  protected:
    void SetUp() override {
        pgd = teste::CriarPastaPgd(ambiente.Raiz() / "Receita", "IRPF2025");
        const fs::path dados = pgd / "aplicacao" / "dados";
        // The receipt number in this index is the one the tests later expect in the file list and
        // in the backup header.
        teste::Escrever(dados / "iddeclaracoes.xml", std::string("<classe><item cpf=\"") + Cpf +
                                                         "\" nome=\"Ana\" exercicio=\"2025\" "
                                                         "numReciboTransmitido=\"1234567890\"/></classe>");
        teste::Escrever(dados / Cpf / (std::string(Cpf) + "-IRPF-A-2025-2024-ORIGI.DEC"), "declaracao");
        teste::Escrever(dados / Cpf / (std::string(Cpf) + "-IRPF-A-2025-2024-ORIGI.xml"), "<xml/>");
        teste::Escrever(pgd / "transmitidas" / (std::string(Cpf) + "-IRPF-A-2025-2024-ORIGI.REC"), "recibo");
        // Configuring returns the recovery code, kept because it is the only other way to open
        // this vault. It has to come before any AbrirChave.
        codigo = servico.Chaveiro().Configurar(Senha, 45000);
    }

    // The parent of the program's folder, not the folder itself: the service has to find IRPF2025
    // below it.
    std::string RaizPgd() const { return (ambiente.Raiz() / "Receita").string(); }
    TCpf Contribuinte() const { return TCpf::DeTexto(Cpf); }

    // Lists, opens the key and packs, as a caller would. The guard is declared after the key, so
    // it is destroyed first, while the key still exists and after the result has been built.
    TBytes Backup() {
        const TArquivosBackup arquivos = servico.ArquivosDoAno(Contribuinte(), 2025, RaizPgd());
        TBytes chave = servico.AbrirChave(Senha, true);
        TApagarAoSair apagar(chave);
        return servico.Montar(chave, Contribuinte(), 2025, arquivos, 45000.5);
    }

    // Writes to the same store the service holds, so the service sees the settings without being
    // built again. Tests that do not call it start with no platform configured.
    void Plataforma() {
        TConfigApp(armazem).DefinirPlataforma(Servidor, "chave-123", "Escritorio");
    }

    // Members are initialised in this order, so the store must stay above the service that
    // receives it.
    teste::TAmbientePgd ambiente;
    fs::path pgd;
    std::shared_ptr<teste::TArmazemEmMemoria> armazem = std::make_shared<teste::TArmazemEmMemoria>();
    std::shared_ptr<teste::THttpFalso> http = std::make_shared<teste::THttpFalso>();
    int clientes = 0;
    TServicoBackup servico{std::make_shared<TFileSystemWindows>(), armazem,
                           std::make_shared<teste::TCriptoRapida>(),
                           [this] {
                               // Counts how often the service asks for a client. A count of zero
                               // shows that it gave up before reaching the network layer.
                               ++clientes;
                               return http;
                           },
                           "0.2.1"};
    std::string codigo;
};

// What goes into the folder comes back out of it, byte for byte, with the
// password and with the recovery code, and the header tells which
// declaration it holds.
TEST_F(ServicoBackup, BackupGravadoVoltaIgualPelaSenhaEPeloCodigo) {
    const TArquivosBackup arquivos = servico.ArquivosDoAno(Contribuinte(), 2025, RaizPgd());
    ASSERT_EQ(arquivos.Arquivos.size(), 3u);
    EXPECT_EQ(arquivos.Recibo, "1234567890");
    // Contents are keyed by bare file name because the restore puts the files side by side in one
    // folder, although they came from two different ones.
    std::map<std::string, std::string> originais;
    for (const auto& a : arquivos.Arquivos) originais[a.filename().string()] = Ler(a);

    const fs::path destino = ambiente.Raiz() / "backups";
    fs::create_directories(destino);
    const fs::path arquivo = servico.Gravar(destino, Contribuinte(), 2025, Backup());
    EXPECT_EQ(arquivo, destino / "Quenvar-12345678909-2025.qnvb");

    TCabecalhoQnvb cab;
    // No key is passed here: the header can be read before the vault is opened.
    const TBytes bytes = servico.LerBackup(arquivo, cab);
    EXPECT_EQ(cab.Cpf, Cpf);
    EXPECT_EQ(cab.Exercicio, 2025);
    EXPECT_EQ(cab.Recibo, "1234567890");

    for (const bool comSenha : {true, false}) {
        SCOPED_TRACE(comSenha);
        // A folder for each way in, so the second pass cannot succeed on files left by the first.
        const fs::path pasta = ambiente.Raiz() / (comSenha ? "pela-senha" : "pelo-codigo");
        fs::create_directories(pasta);
        // The flag tells whether the text is the password or the recovery code. Both must lead to
        // a key that opens the same backup.
        TBytes chave = servico.AbrirChave(comSenha ? std::string(Senha) : codigo, comSenha);
        const auto gravados = servico.Restaurar(chave, bytes, pasta, {});
        ApagarBytes(chave);
        // Three files in, three out. The loop below looks only at the original names, so an extra
        // file would show up here.
        ASSERT_EQ(gravados.size(), originais.size());
        for (const auto& [nome, conteudo] : originais) EXPECT_EQ(Ler(pasta / nome), conteudo) << nome;
    }
}

TEST_F(ServicoBackup, SenhaErradaNaoAbreOCofreNemRestaura) {
    EXPECT_THROW(servico.AbrirChave("outra senha", true), ECriptoAutenticacao);

    // A key the vault never had does not open a backup, and writes nothing.
    const TBytes dados = Backup();
    const fs::path pasta = ambiente.Raiz() / "restaurados";
    fs::create_directories(pasta);
    const TBytes outraChave(32, 0x5A);
    // The backup itself is good and only the key differs, so the failure comes from opening it.
    // The empty folder afterwards shows that no partial file was left behind.
    EXPECT_THROW(servico.Restaurar(outraChave, dados, pasta, {}), ECripto);
    EXPECT_TRUE(fs::is_empty(pasta));
}

TEST_F(ServicoBackup, SemServidorOuChaveNadaESobe) {
    struct Caso {
        const char* servidor;
        const char* chave;
    };
    // Both values missing, then only the address present, then only the key: one without the other
    // is not enough.
    const Caso casos[] = {{"", ""}, {Servidor, ""}, {"", "chave-123"}};
    const TBytes dados = Backup();
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.servidor) + "|" + c.chave);
        TConfigApp(armazem).DefinirPlataforma(c.servidor, c.chave, "");
        TErroDominio erro;
        EXPECT_FALSE(servico.PodeEnviar(erro));
        EXPECT_EQ(erro.Codigo, "plataforma_ausente");
        TBackupEnviado enviado;
        // Called even though PodeEnviar has just refused, because Enviar must make the same check
        // on its own.
        EXPECT_FALSE(servico.Enviar(Contribuinte(), 2025, dados, enviado, erro));
        EXPECT_EQ(erro.Codigo, "plataforma_ausente");
        EXPECT_EQ(erro.Mensagem,
                  "O envio para a nuvem precisa do endereco do servidor e da chave de acesso do escritorio. "
                  "Preencha-os em Configuracoes.");
    }
    // Checked after all three cases: no client was requested and no request was made.
    EXPECT_EQ(clientes, 0);
    EXPECT_TRUE(http->Pedidos.empty());
}

TEST_F(ServicoBackup, EnviaOBackupPeloClienteDaPlataforma) {
    Plataforma();
    const std::string rota = std::string(Servidor) + "/api/quenvar/v1/cofre/backups/12345678909/2025/";
    http->Rota(rota, 201, R"({"id":"bk_1","recebido_em":"2026-03-05 10:00","bytes":5000})");
    const TBytes dados = Backup();

    TErroDominio erro;
    ASSERT_TRUE(servico.PodeEnviar(erro));
    TBackupEnviado enviado;
    ASSERT_TRUE(servico.Enviar(Contribuinte(), 2025, dados, enviado, erro)) << erro.Mensagem;
    EXPECT_FALSE(erro.Ocorreu());
    EXPECT_EQ(enviado.Id, "bk_1");
    // The reply carries no year, so this one comes from the arguments of the call.
    EXPECT_EQ(enviado.Exercicio, 2025);
    ASSERT_EQ(http->Pedidos.size(), 1u);
    const auto& pedido = http->Pedidos[0];
    EXPECT_EQ(pedido.Metodo, "POST");
    EXPECT_EQ(pedido.Url, rota);
    // A plain comparison inside EXPECT_TRUE keeps a failure from printing the whole binary body.
    EXPECT_TRUE(pedido.Corpo == dados);
    EXPECT_EQ(pedido.Cabecalho("Authorization"), "Bearer chave-123");
    EXPECT_EQ(pedido.Cabecalho("X-Quenvar-Versao"), "0.2.1");
    // A SHA-256 has 32 bytes, which makes 64 hexadecimal digits.
    EXPECT_EQ(pedido.Cabecalho("X-Quenvar-SHA256").size(), 64u);

    // The platform's refusal comes back as its code and message.
    http->Rota(rota, 413, R"({"erro":"arquivo_grande","detalhe":"O arquivo passou do limite."})");
    EXPECT_FALSE(servico.Enviar(Contribuinte(), 2025, dados, enviado, erro));
    EXPECT_EQ(erro.Codigo, "arquivo_grande");
    // Looks for the platform's text inside the message, so other words may surround it.
    EXPECT_NE(erro.Mensagem.find("O arquivo passou do limite."), std::string::npos);
}

}  // namespace
}  // namespace quenvar
