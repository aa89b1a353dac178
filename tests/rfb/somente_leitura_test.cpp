// Quenvar only ever reads the declaration program's folders: loading a whole
// office (every exercise, every declaration, rules and analyses, the office
// portfolio, reports and backups written elsewhere) must leave the installation tree exactly as it
// was: the same files and folders, the same bytes, the same modification
// times and permissions.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analise/caixa.hpp"
#include "analise/patrimonio.hpp"
#include "analise/serie.hpp"
#include "cofre/backup_declaracao.hpp"
#include "cripto/openssl.hpp"
#include "gerador/gerador.hpp"
#include "gestao/servico.hpp"
#include "infra/db.hpp"
#include "infra/fs.hpp"
#include "regras/motor.hpp"
#include "regras/parametros.hpp"
#include "relatorio/servico.hpp"
#include "apoio/ambiente_pgd.hpp"
#include "rfb/leitor.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::TAmbientePgd;

// What is recorded of one entry of the tree. Bytes stay empty for a file the
// test itself cannot read (the generator makes one unreadable).
struct TEntrada {
    bool Pasta = false;
    fs::file_time_type Modificado;
    fs::perms Permissoes = fs::perms::none;
    std::optional<std::string> Bytes;

    friend bool operator==(const TEntrada&, const TEntrada&) = default;
};

using TFoto = std::map<std::string, TEntrada>;

// Every file and folder below raiz, the root itself included, by relative
// path. Symbolic links are not followed, so a link would show as a change of
// kind rather than lead outside.
TFoto Fotografar(const fs::path& raiz) {
    TFoto foto;
    auto registrar = [&foto, &raiz](const fs::path& caminho) {
        TEntrada e;
        const fs::file_status estado = fs::symlink_status(caminho);
        e.Pasta = fs::is_directory(estado);
        e.Permissoes = estado.permissions();
        e.Modificado = fs::last_write_time(caminho);
        if (!e.Pasta) {
            std::ifstream arquivo(caminho, std::ios::binary);
            if (arquivo)
                e.Bytes.emplace(std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>());
        }
        foto[fs::relative(caminho, raiz).generic_string()] = std::move(e);
    };
    registrar(raiz);
    for (const auto& entrada : fs::recursive_directory_iterator(raiz)) registrar(entrada.path());
    return foto;
}

// One line per difference, so a failure names what was touched.
std::vector<std::string> Diferencas(const TFoto& antes, const TFoto& depois) {
    std::vector<std::string> lista;
    for (const auto& [caminho, e] : antes) {
        const auto it = depois.find(caminho);
        if (it == depois.end()) {
            lista.push_back("removido: " + caminho);
            continue;
        }
        const TEntrada& d = it->second;
        if (d.Pasta != e.Pasta) lista.push_back("mudou de tipo: " + caminho);
        if (d.Bytes != e.Bytes) lista.push_back("bytes alterados: " + caminho);
        if (d.Modificado != e.Modificado) lista.push_back("data de modificacao alterada: " + caminho);
        if (d.Permissoes != e.Permissoes) lista.push_back("permissoes alteradas: " + caminho);
    }
    for (const auto& par : depois)
        if (!antes.count(par.first)) lista.push_back("criado: " + par.first);
    return lista;
}

TEST(SomenteLeitura, CarregarOEscritorioInteiroNaoAlteraAsInstalacoes) {
    TAmbientePgd ambiente;
    // Where the declaration program installs for one user, so that every
    // service finds the installations on its own.
    const fs::path raiz = ambiente.Home() / "ProgramasRFB";
    TOpcoesGerador opcoes;
    opcoes.Exercicios = {2023, 2024, 2025};
    opcoes.Declarantes = 12;
    opcoes.Semente = 19;
    const TResultadoGerador gerado = GerarInstalacoes(raiz, opcoes);
    std::set<TCasoGerado> casos;
    for (const TDeclaranteGerado& d : gerado.Declarantes) casos.insert(d.Caso);
    ASSERT_EQ(casos.size(), 9u) << "the office must hold every reading situation";

    const TFoto antes = Fotografar(raiz);
    ASSERT_GT(antes.size(), 40u);

    // Every exercise's index and every taxpayer's declaration through the
    // reader facade, then the analyses and the rules over each one read.
    const auto sistema = std::make_shared<TFileSystemWindows>();
    TLeitorRfb leitor(sistema, raiz.string());
    ASSERT_EQ(leitor.Exercicios(), (std::vector<int>{2025, 2024, 2023}));
    std::map<std::string, std::map<int, TLeituraDeclaracao>> leituras;
    for (const int exercicio : leitor.Exercicios()) {
        std::vector<TItemIndice> indice;
        TErroDominio erro;
        ASSERT_TRUE(leitor.LerIndice(exercicio, indice, erro)) << erro.Detalhe;
        std::set<std::string> cpfs;
        for (const TItemIndice& item : indice) cpfs.insert(item.NomePasta());
        for (const TDeclaranteGerado& d : gerado.Declarantes)
            if (d.Exercicio == exercicio) cpfs.insert(d.Cpf);
        for (const std::string& cpf : cpfs)
            leituras[cpf][exercicio] = leitor.LerDeclaracao(exercicio, TCpf::DeTexto(cpf));
    }
    const TMotorRegras motor(std::make_shared<TParametrosRegras>());
    std::vector<std::pair<std::string, int>> lidas;
    for (const auto& [cpf, anos] : leituras) {
        std::vector<TDeclaracaoDoAno> serie;
        for (const auto& [exercicio, leitura] : anos) {
            serie.push_back({exercicio, leitura.Declaracao.get()});
            if (!leitura.Ok()) continue;
            lidas.emplace_back(cpf, exercicio);
            const auto anterior = anos.find(exercicio - 1);
            TContextoAvaliacao contexto;
            contexto.Declaracao = leitura.Declaracao.get();
            contexto.Caixa = TAnalisadorCaixa().Analisar(*leitura.Declaracao);
            contexto.Patrimonio = TAnalisadorPatrimonio().Analisar(
                leitura.Declaracao.get(),
                anterior == anos.end() ? nullptr : anterior->second.Declaracao.get());
            contexto.TemArquivoRec = leitura.TemArquivoRec;
            contexto.DataReferencia = 46000;
            (void)motor.Avaliar(contexto);
        }
        (void)TMontadorDeSerie().Montar(cpf, "", serie, 2025, 3);
    }
    ASSERT_GT(lidas.size(), 20u);

    // The office portfolio of the newest exercise, as the office window loads it.
    TBancoQuenvar banco(":memory:");
    TServicoGestao gestao(sistema, banco, ambiente.Armazem());
    gestao.Relogio = [] { return 46000.5; };
    TCarteira carteira;
    TErroDominio erroCarteira;
    ASSERT_TRUE(gestao.CarregarCarteira(carteira, erroCarteira)) << erroCarteira.Detalhe;
    EXPECT_FALSE(carteira.empty());

    // The three reports of every declaration read, written into the reports
    // folder, and a backup of its files written and restored elsewhere.
    TServicoRelatorios relatorios(sistema);
    relatorios.Relogio = [] { return TDataHora::DeCampos(2026, 3, 10, 9, 30); };
    const auto cripto = std::make_shared<TCriptoOpenSsl>();
    const TBytes chaveMestra = cripto->BytesAleatorios(32);
    const fs::path backups = ambiente.Raiz() / "backups";
    fs::create_directories(backups);  // the folder the user chose
    int pdfs = 0;
    for (const auto& [cpf, exercicio] : lidas) {
        SCOPED_TRACE(cpf + " " + std::to_string(exercicio));
        const TCpf tcpf = TCpf::DeTexto(cpf);
        std::vector<fs::path> caminhos;
        TErroDominio erro;
        if (exercicio == 2025) {
            EXPECT_TRUE(relatorios.GerarTodos("Contribuinte", exercicio, tcpf, caminhos, erro))
                << erro.Mensagem;
            pdfs += static_cast<int>(caminhos.size());
        }

        std::string recibo;
        const std::vector<fs::path> arquivos =
            ArquivosDaDeclaracao(sistema, exercicio, recibo, tcpf, raiz.string());
        ASSERT_FALSE(arquivos.empty());
        const TBytes dados =
            MontarBackupCifrado(cripto, *sistema, chaveMestra, tcpf, exercicio, recibo, arquivos, 46000.5);
        const fs::path arquivoBackup = GravarBackup(backups, tcpf, exercicio, dados);
        const fs::path restauro = ambiente.Raiz() / "restaurados" / (cpf + "-" + std::to_string(exercicio));
        fs::create_directories(restauro);
        const std::vector<fs::path> restaurados =
            RestaurarBackup(cripto, chaveMestra, sistema->ReadAllBytes(arquivoBackup), restauro);
        ASSERT_EQ(restaurados.size(), arquivos.size());
        for (size_t i = 0; i < arquivos.size(); ++i)
            EXPECT_EQ(sistema->ReadAllBytes(restaurados[i]), sistema->ReadAllBytes(arquivos[i]));
    }
    EXPECT_GT(pdfs, 0);

    const std::vector<std::string> diferencas = Diferencas(antes, Fotografar(raiz));
    EXPECT_TRUE(diferencas.empty()) << ::testing::PrintToString(diferencas);
}

// The comparison itself must see each kind of change, or the test above
// proves nothing.
TEST(SomenteLeitura, AFotografiaVeCadaTipoDeAlteracao) {
    TAmbientePgd ambiente;
    const fs::path raiz = ambiente.Raiz() / "rfb";
    struct Caso {
        const char* nome;
        void (*alterar)(const fs::path&);
        const char* esperado;
    };
    const Caso casos[] = {
        {"bytes com a mesma data",
         [](const fs::path& r) {
             const auto quando = fs::last_write_time(r / "a" / "x.xml");
             std::ofstream(r / "a" / "x.xml", std::ios::binary) << "<classe/>!";
             fs::last_write_time(r / "a" / "x.xml", quando);
         },
         "bytes alterados: a/x.xml"},
        {"so a data",
         [](const fs::path& r) {
             fs::last_write_time(r / "a" / "x.xml",
                                 fs::last_write_time(r / "a" / "x.xml") + std::chrono::seconds(2));
         },
         "data de modificacao alterada: a/x.xml"},
        {"arquivo novo", [](const fs::path& r) { std::ofstream(r / "a" / "novo.tmp") << ""; },
         "criado: a/novo.tmp"},
        {"arquivo removido", [](const fs::path& r) { fs::remove(r / "a" / "x.xml"); }, "removido: a/x.xml"},
        {"permissoes",
         [](const fs::path& r) {
             fs::permissions(r / "a" / "x.xml", fs::perms::others_write, fs::perm_options::add);
         },
         "permissoes alteradas: a/x.xml"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        fs::remove_all(raiz);
        fs::create_directories(raiz / "a");
        std::ofstream(raiz / "a" / "x.xml", std::ios::binary) << "<classe/>";
        const TFoto antes = Fotografar(raiz);
        EXPECT_TRUE(Diferencas(antes, Fotografar(raiz)).empty());
        c.alterar(raiz);
        const std::vector<std::string> diferencas = Diferencas(antes, Fotografar(raiz));
        EXPECT_NE(std::find(diferencas.begin(), diferencas.end(), c.esperado), diferencas.end())
            << ::testing::PrintToString(diferencas);
    }
}

}  // namespace
}  // namespace quenvar
