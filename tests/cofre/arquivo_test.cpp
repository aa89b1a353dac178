/*
 * Checks the encrypted backup format: the header's JSON, the bytes Cifrar writes, and how
 * Decifrar, LerCabecalho and LerArquivo refuse damaged, foreign or oversized files. Many tests
 * write a file with Cifrar, alter its bytes or length, and hand it to a reader inside Falha, which
 * turns the exception into a code and message to compare. Their offsets rest on one layout: magic
 * and format (5 bytes), big-endian header length (4), header (n), nonce (12), wrapped key (32),
 * tag (16), nonce (12), ciphertext, tag (16). A file is therefore n plus the content plus 97 bytes
 * long.
 */
#include "cofre/arquivo.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <iterator>

#include "cofre/falha.hpp"
#include "cripto/openssl.hpp"
#include "apoio/ambiente_pgd.hpp"

using namespace quenvar;

namespace {

// Real cryptography whose random bytes come from a script, so that a written
// file can be compared byte for byte.
class TCriptoRoteiro : public TCriptoOpenSsl {
  public:
    std::deque<TBytes> Aleatorios;
    // A scripted entry is returned whole, whatever quantity was asked for, so the queue must hold
    // values of the right lengths in the order Cifrar draws them. Once it is empty, calls fall
    // back to real random bytes, which is what tests without a script get.
    TBytes BytesAleatorios(int quantidade) override {
        if (Aleatorios.empty()) return TCriptoOpenSsl::BytesAleatorios(quantidade);
        TBytes b = Aleatorios.front();
        Aleatorios.pop_front();
        return b;
    }
};

// A file that cannot be opened gives an empty vector and no error, so a missing example file has
// to be told apart by checking for emptiness.
TBytes LerArquivo(const std::string& nome) {
    std::ifstream f(std::string(QUENVAR_DADOS_TESTE) + "/cofre/" + nome, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(f), {});
}

// Values count up from inicio and wrap at 256: Sequencia(3, 1000) holds 255 at index 252 and 0 at
// index 253.
TBytes Sequencia(uint8_t inicio, size_t n) {
    TBytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(inicio + i);
    return b;
}

// The example file's header and content (see gerar-backup-exemplo.py).
const std::string ConteudoExemplo =
    "Declara\xC3\xA7\xC3\xA3o de teste \xE2\x80\x94 conte\xC3\xBA"
    "do do backup\n";

// V, Kid and Sha256Conteudo keep their defaults. Cifrar sets the version and the hash itself, so a
// test that compares a header read back must fill those two in first. With them set, the JSON
// takes 210 bytes, which is the n of the worked numbers in the tests below.
TCabecalhoQnvb CabecalhoExemplo() {
    TCabecalhoQnvb c;
    c.App = "Quenvar";
    c.Cpf = "12345678909";
    c.Exercicio = 2025;
    c.Recibo = "1234567890";
    c.CriadoEm = "2025-04-10T09:30:00";
    return c;
}

// Truncado and SemConteudo come with the same code, E-COFRE-003, so only the message tells a file
// cut before the ciphertext from one with no content left.
const char* const Truncado =
    "O arquivo de backup termina antes do esperado. Ele pode ter sido copiado pela metade.";
const char* const SemConteudo =
    "O arquivo de backup nao tem conteudo. Ele pode ter sido copiado pela metade.";
const char* const TamanhoInvalido = "O cabecalho do backup tem tamanho invalido.";

class CofreArquivo : public ::testing::Test {
  protected:
    // Must stay declared before cofre: members are initialised in declaration order and cofre is
    // built from this pointer. Both hold the same object, so a test can still fill the script
    // after the vault exists.
    std::shared_ptr<TCriptoRoteiro> cripto = std::make_shared<TCriptoRoteiro>();
    TCofreArquivo cofre{cripto};
    TBytes chave = Sequencia(0, 32);
};

}  // namespace

// The layout is fixed to the byte: keys in alphabetical order, no blanks, and empty fields written
// rather than left out. Other tests depend on this when they compute offsets from the size of
// CabecalhoParaJson's result.
TEST(CabecalhoJson, FormaCanonica) {
    TCabecalhoQnvb c = CabecalhoExemplo();
    c.Recibo = "";
    c.V = 1;
    c.Sha256Conteudo = std::string(64, 'a');
    const std::string json = CabecalhoParaJson(c);
    EXPECT_EQ(json.size(), 200u);
    EXPECT_EQ(json,
              "{\"app\":\"Quenvar\",\"cpf\":\"12345678909\",\"criado_em\":\"2025-04-10T09:30:00\","
              "\"exercicio\":2025,"
              "\"kid\":\"\",\"recibo\":\"\",\"sha256_conteudo\":\"" +
                  std::string(64, 'a') + "\",\"v\":1}");
    EXPECT_EQ(JsonParaCabecalho(json), c);
}

TEST(CabecalhoJson, EscapesByteAByte) {
    struct Caso {
        std::string cpf;
        std::string escrito;
    };
    const Caso casos[] = {
        {"a\"b", "a\\\"b"},
        {"a\tb", "a\\tb"},
        {"\b\n\f\r\\", "\\b\\n\\f\\r\\\\"},
        {std::string(1, '\x01'), "\\u0001"},
        {std::string(1, '\x1F'), "\\u001F"},
        {std::string(1, '\0'), "\\u0000"},
        {"/\x7F", "/\x7F"},
        {"S\xC3\xA3o \xE2\x80\x94", "S\xC3\xA3o \xE2\x80\x94"},  // UTF-8 passes through
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.escrito);
        TCabecalhoQnvb cab;
        cab.Cpf = c.cpf;
        const std::string json = CabecalhoParaJson(cab);
        EXPECT_EQ(
            json,
            "{\"app\":\"\",\"cpf\":\"" + c.escrito +
                "\",\"criado_em\":\"\",\"exercicio\":0,\"kid\":\"\",\"recibo\":\"\",\"sha256_conteudo\":"
                "\"\",\"v\":0}");
        // The std::string comparison includes embedded zero bytes, so the case with a lone NUL
        // checks that it is neither dropped nor taken as the end of the text.
        EXPECT_EQ(JsonParaCabecalho(json).Cpf, c.cpf);  // and a JSON reader reads it back
    }
}

TEST(CabecalhoJson, LeituraTolerante) {
    const TCabecalhoQnvb vazio = JsonParaCabecalho("{}");
    EXPECT_EQ(vazio, TCabecalhoQnvb{});
    // Each field is judged alone: a wrong type or a number too large for an int leaves that field
    // at its default, while app is still read and the unknown key is ignored. Only text that is
    // not a valid JSON object in valid UTF-8 makes the whole read fail, as the loop below shows.
    const TCabecalhoQnvb c =
        JsonParaCabecalho("{\"v\":\"1\",\"exercicio\":99999999999,\"cpf\":123,\"app\":\"x\",\"extra\":[1]}");
    EXPECT_EQ(c.V, 0);
    EXPECT_EQ(c.Exercicio, 0);
    EXPECT_EQ(c.Cpf, "");
    EXPECT_EQ(c.App, "x");
    for (const char* texto : {"", "[]", "\"texto\"", "{\"v\":1", "{\"cpf\":\"\xFF\"}"}) {
        SCOPED_TRACE(texto);
        const TFalha f = Falha([&] { JsonParaCabecalho(texto); });
        EXPECT_EQ(f.codigo, "E-COFRE-001");
        EXPECT_EQ(f.mensagem, "O cabecalho do backup nao pode ser lido.");
    }
}

TEST_F(CofreArquivo, EscreveOMesmoArquivoQueUmaImplementacaoIndependente) {
    // Cifrar draws 32 bytes for the content key and then two nonces of 12 bytes. Another order or
    // number of draws would change the file and break the comparison.
    cripto->Aleatorios = {Sequencia(0x40, 32), HexParaBytes("a0a1a2a3a4a5a6a7a8a9aaab"),
                          HexParaBytes("b0b1b2b3b4b5b6b7b8b9babb")};
    const TBytes escrito = cofre.Cifrar(chave, CabecalhoExemplo(), TextoParaBytes(ConteudoExemplo));
    const TBytes exemplo = LerArquivo("backup-exemplo.qnvb");
    // Stops here when the example could not be read, instead of reporting a long hex difference
    // against nothing.
    ASSERT_FALSE(exemplo.empty());
    EXPECT_EQ(BytesParaHex(escrito), BytesParaHex(exemplo));
}

TEST_F(CofreArquivo, LeArquivoDeUmaImplementacaoIndependente) {
    const TBytes exemplo = LerArquivo("backup-exemplo.qnvb");
    TCabecalhoQnvb esperado = CabecalhoExemplo();
    esperado.V = 1;
    // The header carries the hash of the plain content in hex, not of the ciphertext.
    esperado.Sha256Conteudo = BytesParaHex(cripto->Sha256(TextoParaBytes(ConteudoExemplo)));
    TCabecalhoQnvb lido;
    EXPECT_EQ(BytesParaTexto(cofre.Decifrar(chave, exemplo, lido)), ConteudoExemplo);
    EXPECT_EQ(lido, esperado);
    EXPECT_EQ(cofre.LerCabecalho(exemplo), esperado);
}

// The caller's version and hash are overwritten, and an empty App is replaced by a default name,
// while the other fields pass through unchanged.
TEST_F(CofreArquivo, IdaEVoltaComLayoutEPadroes) {
    TCabecalhoQnvb cab = CabecalhoExemplo();
    cab.App = "";
    cab.V = 7;
    cab.Sha256Conteudo = "ignorado";
    const TBytes conteudo = Sequencia(3, 1000);
    const TBytes arquivo = cofre.Cifrar(chave, cab, conteudo);

    TCabecalhoQnvb esperado = cab;
    esperado.V = 1;
    esperado.App = "quenvar-desktop";
    esperado.Sha256Conteudo = BytesParaHex(cripto->Sha256(conteudo));
    const std::string json = CabecalhoParaJson(esperado);
    // Here n is 218, because the default App is 8 characters longer than the example's, so the
    // file has 218 + 1000 + 97 = 1315 bytes. This has to hold before the fixed offsets below are
    // used.
    ASSERT_EQ(arquivo.size(), json.size() + conteudo.size() + 97);
    EXPECT_EQ(BytesParaTexto(TBytes(arquivo.begin(), arquivo.begin() + 5)), std::string("QNVB\x01"));
    EXPECT_EQ((arquivo[5] << 24) | (arquivo[6] << 16) | (arquivo[7] << 8) | arquivo[8],
              static_cast<int>(json.size()));
    EXPECT_EQ(BytesParaTexto(TBytes(arquivo.begin() + 9, arquivo.begin() + 9 + json.size())), json);

    TCabecalhoQnvb lido;
    EXPECT_EQ(cofre.Decifrar(chave, arquivo, lido), conteudo);
    EXPECT_EQ(lido, esperado);
    EXPECT_EQ(cofre.LerCabecalho(arquivo), esperado);
}

TEST_F(CofreArquivo, DoisBackupsDoMesmoConteudoDiferemPorInteiro) {
    const TBytes conteudo = Sequencia(0, 64);
    const TBytes a = cofre.Cifrar(chave, CabecalhoExemplo(), conteudo);
    const TBytes b = cofre.Cifrar(chave, CabecalhoExemplo(), conteudo);
    ASSERT_EQ(a.size(), b.size());
    // Equal content and equal fields give equal headers, hash included, so the comparison of
    // random-looking bytes can start only after the header.
    EXPECT_EQ(cofre.LerCabecalho(a).Sha256Conteudo, cofre.LerCabecalho(b).Sha256Conteudo);
    const size_t inicioChaves = 9 + CabecalhoParaJson(cofre.LerCabecalho(a)).size();
    size_t iguais = 0;
    for (size_t i = inicioChaves; i < a.size(); ++i) iguais += a[i] == b[i];
    // 152 bytes follow the header here (72 + 64 + 16), so fewer than 19 may match. Unrelated bytes
    // agree about once in 256, which makes less than one match likely, whereas a reused key or
    // nonce would leave whole runs equal.
    EXPECT_LT(iguais,
              (a.size() - inicioChaves) / 8);  // fresh key and nonces change every byte after the header
}

// Cuts the file at each possible length and pins which check answers first. With n = 210 the file
// has 347 bytes: lengths 0 to 8 are truncated, 9 to 209 have an invalid header length, 210 to 290
// are truncated again, 291 to 307 have no content, and 308 to 346 fail authentication.
TEST_F(CofreArquivo, CadaTruncamentoFalhaComOCodigoDoPonto) {
    const TBytes arquivo = cofre.Cifrar(chave, CabecalhoExemplo(), Sequencia(0, 40));
    const uint64_t n = arquivo.size() - 40 - 97;
    const uint64_t fimDosNonces = 9 + n + 72;
    for (uint64_t tamanho = 0; tamanho < arquivo.size(); ++tamanho) {
        SCOPED_TRACE(tamanho);
        const TBytes cortado(arquivo.begin(), arquivo.begin() + static_cast<std::ptrdiff_t>(tamanho));
        TCabecalhoQnvb lido;
        const TFalha f = Falha([&] { cofre.Decifrar(chave, cortado, lido); });
        // The reader compares the claimed length with the size of the whole file, not with what
        // remains after the first 9 bytes. That is why lengths from n to 8 + n, which also cut the
        // header, count as truncated instead.
        if (tamanho >= 9 && tamanho < n) {
            // The header length is already more than the whole file.
            EXPECT_EQ(f.codigo, "E-COFRE-001");
            EXPECT_EQ(f.mensagem, TamanhoInvalido);
        } else if (tamanho < fimDosNonces) {
            EXPECT_EQ(f.codigo, "E-COFRE-003");
            EXPECT_EQ(f.mensagem, Truncado);
        } else if (tamanho <= fimDosNonces + 16) {
            // With up to 16 bytes after the nonces there is room for a tag at most, so no
            // ciphertext byte is left.
            EXPECT_EQ(f.codigo, "E-COFRE-003");
            EXPECT_EQ(f.mensagem, SemConteudo);
        } else {
            // Shorter ciphertext: the last 16 bytes are taken as the tag.
            EXPECT_EQ(f.codigo, "E-CRIPTO-003");
        }
        // LerCabecalho needs no more than the first 9 + n bytes, so its failures are checked below
        // that length only.
        if (tamanho < 9 + n) {
            EXPECT_EQ(Falha([&] { cofre.LerCabecalho(cortado); }).codigo,
                      tamanho >= 9 && tamanho < n ? "E-COFRE-001" : "E-COFRE-003");
        }
    }
}

TEST_F(CofreArquivo, ByteAlteradoEmCadaRegiao) {
    const TBytes arquivo = cofre.Cifrar(chave, CabecalhoExemplo(), Sequencia(0, 40));
    const size_t n = arquivo.size() - 40 - 97;
    const size_t posCpf = 9 + CabecalhoParaJson(cofre.LerCabecalho(arquivo)).find("12345678909");
    // The header made one byte longer would take in the first byte of the
    // random nonce, and a blank there still parses; clearing the lowest set
    // bit of the length always cuts the header short instead.
    const auto baixo = static_cast<uint8_t>(arquivo[8]);
    // Isolates the lowest set bit, since adding one to the complement gives the two's complement
    // negative. For n = 210 the byte is 0xD2 and the mask 0x02, so the XOR below yields 0xD0 and
    // the header loses its last two characters.
    const auto menosUm = static_cast<uint8_t>(baixo & (~baixo + 1));
    // A low byte of zero would give an empty mask and leave the file unaltered.
    ASSERT_NE(menosUm, 0);
    struct Caso {
        const char* regiao;
        size_t posicao;
        uint8_t mascara;
        const char* codigo;
        const char* mensagem;
    };
    // The masks pick a known outcome: 0x03 turns format 1 into 2, and 0x01 turns the opening brace
    // into 'z', which no longer parses, but the CPF's '1' into '0', which does. That last case
    // reaches decryption and fails there, so the header is covered by authentication although it
    // is stored in the clear.
    const Caso casos[] = {
        {"magica", 0, 0x01, "E-COFRE-001", "Este arquivo nao e um backup do Quenvar."},
        {"formato", 4, 0x03, "E-COFRE-002",
         "Este backup foi gerado num formato que esta versao nao conhece."},
        {"tamanho, byte alto", 5, 0x80, "E-COFRE-001", TamanhoInvalido},
        {"tamanho, byte baixo", 8, menosUm, "E-COFRE-001", "O cabecalho do backup nao pode ser lido."},
        {"abertura do cabecalho", 9, 0x01, "E-COFRE-001", "O cabecalho do backup nao pode ser lido."},
        {"cpf no cabecalho", posCpf, 0x01, "E-CRIPTO-003", nullptr},
        {"nonce da chave", 9 + n, 0x01, "E-CRIPTO-003", nullptr},
        {"chave embrulhada", 9 + n + 12 + 31, 0x01, "E-CRIPTO-003", nullptr},
        {"tag da chave", 9 + n + 44, 0x80, "E-CRIPTO-003", nullptr},
        {"nonce do conteudo", 9 + n + 60, 0x01, "E-CRIPTO-003", nullptr},
        {"conteudo", 9 + n + 72 + 20, 0x01, "E-CRIPTO-003", nullptr},
        {"tag do conteudo", arquivo.size() - 1, 0x01, "E-CRIPTO-003", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.regiao);
        TBytes alterado = arquivo;
        alterado[c.posicao] ^= c.mascara;
        TBytes texto = {1};
        TCabecalhoQnvb lido;
        const TFalha f = Falha([&] { texto = cofre.Decifrar(chave, alterado, lido); });
        EXPECT_EQ(f.codigo, c.codigo);
        // Authentication failures are checked by code alone; the null pointer must not reach the
        // comparison, which would read it as a C string.
        if (c.mensagem) {
            EXPECT_EQ(f.mensagem, c.mensagem);
        }
        EXPECT_EQ(texto, TBytes{1});  // nothing released
    }
    // A changed header character still shows in the header, but no longer opens.
    TBytes alterado = arquivo;
    alterado[posCpf] = '9';
    EXPECT_EQ(cofre.LerCabecalho(alterado).Cpf, "92345678909");
}

TEST_F(CofreArquivo, ChaveErradaMagicaEstranhaEFormatoNovo) {
    const TBytes arquivo = cofre.Cifrar(chave, CabecalhoExemplo(), Sequencia(0, 40));
    TCabecalhoQnvb lido;

    // The length is right and the bytes differ, so this fails as authentication; a key of another
    // length gets E-CRIPTO-002 instead, tested further down.
    TBytes outraChave = chave;
    outraChave[0] ^= 1;
    EXPECT_THROW(cofre.Decifrar(outraChave, arquivo, lido), ECriptoAutenticacao);

    // These are the first bytes of a ZIP file. The rest is still a valid backup, so the magic
    // alone decides.
    TBytes zip = arquivo;
    zip[0] = 'P', zip[1] = 'K', zip[2] = 3, zip[3] = 4;
    EXPECT_EQ(Falha([&] { cofre.LerCabecalho(zip); }).codigo, "E-COFRE-001");

    TBytes formato2 = arquivo;
    formato2[4] = 2;
    // The two readers word an unknown format differently: Decifrar gives a general sentence, while
    // LerCabecalho names the format number and suggests an update.
    EXPECT_EQ(Falha([&] { cofre.Decifrar(chave, formato2, lido); }).mensagem,
              "Este backup foi gerado num formato que esta versao nao conhece.");
    const TFalha f = Falha([&] { cofre.LerCabecalho(formato2); });
    EXPECT_EQ(f.codigo, "E-COFRE-002");
    EXPECT_EQ(
        f.mensagem,
        "Este backup usa o formato 2, que esta versao do Quenvar nao conhece. Atualize o aplicativo para "
        "restaura-lo.");

    // Both ends of the length field are refused: a header of zero bytes, and 0xFFFFFFFF, which has
    // to be handled as a large unsigned value and not as -1.
    TBytes zero = arquivo;
    zero[5] = zero[6] = zero[7] = zero[8] = 0;
    EXPECT_EQ(Falha([&] { cofre.LerCabecalho(zero); }).mensagem, TamanhoInvalido);
    TBytes enorme = arquivo;
    enorme[5] = enorme[6] = enorme[7] = enorme[8] = 0xFF;
    EXPECT_EQ(Falha([&] { cofre.Decifrar(chave, enorme, lido); }).mensagem, TamanhoInvalido);
}

TEST_F(CofreArquivo, ChaveMestraDeTamanhoErrado) {
    const TBytes arquivo = cofre.Cifrar(chave, CabecalhoExemplo(), Sequencia(0, 40));
    TCabecalhoQnvb lido;
    for (const TBytes& errada : {TBytes{}, TBytes(31), TBytes(33)}) {
        SCOPED_TRACE(errada.size());
        // The file and the content are valid in both calls, so the key's length is the sole reason
        // to refuse.
        for (const TFalha& f : {Falha([&] { cofre.Cifrar(errada, CabecalhoExemplo(), {1}); }),
                                Falha([&] { cofre.Decifrar(errada, arquivo, lido); })}) {
            EXPECT_EQ(f.codigo, "E-CRIPTO-002");
            EXPECT_EQ(f.mensagem, "A chave-mestra do cofre tem de ter 32 bytes.");
        }
    }
}

TEST_F(CofreArquivo, EscritorRecusaOQueOLeitorRecusaria) {
    struct Caso {
        const char* nome;
        TCabecalhoQnvb cabecalho;
        TBytes conteudo;
    };
    TCabecalhoQnvb utf8Invalido = CabecalhoExemplo();
    // 0xC3 opens a two-byte sequence, but '(' is not a continuation byte. Written into the header,
    // such text would make JsonParaCabecalho reject the JSON when the backup is needed.
    utf8Invalido.Recibo = "\xC3(";
    TCabecalhoQnvb sobreposto = CabecalhoExemplo();
    sobreposto.Kid = "\xED\xA0\x80";  // a surrogate in UTF-8 form
    const Caso casos[] = {
        {"conteudo vazio", CabecalhoExemplo(), {}},
        {"texto que nao e UTF-8", utf8Invalido, {1}},
        {"surrogate", sobreposto, {1}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        cripto->Aleatorios.clear();
        EXPECT_EQ(Falha([&] { cofre.Cifrar(chave, c.cabecalho, c.conteudo); }).codigo, "E-COFRE-001");
    }
    // A file with nothing but the content tag is never readable, which is why
    // the writer refuses empty content.
    cripto->Aleatorios.clear();
    TBytes arquivo = cofre.Cifrar(chave, CabecalhoExemplo(), {7});
    // With one byte of content, the ciphertext is the byte just before the 16-byte tag. Removing
    // it leaves 307 bytes for n = 210, the longest file that still counts as having no content.
    arquivo.erase(arquivo.end() - 17);
    TCabecalhoQnvb lido;
    EXPECT_EQ(Falha([&] { cofre.Decifrar(chave, arquivo, lido); }).mensagem, SemConteudo);
}

TEST(CofreArquivoLimite, EscritorELeitorConcordamNoTamanhoMaximo) {
    auto cripto = std::make_shared<TCriptoOpenSsl>();
    const TBytes chave = Sequencia(0, 32);
    TCofreArquivo limitado(cripto, 100);
    TCabecalhoQnvb lido;

    // Exactly at the bound: written and read back.
    const TBytes noLimite = Sequencia(1, 100);
    EXPECT_EQ(limitado.Decifrar(chave, limitado.Cifrar(chave, CabecalhoExemplo(), noLimite), lido), noLimite);

    // One byte more: the writer refuses before drawing a key, and a file that
    // holds it anyway (written under a larger bound) is refused by the reader
    // before it copies or decrypts anything.
    const TBytes acima = Sequencia(1, 101);
    const TFalha escrita = Falha([&] { limitado.Cifrar(chave, CabecalhoExemplo(), acima); });
    EXPECT_EQ(escrita.codigo, "E-COFRE-001");
    EXPECT_EQ(escrita.mensagem, "O conteudo passa do tamanho maximo de um backup (512 MiB).");
    // Uses the default bound to produce a file that the limited reader must refuse.
    const TBytes arquivo = TCofreArquivo(cripto).Cifrar(chave, CabecalhoExemplo(), acima);
    TBytes texto = {1};
    const TFalha leitura = Falha([&] { texto = limitado.Decifrar(chave, arquivo, lido); });
    EXPECT_EQ(leitura.codigo, "E-COFRE-001");
    EXPECT_EQ(leitura.mensagem, "O backup tem tamanho fora do razoavel. O arquivo esta corrompido.");
    EXPECT_EQ(texto, TBytes{1});
    EXPECT_EQ(TCofreArquivo::TamanhoMaximoConteudo, 0x20000000u);  // 512 MiB by default
}

// A backup chosen for restoring is judged by its first bytes and its size
// before the rest is read: a huge file that is not a backup, or one longer
// than the largest backup, is refused without being loaded.
TEST(CofreArquivoLimite, LerArquivoOlhaOCabecalhoEOTamanhoAntes) {
    teste::TAmbientePgd ambiente;
    auto cripto = std::make_shared<TCriptoOpenSsl>();
    const TBytes chave = Sequencia(0, 32);
    TCofreArquivo limitado(cripto, 100);
    const TBytes noLimite = limitado.Cifrar(chave, CabecalhoExemplo(), Sequencia(1, 100));
    const TBytes acima = TCofreArquivo(cripto).Cifrar(chave, CabecalhoExemplo(), Sequencia(1, 101));
    const std::filesystem::path raiz = ambiente.Raiz();
    // Writes the file and, when tamanho is given, extends it to that size; zero keeps the written
    // length. It returns the path so that the table below can create its files in place.
    auto gravar = [&](const char* nome, const TBytes& bytes, uintmax_t tamanho = 0) {
        teste::Escrever(raiz / nome, std::string(bytes.begin(), bytes.end()));
        // Sparse: the size of a large file without its bytes on disk.
        if (tamanho > 0) std::filesystem::resize_file(raiz / nome, tamanho);
        return raiz / nome;
    };
    // The cast comes before the shift because 3 << 30 does not fit in a 32-bit int.
    const uintmax_t tresGiB = uintmax_t{3} << 30;

    struct Caso {
        const char* nome;
        std::filesystem::path arquivo;
        const char* codigo;
        const char* mensagem;
    };
    // The order of checks shows in the messages: the 3 GiB file without the magic is reported as
    // not a backup, not as too large. The bound is also exact for the header at hand: with n = 210
    // and a limit of 100, 407 bytes pass and 408 do not. The code "(nenhuma)" is what Falha gives
    // when nothing is thrown.
    const Caso casos[] = {
        {"no limite", gravar("limite.qnvb", noLimite), "(nenhuma)", nullptr},
        {"um byte acima", gravar("acima.qnvb", acima), "E-COFRE-001",
         "O backup tem tamanho fora do razoavel. O arquivo esta corrompido."},
        {"enorme e nao e backup", gravar("video.qnvb", TextoParaBytes("PK\x03\x04qualquer"), tresGiB),
         "E-COFRE-001", "Este arquivo nao e um backup do Quenvar."},
        {"enorme com cabecalho", gravar("enorme.qnvb", noLimite, tresGiB), "E-COFRE-001",
         "O backup tem tamanho fora do razoavel. O arquivo esta corrompido."},
        {"curto", gravar("curto.qnvb", TextoParaBytes("QNV")), "E-COFRE-003", Truncado},
        {"pasta", raiz / "home", "E-FS-002", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TBytes lido;
        const TFalha f = Falha([&] { lido = limitado.LerArquivo(c.arquivo); });
        EXPECT_EQ(f.codigo, c.codigo);
        if (c.mensagem != nullptr) {
            EXPECT_EQ(f.mensagem, c.mensagem);
        }
        if (f.codigo == "(nenhuma)") {
            EXPECT_EQ(lido, noLimite);
        }
    }
    // The default bound lets a backup of that content through.
    EXPECT_EQ(TCofreArquivo(cripto).LerArquivo(raiz / "acima.qnvb"), acima);
}

// The header's length is bounded at 64 KiB on both sides, and the reader
// refuses a longer claim from the length alone: a crafted file claiming
// nearly 2 GiB of header is refused before any of it is read.
TEST(CofreArquivoLimite, CabecalhoAlemDoLimiteRecusadoPeloTamanho) {
    teste::TAmbientePgd ambiente;
    auto cripto = std::make_shared<TCriptoOpenSsl>();
    const TBytes chave = Sequencia(0, 32);
    TCofreArquivo cofre(cripto);
    constexpr size_t limite = 0x10000;
    EXPECT_EQ(TCofreArquivo::TamanhoMaximoCabecalho, limite);

    // A receipt long enough to make the header exactly 64 KiB.
    TCabecalhoQnvb noLimite = CabecalhoExemplo();
    // Version and hash get values as wide as those Cifrar will write, so the size measured here is
    // the size of the final header. Without a receipt it is 200 bytes, which leaves 65536 - 200 =
    // 65336 digits to add.
    noLimite.V = 1;
    noLimite.Sha256Conteudo = std::string(64, '0');
    noLimite.Recibo.clear();
    noLimite.Recibo.assign(limite - CabecalhoParaJson(noLimite).size(), '7');
    const TBytes arquivo = cofre.Cifrar(chave, noLimite, {1, 2, 3});
    TCabecalhoQnvb lido;
    EXPECT_EQ(cofre.Decifrar(chave, arquivo, lido), (TBytes{1, 2, 3}));
    EXPECT_EQ(lido.Recibo, noLimite.Recibo);

    TCabecalhoQnvb acima = noLimite;
    // One more digit makes the header 65537 bytes, and the writer answers with the same message as
    // the reader.
    acima.Recibo += '7';
    const TFalha escrita = Falha([&] { cofre.Cifrar(chave, acima, {1}); });
    EXPECT_EQ(escrita.codigo, "E-COFRE-001");
    EXPECT_EQ(escrita.mensagem, TamanhoInvalido);

    // The same file with one blank after the header's JSON, still a valid
    // object, and its length made 64 KiB + 1.
    TBytes umAcima = arquivo;
    // Index 9 + 65536 is the first byte after the header. The length bytes 0, 1, 0, 1 then read as
    // 65537, and since JSON allows trailing blanks, parsing would not be what stops this file.
    umAcima.insert(umAcima.begin() + 9 + static_cast<std::ptrdiff_t>(limite), ' ');
    umAcima[5] = 0, umAcima[6] = 1, umAcima[7] = 0, umAcima[8] = 1;
    const std::filesystem::path raiz = ambiente.Raiz();
    teste::Escrever(raiz / "um-acima.qnvb", std::string(umAcima.begin(), umAcima.end()));
    // Claims 0x7FFFFFF0 bytes of header: one file short after the claim, one
    // (sparse) that holds them all.
    const std::string alegado = std::string("QNVB\x01\x7F\xFF\xFF\xF0", 9) + "{}";
    teste::Escrever(raiz / "curto.qnvb", alegado);
    teste::Escrever(raiz / "longo.qnvb", alegado);
    // Starting from uintmax_t keeps the sum from overflowing an int. The 200 bytes past the
    // claimed header exceed the 88 that nonces, wrapped key and tags take, so this file cannot be
    // called truncated, and the length limit has to refuse it.
    std::filesystem::resize_file(raiz / "longo.qnvb", uintmax_t{9} + 0x7FFFFFF0 + 200);

    const TFalha cabecalho = Falha([&] { cofre.LerCabecalho(umAcima); });
    EXPECT_EQ(cabecalho.codigo, "E-COFRE-001");
    EXPECT_EQ(cabecalho.mensagem, TamanhoInvalido);
    EXPECT_EQ(Falha([&] { cofre.Decifrar(chave, umAcima, lido); }).mensagem, TamanhoInvalido);
    // The short file gets the invalid length message too, not the truncated one, so the claim is
    // judged before the reader looks for the bytes it promises.
    for (const char* nome : {"um-acima.qnvb", "curto.qnvb", "longo.qnvb"}) {
        SCOPED_TRACE(nome);
        const TFalha f = Falha([&] { cofre.LerArquivo(raiz / nome); });
        EXPECT_EQ(f.codigo, "E-COFRE-001");
        EXPECT_EQ(f.mensagem, TamanhoInvalido);
    }
}
