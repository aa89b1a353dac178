/*
 * Checks SHA-256, PBKDF2, AES-256-GCM and random bytes against fixed expected values, round trips
 * and exact error messages. In GCM the tag travels apart from the ciphertext: CifrarGcm fills it
 * through its last argument, and DecifrarGcm needs it back with the same key, nonce and associated
 * data. Two kinds of failure are kept apart by code: E-CRIPTO-002 for a refused argument and
 * E-CRIPTO-003 for data that does not authenticate.
 */
#include "cripto/openssl.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace quenvar;

namespace {

// Runs acao and returns the ECripto it raises (code and message), failing the
// test when it raises nothing.
ECripto Falha(const std::function<void()>& acao) {
    // Only ECripto and types derived from it are caught; another exception leaves the helper and
    // Google Test reports it as a failure. The error is returned by value because the caught
    // object ends with the handler.
    try {
        acao();
    } catch (const ECripto& e) {
        return e;
    }
    ADD_FAILURE() << "nenhuma excecao";
    return ECripto("", "");
}

}  // namespace

TEST(CriptoSha256, ResumosPublicados) {
    TCriptoOpenSsl cripto;
    struct Caso {
        std::string texto;
        const char* resumo;
    };
    // The last text is 56 bytes long: with the padding byte and the 8-byte length it comes to 65,
    // one more than a 64-byte SHA-256 block, so it exercises a second block.
    const Caso casos[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(BytesParaHex(cripto.Sha256(TextoParaBytes(c.texto))), c.resumo);
    }
}

TEST(CriptoPbkdf2, VetoresPublicados) {
    TCriptoOpenSsl cripto;
    struct Caso {
        const char* senha;
        const char* sal;
        int iteracoes;
        int tamanho;
        const char* chave;
    };
    // SHA-256 gives 32 bytes per PBKDF2 block, so the 64-byte keys need two blocks joined in order
    // and the 32-byte ones need one. The expected text has two hex digits per byte, split over
    // adjacent literals that the language joins.
    const Caso casos[] = {
        {"password", "salt", 1, 32, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", "salt", 4096, 32, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
        {"passwd", "salt", 1, 64,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c7"
         "1b845b1"
         "e30bd509112041d3a19783"},
        {"Password", "NaCl", 80000, 64,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b51c9b3176a2"
         "72bdebb"
         "a1d078478f62b397f33c8d"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.senha);
        EXPECT_EQ(BytesParaHex(cripto.DerivarPbkdf2(c.senha, TextoParaBytes(c.sal), c.iteracoes, c.tamanho)),
                  c.chave);
    }
}

TEST(CriptoPbkdf2, SenhaUsadaComoDigitada) {
    TCriptoOpenSsl cripto;
    const TBytes sal = TextoParaBytes("salt");
    // The trailing space has to reach the derivation: trimming the password would make both keys
    // equal.
    EXPECT_NE(cripto.DerivarPbkdf2("password ", sal, 1, 32), cripto.DerivarPbkdf2("password", sal, 1, 32));
    // An empty password or salt still derives (the vault refuses empty
    // passwords itself, before deriving).
    EXPECT_EQ(cripto.DerivarPbkdf2("", {}, 1, 16).size(), 16u);
}

TEST(CriptoGcm, VetoresPublicados) {
    TCriptoOpenSsl cripto;
    struct Caso {
        const char* nome;
        const char* chave;
        const char* nonce;
        const char* texto;
        const char* aad;
        const char* cifrado;
        const char* tag;
    };
    const char* chaveFe = "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308";
    // 64 bytes, four AES blocks. The row with associated data uses the first 60, which leaves a
    // partial last block of 12. Its ciphertext is the same one cut to 60 bytes, since GCM encrypts
    // as a stream under the same key and nonce; the tag differs because it also covers the length
    // and the associated data.
    const char* textoLongo =
        "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16a"
        "edf5aa"
        "0de657ba637b391aafd255";
    // An empty text still gives a 16-byte tag, so the first row checks authentication with no
    // ciphertext at all.
    const Caso casos[] = {
        {"vazio", "0000000000000000000000000000000000000000000000000000000000000000",
         "000000000000000000000000", "", "", "", "530f8afbc74536b9a963b4f1c4cb738b"},
        {"um bloco", "0000000000000000000000000000000000000000000000000000000000000000",
         "000000000000000000000000", "00000000000000000000000000000000", "",
         "cea7403d4d606b6e074ec5d3baf39d18", "d0d1c8a799996bf0265b98b5d48ab919"},
        {"quatro blocos", chaveFe, "cafebabefacedbaddecaf888", textoLongo, "",
         "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f"
         "61e6393"
         "ba7a0abcc9f662898015ad",
         "b094dac5d93471bdec1a502270e3cc6c"},
        {"com dados associados", chaveFe, "cafebabefacedbaddecaf888",
         "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16"
         "aedf5aa"
         "0de657ba637b39",
         "feedfacedeadbeeffeedfacedeadbeefabaddad2",
         "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f"
         "61e6393"
         "ba7a0abcc9f662",
         "76fc6ece0f4e1768cddf8853bb2d551b"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const TBytes chave = HexParaBytes(c.chave), nonce = HexParaBytes(c.nonce),
                     texto = HexParaBytes(c.texto), aad = HexParaBytes(c.aad);
        TBytes tag;
        const TBytes cifrado = cripto.CifrarGcm(chave, nonce, texto, aad, tag);
        EXPECT_EQ(BytesParaHex(cifrado), c.cifrado);
        EXPECT_EQ(BytesParaHex(tag), c.tag);
        EXPECT_EQ(cripto.DecifrarGcm(chave, nonce, cifrado, aad, tag), texto);
    }
}

// Each row spoils one input of a valid encryption and leaves the rest intact, so a rejection can
// be put down to that input alone.
TEST(CriptoGcm, QualquerAlteracaoFalhaNaAutenticacao) {
    TCriptoOpenSsl cripto;
    const TBytes chave = cripto.BytesAleatorios(32), nonce = cripto.BytesAleatorios(12);
    const TBytes texto = TextoParaBytes("declaracao do contribuinte"), aad = TextoParaBytes("cabecalho");
    TBytes tag;
    const TBytes cifrado = cripto.CifrarGcm(chave, nonce, texto, aad, tag);

    struct Caso {
        const char* nome;
        TBytes chave, nonce, cifrado, aad, tag;
    };
    std::vector<Caso> casos;
    // Takes the bytes by value, so the valid original stays intact for the other rows. XOR with
    // 0x01 flips the lowest bit, e.g. 0x07 becomes 0x06; i must be a valid index.
    auto virar = [](TBytes b, size_t i) {
        b[i] ^= 0x01;
        return b;
    };
    casos.push_back({"chave errada", virar(chave, 31), nonce, cifrado, aad, tag});
    casos.push_back({"nonce alterado", chave, virar(nonce, 0), cifrado, aad, tag});
    casos.push_back({"cifrado alterado", chave, nonce, virar(cifrado, 5), aad, tag});
    casos.push_back({"dados associados alterados", chave, nonce, cifrado, virar(aad, 0), tag});
    casos.push_back({"dados associados ausentes", chave, nonce, cifrado, {}, tag});
    // Byte 15 is the last of the 16-byte tag, so a comparison that stopped early would be noticed
    // here.
    casos.push_back({"tag alterada", chave, nonce, cifrado, aad, virar(tag, 15)});
    // GCM adds no padding, so the ciphertext cut from 26 to 25 bytes still has an acceptable
    // length and only the tag check can reject it.
    casos.push_back({"cifrado truncado", chave, nonce, TBytes(cifrado.begin(), cifrado.end() - 1), aad, tag});
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        try {
            cripto.DecifrarGcm(c.chave, c.nonce, c.cifrado, c.aad, c.tag);
            ADD_FAILURE() << "decifrou";
        } catch (const ECriptoAutenticacao& e) {
            // GCM cannot tell a wrong key from altered data, hence one code and one message for
            // all rows, and a message that names both causes.
            EXPECT_EQ(e.Codigo, "E-CRIPTO-003");
            EXPECT_EQ(
                std::string(e.what()),
                "A verificacao de integridade falhou. A senha pode estar errada, ou o arquivo pode ter sido "
                "alterado ou truncado.");
        }
    }
}

TEST(CriptoGcm, TextoGrandeIdaEVolta) {
    TCriptoOpenSsl cripto;
    const TBytes chave(32, 7), nonce(12, 9);
    // 3 MiB plus 5 bytes is 3,145,733, not a multiple of the 16-byte AES block, so the test covers
    // both a long input and a partial last block.
    TBytes texto(3 * 1024 * 1024 + 5);
    // The cast keeps the low byte: i = 9 gives 279, stored as 23. As 31 is odd, the pattern runs
    // through all 256 byte values before it repeats.
    for (size_t i = 0; i < texto.size(); ++i) texto[i] = static_cast<uint8_t>(i * 31);
    TBytes tag;
    const TBytes cifrado = cripto.CifrarGcm(chave, nonce, texto, {}, tag);
    ASSERT_EQ(cifrado.size(), texto.size());
    EXPECT_NE(cifrado, texto);
    EXPECT_EQ(cripto.DecifrarGcm(chave, nonce, cifrado, {}, tag), texto);
}

TEST(Cripto, ArgumentosInvalidos) {
    TCriptoOpenSsl cripto;
    const TBytes chave(32), nonce(12), tag(16), texto(4);
    TBytes saida;
    struct Caso {
        const char* nome;
        std::function<void()> acao;
        const char* mensagem;
    };
    // The lambdas capture by reference and run in the loop below, while these locals are still
    // alive. The row with a 31-byte key and a 13-byte nonce is wrong twice and expects the nonce
    // message, which fixes the order of the checks: nonce first, then key.
    const Caso casos[] = {
        {"aleatorios zero", [&] { cripto.BytesAleatorios(0); },
         "Quantidade de bytes aleatorios tem de ser positiva."},
        {"aleatorios negativo", [&] { cripto.BytesAleatorios(-3); },
         "Quantidade de bytes aleatorios tem de ser positiva."},
        {"nonce de 11", [&] { cripto.CifrarGcm(chave, TBytes(11), texto, {}, saida); },
         "O nonce do GCM precisa ter 12 bytes."},
        {"nonce antes da chave", [&] { cripto.CifrarGcm(TBytes(31), TBytes(13), texto, {}, saida); },
         "O nonce do GCM precisa ter 12 bytes."},
        {"chave de 31", [&] { cripto.CifrarGcm(TBytes(31), nonce, texto, {}, saida); },
         "A chave AES precisa ter 32 bytes, veio com 31."},
        {"chave vazia ao decifrar", [&] { cripto.DecifrarGcm({}, nonce, texto, {}, tag); },
         "A chave AES precisa ter 32 bytes, veio com 0."},
        {"nonce ao decifrar", [&] { cripto.DecifrarGcm(chave, TBytes(16), texto, {}, tag); },
         "O nonce do GCM precisa ter 12 bytes."},
        {"tag de 15", [&] { cripto.DecifrarGcm(chave, nonce, texto, {}, TBytes(15)); },
         "A tag do GCM precisa ter 16 bytes."},
        {"zero iteracoes", [&] { cripto.DerivarPbkdf2("senha", TBytes(16), 0, 32); },
         "O numero de iteracoes tem de ser positivo."},
        {"tamanho zero", [&] { cripto.DerivarPbkdf2("senha", TBytes(16), 1, 0); },
         "O tamanho da chave derivada tem de ser positivo."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const ECripto e = Falha(c.acao);
        EXPECT_EQ(e.Codigo, "E-CRIPTO-002");
        EXPECT_EQ(std::string(e.what()), c.mensagem);
    }
}

TEST(CriptoAleatorios, TamanhoPedidoEValoresNovos) {
    TCriptoOpenSsl cripto;
    // Two random 32-byte values coincide with probability 2^-256, so inequality can be asserted.
    // The one-byte request is checked for size only, since two single bytes would match once in
    // 256 draws.
    const TBytes a = cripto.BytesAleatorios(32), b = cripto.BytesAleatorios(32);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
    EXPECT_EQ(cripto.BytesAleatorios(1).size(), 1u);
}

TEST(Cripto, UsadoPelaInterface) {
    // The call goes through ICripto, so the class must convert to the interface and answer through
    // it. A digest has 32 bytes even for empty input.
    std::shared_ptr<ICripto> cripto = std::make_shared<TCriptoCng>();
    EXPECT_EQ(cripto->Sha256({}).size(), 32u);
}
