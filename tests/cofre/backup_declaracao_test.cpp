#include "cofre/backup_declaracao.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apoio/ambiente_pgd.hpp"
#include "cofre/falha.hpp"
#include "cofre/pacote.hpp"
#include "cripto/openssl.hpp"
#include "infra/config.hpp"
#include "infra/falha_escrita.hpp"
#include "rfb/leitor.hpp"

using namespace quenvar;
using namespace quenvar::teste;

namespace {

const char* const CpfA = "12345678909";
const char* const CpfB = "98765432100";

std::vector<std::string> Nomes(const std::vector<fs::path>& caminhos) {
    std::vector<std::string> nomes;
    for (const auto& c : caminhos) nomes.push_back(c.filename().string());
    return nomes;
}

std::string Ler(const fs::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
}

// An installation of exercise 2025 under the default root $HOME/ProgramasRFB:
// taxpayer A transmitted (declaration folder with two files and two receipts),
// taxpayer B not transmitted (one file), and receipts of another taxpayer and
// of another exercise that must never be taken.
class BackupDeclaracao : public ::testing::Test {
  protected:
    void SetUp() override {
        raiz_ = CriarPastaPgd(amb_.Home() / "ProgramasRFB", "IRPF2025");
        dados_ = raiz_ / "aplicacao" / "dados";
        Escrever(dados_ / "iddeclaracoes.xml",
                 std::string("<classe>") + "<item cpf=\"" + CpfA +
                     "\" nome=\"Ana\" exercicio=\"2025\" numReciboTransmitido=\"1234567890\"/>" +
                     "<item cpf=\"" + CpfB + "\" nome=\"Bruno\" exercicio=\"2025\"/>" + "</classe>");
        Escrever(dados_ / CpfA / (std::string(CpfA) + "-IRPF-A-2025-2024-ORIGI.DEC"), "declaracao A");
        Escrever(dados_ / CpfA / (std::string(CpfA) + "-IRPF-A-2025-2024-ORIGI.xml"), "<xml A/>");
        Escrever(dados_ / CpfB / (std::string(CpfB) + "-IRPF-A-2025-2024-ORIGI.xml"), "<xml B/>");
        const fs::path trans = raiz_ / "transmitidas";
        Escrever(trans / (std::string(CpfA) + "-IRPF-A-2025-2024-ORIGI.REC"), "recibo A");
        Escrever(trans / (std::string(CpfA) + "-IRPF-A-2025-2024-RETIF.REC"), "recibo A retificadora");
        Escrever(trans / (std::string(CpfA) + "-IRPF-A-2024-2023-ORIGI.REC"), "recibo de outro ano");
        Escrever(trans / (std::string(CpfB) + "X-IRPF-A-2025-2024-ORIGI.REC"), "recibo de outro CPF");
    }

    TAmbientePgd amb_;
    std::shared_ptr<IFileSystem> fs_ = std::make_shared<TFileSystemWindows>();
    std::shared_ptr<ICripto> cripto_ = std::make_shared<TCriptoOpenSsl>();
    fs::path raiz_;
    fs::path dados_;
};

TEST_F(BackupDeclaracao, ColetaAPastaDaDeclaracaoEOsRecibosDoCpfEExercicio) {
    struct Caso {
        const char* nome;
        std::string cpf;
        int exercicio;
        std::vector<std::string> arquivos;
        std::string recibo;
    };
    const Caso casos[] = {
        {"transmitida",
         CpfA,
         2025,
         {std::string(CpfA) + "-IRPF-A-2025-2024-ORIGI.DEC",
          std::string(CpfA) + "-IRPF-A-2025-2024-ORIGI.xml",
          std::string(CpfA) + "-IRPF-A-2025-2024-ORIGI.REC",
          std::string(CpfA) + "-IRPF-A-2025-2024-RETIF.REC"},
         "1234567890"},
        {"sem recibo", CpfB, 2025, {std::string(CpfB) + "-IRPF-A-2025-2024-ORIGI.xml"}, ""},
        {"cpf fora do indice", "11144477735", 2025, {}, ""},
        {"exercicio nao instalado", CpfA, 2024, {}, ""},
        {"cpf invalido", "123", 2025, {}, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::string recibo = "antigo";
        const auto arquivos = ArquivosDaDeclaracao(fs_, c.exercicio, recibo, TCpf::DeTexto(c.cpf));
        EXPECT_EQ(Nomes(arquivos), c.arquivos);
        EXPECT_EQ(recibo, c.recibo);
        for (const auto& a : arquivos) EXPECT_TRUE(a.is_absolute()) << a;
    }
}

TEST_F(BackupDeclaracao, IndiceAusenteOuIlegivelNaoColetaNada) {
    for (const char* indice : {"<classe><item", "<outra/>"}) {
        SCOPED_TRACE(indice);
        Escrever(dados_ / "iddeclaracoes.xml", indice);
        std::string recibo = "antigo";
        EXPECT_TRUE(ArquivosDaDeclaracao(fs_, 2025, recibo, TCpf::DeTexto(CpfA)).empty());
        EXPECT_EQ(recibo, "");
    }
    fs::remove(dados_ / "iddeclaracoes.xml");
    std::string recibo;
    EXPECT_TRUE(ArquivosDaDeclaracao(fs_, 2025, recibo, TCpf::DeTexto(CpfA)).empty());
}

// The grid reads declarations from the settings' folder, so the backup must
// find the same files there and not only in the default places.
TEST_F(BackupDeclaracao, ProcuraTambemNaPastaDada) {
    const fs::path outra = amb_.Raiz() / "Receita";
    fs::create_directories(outra);
    fs::rename(raiz_, outra / "IRPF2025");
    std::string recibo;
    EXPECT_TRUE(ArquivosDaDeclaracao(fs_, 2025, recibo, TCpf::DeTexto(CpfA)).empty());

    // Only the folder passed counts, not the one the settings name.
    TConfigApp(amb_.Armazem()).DefinirRaizPGD(outra.string());
    EXPECT_TRUE(ArquivosDaDeclaracao(fs_, 2025, recibo, TCpf::DeTexto(CpfA)).empty());
    EXPECT_EQ(ArquivosDaDeclaracao(fs_, 2025, recibo, TCpf::DeTexto(CpfA), outra.string()).size(), 4u);
    EXPECT_EQ(recibo, "1234567890");
}

// An original and its rectifying declaration in one folder, the original's
// entry listed first: the backup's receipt is the rectifying one's, the
// declaration the windows and the reports read, and its file is in the
// backup.
TEST_F(BackupDeclaracao, ReciboEArquivoDaDeclaracaoQueOLeitorLe) {
    Escrever(
        dados_ / "iddeclaracoes.xml",
        std::string("<classe>") + "<item cpf=\"" + CpfA +
            "\" nome=\"Ana\" exercicio=\"2025\" numReciboTransmitido=\"1234567890\" "
            "dataCriacao=\"10/03/2025\"/>" +
            "<item cpf=\"" + CpfA +
            "\" nome=\"Ana\" exercicio=\"2025\" numReciboTransmitido=\"2234567890\" "
            "numReciboDecRetif=\"1234567890\" declaracaoRetificadora=\"1\" dataCriacao=\"20/04/2025\"/>" +
            "</classe>");
    const std::string declaracao =
        "<classe><bens tipoItens=\"a.bens.Bem\" totalItens=\"1\"/><resumo><identificadorDeclaracao/>"
        "</resumo></classe>";
    Escrever(dados_ / CpfA / (std::string(CpfA) + "-1234567890.xml"), declaracao);
    const fs::path retificadora = dados_ / CpfA / (std::string(CpfA) + "-2234567890.xml");
    Escrever(retificadora, declaracao);

    std::string recibo;
    const auto arquivos = ArquivosDaDeclaracao(fs_, 2025, recibo, TCpf::DeTexto(CpfA));
    EXPECT_EQ(recibo, "2234567890");
    const TLocalDeclaracao local = TLeitorRfb(fs_).LocalizarDeclaracao(2025, TCpf::DeTexto(CpfA));
    EXPECT_EQ(local.Arquivo, retificadora);
    EXPECT_NE(std::find(arquivos.begin(), arquivos.end(), local.Arquivo), arquivos.end());
    EXPECT_EQ(arquivos.size(), 6u);  // four files of the folder and the two receipts
}

TEST(NomeArquivoBackup, PrefixoCpfExercicioEExtensao) {
    EXPECT_EQ(NomeArquivoBackup(TCpf::DeTexto("123.456.789-09"), 2025), "Quenvar-12345678909-2025.qnvb");
}

TEST(ReciboDoIndice, DezZerosOuBrancosSaoDeclaracaoNaoTransmitida) {
    struct Caso {
        const char* numero;
        const char* recibo;
    };
    const Caso casos[] = {
        {"1234567890", "1234567890"},
        {" 1234567890 ", "1234567890"},
        {"0000000000", ""},
        {" 0000000000 ", ""},
        {"", ""},
        {"   ", ""},
        {"0000000001", "0000000001"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.numero);
        EXPECT_EQ(ReciboDoIndice(c.numero), c.recibo);
    }
}

TEST_F(BackupDeclaracao, BackupGravadoRestauraOsMesmosArquivosNaPastaEscolhida) {
    std::string recibo;
    const auto arquivos = ArquivosDaDeclaracao(fs_, 2025, recibo, TCpf::DeTexto(CpfA));
    const TBytes chave = cripto_->BytesAleatorios(32);
    double agora = 0;
    ASSERT_TRUE(CodificarDataHora(2025, 4, 30, 14, 5, 9, agora));
    const TBytes dados =
        MontarBackupCifrado(cripto_, *fs_, chave, TCpf::DeTexto(CpfA), 2025, recibo, arquivos, agora);

    const TCabecalhoQnvb cab = TCofreArquivo(cripto_).LerCabecalho(dados);
    EXPECT_EQ(cab.Cpf, CpfA);
    EXPECT_EQ(cab.Exercicio, 2025);
    EXPECT_EQ(cab.Recibo, "1234567890");
    EXPECT_EQ(cab.CriadoEm, "2025-04-30T14:05:09");
    EXPECT_EQ(cab.App, "Quenvar");

    const fs::path destino = amb_.Raiz() / "pendrive";
    fs::create_directories(destino);
    Escrever(destino / NomeArquivoBackup(TCpf::DeTexto(CpfA), 2025), "backup antigo");
    const fs::path gravado = GravarBackup(destino, TCpf::DeTexto(CpfA), 2025, dados);
    EXPECT_EQ(gravado, destino / "Quenvar-12345678909-2025.qnvb");
    EXPECT_EQ(Ler(gravado), std::string(dados.begin(), dados.end()));

    const fs::path restaurados = amb_.Raiz() / "restaurados";
    fs::create_directories(restaurados);
    const auto escritos = RestaurarBackup(cripto_, chave, TextoParaBytes(Ler(gravado)), restaurados);
    ASSERT_EQ(escritos.size(), arquivos.size());
    for (size_t i = 0; i < arquivos.size(); ++i) {
        SCOPED_TRACE(arquivos[i].string());
        EXPECT_EQ(escritos[i], restaurados / arquivos[i].filename());
        EXPECT_EQ(Ler(escritos[i]), Ler(arquivos[i]));
    }
    // Only the chosen folder received files; nothing temporary was left.
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(restaurados)) {
        (void)e;
        ++n;
    }
    EXPECT_EQ(n, arquivos.size());
}

TEST_F(BackupDeclaracao, ChaveErradaOuArquivoDanificadoNaoGravaNada) {
    std::string recibo;
    const auto arquivos = ArquivosDaDeclaracao(fs_, 2025, recibo, TCpf::DeTexto(CpfA));
    const TBytes chave = cripto_->BytesAleatorios(32);
    const TBytes dados =
        MontarBackupCifrado(cripto_, *fs_, chave, TCpf::DeTexto(CpfA), 2025, recibo, arquivos, 0);
    TBytes danificado = dados;
    danificado[danificado.size() - 20] ^= 0x01;

    struct Caso {
        const char* nome;
        TBytes chave;
        TBytes dados;
        const char* codigo;
    };
    const Caso casos[] = {
        {"chave errada", cripto_->BytesAleatorios(32), dados, "E-CRIPTO-003"},
        {"conteudo alterado", chave, danificado, "E-CRIPTO-003"},
        {"nao e backup", chave, TextoParaBytes("texto qualquer"), nullptr},
    };
    const fs::path pasta = amb_.Raiz() / "vazia";
    fs::create_directories(pasta);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const TFalha f = Falha([&] { RestaurarBackup(cripto_, c.chave, c.dados, pasta); });
        if (c.codigo != nullptr)
            EXPECT_EQ(f.codigo, c.codigo);
        else
            EXPECT_NE(f.codigo, "(nenhuma)");
        EXPECT_TRUE(fs::is_empty(pasta));
    }
}

// A backup made elsewhere may name its entries with folders or "..": each is
// written under its sanitised name inside the chosen folder only.
TEST_F(BackupDeclaracao, EntradaComPastasOuPontosFicaDentroDaPastaEscolhida) {
    std::vector<TItemPacote> itens = {
        {"..\\..\\fora.txt", "x", TextoParaBytes("um"), ""},
        {"sub/dentro.txt", "y", TextoParaBytes("dois"), ""},
        {"vazio.txt", "z", {}, ""},
    };
    const TBytes chave = cripto_->BytesAleatorios(32);
    const TBytes pacote = TPacoteDeclaracao(cripto_).Empacotar(itens, CpfA, 2025, "2025-01-01T00:00:00");
    const TBytes dados =
        TCofreArquivo(cripto_).Cifrar(chave, CabecalhoDoBackup(TCpf::DeTexto(CpfA), 2025, "", 0), pacote);

    const fs::path pasta = amb_.Raiz() / "a" / "b" / "escolhida";
    fs::create_directories(pasta);
    const auto escritos = RestaurarBackup(cripto_, chave, dados, pasta);
    ASSERT_EQ(escritos.size(), 3u);
    for (const auto& e : escritos) {
        SCOPED_TRACE(e.string());
        EXPECT_EQ(e.parent_path(), pasta);
        EXPECT_TRUE(fs::is_regular_file(e));
    }
    EXPECT_EQ(Ler(pasta / "dentro.txt"), "dois");
    EXPECT_EQ(Ler(pasta / "vazio.txt"), "");
    EXPECT_FALSE(fs::exists(amb_.Raiz() / "a" / "fora.txt"));
    EXPECT_FALSE(fs::exists(amb_.Raiz() / "fora.txt"));
}

// A link planted in the chosen folder under an entry's name is replaced by
// the restored file; the file it pointed to stays untouched.
TEST_F(BackupDeclaracao, RestauracaoSubstituiLinkSemSeguiLo) {
    const fs::path alvo = amb_.Raiz() / "alvo.txt";
    Escrever(alvo, "original");
    const fs::path pasta = amb_.Raiz() / "escolhida";
    fs::create_directories(pasta);
    fs::create_symlink(alvo, pasta / "dados.txt");

    std::vector<TItemPacote> itens = {{"dados.txt", "x", TextoParaBytes("restaurado"), ""}};
    const TBytes chave = cripto_->BytesAleatorios(32);
    const TBytes pacote = TPacoteDeclaracao(cripto_).Empacotar(itens, CpfA, 2025, "2025-01-01T00:00:00");
    const TBytes dados =
        TCofreArquivo(cripto_).Cifrar(chave, CabecalhoDoBackup(TCpf::DeTexto(CpfA), 2025, "", 0), pacote);
    RestaurarBackup(cripto_, chave, dados, pasta);
    EXPECT_FALSE(fs::is_symlink(pasta / "dados.txt"));
    EXPECT_EQ(Ler(pasta / "dados.txt"), "restaurado");
    EXPECT_EQ(Ler(alvo), "original");
}

// A backup of three entries a.xml, b.xml and c.xml under a fresh key.
TBytes BackupABC(const std::shared_ptr<ICripto>& cripto, const TBytes& chave, size_t tamanho = 5) {
    std::vector<TItemPacote> itens;
    for (const char* nome : {"a.xml", "b.xml", "c.xml"})
        itens.push_back({nome, nome, TextoParaBytes(std::string(tamanho, nome[0])), ""});
    const TBytes pacote = TPacoteDeclaracao(cripto).Empacotar(itens, CpfA, 2025, "2025-01-01T00:00:00");
    return TCofreArquivo(cripto).Cifrar(chave, CabecalhoDoBackup(TCpf::DeTexto(CpfA), 2025, "", 0), pacote);
}

// All or nothing: a folder that holds an older a.xml and a folder named
// b.xml is left exactly as it was, c.xml included, and nothing temporary
// stays; a disk that fills up midway does the same.
TEST_F(BackupDeclaracao, RestauracaoQueFalhaDeixaAPastaComoEstava) {
    const TBytes chave = cripto_->BytesAleatorios(32);
    const fs::path pasta = amb_.Raiz() / "escolhida";
    fs::create_directories(pasta / "b.xml");
    Escrever(pasta / "a.xml", "a antigo");

    const TFalha f = Falha([&] { RestaurarBackup(cripto_, chave, BackupABC(cripto_, chave), pasta); });
    EXPECT_EQ(f.codigo, "E-FS-002");
    EXPECT_EQ(Ler(pasta / "a.xml"), "a antigo");
    EXPECT_EQ(EntradasDaPasta(pasta), (std::vector<std::string>{"a.xml", "b.xml"}));

    fs::remove(pasta / "b.xml");
    EXPECT_EQ(CodigoSobLimiteDeArquivo(
                  [&] { RestaurarBackup(cripto_, chave, BackupABC(cripto_, chave, 3000), pasta); }, 2000),
              "E-FS-002");
    EXPECT_EQ(Ler(pasta / "a.xml"), "a antigo");
    EXPECT_EQ(EntradasDaPasta(pasta), std::vector<std::string>{"a.xml"});
}

// Files of the same names are replaced only after one question that says
// how many; refused, nothing is written at all.
TEST_F(BackupDeclaracao, RestauracaoPerguntaUmaVezAntesDeSubstituir) {
    const TBytes chave = cripto_->BytesAleatorios(32);
    const TBytes dados = BackupABC(cripto_, chave);
    const fs::path pasta = amb_.Raiz() / "escolhida";
    fs::create_directories(pasta);
    Escrever(pasta / "a.xml", "a meu");
    Escrever(pasta / "c.xml", "c meu");

    std::vector<int> perguntas;
    auto responder = [&](bool sim) {
        return [&perguntas, sim](int existentes) {
            perguntas.push_back(existentes);
            return sim;
        };
    };
    EXPECT_TRUE(RestaurarBackup(cripto_, chave, dados, pasta, responder(false)).empty());
    EXPECT_EQ(perguntas, std::vector<int>{2});
    EXPECT_EQ(EntradasDaPasta(pasta), (std::vector<std::string>{"a.xml", "c.xml"}));
    EXPECT_EQ(Ler(pasta / "a.xml"), "a meu");

    EXPECT_EQ(RestaurarBackup(cripto_, chave, dados, pasta, responder(true)).size(), 3u);
    EXPECT_EQ(perguntas, (std::vector<int>{2, 2}));
    EXPECT_EQ(Ler(pasta / "a.xml"), "aaaaa");
    EXPECT_EQ(Ler(pasta / "b.xml"), "bbbbb");
    EXPECT_EQ(EntradasDaPasta(pasta), (std::vector<std::string>{"a.xml", "b.xml", "c.xml"}));

    // Into an empty folder nothing is asked.
    const fs::path vazia = amb_.Raiz() / "vazia";
    fs::create_directories(vazia);
    EXPECT_EQ(RestaurarBackup(cripto_, chave, dados, vazia, responder(false)).size(), 3u);
    EXPECT_EQ(perguntas.size(), 2u);
}

// A restore killed with every file in place but not yet confirmed is undone
// by the next restore into that folder before it counts what it would
// replace: only the old a.xml counts, and a refusal leaves the folder as it
// was before the crash.
TEST_F(BackupDeclaracao, RestauracaoDesfazAAnteriorInterrompida) {
    const TBytes chave = cripto_->BytesAleatorios(32);
    const fs::path pasta = amb_.Raiz() / "escolhida";
    Escrever(pasta / "a.xml", "a antigo");
    ASSERT_TRUE(TrocaEmGrupoInterrompida({{pasta / "a.xml", "a novo"}, {pasta / "b.xml", "b novo"}},
                                         [](int, bool confirmando) { return confirmando; }));
    ASSERT_EQ(Ler(pasta / "b.xml"), "b novo");

    std::vector<int> perguntas;
    const auto recusar = [&perguntas](int existentes) {
        perguntas.push_back(existentes);
        return false;
    };
    EXPECT_TRUE(RestaurarBackup(cripto_, chave, BackupABC(cripto_, chave), pasta, recusar).empty());
    EXPECT_EQ(perguntas, std::vector<int>{1});
    EXPECT_EQ(EntradasDaPasta(pasta), std::vector<std::string>{"a.xml"});
    EXPECT_EQ(Ler(pasta / "a.xml"), "a antigo");
}

// A restore killed with every file in place, after which the user saved
// over the declaration it replaced (a new file renamed over it) and wrote in
// place the file it created: the next restore's undo keeps both, counts them
// as existing, and reports where the old a.xml was kept.
TEST_F(BackupDeclaracao, RestauracaoNaoDesfazOQueOUsuarioSalvouDepoisDaQueda) {
    const TBytes chave = cripto_->BytesAleatorios(32);
    const fs::path pasta = amb_.Raiz() / "escolhida";
    Escrever(pasta / "a.xml", "a antigo");
    ASSERT_TRUE(TrocaEmGrupoInterrompida({{pasta / "a.xml", "a novo"}, {pasta / "b.xml", "b novo"}},
                                         [](int, bool confirmando) { return confirmando; }));
    Escrever(pasta / "salvando", "a do usuario");
    fs::rename(pasta / "salvando", pasta / "a.xml");
    std::ofstream(pasta / "b.xml", std::ios::binary | std::ios::in | std::ios::out) << "B";

    std::vector<int> perguntas;
    const auto recusar = [&perguntas](int existentes) {
        perguntas.push_back(existentes);
        return false;
    };
    std::vector<fs::path> guardados;
    EXPECT_TRUE(
        RestaurarBackup(cripto_, chave, BackupABC(cripto_, chave), pasta, recusar, &guardados).empty());
    EXPECT_EQ(perguntas, std::vector<int>{2});
    EXPECT_EQ(Ler(pasta / "a.xml"), "a do usuario");
    EXPECT_EQ(Ler(pasta / "b.xml"), "B novo");
    EXPECT_EQ(guardados, std::vector<fs::path>{pasta / "a.xml.anterior"});
    EXPECT_EQ(Ler(pasta / "a.xml.anterior"), "a antigo");
    EXPECT_EQ(EntradasDaPasta(pasta), (std::vector<std::string>{"a.xml", "a.xml.anterior", "b.xml"}));
}

// The backup file itself: a disk that fills up midway leaves the earlier
// backup of that name whole.
TEST_F(BackupDeclaracao, BackupQueFalhaNoMeioMantemOAnterior) {
    const TBytes chave = cripto_->BytesAleatorios(32);
    const fs::path pasta = amb_.Raiz() / "pendrive";
    fs::create_directories(pasta);
    const std::string nome = NomeArquivoBackup(TCpf::DeTexto(CpfA), 2025);
    Escrever(pasta / nome, "backup antigo");
    EXPECT_EQ(
        CodigoSobLimiteDeArquivo(
            [&] { GravarBackup(pasta, TCpf::DeTexto(CpfA), 2025, BackupABC(cripto_, chave, 3000)); }, 200),
        "E-FS-002");
    EXPECT_EQ(Ler(pasta / nome), "backup antigo");
    EXPECT_EQ(EntradasDaPasta(pasta), std::vector<std::string>{nome});
}

}  // namespace
