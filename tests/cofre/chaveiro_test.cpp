/*
 * Drives TChaveiro, which keeps one 32-byte master key wrapped in two envelopes of a JSON
 * document, one opened by the password and one by the recovery code. The fixture holds an
 * in-memory store and a crypto double shared by the objects a test creates, so a second object
 * shows what really reached the store and the double shows which iteration counts were derived.
 * Tests set up or hand-write a document, damage it or make the store fail, then check the error
 * code, the message and that the stored text is unchanged. The last tests leave the fixture to use
 * OpenSSL, to check code normalisation alone, and to use a store that rolls back after the change
 * has run.
 */
#include "cofre/chaveiro.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>

#include "apoio/armazem_memoria.hpp"
#include "apoio/cripto_rapida.hpp"
#include "cofre/arquivo.hpp"
#include "cofre/codigo.hpp"
#include "cofre/falha.hpp"
#include "cripto/openssl.hpp"
#include "domain/tipos.hpp"

using namespace quenvar;

namespace {

using teste::TCriptoRapida;

const char* const Chave = "chaveiro.json";
// Expected for most kinds of damage, and also when setting up over a keychain that could not be
// read. The tests compare it whole, so a change of wording in the keychain must be repeated here.
const char* const Ilegivel =
    "O chaveiro do cofre esta ilegivel. Nao mexa no arquivo: restaure uma copia dele antes de criar um novo, "
    "ou "
    "todo backup ja feito fica inacessivel.";

// A fixed instant makes the stored creation time predictable: it must come out as
// 2025-04-10T09:30:00. CodificarDataHora delivers the value through its last argument.
double Momento() {
    double quando = 0;
    CodificarDataHora(2025, 4, 10, 9, 30, 0, quando);
    return quando;
}

class Chaveiro : public ::testing::Test {
  protected:
    // googletest builds a new fixture for each test, so texts, write counts and failure switches
    // start afresh, while objects made by Novo within one test see the same store.
    std::shared_ptr<teste::TArmazemEmMemoria> armazem = std::make_shared<teste::TArmazemEmMemoria>();
    std::shared_ptr<TCriptoRapida> cripto = std::make_shared<TCriptoRapida>();

    TChaveiro Novo() { return TChaveiro(armazem, cripto, Chave); }

    // Throws if nothing is stored yet, so call it after a set-up. nlohmann::json sorts member
    // names, so a document passed through here and Gravar loses its written order; the layout test
    // parses with ordered_json for that reason.
    nlohmann::json Documento() { return nlohmann::json::parse(armazem->textos.at(Chave)); }
    // Writes straight into the map instead of through the store's own operations, so gravacoes
    // does not move.
    void Gravar(const nlohmann::json& documento) { armazem->textos[Chave] = documento.dump(2); }

    // A password envelope of the given count, wrapping chaveMestra.
    nlohmann::json EnvelopeCom(const TBytes& chaveMestra, const std::string& senha, int64_t iteracoes) {
        // The salt and nonce are fresh for each envelope. At 16 and 12 bytes they become 32 and 24
        // hex digits in the document.
        const TBytes sal = cripto->BytesAleatorios(16), nonce = cripto->BytesAleatorios(12);
        TBytes tag;
        // The count is capped before narrowing to int: INT64_MAX derives with 1073741824, while
        // the envelope still records INT64_MAX. Within the accepted range, up to 10000000, the cap
        // changes nothing, so those envelopes really open.
        const TBytes k =
            cripto->DerivarPbkdf2(senha, sal, static_cast<int>(std::min<int64_t>(iteracoes, 1 << 30)), 32);
        // The associated text is authenticated with the ciphertext, so it must equal what
        // TChaveiro passes for this envelope; otherwise the right password would fail the tag
        // check. The call fills tag, which the return below then encodes.
        const TBytes cifrado = cripto->CifrarGcm(k, nonce, chaveMestra, TextoParaBytes("quenvar/mk/v1"), tag);
        return {{"sal", BytesParaHex(sal)},
                {"nonce", BytesParaHex(nonce)},
                {"cifrado", BytesParaHex(cifrado)},
                {"tag", BytesParaHex(tag)},
                {"iteracoes", iteracoes}};
    }
};

}  // namespace

TEST_F(Chaveiro, SemDocumentoNaoEstaConfigurado) {
    // Absent, empty and whitespace-only texts must all count as not configured, not as damaged.
    // The cast lets the braced list deduce one element type, since a bare nullptr would conflict
    // with the string literals.
    for (const char* texto : {static_cast<const char*>(nullptr), "", "  \r\n\t"}) {
        SCOPED_TRACE(texto ? texto : "(ausente)");
        armazem->textos.clear();
        if (texto) armazem->textos[Chave] = texto;
        TChaveiro chaveiro = Novo();
        EXPECT_FALSE(chaveiro.Configurado());
        // The braced list is built before the loop body starts, so the three actions have already
        // run, in order, when the first failure is checked.
        for (const TFalha& f : {Falha([&] { chaveiro.AbrirComSenha("senha"); }), Falha([&] {
                                    chaveiro.AbrirComCodigo("00000000-00000000-00000000-00000000");
                                }),
                                Falha([&] { chaveiro.NovoCodigoRecuperacao("senha"); })}) {
            EXPECT_EQ(f.codigo, "E-COFRE-001");
            EXPECT_EQ(f.mensagem, "Este cofre ainda nao foi configurado nesta maquina.");
        }
        EXPECT_THROW(chaveiro.AbrirComSenha("x"), ESemChaveiro);
    }
    // Clearing textos leaves the counter alone, so this one check covers the three rounds.
    EXPECT_EQ(armazem->gravacoes, 0);
}

TEST_F(Chaveiro, ConfigurarGravaODocumentoEAbreComSenhaECodigo) {
    TChaveiro chaveiro = Novo();
    const std::string codigo = chaveiro.Configurar("s3nha forte", Momento());
    EXPECT_TRUE(CodigoRecuperacaoValido(codigo));
    EXPECT_EQ(codigo, CodigoCanonico(codigo));
    EXPECT_EQ(chaveiro.CriadoEm(), "2025-04-10T09:30:00");
    EXPECT_TRUE(chaveiro.Configurado());
    // One derivation per envelope, password and recovery code, both at the default count.
    EXPECT_EQ(cripto->Iteracoes, (std::vector<int>{600000, 600000}));

    const std::string texto = armazem->textos.at(Chave);
    // rfind with position 0 can match only at the start, so this is a prefix test. It pins the
    // member order, the two-space indent and the fixed header values, which a comparison of parsed
    // values would miss.
    EXPECT_EQ(
        texto.rfind("{\n  \"versao\": 1,\n  \"criado_em\": \"2025-04-10T09:30:00\",\n  \"kdf\": "
                    "\"PBKDF2-HMAC-SHA256\",\n  \"cifra\": \"AES-256-GCM\",\n  \"senha\": {\n    \"sal\": \"",
                    0),
        0u)
        << texto;
    // ordered_json keeps the members as written, which the order check below depends on.
    const auto doc = nlohmann::ordered_json::parse(texto);
    for (const char* envelope : {"senha", "recuperacao"}) {
        SCOPED_TRACE(envelope);
        std::vector<std::string> membros;
        for (const auto& [nome, valor] : doc[envelope].items()) membros.push_back(nome);
        EXPECT_EQ(membros, (std::vector<std::string>{"sal", "nonce", "cifrado", "tag", "iteracoes"}));
        EXPECT_EQ(doc[envelope]["iteracoes"], 600000);
        EXPECT_EQ(doc[envelope]["sal"].get<std::string>().size(), 32u);
        // GCM ciphertext is as long as its input and the tag is stored apart, so the 32-byte
        // master key takes 64 hex digits.
        EXPECT_EQ(doc[envelope]["cifrado"].get<std::string>().size(), 64u);
    }

    const TBytes m = chaveiro.AbrirComSenha("s3nha forte");
    ASSERT_EQ(m.size(), 32u);
    // The letter O must be read as zero. If the generated code happens to hold no zero, this form
    // equals the first one and the check still passes.
    std::string comO = codigo;
    std::replace(comO.begin(), comO.end(), '0', 'O');
    std::string minusculo = SemSeparadores(codigo);
    std::transform(minusculo.begin(), minusculo.end(), minusculo.begin(),
                   [](char c) { return std::tolower(c); });
    // A person may retype the code without separators, in lower case or with stray blanks; each
    // form has to be normalised to the same text before derivation, or the key would differ.
    for (const std::string& forma : {codigo, minusculo, comO, "  " + codigo + "\n"}) {
        SCOPED_TRACE(forma);
        EXPECT_EQ(chaveiro.AbrirComCodigo(forma), m);
    }
    // A new object on the same store reads the document back.
    TChaveiro outro = Novo();
    EXPECT_TRUE(outro.Configurado());
    EXPECT_EQ(outro.CriadoEm(), "2025-04-10T09:30:00");
    EXPECT_EQ(outro.AbrirComSenha("s3nha forte"), m);
}

TEST_F(Chaveiro, SegredosErradosFalhamNaAutenticacao) {
    TChaveiro chaveiro = Novo();
    const std::string codigo = chaveiro.Configurar("senha", Momento());
    std::string outroCodigo = codigo;
    // Puts B in place of A and A in place of anything else, so the first character is certain to
    // change whatever code was generated.
    outroCodigo[0] = outroCodigo[0] == 'A' ? 'B' : 'A';
    const std::function<void()> casos[] = {
        [&] { chaveiro.AbrirComSenha("senha "); },  // used exactly as typed
        [&] { chaveiro.AbrirComSenha("Senha"); },       [&] { chaveiro.AbrirComCodigo(outroCodigo); },
        [&] { chaveiro.AbrirComCodigo(codigo + "0"); },  // malformed: used trimmed, fails the tag
        [&] { chaveiro.AbrirComCodigo("senha"); },
    };
    for (size_t i = 0; i < std::size(casos); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THROW(casos[i](), ECriptoAutenticacao);
    }
    // The single write is the set-up; failed openings leave the store alone.
    EXPECT_EQ(armazem->gravacoes, 1);
}

TEST_F(Chaveiro, TrocarSenhaENovoCodigoMantemOsBackupsLegiveis) {
    TChaveiro chaveiro = Novo();
    const std::string codigo = chaveiro.Configurar("antiga", Momento());
    // Not const because it is wiped at the end, after the last comparison that needs it.
    TBytes m = chaveiro.AbrirComSenha("antiga");
    TCofreArquivo cofre(cripto);
    TCabecalhoQnvb cabecalho;
    cabecalho.Cpf = "12345678909";
    // Encrypted once and never again in this test. It stays readable only if the later changes
    // rewrap the same master key instead of making a new one.
    const TBytes backup = cofre.Cifrar(m, cabecalho, TextoParaBytes("declaracao"));
    // Decrypts the one backup with whichever key an opening returned. The header read back is
    // discarded, since the recovered text is what proves the key.
    auto restaurar = [&](const TBytes& chave) {
        TCabecalhoQnvb lido;
        return BytesParaTexto(cofre.Decifrar(chave, backup, lido));
    };

    chaveiro.TrocarSenha("antiga", "nova");
    EXPECT_THROW(chaveiro.AbrirComSenha("antiga"), ECriptoAutenticacao);
    EXPECT_EQ(restaurar(chaveiro.AbrirComSenha("nova")), "declaracao");
    // The recovery envelope has to survive a password change, so the code issued at set-up still
    // works.
    EXPECT_EQ(restaurar(chaveiro.AbrirComCodigo(codigo)), "declaracao");

    const std::string novoCodigo = chaveiro.NovoCodigoRecuperacao("nova");
    EXPECT_NE(novoCodigo, codigo);
    // A new code replaces the old one; the password opening checked below must stay as it was.
    EXPECT_THROW(chaveiro.AbrirComCodigo(codigo), ECriptoAutenticacao);
    EXPECT_EQ(restaurar(chaveiro.AbrirComCodigo(novoCodigo)), "declaracao");
    EXPECT_EQ(restaurar(chaveiro.AbrirComSenha("nova")), "declaracao");

    // The changes were stored: a new object sees them, with the creation time kept.
    TChaveiro outro = Novo();
    EXPECT_EQ(outro.AbrirComSenha("nova"), m);
    EXPECT_EQ(outro.AbrirComCodigo(novoCodigo), m);
    EXPECT_EQ(outro.CriadoEm(), "2025-04-10T09:30:00");
    ApagarBytes(m);
}

TEST_F(Chaveiro, ErrosDeUsoNaoGravamNada) {
    TChaveiro vazio = Novo();
    struct Caso {
        const char* nome;
        std::function<void()> acao;
        const char* codigo;
        const char* mensagem;
    };
    // A password of blanks counts as empty, both at set-up and on change. These cases run on an
    // object with no keychain behind it.
    const Caso antes[] = {
        {"senha vazia", [&] { vazio.Configurar("", Momento()); }, "E-CRIPTO-002",
         "A senha do cofre nao pode ser vazia."},
        {"senha em branco", [&] { vazio.Configurar(" \t", Momento()); }, "E-CRIPTO-002",
         "A senha do cofre nao pode ser vazia."},
        // The new password is checked before anything else, even the keychain.
        {"nova senha em branco sem cofre", [&] { vazio.TrocarSenha("x", "  "); }, "E-CRIPTO-002",
         "A senha do cofre nao pode ser vazia."},
    };
    for (const auto& c : antes) {
        SCOPED_TRACE(c.nome);
        const TFalha f = Falha(c.acao);
        EXPECT_EQ(f.codigo, c.codigo);
        EXPECT_EQ(f.mensagem, c.mensagem);
    }
    EXPECT_EQ(armazem->gravacoes, 0);

    TChaveiro chaveiro = Novo();
    chaveiro.Configurar("senha", Momento());
    const std::string guardado = armazem->textos.at(Chave);
    // A null message means that only the code is compared. The second case uses another object, so
    // the refusal must come from the stored document and not from memory of having configured it.
    const Caso depois[] = {
        {"configurar de novo", [&] { chaveiro.Configurar("outra", Momento()); }, "E-COFRE-001",
         "Este cofre ja foi configurado. Criar outro tornaria ilegivel todo backup ja enviado."},
        {"configurar com outro objeto", [&] { Novo().Configurar("outra", Momento()); }, "E-COFRE-001",
         "Este cofre ja foi configurado. Criar outro tornaria ilegivel todo backup ja enviado."},
        {"trocar com senha errada", [&] { chaveiro.TrocarSenha("errada", "nova"); }, "E-CRIPTO-003", nullptr},
        {"nova senha vazia", [&] { chaveiro.TrocarSenha("senha", ""); }, "E-CRIPTO-002", nullptr},
        {"novo codigo com senha errada", [&] { chaveiro.NovoCodigoRecuperacao("errada"); }, "E-CRIPTO-003",
         nullptr},
    };
    for (const auto& c : depois) {
        SCOPED_TRACE(c.nome);
        const TFalha f = Falha(c.acao);
        EXPECT_EQ(f.codigo, c.codigo);
        if (c.mensagem) {
            EXPECT_EQ(f.mensagem, c.mensagem);
        }
    }
    EXPECT_THROW(chaveiro.Configurar("x", Momento()), EChaveiroExistente);
    EXPECT_EQ(armazem->gravacoes, 1);
    // Comparing the whole text as well as the write count shows that the refused actions left the
    // envelopes untouched.
    EXPECT_EQ(armazem->textos.at(Chave), guardado);
}

TEST_F(Chaveiro, ChaveiroDanificadoEhRecusadoEMantido) {
    TChaveiro original = Novo();
    original.Configurar("senha", Momento());
    auto doc = Documento();
    auto semTag = doc;
    // Drops one byte's two digits, leaving valid hexadecimal of the wrong length. This reaches the
    // length check, whereas the next case fails in decoding.
    semTag["senha"]["tag"] = doc["senha"]["tag"].get<std::string>().substr(2);
    auto hexRuim = doc;
    hexRuim["senha"]["sal"] = "zz";
    auto semSenha = doc;
    semSenha.erase("senha");
    auto versao2 = doc;
    versao2["versao"] = 2;

    struct Caso {
        const char* nome;
        std::string texto;
        const char* codigo;
        const char* mensagem;
    };
    // Valid JSON that is not an object has its own shorter message on reading. A newer version has
    // its own code, because the remedy is to update the application, not to restore a copy.
    const Caso casos[] = {
        {"nao e JSON", "{\"versao\": 1, \"senha\": {", "E-COFRE-001", Ilegivel},
        {"nao e objeto", "[1, 2]", "E-COFRE-001", "O chaveiro do cofre esta ilegivel."},
        {"objeto vazio", "{}", "E-COFRE-001", Ilegivel},
        {"envelope sem senha", semSenha.dump(), "E-COFRE-001", Ilegivel},
        {"tag cortada", semTag.dump(), "E-COFRE-001", Ilegivel},
        {"hexadecimal invalido", hexRuim.dump(), "E-COFRE-001", Ilegivel},
        {"versao mais nova", versao2.dump(), "E-COFRE-002",
         "Este chaveiro foi criado por uma versao mais nova do Quenvar. Atualize o aplicativo para "
         "continuar."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        armazem->textos[Chave] = c.texto;
        const int gravacoes = armazem->gravacoes;
        TChaveiro chaveiro = Novo();
        // Asking Configurado again after a failed opening must give the same failure. An answer of
        // false would make a damaged keychain look like a missing one and invite a new set-up.
        for (const TFalha& f :
             {Falha([&] { chaveiro.Configurado(); }), Falha([&] { chaveiro.AbrirComSenha("senha"); }),
              Falha([&] { chaveiro.Configurado(); })}) {
            EXPECT_EQ(f.codigo, c.codigo);
            EXPECT_EQ(f.mensagem, c.mensagem);
        }
        // Setting up over it is refused with the advice to restore a copy.
        const bool versaoNova = std::string(c.codigo) == "E-COFRE-002";
        for (const TFalha& f : {Falha([&] { chaveiro.Configurar("nova", Momento()); }),
                                Falha([&] { Novo().Configurar("nova", Momento()); })}) {
            EXPECT_EQ(f.codigo, c.codigo);
            EXPECT_EQ(f.mensagem, versaoNova ? c.mensagem : Ilegivel);
        }
        EXPECT_EQ(armazem->textos.at(Chave), c.texto);
        EXPECT_EQ(armazem->gravacoes, gravacoes);
    }
}

// The envelopes are independent: AbrirComCodigo must not demand a sound password envelope,
// although Configurado reports damage there as a failure. The code is then the remaining way to
// the master key.
TEST_F(Chaveiro, EnvelopeDeSenhaDanificadoAindaAbreComOCodigo) {
    TChaveiro original = Novo();
    const std::string codigo = original.Configurar("senha", Momento());
    const TBytes m = original.AbrirComSenha("senha");
    auto doc = Documento();
    doc["senha"]["cifrado"] = "";
    Gravar(doc);
    TChaveiro chaveiro = Novo();
    EXPECT_EQ(chaveiro.AbrirComCodigo(codigo), m);
    EXPECT_EQ(Falha([&] { chaveiro.AbrirComSenha("senha"); }).mensagem, Ilegivel);
}

TEST_F(Chaveiro, FalhaDeLeituraNaoViraCofreNovo) {
    Novo().Configurar("senha", Momento());
    const std::string guardado = armazem->textos.at(Chave);
    armazem->falharLeitura = true;
    TChaveiro chaveiro = Novo();
    // The second pass runs after a refused set-up, showing that the refusal did not reset the
    // remembered read failure to an empty state.
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        const TFalha f = Falha([&] { chaveiro.Configurado(); });
        EXPECT_EQ(f.codigo, "E-COFRE-001");
        EXPECT_EQ(f.mensagem, "O chaveiro do cofre nao pode ser lido agora: o banco esta ocupado");
        // A keychain that could not be read may still exist, so it has to be treated as present.
        // Creating another would replace the key that existing backups need.
        EXPECT_EQ(Falha([&] { chaveiro.Configurar("nova", Momento()); }).mensagem, Ilegivel);
    }
    armazem->falharLeitura = false;  // the same object does not load again
    EXPECT_EQ(Falha([&] { chaveiro.AbrirComSenha("senha"); }).codigo, "E-COFRE-001");
    EXPECT_EQ(armazem->textos.at(Chave), guardado);
    // A fresh object reads the store again and opens normally, so the failure belonged to the
    // earlier object and not to the document.
    EXPECT_EQ(Novo().AbrirComSenha("senha").size(), 32u);
}

TEST_F(Chaveiro, FalhaAoGravarNaoDeixaChaveMestraSemGuarda) {
    TChaveiro chaveiro = Novo();
    armazem->falharGravacao = true;
    // The store's own error code reaches the caller unchanged, not turned into a keychain code.
    EXPECT_EQ(Falha([&] { chaveiro.Configurar("senha", Momento()); }).codigo, "armazem_gravacao");
    // After the failed write the object must still count as not configured. Keeping the key in
    // memory would let backups be encrypted with a key that no stored envelope can recover, and
    // would also block the retry below.
    EXPECT_FALSE(chaveiro.Configurado());
    EXPECT_THROW(chaveiro.AbrirComSenha("senha"), ESemChaveiro);
    armazem->falharGravacao = false;
    const std::string codigo = chaveiro.Configurar("senha", Momento());
    const TBytes m = chaveiro.AbrirComSenha("senha");

    // Both changes must store the new envelope before adopting it in memory. Otherwise this object
    // would accept a password or code that is lost when it goes away.
    armazem->falharGravacao = true;
    EXPECT_THROW(chaveiro.TrocarSenha("senha", "nova"), EArmazem);
    EXPECT_THROW(chaveiro.NovoCodigoRecuperacao("senha"), EArmazem);
    EXPECT_EQ(chaveiro.AbrirComSenha("senha"), m);  // the object still matches the store
    EXPECT_EQ(chaveiro.AbrirComCodigo(codigo), m);
    EXPECT_THROW(chaveiro.AbrirComSenha("nova"), ECriptoAutenticacao);
}

TEST_F(Chaveiro, ContagemDeIteracoesLidaDoDocumento) {
    const TBytes m = cripto->BytesAleatorios(32);
    struct Caso {
        const char* nome;
        int64_t iteracoes;
        bool remover;
        bool abre;
    };
    // The accepted range is 1 to 10000000, tested at both ends and just outside them. For the
    // absent count the envelope is wrapped with 600000 before the member is erased, so it opens
    // only if the default is that same number.
    const Caso casos[] = {
        {"ausente vale 600000", 600000, true, true},
        {"outra contagem", 1000, false, true},
        {"minimo", 1, false, true},
        {"maximo", 10000000, false, true},
        {"zero", 0, false, false},
        {"negativa", -5, false, false},
        {"acima do maximo", 10000001, false, false},
        {"enorme", INT64_MAX, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The recovery envelope, kdf and cifra are left out, so opening by password must not
        // depend on them.
        nlohmann::json doc = {{"versao", 1}, {"criado_em", "2025-04-10T09:30:00"}};
        doc["senha"] = EnvelopeCom(m, "senha", c.iteracoes);
        if (c.remover) doc["senha"].erase("iteracoes");
        Gravar(doc);
        TChaveiro chaveiro = Novo();
        if (c.abre) {
            // EnvelopeCom has already derived a key on the same double; clearing leaves just the
            // counts used by the opening.
            cripto->Iteracoes.clear();
            EXPECT_EQ(chaveiro.AbrirComSenha("senha"), m);
            // Exactly one derivation with the document's count, so no second attempt with another
            // count took place.
            EXPECT_EQ(cripto->Iteracoes, std::vector<int>{static_cast<int>(c.iteracoes)});
        } else {
            cripto->Iteracoes.clear();
            const TFalha f = Falha([&] { chaveiro.AbrirComSenha("senha"); });
            EXPECT_EQ(f.codigo, "E-COFRE-001");
            EXPECT_NE(f.mensagem.find("numero de iteracoes fora do aceitavel"), std::string::npos)
                << f.mensagem;
            EXPECT_TRUE(cripto->Iteracoes.empty());  // refused before deriving
        }
    }
}

TEST_F(Chaveiro, ContagemDeIteracoesQueNaoEhInteiroEhRecusada) {
    const TBytes m = cripto->BytesAleatorios(32);
    struct Caso {
        const char* nome;
        nlohmann::json valor;
        bool abre;
    };
    // The envelope is really wrapped with 1000. Cutting 1000.5 down to 1000 would therefore open
    // it, so the refusal proves that fractions are not truncated. 1000.0 is stored as a
    // floating-point number yet has an exact integer value, and is accepted.
    const Caso casos[] = {
        {"inteiro escrito com fracao zero", 1000.0, true},
        {"fracao", 1000.5, false},
        {"fracao enorme", 1e300, false},
        {"texto", "600000", false},
        {"nulo", nullptr, false},
        {"booleano", true, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        nlohmann::json doc = {{"versao", 1}, {"criado_em", "2025-04-10T09:30:00"}};
        doc["senha"] = EnvelopeCom(m, "senha", 1000);
        // Replaces the count after wrapping; key, salt and tag stay correct, so the count is the
        // sole reason for a refusal.
        doc["senha"]["iteracoes"] = c.valor;
        Gravar(doc);
        TChaveiro chaveiro = Novo();
        cripto->Iteracoes.clear();
        if (c.abre) {
            EXPECT_EQ(chaveiro.AbrirComSenha("senha"), m);
            EXPECT_EQ(cripto->Iteracoes, std::vector<int>{1000});
        } else {
            // Not taken as the default, which would pass for a wrong password.
            const TFalha f = Falha([&] { chaveiro.AbrirComSenha("senha"); });
            EXPECT_EQ(f.codigo, "E-COFRE-001");
            EXPECT_NE(f.mensagem.find("numero de iteracoes"), std::string::npos) << f.mensagem;
            EXPECT_TRUE(cripto->Iteracoes.empty());
        }
    }
}

// Repeats the round trip with real cryptography. Opening through a second object and a second
// crypto instance shows that the stored document plus the secret is enough.
TEST(ChaveiroReal, ConfiguraEAbreComCriptografiaReal) {
    auto armazem = std::make_shared<teste::TArmazemEmMemoria>();
    TChaveiro chaveiro(armazem, std::make_shared<TCriptoOpenSsl>(), Chave);
    const std::string codigo = chaveiro.Configurar("s3nha", Momento());
    TChaveiro outro(armazem, std::make_shared<TCriptoOpenSsl>(), Chave);
    const TBytes m = outro.AbrirComSenha("s3nha");
    EXPECT_EQ(m.size(), 32u);
    EXPECT_EQ(outro.AbrirComCodigo(codigo), m);
}

TEST(CodigoCanonico, FormaAgrupadaOuTextoAparado) {
    // Fixed bytes make the expected code the same on every run.
    const std::string codigo = FormatarCodigoRecuperacao(TBytes(20, 0x5A));
    struct Caso {
        std::string texto;
        std::string canonico;
    };
    // Text that forms a valid code comes back in grouped form, with or without its separators on
    // input. Anything else is merely trimmed and keeps its inner spaces, so it can still be tried
    // as a secret and fail authentication.
    const Caso casos[] = {
        {codigo, codigo},
        {" " + SemSeparadores(codigo) + "\n", codigo},
        {"  nao e codigo  ", "nao e codigo"},
        {"", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(CodigoCanonico(c.texto), c.canonico);
    }
}

namespace quenvar {
namespace {

// A store whose unit of change is rolled back after the change ran, as a
// COMMIT that fails (busy past its wait, a full disk) leaves it.
class TArmazemQueDesfaz : public teste::TArmazemEmMemoria {
  public:
    // While false, changes stay applied; tests turn it on just for the change that should be
    // undone.
    bool Desfazer = false;
    // Copies the texts, lets the change run to its end and then puts the copy back before
    // throwing. The writes inside the change therefore succeed, and the failure becomes known only
    // after it returns.
    void Alterar(const std::function<void()>& acao) override {
        const auto antes = textos;
        acao();
        if (!Desfazer) return;
        textos = antes;
        throw EArmazem("armazem_gravacao", "o banco esta ocupado");
    }
};

// A rolled-back set-up or password change leaves no master key or envelope
// in the object that the store does not hold.
TEST(ChaveiroDesfeito, AlteracaoDesfeitaNaoFicaNaMemoria) {
    const auto armazem = std::make_shared<TArmazemQueDesfaz>();
    TChaveiro chaveiro(armazem, std::make_shared<TCriptoRapida>(), Chave);
    // Unlike falharGravacao, this fails after the write has succeeded. An object that took over
    // the new key inside the change, right after writing, would pass the write-failure test and be
    // caught here.
    armazem->Desfazer = true;
    EXPECT_THROW(chaveiro.Configurar("senha", Momento()), EArmazem);
    EXPECT_FALSE(chaveiro.Configurado());
    EXPECT_ANY_THROW(chaveiro.AbrirComSenha("senha"));

    // A set-up on the same object must now succeed, and it provides the stored state that the
    // undone password change has to fall back to.
    armazem->Desfazer = false;
    chaveiro.Configurar("senha", Momento());
    armazem->Desfazer = true;
    EXPECT_THROW(chaveiro.TrocarSenha("senha", "nova"), EArmazem);
    EXPECT_ANY_THROW(chaveiro.AbrirComSenha("nova"));
    // The old password still opens, so the object kept the envelope that the store was rolled back
    // to.
    EXPECT_FALSE(chaveiro.AbrirComSenha("senha").empty());
}

}  // namespace
}  // namespace quenvar
