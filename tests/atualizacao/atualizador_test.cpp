/*
 * Exercises the update path from the stored answers to an offer, through the choice of the
 * installer folder and the signed manifest, to a checked installer on disk. The preference tests
 * take the current moment as a parameter, so their results don't depend on the real clock. The
 * TDownload tests share a fixture that joins a curl client, a loopback server, fixed RSA keys and
 * a test certificate authority, and some of them swap one of those parts to force a failure. A
 * refusal is judged by its error text and, in several tests, also by the requests that reached the
 * server and by what stays in the folder.
 */
#include "atualizacao/atualizador.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <map>

#include "apoio/armazem_memoria.hpp"
#include "apoio/http_falso.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "atualizacao/arquitetura_teste.hpp"
#include "atualizacao/authenticode.hpp"
#include "atualizacao/chaves_teste.hpp"
#include "cripto/openssl.hpp"
#include "domain/tipos.hpp"
#include "infra/escrita_atomica.hpp"
#include "infra/armazem.hpp"
#include "infra/db.hpp"
#include "sync/atualizacao.hpp"
#include "sync/http_curl.hpp"
#include "apoio/servidor_falso.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
namespace t = teste;

// Sets environment variables for one test and puts the old values back.
class TAmbiente {
  public:
    // Saves the old value only on the first call for a name, so setting the same variable twice
    // still brings back what was there before the test. A null valor unsets the variable.
    void Definir(const char* nome, const char* valor) {
        if (!antigos_.count(nome)) {
            const char* v = getenv(nome);
            // nullopt records that the variable was not set, which is not the same as set to an
            // empty text; the destructor needs the difference to choose between setenv and
            // unsetenv.
            antigos_[nome] = v ? std::optional<std::string>(v) : std::nullopt;
        }
        if (valor)
            setenv(nome, valor, 1);
        else
            unsetenv(nome);
    }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT or
    // an exception.
    ~TAmbiente() {
        for (const auto& [nome, valor] : antigos_) {
            if (valor)
                setenv(nome.c_str(), valor->c_str(), 1);
            else
                unsetenv(nome.c_str());
        }
    }

  private:
    // Value of each touched variable before its first change; nullopt means it did not exist.
    std::map<std::string, std::optional<std::string>> antigos_;
};

// Gives a moment as a number of days with the time as the fraction, so adding 1 moves a whole day
// and 1.0 / 24 moves one hour.
double Dia(int ano, int mes, int dia, int hora = 0) {
    double v = 0;
    CodificarDataHora(ano, mes, dia, hora, 0, 0, v);
    return v;
}

// A skip silences the skipped version and the ones before it, while a newer version or a mandatory
// one is still offered.
TEST(TPreferenciasAtualizacao, PularSilenciaVersoesIguaisOuMaisVelhas) {
    auto armazem = std::make_shared<t::TArmazemEmMemoria>();
    TPreferenciasAtualizacao p(armazem);
    const double agora = Dia(2026, 3, 1, 10);
    p.Pular("0.3.0");
    // The exact text pins the stored format: both fields are written even when only one was
    // answered, and 0.0 stands for no postponement.
    EXPECT_EQ(armazem->textos["atualizacao.json"], R"({"pulada":"0.3.0","adiada_ate":0.0})");
    struct Caso {
        const char* versao;
        bool obrigatoria;
        bool oferece;
    };
    // With 0.3.0 skipped, 0.2.9 is older and stays silent, 0.3.1 is newer and is offered. The
    // fourth row repeats the skipped version with the mandatory flag, which alone turns the answer
    // to true.
    const Caso casos[] = {
        {"0.3.0", false, false}, {"0.2.9", false, false}, {"0.3.1", false, true},
        {"0.3.0", true, true},   {"1.0.0", false, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.versao);
        EXPECT_EQ(p.DeveOferecer(c.versao, c.obrigatoria, agora), c.oferece);
    }
    // A text that is not a version changes nothing and writes nothing.
    const int antes = armazem->gravacoes;
    // "0.4" has two numbers where a version needs three, so the earlier skip must survive it.
    p.Pular("0.4");
    EXPECT_EQ(p.Pulada(), "0.3.0");
    EXPECT_EQ(armazem->gravacoes, antes);
}

// The postponement counts from the moment passed in and its end is exclusive: 23 hours later the
// offer is still silent, exactly one day later it is back.
TEST(TPreferenciasAtualizacao, AdiarAteOMomentoExato) {
    auto armazem = std::make_shared<t::TArmazemEmMemoria>();
    const double agora = Dia(2026, 3, 1, 10);
    {
        TPreferenciasAtualizacao p(armazem);
        p.Adiar(1, agora);
        EXPECT_FALSE(p.DeveOferecer("0.3.0", false, agora + 23.0 / 24));
        EXPECT_TRUE(p.DeveOferecer("0.3.0", false, agora + 1));
        // Mandatory updates ignore the postponement and the skip.
        p.Pular("0.3.0");
        // At agora both the postponement and the skip of this very version are in force, so only
        // the mandatory flag can make this true.
        EXPECT_TRUE(p.DeveOferecer("0.3.0", true, agora));
    }
    // A new object reads what the last one saved.
    TPreferenciasAtualizacao outra(armazem);
    EXPECT_DOUBLE_EQ(outra.AdiadaAte(), agora + 1);
    EXPECT_EQ(outra.Pulada(), "0.3.0");
    // One postponement and one skip are loaded here, and either would silence 0.3.0 at agora; the
    // offer below therefore needs both to be cleared.
    outra.Limpar();
    EXPECT_TRUE(outra.DeveOferecer("0.3.0", false, agora));
    // Clearing writes a document with empty values instead of deleting it.
    EXPECT_EQ(armazem->textos["atualizacao.json"], R"({"pulada":"","adiada_ate":0.0})");
}

// An unreadable document must neither throw nor silence an offer: the object behaves as if no
// answer had been saved.
TEST(TPreferenciasAtualizacao, DocumentoCorrompidoValeComoAusente) {
    const double agora = Dia(2026, 3, 1);
    // The texts fail at different depths: nothing to parse, not JSON, JSON that is not an object,
    // fields of the wrong type, and a text field that does not hold a version.
    for (const char* texto : {"", "nao json", "[1]", R"({"pulada":5,"adiada_ate":"amanha"})",
                              R"({"pulada":"lixo","adiada_ate":0})"}) {
        SCOPED_TRACE(texto);
        auto armazem = std::make_shared<t::TArmazemEmMemoria>();
        armazem->textos["atualizacao.json"] = texto;
        TPreferenciasAtualizacao p(armazem);
        EXPECT_TRUE(p.DeveOferecer("0.3.0", false, agora));
        EXPECT_DOUBLE_EQ(p.AdiadaAte(), 0);
    }
    // Without a store the answers live in the object alone, and saving them is not an error.
    TPreferenciasAtualizacao semArmazem(nullptr);
    semArmazem.Adiar(3, agora);
    semArmazem.Pular("0.2.0");
    // The skip of 0.2.0 does not cover the newer 0.3.0, so the silence here comes from the
    // three-day postponement.
    EXPECT_FALSE(semArmazem.DeveOferecer("0.3.0", false, agora));
    EXPECT_EQ(semArmazem.Pulada(), "0.2.0");
}

// Two running copies answer the same offer, each through its own object read
// before the other's answer: the skip and the postponement both stay.
TEST(TPreferenciasAtualizacao, RespostasDeDuasCopiasFicamAsDuas) {
    // Declared before the databases so that it is destroyed after them, once both have let go of
    // the file.
    const t::TPastaTemporaria pasta("quenvar-preferencias");
    const fs::path arquivo = pasta.Caminho() / "quenvar.db";
    const double agora = Dia(2026, 3, 1, 10);
    // Two connections to one file stand in for two running copies of the program.
    TBancoQuenvar bancoA(arquivo);
    TBancoQuenvar bancoB(arquivo);
    TPreferenciasAtualizacao a(std::make_shared<TArmazemSqlite>(bancoA));
    TPreferenciasAtualizacao b(std::make_shared<TArmazemSqlite>(bancoB));
    ASSERT_TRUE(a.DeveOferecer("0.3.0", false, agora));
    ASSERT_TRUE(b.DeveOferecer("0.3.0", false, agora));

    a.Pular("0.3.0");
    b.Adiar(2, agora);
    // A fresh object has no earlier answers in memory, so it shows what the file really holds.
    TPreferenciasAtualizacao lida(std::make_shared<TArmazemSqlite>(bancoA));
    EXPECT_EQ(lida.Pulada(), "0.3.0");
    EXPECT_DOUBLE_EQ(lida.AdiadaAte(), agora + 2);
    // b had read the store before a saved the skip, so seeing it here shows that saving the
    // postponement took in the newer stored skip instead of overwriting it.
    EXPECT_EQ(b.Pulada(), "0.3.0");

    // The other order: a postponement saved before a skip stays as well.
    b.Limpar();
    a.Adiar(1, agora);
    b.Pular("0.4.0");
    // Read through the other connection this time, after a wrote the postponement and b the skip.
    TPreferenciasAtualizacao relida(std::make_shared<TArmazemSqlite>(bancoB));
    EXPECT_EQ(relida.Pulada(), "0.4.0");
    EXPECT_DOUBLE_EQ(relida.AdiadaAte(), agora + 1);
}

// A save that fails leaves the object showing what the store holds.
TEST(TPreferenciasAtualizacao, GravacaoQueFalhaNaoMudaOQueOObjetoMostra) {
    auto armazem = std::make_shared<t::TArmazemEmMemoria>();
    armazem->textos["atualizacao.json"] = R"({"pulada":"0.2.0","adiada_ate":0.0})";
    const double agora = Dia(2026, 3, 1, 10);
    TPreferenciasAtualizacao p(armazem);
    // Confirms the stored answer is in view before writes start to fail, so the later checks
    // compare against a known state.
    ASSERT_EQ(p.Pulada(), "0.2.0");
    armazem->falharGravacao = true;
    // The failure reaches the caller as the program's own exception; it is not swallowed.
    EXPECT_THROW(p.Pular("0.3.0"), EQuenvar);
    EXPECT_THROW(p.Adiar(1, agora), EQuenvar);
    EXPECT_EQ(p.Pulada(), "0.2.0");
    EXPECT_DOUBLE_EQ(p.AdiadaAte(), 0);
    // Either failed answer, had it stayed in memory, would have silenced this offer. The skip of
    // 0.2.0 that remains is older and does not.
    EXPECT_TRUE(p.DeveOferecer("0.3.0", false, agora));
}

// The folder comes from LOCALAPPDATA, then XDG_CACHE_HOME, then .cache under HOME. An empty or
// relative value in the first two is passed over for the next one, and with none left the call
// throws.
TEST(PastaAtualizacao, PastaDoProprioUsuarioNuncaTemporaria) {
    struct Caso {
        const char* nome;
        const char* localAppData;  // nullptr: unset
        const char* xdg;           // nullptr: unset
        const char* home;          // nullptr: unset
        const char* esperado;      // nullptr: no folder
    };
    // A relative value is not resolved against the current directory. With "./local" and
    // "cache/relativo" both relative, the result falls through to /casa/ana/.cache/Quenvar/update;
    // in the last row there is no HOME to fall to, so no folder is given.
    const Caso casos[] = {
        {"localappdata", "/dados/local", "/cache/xdg", "/casa/ana", "/dados/local/Quenvar/update"},
        {"localappdata vazio", "", "/cache/xdg", "/casa/ana", "/cache/xdg/Quenvar/update"},
        {"localappdata relativo", "dados/local", "/cache/xdg", "/casa/ana", "/cache/xdg/Quenvar/update"},
        {"os dois relativos", "./local", "cache/relativo", "/casa/ana", "/casa/ana/.cache/Quenvar/update"},
        {"xdg relativo", nullptr, "cache/relativo", "/casa/ana", "/casa/ana/.cache/Quenvar/update"},
        {"so o home", nullptr, nullptr, "/casa/ana", "/casa/ana/.cache/Quenvar/update"},
        {"sem home", nullptr, nullptr, nullptr, nullptr},
        {"relativo sem home", "local", nullptr, nullptr, nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Created inside the loop, so each case puts the variables back before the next one
        // starts.
        TAmbiente amb;
        // The temporary folder variables are set in every case to show that they are not a
        // fallback: the rows without a folder must throw although /tmp is on offer.
        amb.Definir("TMPDIR", "/tmp");
        amb.Definir("TEMP", "/tmp");
        amb.Definir("LOCALAPPDATA", c.localAppData);
        amb.Definir("XDG_CACHE_HOME", c.xdg);
        amb.Definir("HOME", c.home);
        if (c.esperado)
            EXPECT_EQ(PastaAtualizacao(), fs::path(c.esperado));
        else
            EXPECT_THROW(PastaAtualizacao(), EAtualizacao);
    }
}

// Under an open umask the missing folders on the way to the update folder
// are made the user's alone, not readable and writable by everyone.
TEST(TPastaAtualizacaoDisco, PastasQueFaltamSoDoUsuarioComQualquerUmask) {
    const t::TPastaTemporaria raiz("quenvar-umask");
    const fs::path pasta = raiz.Caminho() / "casa" / ".cache" / "Quenvar" / "update";
    // A zero umask removes no permission bits, so the 0700 expected below can only come from the
    // modes the code itself sets. The umask belongs to the whole process, which is why it is put
    // back right after the write.
    const mode_t mascara = ::umask(0);
    fs::path caminho;
    TPastaAtualizacaoDisco(pasta.string()).Gravar("0.3.0", {1}, caminho);
    ::umask(mascara);
    // Climbs from update through Quenvar and .cache to casa, and stops at the root, which existed
    // before the write and is not the code's to restrict.
    for (fs::path p = pasta; p != raiz.Caminho(); p = p.parent_path()) {
        SCOPED_TRACE(p.string());
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        // st_mode also carries the file type; the mask keeps only the permission bits.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

// The version becomes part of a file name, so it is validated first: "../../0.3.1" would otherwise
// point outside the update folder.
TEST(NomeDoInstalador, NomesEVersoes) {
    EXPECT_EQ(NomeDoInstalador("0.3.1"), "Quenvar-Setup-0.3.1.exe");
    for (const char* invalida : {"", "0.3", "0.3.1/../x", "../../0.3.1"}) {
        SCOPED_TRACE(invalida);
        EXPECT_THROW(NomeDoInstalador(invalida), EAtualizacao);
    }
    struct Caso {
        const char* caminho;
        const char* versao;
    };
    // The prefix must match in case, while the extension may be .exe or .EXE. A name with no
    // extension still gives its version, another extension gives an empty text, and so does a
    // version with only two numbers.
    const Caso casos[] = {
        {"/x/Quenvar-Setup-0.3.0.exe", "0.3.0"}, {"Quenvar-Setup-0.3.0.EXE", "0.3.0"},
        {"quenvar-setup-0.3.0.exe", ""},         {"Quenvar-Setup-0.3.exe", ""},
        {"Quenvar-Setup-0.3.0.msi", ""},         {"Quenvar-Setup-0.3.0", "0.3.0"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caminho);
        EXPECT_EQ(VersaoDoInstalador(c.caminho), c.versao);
    }
}

// The origin is compared without regard to case or surrounding spaces, and an empty origin does
// not count as the installer.
TEST(InstaladoPeloInstalador, Origens) {
    EXPECT_TRUE(InstaladoPeloInstalador(" INNO "));
    EXPECT_FALSE(InstaladoPeloInstalador("store"));
    EXPECT_FALSE(InstaladoPeloInstalador(""));
    // An empty reason means that automatic updates are available; the other origins get a text for
    // the user.
    EXPECT_EQ(MotivoSemAtualizacaoAutomatica("inno"), "");
    EXPECT_EQ(MotivoSemAtualizacaoAutomatica(" Store"),
              "Esta instalacao e atualizada pela loja de aplicativos.");
    EXPECT_EQ(MotivoSemAtualizacaoAutomatica("zip"), "Esta copia nao veio do instalador do Quenvar.");
}

TEST(TPastaAtualizacaoDisco, GravaSoParaOUsuarioEManterSomente) {
    const fs::path raiz = t::NovaPastaTemporaria("quenvar-pasta");
    const fs::path pasta = raiz / "Quenvar" / "update";
    // The trailing slash must not survive in Pasta(), or the path comparisons below would differ.
    TPastaAtualizacaoDisco p(pasta.string() + "/");
    EXPECT_EQ(p.Pasta(), pasta);
    EXPECT_FALSE(p.Existe("0.3.0"));
    // Existe answers false for a text that is not a version, while Caminho throws, since it has no
    // path to give.
    EXPECT_FALSE(p.Existe("lixo"));
    EXPECT_THROW(p.Caminho("0.3"), EAtualizacao);
    fs::path caminho;
    p.Gravar("0.3.0", {1, 2, 3}, caminho);
    EXPECT_EQ(caminho, pasta / "Quenvar-Setup-0.3.0.exe");
    EXPECT_TRUE(p.Existe("0.3.0"));
    EXPECT_EQ(t::LerArquivo(caminho), (t::TBytesTeste{1, 2, 3}));
    struct stat st {};
    ASSERT_EQ(stat(pasta.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(caminho.c_str(), &st), 0);
    // Only the group and other bits are checked on the file; the owner's bits are left open.
    EXPECT_EQ(st.st_mode & 0077, 0u);
    // Overwriting replaces the content.
    p.Gravar("0.3.0", {9}, caminho);
    EXPECT_EQ(t::LerArquivo(caminho), (t::TBytesTeste{9}));

    p.Gravar("0.3.1", {4}, caminho);
    // An old installer with an upper-case extension, an unrelated file and a folder named like an
    // installer: only the first may be removed by ManterSomente, along with the 0.3.0 written
    // above.
    t::GravarArquivo(pasta / "Quenvar-Setup-0.1.0.EXE", {5});
    t::GravarArquivo(pasta / "notas.txt", {6});
    fs::create_directory(pasta / "Quenvar-Setup-pasta.exe");
    p.ManterSomente("0.3.1");
    std::vector<std::string> nomes;
    for (const auto& e : fs::directory_iterator(pasta)) nomes.push_back(e.path().filename().string());
    // A directory is listed in no set order. The sort compares bytes, so the capital Q names come
    // before notas.txt.
    std::sort(nomes.begin(), nomes.end());
    EXPECT_EQ(nomes,
              (std::vector<std::string>{"Quenvar-Setup-0.3.1.exe", "Quenvar-Setup-pasta.exe", "notas.txt"}));
    p.Remover("0.3.1");
    EXPECT_FALSE(p.Existe("0.3.1"));
    fs::remove_all(raiz);
}

// A write that fails is told with the program's coded errors, never as a
// bare system error the windows cannot name: the download's own file
// refused by the atomic write, and the installer's name taken by a folder.
TEST(TPastaAtualizacaoDisco, FalhaDeEscritaVemComCodigo) {
    const fs::path raiz = t::NovaPastaTemporaria("quenvar-pasta");
    const fs::path pasta = raiz / "update";
    fs::path caminho;
    TPastaAtualizacaoDisco p(pasta.string());
    // A folder with the name used for the download in progress makes the first step of Gravar
    // fail, before the installer's final name is touched.
    fs::create_directories(pasta / "Quenvar-Setup-0.4.0.exe.baixando");
    try {
        p.Gravar("0.4.0", {1}, caminho);
        ADD_FAILURE() << "a folder in the download's place was replaced";
    } catch (const EEscritaArquivo& e) {
        EXPECT_EQ(e.Codigo, "escrita_arquivo");
    }
    // Cleared so that the next write gets past the first step and fails at the final name instead.
    fs::remove(pasta / "Quenvar-Setup-0.4.0.exe.baixando");
    // The inner folder keeps this one from being empty, so a plain remove could not clear it out
    // of the way.
    fs::create_directories(pasta / "Quenvar-Setup-0.4.0.exe" / "dentro");
    try {
        p.Gravar("0.4.0", {1}, caminho);
        ADD_FAILURE() << "a folder in the installer's place was replaced";
    } catch (const EAtualizacao& e) {
        EXPECT_EQ(e.Codigo, "atualizacao");
        // The message must name the full path of the installer, so the user can tell which file
        // was in the way.
        EXPECT_NE(std::string(e.what()).find((pasta / "Quenvar-Setup-0.4.0.exe").string()), std::string::npos);
    }
    fs::remove_all(raiz);
}

// ---- Download against the loopback platform ----

class TDownload : public ::testing::Test {
  protected:
    // The keys are shared by all tests of the suite. release() takes them out of their owning
    // pointers, so TearDownTestSuite has to free them.
    static void SetUpTestSuite() {
        release_ = t::ChaveRsaFixa(0).release();
        outra_ = t::ChaveRsaFixa(1).release();
    }
    static void TearDownTestSuite() {
        EVP_PKEY_free(release_);
        EVP_PKEY_free(outra_);
    }
    void SetUp() override {
        autoridade_ = t::AutoridadeDoProcesso();
        // Signing the test installers needs this external tool. GTEST_SKIP leaves SetUp here and
        // the test body does not run, but TearDown still does.
        if (!autoridade_) GTEST_SKIP() << "osslsigncode nao instalado";
        raiz_ = t::NovaPastaTemporaria("quenvar-download");
        pasta_ = std::make_shared<TPastaAtualizacaoDisco>((raiz_ / "update").string());
        auto curl = std::make_shared<THttpClientCurl>("Quenvar-Desktop");
        // The client is told to trust the fake server's authority, so the tests go over HTTPS with
        // certificate checks left on.
        curl->DefinirCaBundle(t::TServidorFalso::ArquivoCa());
        http_ = curl;
    }
    void TearDown() override {
        // raiz_ is empty when SetUp skipped the test before creating the folder.
        if (!raiz_.empty()) fs::remove_all(raiz_);
    }

    std::string Hash(const t::TBytesTeste& dados) { return BytesParaHex(cripto_->Sha256(dados)); }
    // Signs the text made of version, architecture and hash. A null chave means the genuine
    // release key; the other parameters let a test produce a valid signature made by the wrong key
    // or for the wrong version or build.
    std::string AssinaturaRelease(const std::string& versao, const std::string& hash,
                                  EVP_PKEY* chave = nullptr,
                                  const std::string& arch = t::kArquiteturaDoBuild) {
        return t::Base64Url(
            t::AssinarRs256(chave ? chave : release_, TextoAssinaturaRelease(versao, arch, hash)));
    }
    // Builds the object under test with the public half of release_ as its release key, so what
    // outra_ signs is refused. It takes http_ and pasta_ as they are now: a test that replaces
    // either must do so before this call.
    TAtualizador Atualizador(std::shared_ptr<IVerificadorAssinatura> verificador) {
        return TAtualizador(http_, cripto_, pasta_, std::move(verificador), "Pelvora",
                            t::Base64Url(t::Modulo(release_)), t::Base64Url(t::Expoente(release_)));
    }
    // Trusts the test authority's root, so an installer signed under another root is refused.
    std::shared_ptr<IVerificadorAssinatura> Verificador() {
        return std::make_shared<TVerificadorAuthenticode>(autoridade_->Raiz());
    }
    // Lists every name in the folder, pending files included. The error code makes a folder that
    // was not created yet count as empty instead of throwing.
    std::vector<std::string> Instaladores() {
        std::vector<std::string> nomes;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(raiz_ / "update", ec))
            nomes.push_back(e.path().filename().string());
        std::sort(nomes.begin(), nomes.end());
        return nomes;
    }

    fs::path raiz_;
    std::shared_ptr<TPastaAtualizacaoDisco> pasta_;
    std::shared_ptr<IHttpClient> http_;
    std::shared_ptr<ICripto> cripto_ = std::make_shared<TCriptoOpenSsl>();
    static EVP_PKEY* release_;
    static EVP_PKEY* outra_;
    // Stays null when the signing tool is missing; the fixture does not free it.
    const t::TAutoridadeTeste* autoridade_ = nullptr;
};

EVP_PKEY* TDownload::release_ = nullptr;
EVP_PKEY* TDownload::outra_ = nullptr;

TEST_F(TDownload, InstaladorGenuinoEAceitoEOsAntigosSaem) {
    t::TServidorFalso servidor;
    const auto inst = autoridade_->PeAssinado(t::ECertTeste::Bom);
    servidor.Rota("GET", "/cdn/instalador", {200, {}, std::string(inst.begin(), inst.end())});
    fs::path velho;
    // An older installer is put in place to show that a successful download clears it.
    pasta_->Gravar("0.2.0", {1}, velho);
    auto a = Atualizador(Verificador());
    const std::string hash = Hash(inst);
    // The hash goes in as upper case while the signature was made over the original text, so the
    // result also shows that the case of the manifest's hash does not matter.
    const TResultadoDownload r =
        a.Baixar("0.3.1", servidor.Url("/cdn/instalador"), Maiusculas(hash),
                 static_cast<int64_t>(inst.size()), AssinaturaRelease("0.3.1", hash));
    EXPECT_EQ(r.Erro, "");
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(fs::path(r.Caminho), raiz_ / "update" / "Quenvar-Setup-0.3.1.exe");
    EXPECT_EQ(t::LerArquivo(r.Caminho), inst);
    EXPECT_EQ(Instaladores(), (std::vector<std::string>{"Quenvar-Setup-0.3.1.exe"}));
    // The download is anonymous.
    const auto recebidas = servidor.Recebidas();
    ASSERT_EQ(recebidas.size(), 1u);
    EXPECT_EQ(recebidas[0].Cabecalho("Accept"), "application/octet-stream");
    EXPECT_FALSE(recebidas[0].Tem("Authorization"));
    EXPECT_FALSE(recebidas[0].Tem("X-Quenvar-Versao"));
}

// The whole way of an update over HTTPS: the signed manifest is fetched and
// verified against the platform's key set, then the installer it names is
// downloaded and checked.
TEST_F(TDownload, ConsultaEDownloadDePontaAPontaPelaPlataformaFalsa) {
    t::TServidorFalso servidor;
    EVP_PKEY* chaveUpd = outra_;  // the platform's update-signing key
    const auto inst = autoridade_->PeAssinado(t::ECertTeste::Bom);
    const std::string hash = Hash(inst);
    const std::string arch = t::kArquiteturaDoBuild;
    // The installer entry sits under the architecture tag of this build, which is how the client
    // finds the file meant for it.
    const std::string manifesto = R"({"versao":"0.3.1","canal":"estavel","arquivos":{")" + arch +
                                  R"(":{"url":")" + servidor.Url("/cdn/Quenvar-Setup-0.3.1.exe") +
                                  R"(","sha256":")" + hash + R"(","bytes":)" + std::to_string(inst.size()) +
                                  R"(,"assinatura":")" + AssinaturaRelease("0.3.1", hash) + R"("}}})";
    servidor.Rota("GET", "/api/quenvar/v1/.well-known/jwks.json",
                  t::TRespostaFalsa::Json(200, R"({"keys":[)" + t::Jwk(chaveUpd, "upd-1") + "]}"));
    // The full request target the client must produce, with the space in "Linux 6.1.0" sent as
    // %20.
    const std::string alvo =
        "/api/quenvar/v1/atualizacoes/?versao=0.2.1&arch=" + arch + "&canal=estavel&so=Linux%206.1.0";
    servidor.Rota("GET", "/cdn/Quenvar-Setup-0.3.1.exe", {200, {}, std::string(inst.begin(), inst.end())});
    const double agora = 46000;  // 2025-12-09

    struct Caso {
        const char* nome;
        std::string token;
        int32_t estado;
        std::string erro;
    };
    // The forged token uses this same header, so its kid does lead to a published key and the
    // refusal comes from the signature, not from a missing key.
    const std::string cabecalho = R"({"alg":"RS256","kid":"upd-1"})";
    std::string cab, corpo, ass;
    const std::string genuino = t::CriarJws(chaveUpd, cabecalho, manifesto);
    // Taken apart so that the alg-none case can join a changed header to the genuine body and
    // signature.
    SepararJws(genuino, cab, corpo, ass);
    const Caso casos[] = {
        {"forjado", t::CriarJws(release_, cabecalho, manifesto), 2,
         "manifesto nao verifica: assinatura nao confere"},
        {"alg-none", t::Base64Url(std::string(R"({"alg":"none","kid":"upd-1"})")) + "." + corpo + "." + ass,
         2, "manifesto nao verifica: algoritmo nao e RS256: none"},
        {"json-sem-assinatura", manifesto, 2, "manifesto nao verifica: token ilegivel"},
        {"genuino", genuino, 1, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        servidor.Rota("GET", alvo, t::TRespostaFalsa::Texto(200, "application/jose", c.token));
        // A new service for each token, so nothing kept from one check can help the next.
        TServicoAtualizacao servico(http_, cripto_, servidor.Url("/"), "0.2.1");
        const TResultadoConsulta r = servico.Consultar("", "Linux 6.1.0", agora);
        EXPECT_EQ(r.Erro, c.erro);
        ASSERT_EQ(r.Estado, c.estado);
    }
    TServicoAtualizacao servico(http_, cripto_, servidor.Url("/"), "0.2.1");
    // The route still serves the genuine token because that case is last in the table; reordering
    // the cases would break this step.
    const TResultadoConsulta r = servico.Consultar("", "Linux 6.1.0", agora);
    ASSERT_EQ(r.Estado, 1);
    const TArquivoAtualizacao& arq = r.Manifesto.Arquivo;
    auto a = Atualizador(Verificador());
    // The manifest's values go to the download unchanged: this call is where the two halves of the
    // update meet.
    const TResultadoDownload d = a.Baixar(r.Manifesto.Versao, arq.Url, arq.Sha256, arq.Bytes, arq.Assinatura);
    EXPECT_EQ(d.Erro, "");
    EXPECT_TRUE(d.Ok);
    EXPECT_EQ(t::LerArquivo(d.Caminho), inst);
    // Neither the check nor the download carries an API key.
    for (const auto& recebida : servidor.Recebidas()) EXPECT_FALSE(recebida.Tem("Authorization"));
}

// Each row breaks one thing and leaves the rest genuine, so the error text shows which check
// refused it. The request count tells checks made before the network (0) from those that need the
// downloaded bytes (1).
TEST_F(TDownload, TabelaDeAtaquesRecusados) {
    const auto bom = autoridade_->PeAssinado(t::ECertTeste::Bom);
    const auto semAssinatura = t::PeMinimo();
    auto adulterado = bom;
    // One flipped bit keeps the length the same, so the hash has to notice the change.
    adulterado[0x212] ^= 1;
    const auto nomeErrado = autoridade_->PeAssinado(t::ECertTeste::NomeErrado);
    const auto raizErrada = autoridade_->PeAssinado(t::ECertTeste::RaizErrada);
    const std::string hashBom = Hash(bom);

    struct Caso {
        const char* nome;
        t::TBytesTeste servido;
        std::string versao;
        std::string caminho;  // on the fake server; empty = not served (404)
        std::string sha256;
        int64_t bytes;
        std::string assinatura;  // empty = signed for versao and sha256
        std::string erro;
        size_t pedidos;
    };
    const std::string ok = "/cdn/instalador";
    // A bytes value of 0 turns the size comparison off. The single space in sem-assinatura-release
    // is needed because an empty text would make the loop sign the row. The last three rows carry
    // a matching hash and a genuine release signature, so only the check of the installer's own
    // certificate can refuse them.
    const Caso casos[] = {
        {"versao-invalida", bom, "0.3.1/../../x", ok, hashBom, 0, "", "versao invalida: 0.3.1/../../x", 0},
        {"sha-curto", bom, "0.3.1", ok, hashBom.substr(1), 0, "", "manifesto sem sha256 do instalador", 0},
        {"sem-assinatura-release", bom, "0.3.1", ok, hashBom, 0, " ", "manifesto sem assinatura de release",
         0},
        {"404", bom, "0.3.1", "", hashBom, 0, "", "download devolveu 404", 1},
        {"vazio", {}, "0.3.1", ok, hashBom, 0, "", "download vazio", 1},
        {"tamanho-divergente", bom, "0.3.1", ok, hashBom, static_cast<int64_t>(bom.size()) + 1, "",
         "tamanho divergente: " + std::to_string(bom.size()) + ", esperado " + std::to_string(bom.size() + 1),
         1},
        {"instalador-adulterado", adulterado, "0.3.1", ok, hashBom, 0, "", "sha256 divergente", 1},
        {"assinatura-release-de-outra-chave", bom, "0.3.1", ok, hashBom, 0,
         AssinaturaRelease("0.3.1", hashBom, outra_), "assinatura de release invalida", 1},
        {"assinatura-release-de-outra-versao", bom, "0.3.1", ok, hashBom, 0,
         AssinaturaRelease("0.3.0", hashBom), "assinatura de release invalida", 1},
        // The other build's installer, genuinely signed for that build.
        {"assinatura-release-de-outra-arquitetura", bom, "0.3.1", ok, hashBom, 0,
         AssinaturaRelease("0.3.1", hashBom, nullptr, t::kOutraArquitetura), "assinatura de release invalida",
         1},
        {"pe-sem-assinatura", semAssinatura, "0.3.1", ok, Hash(semAssinatura), 0, "",
         "assinatura recusada: arquivo sem assinatura", 1},
        {"pe-de-outra-editora", nomeErrado, "0.3.1", ok, Hash(nomeErrado), 0, "",
         "assinatura recusada: assinado por \"Outra Empresa SA\", esperado \"Pelvora\"", 1},
        {"pe-de-raiz-estranha", raizErrada, "0.3.1", ok, Hash(raizErrada), 0, "",
         "assinatura recusada: raiz do certificado nao confiavel", 1},
    };
    auto a = Atualizador(Verificador());
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new server per row starts the request count at zero.
        t::TServidorFalso servidor;
        if (!c.caminho.empty())
            servidor.Rota("GET", c.caminho, {200, {}, std::string(c.servido.begin(), c.servido.end())});
        const std::string ass =
            c.assinatura.empty() ? AssinaturaRelease(c.versao, Minusculas(c.sha256)) : c.assinatura;
        // The address is the same for every row; the 404 row differs only in having no route
        // registered for it.
        const TResultadoDownload r = a.Baixar(c.versao, servidor.Url(ok), c.sha256, c.bytes, ass);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Erro, c.erro);
        EXPECT_EQ(r.Caminho, "");
        EXPECT_EQ(servidor.Recebidas().size(), c.pedidos);
        // Nothing refused is left in the folder, not even a pending file.
        EXPECT_EQ(Instaladores(), std::vector<std::string>{});
    }
}

// The address and the verifier are checked before anything is sent, so a bad setup costs no
// download.
TEST_F(TDownload, ChecagensSemBytesAntesDeQualquerPedido) {
    t::TServidorFalso servidor;
    const std::string hash(64, 'a');
    {
        SCOPED_TRACE("http simples");
        auto a = Atualizador(Verificador());
        EXPECT_EQ(a.Baixar("0.3.1", "http://127.0.0.1:1/x", hash, 0, "abc").Erro,
                  "endereco do instalador nao e https");
    }
    {
        SCOPED_TRACE("sem verificador");
        // A missing verifier refuses the update; it does not mean that the installer's signature
        // is skipped.
        auto a = Atualizador(nullptr);
        EXPECT_EQ(a.Baixar("0.3.1", servidor.Url("/x"), hash, 0, "abc").Erro,
                  "sem verificador de assinatura");
    }
    // Counts connections, so even an opened connection without a request would show. It speaks for
    // the second case, as the first uses an address that is not this server's.
    EXPECT_EQ(servidor.Conexoes(), 0u);
}

TEST_F(TDownload, LimiteDeSanidadeContaByteABbyte) {
    t::TServidorFalso servidor;
    const t::TBytesTeste corpo(4096, 'x');
    servidor.Rota("GET", "/grande", {200, {}, std::string(corpo.begin(), corpo.end())});
    auto a = Atualizador(Verificador());
    // The body has 4096 bytes, one more than this limit.
    a.DefinirLimite(4095);
    EXPECT_EQ(a.Baixar("0.3.1", servidor.Url("/grande"), Hash(corpo), 0, "abc").Erro,
              "instalador acima do limite de sanidade");
    // At exactly the limit the size check passes and the next check speaks.
    a.DefinirLimite(4096);
    // "abc" is no valid release signature, so this error shows that both the size and the hash
    // checks were passed.
    EXPECT_EQ(a.Baixar("0.3.1", servidor.Url("/grande"), Hash(corpo), 0, "abc").Erro,
              "assinatura de release invalida");
}

TEST_F(TDownload, DownloadSemFimParaNoLimiteDeSanidade) {
    // A server that never stops sending: only a download that refuses the
    // body while it arrives ever comes back.
    auto http = std::make_shared<t::THttpFalso>();
    int pedacos = 0;
    // Plays the transfer by feeding pieces to the receiver; a false answer from it is the client's
    // way to end the transfer.
    http->AoReceber = [&pedacos](const std::string&, const TReceptorCorpo& receber) {
        const std::vector<uint8_t> pedaco(4096, 'x');
        // A bound for a broken download, far past any limit used here.
        for (pedacos = 0; pedacos < 100000;) {
            ++pedacos;
            if (!receber(pedaco.data(), pedaco.size())) break;
        }
        return t::THttpFalso::Resposta(200, "");
    };
    http_ = http;
    auto a = Atualizador(Verificador());
    a.DefinirLimite(10000);
    EXPECT_EQ(a.Baixar("0.3.1", "https://127.0.0.1:1/sem-fim", std::string(64, 'a'), 0, "abc").Erro,
              "instalador acima do limite de sanidade");
    // Two pieces fit (8192 bytes); the third would pass the limit and ends the transfer.
    EXPECT_EQ(pedacos, 3);
    // The refused transfer is not tried again.
    EXPECT_EQ(http->Pedidos.size(), 1u);
    EXPECT_EQ(Instaladores(), std::vector<std::string>{});
}

// An update folder whose written file vanishes at once, as when an
// antivirus takes it.
class TPastaAntivirus : public TPastaAtualizacaoDisco {
  public:
    using TPastaAtualizacaoDisco::TPastaAtualizacaoDisco;
    // Writes the pending file for real, then deletes it and returns its path as if all went well,
    // so the caller is the one to find it gone.
    fs::path GravarPendente(std::string_view versao, const TBytes& conteudo) override {
        const fs::path p = TPastaAtualizacaoDisco::GravarPendente(versao, conteudo);
        fs::remove(p);
        return p;
    }
};

TEST_F(TDownload, AntivirusQueRemoveOArquivo) {
    t::TServidorFalso servidor;
    const auto inst = autoridade_->PeAssinado(t::ECertTeste::Bom);
    servidor.Rota("GET", "/i", {200, {}, std::string(inst.begin(), inst.end())});
    // Replaced before Atualizador is called, since the folder is handed over at construction.
    pasta_ = std::make_shared<TPastaAntivirus>((raiz_ / "update").string());
    auto a = Atualizador(Verificador());
    const TResultadoDownload r =
        a.Baixar("0.3.1", servidor.Url("/i"), Hash(inst), 0, AssinaturaRelease("0.3.1", Hash(inst)));
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Erro.find("antivirus"), std::string::npos);
}

TEST(ModuloRelease, ChaveEmbutidaDe2048Bits) {
    // 2048 bits are 256 bytes, and 256 bytes take 342 Base64url characters without padding (2048 /
    // 6, rounded up).
    EXPECT_EQ(std::string(ModuloRelease).size(), 342u);
    EXPECT_EQ(Base64UrlDecodificar(ModuloRelease).size(), 256u);
    // The bytes 1, 0, 1 read as a big-endian number give 65537, the usual RSA public exponent.
    EXPECT_EQ(Base64UrlDecodificar(ExpoenteRelease), (TBytes{1, 0, 1}));
}

}  // namespace
}  // namespace quenvar
