#include "atualizacao/authenticode.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "atualizacao/chaves_teste.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::ECertTeste;

uint32_t Ler32(const teste::TBytesTeste& d, size_t pos) {
    return d[pos] | (d[pos + 1] << 8) | (d[pos + 2] << 16) | (static_cast<uint32_t>(d[pos + 3]) << 24);
}

// Bytes appended after a signed file's certificate table; with cobrir the
// security directory is stretched over them too (that entry lies outside
// the image hash, so any copy of the file can have it changed).
teste::TBytesTeste ComAnexo(teste::TBytesTeste d, bool cobrir) {
    const std::string anexo = "carga nao assinada";
    d.insert(d.end(), anexo.begin(), anexo.end());
    if (cobrir) {
        const size_t opcional = Ler32(d, 0x3C) + 24;
        const size_t dirs = opcional + ((d[opcional] | (d[opcional + 1] << 8)) == 0x20b ? 112 : 96);
        const size_t tamanho = dirs + 4 * 8 + 4;
        const uint32_t novo = Ler32(d, tamanho) + static_cast<uint32_t>(anexo.size());
        for (int i = 0; i < 4; ++i) d[tamanho + i] = static_cast<uint8_t>(novo >> (8 * i));
    }
    return d;
}

// One test CA and its signed variants for the whole suite: key generation and
// signing are the slow part.
class TAuthenticode : public ::testing::Test {
  protected:
    void SetUp() override {
        autoridade_ = teste::AutoridadeDoProcesso();
        if (!autoridade_) GTEST_SKIP() << "osslsigncode nao instalado";
        pasta_ = teste::NovaPastaTemporaria("quenvar-authenticode");
    }
    void TearDown() override {
        if (!pasta_.empty()) fs::remove_all(pasta_);
    }

    fs::path Gravar(const std::string& nome, const teste::TBytesTeste& dados) {
        const fs::path p = pasta_ / nome;
        teste::GravarArquivo(p, dados);
        return p;
    }

    TVerificadorAuthenticode Verificador() const { return TVerificadorAuthenticode(autoridade_->Raiz()); }

    fs::path pasta_;
    const teste::TAutoridadeTeste* autoridade_ = nullptr;
};

TEST_F(TAuthenticode, AceitaInstaladorAssinadoPelaEditora) {
    const fs::path arq = Gravar("bom.exe", autoridade_->PeAssinado(ECertTeste::Bom));
    auto v = Verificador();
    uint32_t status = 1;
    EXPECT_TRUE(v.VerificarConfianca(arq, status));
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(v.EditoraDoArquivo(arq), "Pelvora Software Ltda");
    // The publisher is a containment test, without regard to case or blanks.
    for (const char* editora : {"Pelvora", "  pelvora ", "PELVORA SOFTWARE"}) {
        SCOPED_TRACE(editora);
        std::string motivo = "x";
        EXPECT_TRUE(v.Verificar(arq, editora, motivo));
        EXPECT_EQ(motivo, "");
    }
}

TEST_F(TAuthenticode, RecusaCadaVarianteComSeuMotivo) {
    auto alterado = autoridade_->PeAssinado(ECertTeste::Bom);
    alterado[0x212] ^= 0x01;  // one byte of the code section
    auto semCertificados = teste::PeMinimo();
    auto assinaturaCorrompida = autoridade_->PeAssinado(ECertTeste::Bom);
    assinaturaCorrompida[assinaturaCorrompida.size() - 40] ^= 0x55;  // inside the PKCS#7 blob
    auto depoisDoCabecalho = autoridade_->PeAssinado(ECertTeste::Bom);
    depoisDoCabecalho[0x100] ^= 0x01;  // a header byte covered by the hash

    struct Caso {
        const char* nome;
        teste::TBytesTeste dados;
        const char* motivo;
    };
    const Caso casos[] = {
        {"sem-assinatura", semCertificados, "arquivo sem assinatura"},
        {"alterado", alterado, "arquivo alterado depois de assinado"},
        {"cabecalho-alterado", depoisDoCabecalho, "arquivo alterado depois de assinado"},
        {"bytes-apos-a-tabela", ComAnexo(autoridade_->PeAssinado(ECertTeste::Bom), false),
         "arquivo alterado depois de assinado"},
        {"tabela-esticada-sobre-bytes", ComAnexo(autoridade_->PeAssinado(ECertTeste::Bom), true),
         "arquivo alterado depois de assinado"},
        {"raiz-errada", autoridade_->PeAssinado(ECertTeste::RaizErrada), "raiz do certificado nao confiavel"},
        {"expirado", autoridade_->PeAssinado(ECertTeste::Expirado), "certificado expirado"},
        {"uso-errado", autoridade_->PeAssinado(ECertTeste::UsoErrado),
         "verificacao da assinatura devolveu 0x800b0110"},
        {"nome-errado", autoridade_->PeAssinado(ECertTeste::NomeErrado),
         "assinado por \"Outra Empresa SA\", esperado \"Pelvora\""},
        {"nao-e-pe", teste::TBytesTeste{'#', '!', '/', 'b', 'i', 'n'},
         "verificacao da assinatura devolveu 0x800b0003"},
        {"vazio", teste::TBytesTeste{}, "verificacao da assinatura devolveu 0x800b0003"},
    };
    auto v = Verificador();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const fs::path arq = Gravar(std::string(c.nome) + ".exe", c.dados);
        std::string motivo;
        EXPECT_FALSE(v.Verificar(arq, "Pelvora", motivo));
        EXPECT_EQ(motivo, c.motivo);
    }
    // A broken signature blob must never pass, whatever the reason given.
    std::string motivo;
    EXPECT_FALSE(v.Verificar(Gravar("corrompida.exe", assinaturaCorrompida), "Pelvora", motivo));
    EXPECT_FALSE(motivo.empty());
}

TEST_F(TAuthenticode, ArquivoInexistenteEEditoraEmBranco) {
    auto v = Verificador();
    std::string motivo;
    EXPECT_FALSE(v.Verificar((pasta_ / "nao-existe.exe").string(), "Pelvora", motivo));
    EXPECT_EQ(motivo, "arquivo sem assinatura");
    EXPECT_EQ(v.EditoraDoArquivo((pasta_ / "nao-existe.exe").string()), "");
    // The blank publisher is refused before the file is looked at.
    EXPECT_FALSE(v.Verificar((pasta_ / "nao-existe.exe").string(), "   ", motivo));
    EXPECT_EQ(motivo, "editora esperada nao configurada");
}

TEST_F(TAuthenticode, SemARaizDeTesteNadaEConfiavel) {
    // The system's bundle does not hold the test root.
    TVerificadorAuthenticode v;
    const fs::path arq = Gravar("bom-sistema.exe", autoridade_->PeAssinado(ECertTeste::Bom));
    std::string motivo;
    EXPECT_FALSE(v.Verificar(arq, "Pelvora", motivo));
    EXPECT_EQ(motivo, "raiz do certificado nao confiavel");
    // A roots file that cannot be read trusts nothing either.
    TVerificadorAuthenticode semRaizes(pasta_ / "nao-existe.pem");
    EXPECT_FALSE(semRaizes.Verificar(arq, "Pelvora", motivo));
    EXPECT_EQ(motivo, "raiz do certificado nao confiavel");
}

TEST(DescreverStatusConfianca, TextosDaTabela) {
    struct Caso {
        uint32_t status;
        const char* texto;
    };
    const Caso casos[] = {
        {0x800B0100, "arquivo sem assinatura"},
        {0x80096010, "arquivo alterado depois de assinado"},
        {0x800B0111, "certificado marcado como nao confiavel"},
        {0x800B0004, "assinatura nao confiavel"},
        {0x800B0101, "certificado expirado"},
        {0x800B0109, "raiz do certificado nao confiavel"},
        {0x80092026, "politica local bloqueou a verificacao"},
        {0x00000005, "verificacao da assinatura devolveu 0x00000005"},
        {0x800B0110, "verificacao da assinatura devolveu 0x800b0110"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(DescreverStatusConfianca(c.status), c.texto);
    }
}

}  // namespace
}  // namespace quenvar
