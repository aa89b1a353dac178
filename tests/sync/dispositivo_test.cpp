/*
 * Checks how a machine's identifier is built: facts read from the system are joined into a text,
 * the text is hashed, and part of the hash is written as hexadecimal. A recording ICripto stands
 * in for the hash, so the tests see the exact text that was hashed and know the digest beforehand.
 * The readers of those facts are tested apart, with temporary files or with patterns, since their
 * real values differ from one machine to another.
 */
#include "sync/dispositivo.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "apoio/pasta_temporaria.hpp"
#include "cripto/intf.hpp"

namespace quenvar {
namespace {

using teste::TPastaTemporaria;

// Records what is hashed and answers the bytes 00 01 02 ... 1F, so the
// identifier's form can be checked without a cryptographic library.
class TCriptoGravador : public ICripto {
  public:
    // Holds one entry per Sha256 call, in call order, so its size also tells how many hashes were
    // asked for.
    std::vector<std::string> Textos;

    // Only Sha256 matters to the identifier; the other operations exist to satisfy the interface
    // and answer with empty bytes.
    TBytes BytesAleatorios(int) override { return {}; }
    TBytes CifrarGcm(const TBytes&, const TBytes&, const TBytes&, const TBytes&, TBytes&) override {
        return {};
    }
    TBytes DecifrarGcm(const TBytes&, const TBytes&, const TBytes&, const TBytes&, const TBytes&) override {
        return {};
    }
    TBytes DerivarPbkdf2(const std::string&, const TBytes&, int, int) override { return {}; }
    TBytes Sha256(const TBytes& dados) override {
        Textos.emplace_back(dados.begin(), dados.end());
        TBytes hash(32);
        // For i from 0 to 15 this is i * 17, giving 00, 11, 22 up to FF. From 16 on the sum passes
        // 255 and the cast keeps the low byte: 272 + 1 = 273 becomes 11 in hexadecimal. The result
        // does not depend on the input.
        for (size_t i = 0; i < hash.size(); ++i) hash[i] = static_cast<uint8_t>(i * 0x11 + (i >> 4));
        return hash;
    }
};

TEST(TextoDoDispositivo, JuntaOsFatosEUsaONomeSoSemOsDois) {
    struct Caso {
        const char *guid, *volume, *nome, *texto;
    };
    // Both separators stay even when a fact is empty, so a lone guid and a lone volume can never
    // give the same text. The name comes after a third bar only when neither fact has content. The
    // row with guid " " shows that a blank guid counts as missing for that choice, yet is written
    // into the text untrimmed.
    const Caso casos[] = {
        {"5f1c0a", "00A1B2C3", "ESCRITORIO", "quenvar/device/v1|5f1c0a|00A1B2C3"},
        {"", "0000000F", "ESCRITORIO", "quenvar/device/v1||0000000F"},
        {"5f1c0a", "", "ESCRITORIO", "quenvar/device/v1|5f1c0a|"},
        {"", "", "ESCRITORIO", "quenvar/device/v1|||ESCRITORIO"},
        {" ", "", "ESCRITORIO", "quenvar/device/v1| ||ESCRITORIO"},
        {"", "", "", "quenvar/device/v1|||"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(TextoDoDispositivo(c.guid, c.volume, c.nome), c.texto);
    }
}

TEST(IdentificadorDoDispositivo, Sao32HexadecimaisMinusculosDoHashDoTexto) {
    TCriptoGravador cripto;
    const std::string id = IdentificadorDoDispositivo(cripto, "", "", "ESCRITORIO");
    ASSERT_EQ(cripto.Textos.size(), 1u);
    EXPECT_EQ(cripto.Textos[0], "quenvar/device/v1|||ESCRITORIO");
    // 32 digits cover 16 bytes, so only the first half of the 32-byte hash is used: bytes 00, 11
    // up to FF, in lowercase.
    EXPECT_EQ(id, "00112233445566778899aabbccddeeff");
}

TEST(IdentificadorDoDispositivo, DestaMaquinaEEstavelEBemFormado) {
    TCriptoGravador cripto;
    // This overload takes only the crypto object and gathers the machine's facts itself, so the
    // test can check form and stability but no fixed value.
    const std::string primeiro = IdentificadorDoDispositivo(cripto);
    const std::string segundo = IdentificadorDoDispositivo(cripto);
    EXPECT_EQ(primeiro, segundo);
    EXPECT_TRUE(std::regex_match(primeiro, std::regex("[0-9a-f]{32}"))) << primeiro;
    ASSERT_EQ(cripto.Textos.size(), 2u);
    // The recorder gives the same digest for any input, so equal identifiers alone would not show
    // stability; equal hashed texts do.
    EXPECT_EQ(cripto.Textos[0], cripto.Textos[1]);
    // rfind with position 0 tests for a prefix. Only the start is compared because the computer's
    // name follows when both facts are empty.
    EXPECT_EQ(
        cripto.Textos[0].rfind("quenvar/device/v1|" + LerMachineGuid() + "|" + SerialVolumePrograma(), 0),
        0u);
}

TEST(LerMachineId, UsaOPrimeiroArquivoComTextoSenaoOReserva) {
    TPastaTemporaria pasta;
    const auto principal = pasta.Caminho() / "machine-id";
    const auto reserva = pasta.Caminho() / "dbus-machine-id";
    // The four steps build on each other: no file gives an empty text, then only the fallback
    // exists, then the main file exists but is blank, and at last it has content and wins.
    // Surrounding blanks and the line end are removed from what is returned.
    EXPECT_EQ(LerMachineId(principal, reserva), "");
    pasta.Escrever("dbus-machine-id", "  b7e1d2c3\n");
    EXPECT_EQ(LerMachineId(principal, reserva), "b7e1d2c3");
    pasta.Escrever("machine-id", "\n");
    EXPECT_EQ(LerMachineId(principal, reserva), "b7e1d2c3");
    pasta.Escrever("machine-id", "a1b2c3d4e5f60718293a4b5c6d7e8f90\n");
    EXPECT_EQ(LerMachineId(principal, reserva), "a1b2c3d4e5f60718293a4b5c6d7e8f90");
}

TEST(SerialVolume, OitoHexadecimaisMaiusculosOuVazio) {
    TPastaTemporaria pasta;
    const std::string serial = SerialVolume(pasta.Caminho());
    // Empty is accepted as well, because whether a serial can be read depends on the volume that
    // holds the temporary folder.
    EXPECT_TRUE(serial.empty() || std::regex_match(serial, std::regex("[0-9A-F]{8}"))) << serial;
    // A path that does not exist and an empty path both give an empty text and no exception.
    EXPECT_EQ(SerialVolume(pasta.Caminho() / "nao-existe"), "");
    EXPECT_EQ(SerialVolume(""), "");
    const std::string programa = SerialVolumePrograma();
    EXPECT_TRUE(programa.empty() || std::regex_match(programa, std::regex("[0-9A-F]{8}"))) << programa;
}

TEST(VersaoDoSistema, LinuxComTresNumeros) {
    // regex_match must cover the whole text, so exactly three numbers are allowed: "Linux 5.15.0"
    // passes, and the same with a suffix such as "-generic" does not.
    EXPECT_TRUE(std::regex_match(VersaoDoSistema(), std::regex("Linux [0-9]+\\.[0-9]+\\.[0-9]+")))
        << VersaoDoSistema();
    EXPECT_EQ(VersaoDoWindows(), VersaoDoSistema());
    // The name equals its own trimmed form, so callers get it without outer blanks.
    EXPECT_EQ(NomeDoComputador(), Aparar(NomeDoComputador()));
}

}  // namespace
}  // namespace quenvar
